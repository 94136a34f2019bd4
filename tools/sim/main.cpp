// kesta-sim: plays the KESTA modules on a pseudo-terminal or a serial device, so
// the program can be tried without hardware. Every frame received is printed
// as hex and in plain words.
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
    termios t {};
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
    QCommandLineOption device(QStringLiteral("device"),
                              QStringLiteral("Serial device to listen on instead of a new pseudo-terminal."),
                              QStringLiteral("path"));
    parser.addOption(device);
    parser.process(app);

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
            out << "Not linked as COM50 ($XDG_RUNTIME_DIR unset or the link is not ours)\n";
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
    QObject::connect(&sim, &Simulator::report, &app, [&out](const QString &line) {
        out << line << "\n";
        out.flush();
    });
    const int rc = app.exec();
    removeLink();
    g_link.clear();
    return rc;
}
