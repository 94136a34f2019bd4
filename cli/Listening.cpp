#include "Listening.h"

#include "Commands.h"
#include "Context.h"
#include "ExitCode.h"
#include "FileAccess.h"
#include "WavReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#endif

#include <vector>

namespace Listening {

namespace {

// Samples handed to the listener at a time: 85 ms at 48 kHz.
constexpr qint64 BlockFrames = 4096;
// How long a read from stdin waits before it looks whether the user asked to
// stop (a pipe may stay silent).
constexpr int StreamPollMs = 100;

const QString StandardInputName = QStringLiteral("entrée standard");

// stdin as a device that never blocks for long: a read waits for bytes in
// short steps, and gives up (-1) once the user has asked to stop.
class StreamDevice : public QIODevice
{
public:
    StreamDevice(int fd, const Context &context) : m_fd(fd), m_context(context) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
#ifdef Q_OS_WIN
        // A pipe is read only once bytes wait in it (a read would block until
        // they come); a file at once.
        const HANDLE handle = HANDLE(::_get_osfhandle(m_fd));
        const bool pipe = ::GetFileType(handle) == FILE_TYPE_PIPE;
        if (maxSize <= 0)
            return 0;
        for (;;) {
            if (m_context.interrupted())
                return -1;
            DWORD waiting = DWORD(maxSize);
            if (pipe && !::PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr))
                return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1; // the writer left
            if (waiting > 0) {
                const int n = ::_read(m_fd, data, unsigned(std::min<qint64>(maxSize, waiting)));
                return n >= 0 ? n : -1;
            }
            ::Sleep(StreamPollMs);
            QCoreApplication::processEvents();
        }
#else
        for (;;) {
            if (m_context.interrupted())
                return -1;
            pollfd ready{m_fd, POLLIN, 0};
            const int polled = ::poll(&ready, 1, StreamPollMs);
            if (polled < 0 && errno != EINTR)
                return -1;
            if (polled > 0) {
                // 0 at the end of the stream: no more will come.
                const ssize_t n = ::read(m_fd, data, size_t(maxSize));
                if (n >= 0)
                    return n;
                if (errno != EINTR && errno != EAGAIN)
                    return -1;
            }
            // Lets Ctrl+C and SIGTERM reach `interrupted`.
            QCoreApplication::processEvents();
        }
#endif
    }
    qint64 writeData(const char *, qint64) override
    {
        return -1;
    }

private:
    int m_fd;
    const Context &m_context;
};

// stdin, when it carries a stream (a pipe, a socket or a redirected file)
// rather than a terminal or a device. Empty string when it may be read.
QString checkStandardInput()
{
    struct stat info;
    if (::fstat(STDIN_FILENO, &info) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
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

// Reads the WAV sound of `device` into `listener`.
Result pump(Context &context, QIODevice &device, const QString &name, std::optional<int> seconds,
            const Listener &listener)
{
    Result result;
    result.input = name;
    WavReader reader;
    QString error;
    if (!reader.open(&device, &error)) {
        if (context.interrupted()) {
            result.exitCode = ExitCode::Interrupted;
            return result;
        }
        context.error(QStringLiteral("--from « %1 » : %2").arg(name, error));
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
            result.exitCode = ExitCode::Interrupted;
            break;
        }
        if (got < 0) {
            context.error(QStringLiteral("--from « %1 » : %2").arg(name, reader.errorString()));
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

std::optional<Source> readSource(const Context &context, const Invocation &invocation)
{
    Source source;
    const QString from = QStringLiteral("from");
    const QString device = QStringLiteral("device");
    const QString seconds = QStringLiteral("seconds");
    if (invocation.isSet(seconds)) {
        const auto given = context.take(CliValues::wholeNumber(
            seconds, invocation.value(seconds),
            Limits::Range{MinimumSeconds, MaximumSeconds, 1, MinimumSeconds}));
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
                              .arg(source.device));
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
            context.error(QStringLiteral("--from « %1 » : %2").arg(source.path, error));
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
        StreamDevice input(STDIN_FILENO, context);
        input.open(QIODevice::ReadOnly);
        return pump(context, input, StandardInputName, source.seconds, listener);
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
