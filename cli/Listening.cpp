#include "Listening.h"

#include "Commands.h"
#include "Context.h"
#include "ExitCode.h"
#include "FileAccess.h"
#include "OutsideText.h"
#include "SystemError.h"
#include "WavReader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#endif

#include <algorithm>
#include <vector>

namespace Listening {

namespace {

// Samples handed to the listener at a time: 85 ms at 48 kHz.
constexpr qint64 BlockFrames = 4096;
// How long a read from stdin waits before it looks whether the user asked to
// stop (a pipe may stay silent).
constexpr int StreamPollMs = 100;
#ifdef Q_OS_WIN
// How often a silent pipe is looked at again on Windows, where it cannot be polled.
constexpr qint64 PipePeekMs = 10;
#endif

const QString StandardInputName = QStringLiteral("entrée standard");

// stdin as a device that never blocks for long. A read takes what is there
// (0 when nothing is yet); waitForReadyRead() waits for more in short steps,
// gives up (false) once the user has asked to stop, at the end of the stream,
// and once `deadline` has passed: a pipe may stay silent for ever.
class StreamDevice : public QIODevice
{
public:
    StreamDevice(int fd, const Context &context, QDeadlineTimer deadline)
        : m_fd(fd), m_context(context), m_deadline(deadline)
    {}
    bool isSequential() const override { return true; }
    // The deadline passed while waiting for the stream.
    bool timedOut() const { return m_timedOut; }
    // The stream stayed quiet for as long as a wait allowed: counts as ended.
    bool stalled() const { return m_timedOut || m_quiet; }
    // Whether any byte came at all.
    bool heardAnything() const { return m_heard; }

    bool waitForReadyRead(int msecs) override
    {
        QDeadlineTimer wait(msecs);
        while (!m_ended && !m_context.interrupted()) {
            if (m_deadline.hasExpired()) {
                m_timedOut = true;
                return false;
            }
            const qint64 step = std::min(
                {qint64(StreamPollMs), wait.remainingTime(),
                 m_deadline.isForever() ? qint64(StreamPollMs) : m_deadline.remainingTime()});
            const int polled = ready(int(std::max<qint64>(step, 0)));
            if (polled < 0)
                return false;
            if (polled > 0)
                return true; // bytes, or the end of the stream
            // Lets Ctrl+C and SIGTERM reach `interrupted`.
            QCoreApplication::processEvents();
            if (wait.hasExpired()) {
                m_quiet = true;
                return false;
            }
        }
        return false;
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_ended)
            return 0;
        if (m_context.interrupted())
            return -1;
        const int polled = ready(0);
        if (polled < 0)
            return -1;
        if (polled == 0)
            return 0;
#ifdef Q_OS_WIN
        const int n = ::_read(m_fd, data, unsigned(std::min<qint64>(maxSize, INT_MAX)));
#else
        const ssize_t n = ::read(m_fd, data, size_t(maxSize));
#endif
        if (n < 0)
            return errno == EINTR || errno == EAGAIN ? 0 : -1;
        if (n == 0)
            m_ended = true; // no more will come
        else
            m_heard = true;
        return n;
    }
    qint64 writeData(const char *, qint64) override
    {
        return -1;
    }

private:
    // 1: bytes wait, or the stream has ended (a read then gives 0); 0: nothing
    // came within `ms`; -1: the stream failed.
    int ready(int ms) const
    {
#ifdef Q_OS_WIN
        // A pipe is read only once bytes wait in it (a read would block until
        // they come); a file at once.
        const HANDLE handle = HANDLE(::_get_osfhandle(m_fd));
        if (::GetFileType(handle) != FILE_TYPE_PIPE)
            return 1;
        QDeadlineTimer wait(ms);
        for (;;) {
            DWORD waiting = 0;
            if (!::PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr))
                return ::GetLastError() == ERROR_BROKEN_PIPE ? 1 : -1; // the writer left
            if (waiting > 0)
                return 1;
            if (wait.hasExpired())
                return 0;
            ::Sleep(DWORD(std::clamp<qint64>(wait.remainingTime(), 0, PipePeekMs)));
        }
#else
        pollfd polled{m_fd, POLLIN, 0};
        const int n = ::poll(&polled, 1, ms);
        if (n < 0)
            return errno == EINTR ? 0 : -1;
        return n > 0 ? 1 : 0;
#endif
    }

    int m_fd;
    const Context &m_context;
    QDeadlineTimer m_deadline;
    bool m_ended = false;
    bool m_timedOut = false;
    bool m_quiet = false;
    bool m_heard = false;
};

// stdin, when it carries a stream (a pipe, a socket or a redirected file)
// rather than a terminal or a device. Empty string when it may be read.
QString checkStandardInput()
{
    struct stat info;
    if (::fstat(STDIN_FILENO, &info) != 0)
        return SystemError::text(errno);
#ifdef Q_OS_WIN
    // A pipe is a FIFO to the C runtime; a console or NUL a character device.
    if (S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode))
        return {};
#else
    if (S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))
        return {};
#endif
    if (::isatty(STDIN_FILENO))
        return QStringLiteral("l'entrée standard est un terminal ; envoyez-y un fichier WAV "
                              "(« < fichier.wav » ou « enregistreur | kesta-cli … »)");
    return QStringLiteral("l'entrée standard n'est ni un fichier, ni un tube");
}

