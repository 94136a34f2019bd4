#pragma once

#include "UploadPlan.h"

#include <QByteArrayList>
#include <QString>

#include <functional>

class SerialLink;

// Sends an upload plan over a link that is already open: each frame in turn,
// each followed by its pause (the event loop keeps running), then closes the
// link once the line has sent every byte. The window and the command line
// both send through here.
//
// What a caller may rely on:
// - Sent only when every frame was written and Close() confirmed that all of
//   them left the line; `frames` then holds exactly the bytes written, in order.
// - Each frame's pause starts once the link has settled it (SerialLink::settle():
//   at once on a local port; at a remote site, once the far side has taken
//   the frame and it has had its time on the line there).
// - On a refused write or a failed drain the outcome is Failed, the link is
//   closed and `error` says why (with the system's reason).
// - When `stop` answers true (checked before each frame), the frames already
//   written are still drained before the link closes, and the outcome is
//   Stopped: nothing is reported as sent.
// - The link is closed on return, whatever the outcome.
class UploadRunner
{
public:
    enum class Outcome { Sent, Failed, Stopped };

    struct Result
    {
        Outcome outcome = Outcome::Failed;
        QByteArrayList frames; // every frame written, in order
        QString error;

        bool sent() const { return outcome == Outcome::Sent; }
        qsizetype byteCount() const;
    };

    // Called with the plan's progress value after each frame that moves it.
    using Progress = std::function<void(int value)>;
    using Stop = std::function<bool()>;

    static Result run(SerialLink &link, const Upload::Plan &plan, const Progress &progress = {},
                      const Stop &stop = {});
};
