// kesta-cli: programs the KESTA modules from a terminal or a script, with the
// same frames, pauses and drained close as the window. This file only sets
// up the process; the command line is read and dispatched in Cli.
#include "Cli.h"
#include "Context.h"
#include "ExitCode.h"
#include "Journal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // The one thing a signal handler may safely do: wake the event loop.
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The window's name: the journal is kesta's, whichever program keeps it.
    QCoreApplication::setApplicationName(QStringLiteral("kesta"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTA_VERSION));

    // Ctrl+C and SIGTERM stop an upload between two frames: the pauses and
    // waits end at once (the application is quitting), the frames already
    // written are drained and the port closed.
    bool interrupted = false;
    QSocketNotifier *stop = nullptr;
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        stop = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(stop, &QSocketNotifier::activated, &app, [&interrupted] {
            char byte;
            while (::read(g_signalPipe[0], &byte, 1) > 0) {
            }
            interrupted = true;
            QCoreApplication::exit(ExitCode::Interrupted);
        });
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int sig : {SIGINT, SIGTERM})
            ::sigaction(sig, &action, nullptr);
    }

    // A reader that went away (`kesta-cli ports | head -1`) must not kill the
    // program silently: the write fails instead, and the run ends with a
    // message and exit status 4 (Output::finish).
    ::signal(SIGPIPE, SIG_IGN);

    QTextStream out(stdout);
    QTextStream err(stderr);
    Context context{PortCatalog::system(),
                    out,
                    err,
                    ::isatty(STDERR_FILENO) == 1,
                    [&interrupted] { return interrupted; },
                    Journal::standardFolder()};
    return Cli::run(QCoreApplication::arguments(), context);
}
