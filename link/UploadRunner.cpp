#include "UploadRunner.h"

#include "Pause.h"
#include "SerialLink.h"

qsizetype UploadRunner::Result::byteCount() const
{
    qsizetype count = 0;
    for (const QByteArray &frame : frames)
        count += frame.size();
    return count;
}

UploadRunner::Result UploadRunner::run(SerialLink &link, const Upload::Plan &plan,
                                       const Progress &progress, const Stop &stop)
{
    Result result;
    result.outcome = Outcome::Sent;
    for (const Upload::Step &step : plan) {
        if (stop && stop()) {
            result.outcome = Outcome::Stopped;
            break;
        }
        const QByteArray frame = step.frame();
        if (!link.Write(frame)) {
            result.outcome = Outcome::Failed;
            result.error = link.errorString();
            break;
        }
        result.frames.append(frame);
        // At a remote site the pause must hold at the module's line: first
        // the far side takes the frame and sends it (at once on a local port).
        if (!link.settle()) {
            result.outcome = Outcome::Failed;
            result.error = link.errorString();
            break;
        }
        if (step.progress >= 0 && progress)
            progress(step.progress);
        Pause(step.pauseAfterMs);
    }
    // Close() waits until the last frame has left the line: only then is the
    // upload done. Frames already written are delivered even when stopping.
    const bool delivered = link.Close();
    if (!delivered && result.outcome != Outcome::Failed) {
        result.outcome = Outcome::Failed;
        result.error = link.errorString();
    }
    return result;
}
