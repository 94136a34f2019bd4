// kesta-cli: programs the KESTA modules from a terminal or a script, with the
// same frames, pauses and drained close as the window. This file only sets
// up the process; the command line is read and dispatched in Cli.
#include "Cli.h"
#include "Context.h"
#include "ExitCode.h"
#include "Journal.h"
#include "SoundLoader.h"
#include "StopSignals.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <unistd.h>
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace {

int run(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The window's name: the journal is kesta's, whichever program keeps it.
    QCoreApplication::setApplicationName(QStringLiteral("kesta"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTA_VERSION));

    // Ctrl+C and SIGTERM stop an upload between two frames: the pauses and
    // waits end at once (the application is quitting), the frames already
    // written are drained and the port closed.
    // A write blocked on a pipe nobody reads ends too (the handlers do not
    // restart it).
    StopSignals stop;
    QObject::connect(&stop, &StopSignals::stopped, &app,
                     [] { QCoreApplication::exit(ExitCode::Interrupted); });

    // A reader that went away (`kesta-cli ports | head -1`) must not kill the
    // program silently: the write fails instead, and the run ends with a
    // message and exit status 4 (Output::finish).
#ifdef Q_OS_WIN
    // WAV sound and frames pass through stdin and stdout byte for byte: no
    // CR LF translation, no end of file at a 0x1A byte.
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
#else
    ::signal(SIGPIPE, SIG_IGN);
#endif

    QTextStream out(stdout);
    QTextStream err(stderr);
    Context context{PortCatalog::system(),
                    out,
                    err,
                    ::isatty(STDERR_FILENO) == 1,
                    [] { return StopSignals::received(); },
                    Journal::standardFolder()};
    const int status = Cli::run(QCoreApplication::arguments(), context);
    return status != ExitCode::Done && StopSignals::received() ? ExitCode::Interrupted : status;
}

} // namespace

int main(int argc, char *argv[])
{
    // Everything run() made is gone, and its output written, before the
    // process ends (through the sound loader, which knows whether Qt
    // Multimedia may be torn down safely).
    SoundLoader::exitProcess(run(argc, argv));
}
