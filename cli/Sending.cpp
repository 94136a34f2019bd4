/*
 * Sends a profile's upload plan over a serial link and reports the outcome. sendProfile() opens
 * the port, runs the plan through UploadRunner in the wrapped form made by observed(), then sorts
 * the outcome into interrupted, failed or sent. Only the last of these prints a result and reaches
 * the journal.
 */
#include "Sending.h"

#include "Context.h"
#include "ExitCode.h"
#include "Journaling.h"
#include "Output.h"
#include "PortTarget.h"
#include "SerialLink.h"
#include "UploadRunner.h"

#include <QElapsedTimer>
#include <QLocale>

namespace {

constexpr double MsPerSecond = 1000.0;

// The plan with, as each frame goes, a progress line on `err` (when someone
// watches it) and the frame itself with -v; the frames, their order and the
// pauses stay the plan's own.
Upload::Plan observed(Context &context, const Upload::Plan &plan)
{
    Upload::Plan shown = plan;
    const qsizetype count = plan.size();
    for (qsizetype k = 0; k < count; ++k) {
        // Each wrapper keeps its own copy of the original frame function and calls it once, so the
        // bytes counted and shown are the very ones returned for sending. `k` starts at 0, hence k
        // + 1: the first of four frames reads "trame 1 sur 4". The context is held by reference
        // and must outlive the plan.
        shown[k].frame = [&context, frame = plan[k].frame, k, count] {
            const QByteArray bytes = frame();
            if (context.progress) {
                context.err << QStringLiteral("\rkesta-cli : trame %1 sur %2 (%3 octets)")
                                   .arg(k + 1)
                                   .arg(count)
                                   .arg(bytes.size());
                context.err.flush();
            }
            Output::frameOut(context, bytes);
            return bytes;
        };
    }
    return shown;
}

} // namespace

int sendProfile(Context &context, const PortTarget &port, const Profile &profile)
{
    const Upload::Plan plan = profile.uploadPlan();
    SerialLink link(profile.module);
    QObject::connect(&link, &SerialLink::notice, &link,
                     [&context](const QString &text) { Output::verbose(context, text); });
    // Started before the port is opened, so the reported duration includes the opening as well as
    // the frames and pauses: 3040 ms is shown as "3,04".
    QElapsedTimer clock;
    clock.start();
    if (!port.open(link, context.catalog)) {
        context.error(link.errorString());
        return ExitCode::PortUnavailable;
    }

    const UploadRunner::Result result =
        UploadRunner::run(link, observed(context, plan), {}, context.interrupted);
    const double seconds = double(clock.elapsed()) / MsPerSecond;
    // Progress rewrites one line with "\r" and never ends it; without this break the next message
    // would be written over it.
    if (context.progress) {
        context.err << '\n';
        context.err.flush();
    }

    // Tested before sent(), because an interruption may come after the last frame has gone, and
    // such a run must not pass for a success.
    if (context.interrupted()) {
        context.error(QStringLiteral("interrompu : envoi arrêté après %1 trame(s) sur %2, port "
                                     "fermé ; le module n'a pas reçu toute la configuration.")
                          .arg(result.frames.size())
                          .arg(plan.size()));
        return ExitCode::Interrupted;
    }
    if (!result.sent()) {
        context.error(QStringLiteral("échec de l'envoi : %1").arg(result.error));
        return ExitCode::TransferFailed;
    }
    const qsizetype frames = result.frames.size();
    // 0 means that no COM number leads to this port; "port" is then null in the JSON, and "device"
    // still tells where the frames went.
    const int number = port.comNumber(context.catalog);
    Output::result(
        context,
        QStringLiteral("envoyé : %1 %2, %3 octets vers %4 en %5 s")
            .arg(frames)
            .arg(frames == 1 ? QStringLiteral("trame") : QStringLiteral("trames"))
            .arg(result.byteCount())
            .arg(port.describe(), QLocale(QLocale::French).toString(seconds, 'f', 2)),
        QJsonObject{
            {QStringLiteral("module"), moduleName(profile.module)},
            {QStringLiteral("port"),
             number > 0 ? QJsonValue(QStringLiteral("COM%1").arg(number)) : QJsonValue()},
            {QStringLiteral("device"), link.devicePath()},
            {QStringLiteral("frames"), Output::hexFrames(result.frames)},
            {QStringLiteral("bytes"), result.byteCount()},
            {QStringLiteral("seconds"), double(clock.elapsed()) / MsPerSecond},
            {QStringLiteral("time"), Output::isoTime(QDateTime::currentDateTime())},
        });
    keepInJournal(context, port, link, profile, JournalRecord::Kind::Sent, result.frames);
    return ExitCode::Done;
}