// Reads the WAV sound of `device` into `listener`; `stream` is the same
// device when it is stdin.
Result pump(Context &context, QIODevice &device, const QString &name, std::optional<int> seconds,
            const Listener &listener, const StreamDevice *stream = nullptr)
{
    Result result;
    result.input = name;
    QElapsedTimer clock;
    clock.start();
    const QString prefix = QStringLiteral("--from « %1 » : ").arg(OutsideText::shown(name));
    WavReader reader;
    QString error;
    if (!reader.open(&device, &error)) {
        if (context.interrupted()) {
            result.exitCode = ExitCode::Interrupted;
            return result;
        }
        if (stream && stream->stalled() && !stream->heardAnything()) {
            // A pipe that stays silent: an input that gives no sound.
            context.error(prefix +
                          QStringLiteral("rien n'est arrivé en %1 s")
                              .arg(QLocale(QLocale::French)
                                       .toString(double(clock.elapsed()) / MsPerSecond, 'f', 1)));
            result.exitCode = ExitCode::TransferFailed;
            return result;
        }
        context.error(prefix + error);
        result.exitCode = ExitCode::Usage;
        return result;
    }
    const int rate = reader.sampleRate();
    listener.begin(rate);
    qint64 left = seconds ? qint64(*seconds) * rate : -1;
    qint64 fed = 0;
    std::vector<float> block(BlockFrames);
    while (left != 0) {
        const qint64 wanted = left < 0 ? BlockFrames : std::min(left, BlockFrames);
        const qint64 got = reader.read(block.data(), wanted);
        if (context.interrupted()) {
            if (listener.watch)
                result.stopped = true;
            else
                result.exitCode = ExitCode::Interrupted;
            break;
        }
        // A stream quiet past its time: what came is what is judged.
        if (got <= 0 && stream && stream->stalled())
            break;
        if (got < 0) {
            context.error(prefix + reader.errorString());
            result.exitCode = ExitCode::Usage;
            break;
        }
        if (got == 0)
            break;
        fed += got;
        // Lets Ctrl+C and SIGTERM reach `interrupted` on a long file too.
        QCoreApplication::processEvents();
        if (left > 0)
            left -= got;
        if (listener.feed(block.data(), got))
            break;
    }
    result.seconds = double(fed) / rate;
    return result;
}

} // namespace

std::optional<Source> readSource(const Context &context, const Invocation &invocation,
                                 int maximumSeconds)
{
    Source source;
    const QString from = QStringLiteral("from");
    const QString device = QStringLiteral("device");
    const QString seconds = QStringLiteral("seconds");
    if (invocation.isSet(seconds)) {
        const auto given = context.take(CliValues::wholeNumber(
            seconds, invocation.value(seconds),
            Limits::Range{MinimumSeconds, maximumSeconds, 1, MinimumSeconds}));
        if (!given)
            return std::nullopt;
        source.seconds = *given;
    }
    if (invocation.isSet(from)) {
        if (invocation.isSet(device)) {
            context.error(QStringLiteral("--device ne va pas avec --from : un enregistrement "
                                         "s'écoute sans entrée audio"));
            return std::nullopt;
        }
        const QString path = invocation.value(from);
        if (path.isEmpty()) {
            context.error(QStringLiteral("--from « » : fichier WAV attendu, ou « - » pour "
                                         "l'entrée standard"));
            return std::nullopt;
        }
        source.kind = path == QLatin1String("-") ? Source::Kind::StandardInput : Source::Kind::File;
        source.path = path;
        return source;
    }
    source.kind = Source::Kind::Live;
    if (invocation.isSet(device)) {
        source.device = invocation.value(device);
        if (source.device.trimmed().isEmpty()) {
            context.error(QStringLiteral("--device « %1 » : nom d'une entrée audio attendu "
                                         "(sans --device : l'entrée par défaut du système)")
                              .arg(OutsideText::shown(source.device)));
            return std::nullopt;
        }
    }
    return source;
}

static Result listenTo(Context &context, const Source &source, int defaultLiveSeconds,
                       const Listener &listener)
{
    switch (source.kind) {
    case Source::Kind::File: {
        QFile file;
        const QString error = FileAccess::openForReading(source.path, file).error;
        if (!error.isEmpty()) {
            context.error(
                QStringLiteral("--from « %1 » : %2").arg(OutsideText::shown(source.path), error));
            return {ExitCode::Usage, source.path, 0};
        }
        return pump(context, file, source.path, source.seconds, listener);
    }
    case Source::Kind::StandardInput: {
        const QString error = checkStandardInput();
        if (!error.isEmpty()) {
            context.error(QStringLiteral("--from - : %1").arg(error));
            return {ExitCode::Usage, StandardInputName, 0};
        }
        // --seconds bounds the wall-clock time too, with the margin the live
        // input has: a pipe may stay silent for ever.
        StreamDevice input(
            STDIN_FILENO, context,
            source.seconds ? QDeadlineTimer(qint64(*source.seconds) * MsPerSecond + StallMarginMs)
                           : QDeadlineTimer(QDeadlineTimer::Forever));
        input.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        return pump(context, input, StandardInputName, source.seconds, listener, &input);
    }
    case Source::Kind::Live:
        return listenLive(context, source.device, source.seconds.value_or(defaultLiveSeconds),
                          listener);
    }
    return {};
}

Result listen(Context &context, const Source &source, int defaultLiveSeconds,
              const Listener &listener)
{
    Result result = listenTo(context, source, defaultLiveSeconds, listener);
    if (result.exitCode == ExitCode::Interrupted)
        context.error(QStringLiteral("interrompu : écoute arrêtée après %1 s ; rien n'a été jugé")
                          .arg(QLocale(QLocale::French).toString(result.seconds, 'f', 1)));
    return result;
}

} // namespace Listening
