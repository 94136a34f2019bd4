/*
 * Goes through the plan once, adding up bytes and pauses while it builds the text lines, then
 * gives Output the same facts as text and as JSON. Nothing is waited for or written to a port: of
 * the port, only the name the user gave is used.
 */
#include "DryRun.h"

#include "Context.h"
#include "ExitCode.h"
#include "Output.h"
#include "PortTarget.h"
#include "SerialLink.h"

#include <QJsonArray>
#include <QLocale>

#include <cmath>

namespace DryRun {

namespace {

constexpr double MsPerSecond = 1000.0;

} // namespace

int print(const Context &context, const PortTarget &port, Module module, const Upload::Plan &plan)
{
    QString lines;
    QByteArrayList frames;
    QJsonArray pauses;
    qint64 bytes = 0;
    qint64 pausesMs = 0;
    for (const Upload::Step &step : plan) {
        const QByteArray frame = step.frame();
        frames << frame;
        bytes += frame.size();
        pausesMs += step.pauseAfterMs;
        // A zero pause gets no line in the text but keeps its 0 here, so that pausesAfterMs
        // matches frames index by index.
        pauses.append(step.pauseAfterMs);
        lines += Output::hex(frame) + QLatin1Char('\n');
        if (step.pauseAfterMs > 0)
            lines += QStringLiteral("pause %1 ms\n").arg(step.pauseAfterMs);
    }
    // With 10 bits per byte, 207 bytes at 2400 bauds take 862.5 ms; 4000 ms of pauses bring the
    // total to 4.86 s.
    const double lineMs =
        double(bytes) * SerialLink::BitsPerByte * MsPerSecond / SerialLink::BaudRate;
    const double seconds = (double(pausesMs) + lineMs) / MsPerSecond;
    lines += QStringLiteral("total : %1 %2, %3 octets, %4 s à %5 bauds")
                 .arg(frames.size())
                 .arg(frames.size() == 1 ? QStringLiteral("trame") : QStringLiteral("trames"))
                 .arg(bytes)
                 .arg(QLocale(QLocale::French).toString(seconds, 'f', 2))
                 .arg(SerialLink::BaudRate);
    const QJsonObject json{
        {QStringLiteral("dryRun"), true},
        {QStringLiteral("module"), moduleName(module)},
        {QStringLiteral("port"), port.given},
        {QStringLiteral("frames"), Output::hexFrames(frames)},
        {QStringLiteral("pausesAfterMs"), pauses},
        {QStringLiteral("bytes"), bytes},
        {QStringLiteral("baud"), SerialLink::BaudRate},
        {QStringLiteral("seconds"), std::round(seconds * MsPerSecond) / MsPerSecond},
    };
    Output::result(context, lines, json, Output::Kind::Data);
    return ExitCode::Done;
}

} // namespace DryRun
