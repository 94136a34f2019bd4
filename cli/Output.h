#pragma once

#include <QByteArrayList>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

struct Context;

// How kesta-cli speaks, for every command: French lines for people, or one
// JSON value on stdout for scripts (--json); -q (--quiet) keeps only errors
// and the data a command exists to print, -v (--verbose) adds each frame on
// stderr as it leaves, with its time. The options are read once by the
// dispatcher into the context's `mode`; a command never tests them itself.
//
// What a command does, whatever the options:
//
//   // each frame as it is handed to the link (shown with -v)
//   Output::frameOut(context, bytes);
//   // the command's one result: the French line(s), or with --json the object
//   Output::result(context, QStringLiteral("envoyé : …"),
//                  QJsonObject{{"frames", Output::hexFrames(frames)}, {"bytes", 204}});
//   // a listing or an answer, which -q does not silence
//   Output::result(context, lines, array, Output::Kind::Data);
//
// A command that reports as things happen (a listener) calls result() once
// per event: with --json that makes one JSON object a line (JSON Lines),
// which `jq` reads as it comes.
//
// Errors keep going through Context::error(), on stderr, with or without
// --json. JSON conventions (keep them for every new key, and list the keys in
// the manual page, section JSON OUTPUT): English lowerCamelCase keys, numbers
// as JSON numbers, times in ISO 8601 with the UTC offset (isoTime()), bytes
// as upper-case hex pairs separated by spaces (hex()).
struct OutputMode
{
    enum class Level { Quiet, Normal, Verbose };
    bool json = false;
    Level level = Level::Normal;
};

namespace Output {

// What a result is to the user.
enum class Kind {
    // Says that something was done ("envoyé : …", "écrit : …"): -q leaves it out.
    Confirmation,
    // What the command was run to print (a listing, the module's answer, the
    // frames of a dry run): printed even with -q.
    Data,
};

// The command's result on stdout: `text` (French, one or more lines, a line
// break added; nothing when empty) or, with --json, `json` on one line.
void result(const Context &context, const QString &text, const QJsonValue &json,
            Kind kind = Kind::Confirmation);

// Whether human progress and remarks are wanted (neither -q nor --json).
bool chatty(const Context &context);
// With -v: "kesta-cli : <time> <text>" on stderr.
void verbose(const Context &context, const QString &text);
// With -v: a frame handed to the link, "-> 49 09".
void frameOut(const Context &context, const QByteArray &frame);

// Lines that libraries print on their own (Qt's sound server client:
// « PulseAudioService: pa_context_connect() failed ») are left out from now
// on, unless -v: kesta-cli's own message says what matters.
void quietForeignMessages(const Context &context);

// "49 09": bytes as upper-case hex pairs.
QString hex(const QByteArray &bytes);
QJsonArray hexFrames(const QByteArrayList &frames);
// "2026-12-14T09:12:03+01:00", or with milliseconds "…03.125+01:00".
QString isoTime(const QDateTime &time, bool milliseconds = false);

// Ends the run: flushes stdout and turns an output that could not be written
// (a closed pipe, a full disk) into a failure with its reason on stderr.
// Returns `status`, or ExitCode::TransferFailed when stdout failed and the
// command had succeeded.
int finish(const Context &context, int status);

} // namespace Output
