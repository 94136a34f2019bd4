#pragma once

#include <QString>

#include <functional>
#include <optional>

struct Context;
struct Invocation;

// Where `kesta-cli listen` takes its sound from, and the pump that hands it
// to a decoder: a WAV file (--from FILE.wav), a WAV stream on stdin
// (--from -), or the live input of the sound card (the system's default, or
// --device NAME) for --seconds at most.
namespace Listening {

// Bounds of --seconds.
inline constexpr int MinimumSeconds = 1;
inline constexpr int MaximumSeconds = 3600;
// A watch (listen morse --watch) may last days.
inline constexpr int MaximumWatchSeconds = 31 * 24 * 3600;
// A watch of a live input whose capture failed tries it again this often.
inline constexpr int RestartMs = 2000;
// How long the live input is listened to without --seconds: a tone is named
// within a second or two; a keyer message may last a minute at slow speeds.
inline constexpr int CtcssLiveSeconds = 10;
inline constexpr int MorseLiveSeconds = 60;
// Past the time asked for (--seconds), an input that stopped delivering
// sound, or a pipe that stays silent, is let go.
inline constexpr int StallMarginMs = 3000;
inline constexpr int MsPerSecond = 1000;
// The rate asked of the sound card; it may give its own.
inline constexpr int CaptureRate = 48000;

struct Source
{
    enum class Kind { File, StandardInput, Live };
    Kind kind = Kind::Live;
    QString path;   // File: as the user wrote it
    QString device; // Live: --device, empty for the system's default input
    // --seconds: how much sound is listened to at most (for a file, its
    // first seconds); nothing for a whole file, or the command's default
    // for the live input.
    std::optional<int> seconds;
};

// Reads --from, --device and --seconds; nothing once the refusal is on `err`.
// --device is refused with --from (a recording has no input device).
// --seconds goes up to `maximumSeconds`.
std::optional<Source> readSource(const Context &context, const Invocation &invocation,
                                 int maximumSeconds = MaximumSeconds);

// What a command does with the sound.
struct Listener
{
    // Called once, before any sound, with the rate of the samples to come.
    std::function<void(int sampleRate)> begin;
    // A block of mono samples in [-1, 1]; returns true once it has heard
    // enough (the pump then stops).
    std::function<bool(const float *samples, qsizetype count)> feed;
    // A watch: it listens until the sound ends, the time is up or the user
    // stops it (Ctrl+C then ends the watch as any end does); a live input
    // that fails or stops giving sound is started again, and the sound lost
    // meanwhile is told to `gap` (in seconds) once it gives sound again.
    bool watch = false;
    std::function<void(double seconds)> gap;
};

struct Result
{
    // ExitCode::Done when the sound ran out, the time was up or the listener
    // had enough; otherwise the status, with the reason already on `err`.
    int exitCode = 0;
    // What was listened to, for messages and the journal: the file as given,
    // « entrée standard », or the input device's description.
    QString input;
    // How much sound was fed, in seconds.
    double seconds = 0;
    // A watch stopped by the user (Ctrl+C, SIGTERM).
    bool stopped = false;
};

// Runs `listener` over the source until the sound ends, `seconds` (or
// `defaultLiveSeconds` for a live input without --seconds; 0: no end) have been fed, the
// listener has enough, or the user stops it (Ctrl+C, SIGTERM: exit 130).
// A file that is not a readable WAV file is refused (exit 1); an input that
// cannot be opened is exit 2, one that fails while listening exit 4.
Result listen(Context &context, const Source &source, int defaultLiveSeconds,
              const Listener &listener);

// The live part of listen(): the input named `deviceName` (empty: the
// system's default), through the sound plugin loaded now, for `seconds` of
// sound at most.
Result listenLive(Context &context, const QString &deviceName, int seconds,
                  const Listener &listener);

} // namespace Listening
