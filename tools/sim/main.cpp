// kesta-sim: plays the KESTA modules on a pseudo-terminal or a serial device, so
// the program can be tried without hardware. Every frame received is printed
// as hex and in plain words.
#include "KeyerPlayer.h"
#include "SequencerPlayer.h"
#include "Simulator.h"

#include "PortCatalog.h"
#include "StopSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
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

// Bounds of the options: an answer is at most a few dozen bytes, and delays of
// more than a minute try nothing a minute would not.
constexpr int MaxAnswerBytes = 4096;
constexpr int MaxNoiseBytes = 256;
constexpr int MaxPieces = 256;
constexpr int MaxDelayMs = 60000;

void optionError(const QCommandLineOption &option, const QString &what)
{
    std::fprintf(stderr, "kesta-sim: --%s: %s\n", qPrintable(option.names().constFirst()),
                 qPrintable(what));
}

// The option's whole number, refused with a clear message outside min..max.
bool readNumber(const QCommandLineParser &parser, const QCommandLineOption &option, int min,
                int max, int *value)
{
    bool ok = false;
    const qlonglong number = parser.value(option).trimmed().toLongLong(&ok);
    if (!ok || number < min || number > max) {
        optionError(option, QStringLiteral("\"%1\" is not a whole number from %2 to %3")
                                .arg(parser.value(option))
                                .arg(min)
                                .arg(max));
        return false;
    }
    *value = int(number);
    return true;
}

// The option's bytes, written in hex ("12 34" or "1234").
bool readHex(const QCommandLineParser &parser, const QCommandLineOption &option, int maxBytes,
             QByteArray *bytes)
{
    QByteArray digits = parser.value(option).toLatin1();
    digits.replace(' ', QByteArray());
    const bool isHex = std::all_of(digits.cbegin(), digits.cend(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    if (!isHex || digits.size() % 2 != 0 || digits.size() / 2 > maxBytes) {
        optionError(option, QStringLiteral("\"%1\" is not up to %2 bytes in hex, such as 12AB")
                                .arg(parser.value(option))
                                .arg(maxBytes));
        return false;
    }
    *bytes = QByteArray::fromHex(digits);
    return true;
}

// The link this run made, and the device it points at, as plain C strings: the
// signal handler may read them.
char g_link[PATH_MAX] = {};
char g_linkTarget[PATH_MAX] = {};

// Removes the link only while it is still ours: a later simulator may have
// taken COM50 over. Safe in a signal handler (readlink and unlink only).
void removeLink()
{
    if (g_link[0] == '\0')
        return;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(g_link, target, sizeof target - 1);
    if (n < 0)
        return;
    target[n] = '\0';
    if (std::strcmp(target, g_linkTarget) == 0)
        ::unlink(g_link);
}

// Every running simulator holds a shared lock on a file beside the link for as
// long as it runs; the system drops it when the process ends, however it ends
// (SIGKILL too). A simulator that can take the lock alone is the only one: a
// link found then was left by one that was killed, and may by now lead to any
// terminal that got the same number. It is removed. Returns whether it was.
bool removeStaleLink()
{
    const QString link = PortCatalog::simulatorLinkPath();
    if (link.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(link);
    const int lock =
        ::open((native + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0)
        return false;
    bool removed = false;
    if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
        struct stat st;
        if (::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_uid == ::getuid())
            removed = ::unlink(native.constData()) == 0;
    }
    // Kept, shared, until the process ends: the descriptor stays open.
    ::flock(lock, LOCK_SH);
    return removed;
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
    const bool valid =
        (!parser.isSet(seqNoise) || readHex(parser, seqNoise, MaxNoiseBytes, &sequencer.noise)) &&
        (!parser.isSet(seqCut) ||
         readNumber(parser, seqCut, 0, MaxAnswerBytes, &sequencer.cutTo)) &&
        (!parser.isSet(seqSplit) || readNumber(parser, seqSplit, 1, MaxPieces, &sequencer.parts)) &&
        readNumber(parser, seqSplitDelay, 0, MaxDelayMs, &sequencer.partDelayMs) &&
        (!parser.isSet(seqLate) || readNumber(parser, seqLate, 0, MaxDelayMs, &sequencer.lateMs));
    if (!valid)
        return 2;

    // Before any link is made: a signal must never leave one behind.
    std::atexit(removeLink);
    // Ctrl+C and kill: the link goes at once, in the handler (even if the
    // program is then killed for good), and the event loop is asked to end.
    // A second signal ends the program straight away.
    StopSignals stopSignals(StopSignals::Second::EndsAtOnce, removeLink);

    QTextStream out(stdout);
    if (removeStaleLink())
        out << "Removed a stale COM50 link left by a simulator that was killed\n";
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
        const QByteArray link = QFile::encodeName(linkAsCom50(path));
        if (!link.isEmpty() && size_t(link.size()) < sizeof g_link &&
            size_t(std::strlen(name)) < sizeof g_linkTarget) {
            std::strcpy(g_link, link.constData());
            std::strcpy(g_linkTarget, name);
            out << "Linked as COM50: " << QFile::decodeName(link) << "\n";
        } else {
            out << "Not linked as COM50 ($XDG_RUNTIME_DIR unset, not a folder of yours closed to "
                   "others, or the link there is not ours)\n";
        }
    }
    out.flush();

    QObject::connect(&stopSignals, &StopSignals::stopped, &app, &QCoreApplication::quit);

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
    g_link[0] = '\0';
    return rc;
}
