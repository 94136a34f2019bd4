// kesta-sim: plays the KESTA modules on a pseudo-terminal or a serial device, so
// the program can be tried without hardware. Every frame received is printed
// as hex and in plain words.
#include "KeyerPlayer.h"
#include "SequencerPlayer.h"
#include "Simulator.h"

#include "PortCatalog.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

void makeRaw(int fd, bool setSpeed)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return;
    ::cfmakeraw(&t);
    if (setSpeed) {
        ::cfsetispeed(&t, B2400);
        ::cfsetospeed(&t, B2400);
        t.c_cflag |= CLOCAL | CREAD;
        t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    }
    ::tcsetattr(fd, TCSANOW, &t);
}

// Makes $XDG_RUNTIME_DIR/kesta-sim point at the simulator's port (COM50).
QString linkAsCom50(const QString &target)
{
    const QString link = PortCatalog::simulatorLinkPath();
    if (link.isEmpty())
        return {};
    const QByteArray native = QFile::encodeName(link);
    struct stat st;
    if (::lstat(native.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            return {}; // never replace a file that is not our link
        ::unlink(native.constData());
    }
    if (::symlink(QFile::encodeName(target).constData(), native.constData()) != 0)
        return {};
    return link;
}

QString g_link;
int g_signalPipe[2] = {-1, -1};

void removeLink()
{
    if (!g_link.isEmpty())
        ::unlink(QFile::encodeName(g_link).constData());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kesta-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Plays the KESTA modules on a serial line."));
    parser.addHelpOption();
    QCommandLineOption device(
        QStringLiteral("device"),
        QStringLiteral("Serial device to listen on instead of a new pseudo-terminal."),
        QStringLiteral("path"));
    parser.addOption(device);
    // How the KESTA15 sequencer answers.
    const QCommandLineOption seqIdent(QStringLiteral("kesta15-ident"),
                                      QStringLiteral("KESTA15 identification text (Latin-1)."),
                                      QStringLiteral("text"));
    const QCommandLineOption seqSilent(QStringLiteral("kesta15-silent"),
                                       QStringLiteral("KESTA15 never answers."));
    const QCommandLineOption seqNoise(
        QStringLiteral("kesta15-noise"),
        QStringLiteral("Bytes sent before the start byte of every KESTA15 answer, in hex."),
        QStringLiteral("hex"));
    const QCommandLineOption seqCut(
        QStringLiteral("kesta15-cut"),
        QStringLiteral("Send only the first n bytes of every KESTA15 answer."),
        QStringLiteral("n"));
    const QCommandLineOption seqSplit(QStringLiteral("kesta15-split"),
                                      QStringLiteral("Write every KESTA15 answer in n pieces."),
                                      QStringLiteral("n"));
    const QCommandLineOption seqSplitDelay(
        QStringLiteral("kesta15-split-delay"),
        QStringLiteral("Milliseconds between the pieces (default 50)."), QStringLiteral("ms"),
        QStringLiteral("50"));
    const QCommandLineOption seqLate(
        QStringLiteral("kesta15-late"),
        QStringLiteral("Wait this many milliseconds before answering."), QStringLiteral("ms"));
    parser.addOptions({seqIdent, seqSilent, seqNoise, seqCut, seqSplit, seqSplitDelay, seqLate});
    parser.process(app);

    SequencerPlayer::Behaviour sequencer;
    if (parser.isSet(seqIdent))
        sequencer.identification = parser.value(seqIdent).toLatin1();
    sequencer.silent = parser.isSet(seqSilent);
    if (parser.isSet(seqNoise))
        sequencer.noise = QByteArray::fromHex(parser.value(seqNoise).toLatin1());
    if (parser.isSet(seqCut))
        sequencer.cutTo = qMax(0, parser.value(seqCut).toInt());
    if (parser.isSet(seqSplit))
        sequencer.parts = qMax(1, parser.value(seqSplit).toInt());
    sequencer.partDelayMs = qMax(0, parser.value(seqSplitDelay).toInt());
    if (parser.isSet(seqLate))
        sequencer.lateMs = qMax(0, parser.value(seqLate).toInt());

    QTextStream out(stdout);
    int fd = -1;
    int slave = -1;
    if (parser.isSet(device)) {
        const QByteArray path = QFile::encodeName(parser.value(device));
        fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            std::fprintf(stderr, "kesta-sim: %s: %s\n", path.constData(), std::strerror(errno));
            return 1;
        }
        makeRaw(fd, true);
        out << "Listening on " << parser.value(device) << " at 2400 8N1\n";
    } else {
        char name[256] = {};
        if (::openpty(&fd, &slave, name, nullptr, nullptr) != 0) {
            std::fprintf(stderr, "kesta-sim: openpty: %s\n", std::strerror(errno));
            return 1;
        }
        makeRaw(fd, false);
        makeRaw(slave, false);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        const QString path = QString::fromLocal8Bit(name);
        out << "Module port: " << path << "\n";
        g_link = linkAsCom50(path);
        if (!g_link.isEmpty())
            out << "Linked as COM50: " << g_link << "\n";
        else
            out << "Not linked as COM50 ($XDG_RUNTIME_DIR unset, not a folder of yours closed to "
                   "others, "
                   "or the link there is not ours)\n";
    }
    out.flush();

    std::atexit(removeLink);
    // Ctrl+C and kill end the event loop through a pipe, the one thing a
    // signal handler may safely do.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        for (const int sig : {SIGINT, SIGTERM})
            std::signal(sig, [](int) {
                const char byte = 1;
                [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
            });
    }
    QSocketNotifier stop(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    Simulator sim(fd);
    sim.addPlayer(std::make_unique<Kesta23Player>());
    sim.addPlayer(std::make_unique<KeyerPlayer>());
    sim.addPlayer(std::make_unique<SequencerPlayer>(sequencer));
    QObject::connect(&sim, &Simulator::report, &app, [&out](const QString &line) {
        out << line << "\n";
        out.flush();
    });
    const int rc = app.exec();
    removeLink();
    g_link.clear();
    return rc;
}
