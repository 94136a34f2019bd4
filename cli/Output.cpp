/*
 * Writes a command's results to the output stream, as text or compact JSON, and its traces to the
 * error stream, so that the two don't mix. It also filters the sound library's log lines and turns
 * a failed write into an exit status. finish() belongs after the last result, since it checks what
 * was written before.
 */
#include "Output.h"

#include "Context.h"
#include "ExitCode.h"

#include <QIODevice>
#include <QJsonDocument>

namespace {

QtMessageHandler g_previousHandler = nullptr;

// Drops Qt Multimedia's own lines; hands the rest on.
void withoutForeignLines(QtMsgType type, const QMessageLogContext &where, const QString &message)
{
    // 13 is the length of the prefix, so its subcategories match too.
    const bool sound = (where.category && qstrncmp(where.category, "qt.multimedia", 13) == 0) ||
                       message.startsWith(QLatin1String("PulseAudioService"));
    // A fatal message still passes, as it tells why the program is about to abort.
    if (sound && type != QtFatalMsg)
        return;
    if (g_previousHandler)
        g_previousHandler(type, where, message);
}

} // namespace

namespace Output {

void quietForeignMessages(const Context &context)
{
    // A second install would return withoutForeignLines as the previous handler, and it would then
    // call itself without end.
    if (context.mode.level == OutputMode::Level::Verbose || g_previousHandler)
        return;
    g_previousHandler = qInstallMessageHandler(withoutForeignLines);
}

void result(const Context &context, const QString &text, const QJsonValue &json, Kind kind)
{
    // JSON is written even at the Quiet level; a value that is neither array nor object comes out
    // as {}.
    if (context.mode.json) {
        const QJsonDocument document =
            json.isArray() ? QJsonDocument(json.toArray()) : QJsonDocument(json.toObject());
        context.out << QString::fromUtf8(document.toJson(QJsonDocument::Compact)) << '\n';
    } else if (!text.isEmpty() &&
               (kind == Kind::Data || context.mode.level != OutputMode::Level::Quiet)) {
        context.out << text;
        if (!text.endsWith(QLatin1Char('\n')))
            context.out << '\n';
    }
    context.out.flush();
}

bool chatty(const Context &context)
{
    return !context.mode.json && context.mode.level != OutputMode::Level::Quiet;
}

void verbose(const Context &context, const QString &text)
{
    if (context.mode.level != OutputMode::Level::Verbose)
        return;
    context.err << "kesta-cli : " << isoTime(QDateTime::currentDateTime(), true) << ' ' << text
                << '\n';
    context.err.flush();
}

void frameOut(const Context &context, const QByteArray &frame)
{
    verbose(context, QStringLiteral("-> ") + hex(frame));
}

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QJsonArray hexFrames(const QByteArrayList &frames)
{
    QJsonArray array;
    for (const QByteArray &frame : frames)
        array.append(hex(frame));
    return array;
}

QString isoTime(const QDateTime &time, bool milliseconds)
{
    // Qt writes no offset for a local time; converting to a fixed offset makes it appear, as in
    // 14:05:00+02:00.
    return time.toOffsetFromUtc(time.offsetFromUtc())
        .toString(milliseconds ? Qt::ISODateWithMs : Qt::ISODate);
}

int finish(const Context &context, int status)
{
    // Text may still sit in the stream's buffer, so a write error may show only after this flush.
    context.out.flush();
    if (context.out.status() == QTextStream::Ok)
        return status;
    const QIODevice *device = context.out.device();
    context.error(QStringLiteral("la sortie standard n'a pas pu être écrite : %1")
                      .arg(device ? device->errorString() : QStringLiteral("erreur d'écriture")));
    // An earlier failure keeps its own status; only Done is replaced.
    return status == ExitCode::Done ? ExitCode::TransferFailed : status;
}

} // namespace Output
