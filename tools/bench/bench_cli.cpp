// Figures for kesta-cli, run as a user runs it: how long `--help` and `ports`
// take from process start to exit, whether a widget or GUI library is mapped
// into it, and how long an upload takes against the least it can take (the
// pauses between the frames plus the line time of the last frame at 2400
// baud) with the processor time it uses meanwhile.
//
// `ports` looks at the machine's serial ports, opening each device of its
// table. So that no real port is touched, it runs in a private mount
// namespace over an empty /dev (which needs root); elsewhere that figure is
// left out and the reason printed.
#include "BenchSupport.h"

#include "KeyerEncoding.h"
#include "PseudoTerminal.h"
#include "UploadPlan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every measurement follows one path: start() forks and execs the program, finish() reaps it and
// returns its status, wall time and CPU time, and medians over several runs are printed beside a
// goal. Two measurements also hand finish() a callback, which watches a pseudo-terminal, a pipe or
// /proc while the program is alive. Completion is the exception, as bash does its own timing
// through QProcess. main() sets the environment before the first child, then runs the measurements
// one after another, so they do not compete for the processor.
constexpr int StartRuns = 20;
constexpr int UploadRuns = 3;
// About 4.17 ms a byte, so a 12-byte frame takes 50 ms on the line.
constexpr double ByteMs = 1000.0 * 10 / 2400; // 10 bit times per byte
// Longest pause of one watching pass, hence roughly how late an exit can be noticed when finish()
// is given a callback.
constexpr int PollMs = 1;
constexpr double StartGoalMs = 30;
constexpr double DryRunGoalMs = 20;
constexpr double CompletionGoalMs = 50;
// A ratio to the floor, not a time: an upload may take at most 1 % longer than its floor.
constexpr double FloorGoal = 1.01;
constexpr double CpuGoalPercent = 2;
const char *const Program = KESTA_CLI_PATH;

// Monotonic, so setting the system clock during a run does not disturb a duration. Only
// differences between two readings mean anything.
double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// A plain value that does not reap the process when it goes out of scope: pass it to finish()
// once, or a zombie stays behind.
struct Child
{
    pid_t pid = -1;
    double startedMs = 0;
};

// Starts kesta-cli with `arguments`; its output goes to `out` when given,
// otherwise nowhere. With `privateDev`, it runs over an empty /dev of its own.
Child start(const QStringList &arguments, bool privateDev = false, int out = -1)
{
    // Owns the argument bytes that argv points into, so it has to live until execv(). Both lists
    // are built before the fork, leaving the child only system calls to make.
    QList<QByteArray> storage{QByteArray(Program)};
    for (const QString &a : arguments)
        storage << a.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    // execv() finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);

    Child child;
    // Taken before fork(), so the wall time includes the fork, the exec and, with `privateDev`,
    // the mounting.
    child.startedMs = nowMs();
    child.pid = ::fork();
    if (child.pid == 0) {
        // Before the private /dev hides the real one.
        const int null = ::open("/dev/null", O_WRONLY);
        // A descriptor made by dup2() does not inherit close-on-exec, so a pipe opened with
        // O_CLOEXEC still survives the exec as standard output while its original descriptors
        // close.
        if (null >= 0) {
            ::dup2(out >= 0 ? out : null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        // The order matters: first a mount namespace of its own, then every mount in it made
        // private, and only then the new /dev. Without the middle step the tmpfs could propagate
        // back and cover the machine's real /dev. Status 125 tells the caller that this setup
        // failed, 127 that the exec did; _exit() keeps the forked copy from running the bench's
        // exit handlers or flushing its inherited output buffers.
        if (privateDev) {
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", "/dev", "tmpfs", 0, "size=64k") != 0)
                ::_exit(125);
        }
        ::execv(Program, argv.data());
        ::_exit(127);
    }
    return child;
}

// Processor time the process has run so far, in milliseconds (its main
// thread, to the nanosecond; kesta-cli starts no other).
double runningCpuMs(pid_t pid)
{
    // The first field is the time spent on a processor in nanoseconds: "12500000 3000 7" gives
    // 12.5 ms. A file that cannot be opened gives -1, which the upload measurement treats as a
    // failed run.
    QFile schedstat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!schedstat.open(QIODevice::ReadOnly))
        return -1;
    return schedstat.readAll().split(' ').value(0).toDouble() / 1e6;
}

// The status stays -1 when waiting itself failed; otherwise it is the exit code, or 128 plus the
// signal number.
struct Ended
{
    int status = -1;
    double wallMs = 0;
    double cpuMs = 0;
};

// Waits for the child and reaps it, so its pid must not be used afterwards. Without `meanwhile`
// the wait blocks. With it the wait only polls, and the callback is called again and again until
// the child ends; it has to sleep or poll itself, or the loop would spin and disturb the figures.
Ended finish(const Child &child, const std::function<void()> &meanwhile = {})
{
    Ended ended;
    rusage usage{};
    int status = 0;
    for (;;) {
        // With WNOHANG a result of 0 means the child is still running, so the callback can rely on
        // its pid and its /proc entries.
        const pid_t done = ::wait4(child.pid, &status, meanwhile ? WNOHANG : 0, &usage);
        if (done == child.pid)
            break;
        if (done < 0 && errno != EINTR)
            return ended;
        if (meanwhile)
            meanwhile();
    }
    ended.wallMs = nowMs() - child.startedMs;
    // A child ended by SIGTERM (15) is reported as 143, as a shell would.
    ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ended.cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                  double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    return ended;
}

// `walls` must hold at least one value, because the minimum and maximum are dereferenced
// unchecked.
void printStart(const QString &what, const QList<double> &walls, double goalMs = StartGoalMs,
                const QString &span = QStringLiteral("process start to exit"))
{
    const double median = Bench::median(walls);
    // arg() fills the lowest-numbered marker left, so `span`, passed last, lands in %8 although it
    // is printed second. The goal is tested on the unrounded median: 30.04 prints as 30.0 but
    // counts as missed against 30.
    Bench::print(QStringLiteral("%1, %8: median %2 ms (min %3, max %4) over "
                                "%5 runs; goal %6 ms: %7")
                     .arg(what)
                     .arg(median, 0, 'f', 1)
                     .arg(*std::min_element(walls.begin(), walls.end()), 0, 'f', 1)
                     .arg(*std::max_element(walls.begin(), walls.end()), 0, 'f', 1)
                     .arg(walls.size())
                     .arg(goalMs, 0, 'f', 0)
                     .arg(median <= goalMs ? QStringLiteral("met") : QStringLiteral("missed"))
                     .arg(span));
}

void measureStart()
{
    QList<double> help;
    for (int i = 0; i < StartRuns; ++i)
        help << finish(start({QStringLiteral("--help")})).wallMs;
    printStart(QStringLiteral("kesta-cli --help"), help);

    if (::geteuid() != 0) {
        Bench::print(QStringLiteral("kesta-cli ports: not measured (it would open the machine's "
                                    "serial ports; an empty private /dev needs root)"));
        return;
    }
    QList<double> ports;
    for (int i = 0; i < StartRuns; ++i) {
        const Ended ended = finish(start({QStringLiteral("ports")}, true));
        // A status other than 0, such as 125 when the namespace cannot be set up, abandons the
        // whole figure instead of mixing failed runs into the median.
        if (ended.status != 0) {
            Bench::print(QStringLiteral("kesta-cli ports: not measured (status %1 in a private "
                                        "mount namespace)")
                             .arg(ended.status));
            return;
        }
        ports << ended.wallMs;
    }
    printStart(QStringLiteral("kesta-cli ports (over an empty /dev)"), ports);

    // The private namespace is not free: mounting its /dev, and the kernel
    // tearing it down when the process ends, count in the figure above.
    // --help over the same /dev shows how much.
    QList<double> helpInNamespace;
    for (int i = 0; i < StartRuns; ++i)
        helpInNamespace << finish(start({QStringLiteral("--help")}, true)).wallMs;
    // For example, medians of 10 ms for --help, 14 ms for --help in the namespace and 20 ms for
    // ports give a namespace cost of 4 ms and 16 ms for ports itself.
    const double namespaceMs = Bench::median(helpInNamespace) - Bench::median(help);
    const double portsOwnMs = Bench::median(ports) - namespaceMs;
    Bench::print(
        QStringLiteral("kesta-cli --help over the same empty /dev: median %1 ms, so the "
                       "namespace costs %2 ms; kesta-cli ports without it: %3 ms "
                       "(goal %4 ms: %5)")
            .arg(Bench::median(helpInNamespace), 0, 'f', 1)
            .arg(namespaceMs, 0, 'f', 1)
            .arg(portsOwnMs, 0, 'f', 1)
            .arg(StartGoalMs, 0, 'f', 0)
            .arg(portsOwnMs <= StartGoalMs ? QStringLiteral("met") : QStringLiteral("missed")));
}

// --dry-run opens nothing: its whole run is start-up, checks and printing.
void measureDryRun()
{
    for (const auto &[what, arguments] :
         {std::pair{QStringLiteral("kesta-cli ctcss --dry-run"),
                    QStringList{"ctcss", "--port", "COM9", "--tone", "88.5", "--dry-run"}},
          std::pair{QStringLiteral("kesta-cli repeater --dry-run --json"),
                    QStringList{"repeater", "--port", "COM9", "--message", "CQ CQ DE F1ABC K",
                                "--dry-run", "--json"}}}) {
        QList<double> walls;
        for (int i = 0; i < StartRuns; ++i) {
            const Ended ended = finish(start(arguments));
            if (ended.status != 0) {
                Bench::print(QStringLiteral("%1: failed (status %2)").arg(what).arg(ended.status));
                // Leaves the function, so a failure of the first command also skips the second.
                return;
            }
            walls << ended.wallMs;
        }
        printStart(what, walls, DryRunGoalMs);
    }
}

// What the user waits for at `kesta-cli ctcss --tone <Tab>`: the completion
// function, timed inside bash (the shell is already running at a prompt),
// which runs `kesta-cli ctcss --list` for the tones.
void measureCompletion()
{
    // The words are numbered from 0, so COMP_CWORD=3 puts the cursor on the empty word after
    // --tone. Sourcing happens once, outside the timed span. Each run prints the number of replies
    // and two clock readings in seconds.
    const QString script =
        QStringLiteral("source '%1'; COMP_WORDS=('%2' ctcss --tone ''); COMP_CWORD=3; "
                       "for i in $(seq %3); do s=$EPOCHREALTIME; _kesta_cli; e=$EPOCHREALTIME; "
                       "echo \"${#COMPREPLY[@]} $s $e\"; done")
            .arg(QLatin1String(KESTA_COMPLETION_PATH), QLatin1String(Program))
            .arg(StartRuns);
    QProcess bash;
    bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    if (!bash.waitForFinished(-1) || bash.exitCode() != 0) {
        Bench::print(QStringLiteral("completion: bash failed: %1")
                         .arg(QString::fromUtf8(bash.readAllStandardError())));
        return;
    }
    QList<double> times;
    int offered = 0;
    for (const QByteArray &line : bash.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        // Drops the empty piece after the last newline and anything else that is not a result of
        // three fields.
        if (parts.size() != 3)
            continue;
        offered = parts.at(0).toInt();
        // "50 1000.250000 1000.262000" gives 12 ms.
        times << (parts.at(2).toDouble() - parts.at(1).toDouble()) * 1000.0;
    }
    // printStart() cannot take an empty list.
    if (times.isEmpty())
        return;
    printStart(QStringLiteral("bash completion of `kesta-cli ctcss --tone <Tab>` (%1 tones "
                              "offered)")
                   .arg(offered),
               times, CompletionGoalMs, QStringLiteral("Tab to the list"));
}

// A live kesta-cli waiting for a silent sequencer: which Qt libraries it maps.
void measureMappings()
{
    // Nothing is ever written back on this terminal, so the program stays waiting for its answer
    // until the callback ends it with SIGTERM.
    PseudoTerminal pty;
    const Child child = start({QStringLiteral("sequencer"), QStringLiteral("--port"),
                               pty.slavePath(), QStringLiteral("identify")});
    QStringList qtLibraries;
    bool looked = false;
    finish(child, [&] {
        // Once the request is out, the program is waiting with everything loaded.
        if (looked || pty.readAvailable().isEmpty()) {
            ::usleep(PollMs * 1000);
            return;
        }
        looked = true;
        QFile maps(QStringLiteral("/proc/%1/maps").arg(child.pid));
        if (maps.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : maps.readAll().split('\n')) {
                const qsizetype at = line.indexOf("libQt6");
                if (at < 0)
                    continue;
                // Cuts the path down to the bare library name: ".../libQt6Core.so.6" becomes
                // "libQt6Core". A library is mapped in several segments, hence the check for
                // duplicates.
                QString name = QString::fromLocal8Bit(line.mid(at));
                name = name.left(name.indexOf(QLatin1String(".so")));
                if (!qtLibraries.contains(name))
                    qtLibraries << name;
            }
        }
        ::kill(child.pid, SIGTERM);
    });
    const bool widgets = qtLibraries.contains(QStringLiteral("libQt6Widgets")) ||
                         qtLibraries.contains(QStringLiteral("libQt6Gui"));
    Bench::print(QStringLiteral("kesta-cli while it waits for a module: maps %1; QtWidgets or "
                                "QtGui mapped: %2")
                     .arg(qtLibraries.join(QStringLiteral(", ")),
                          widgets ? QStringLiteral("yes") : QStringLiteral("no")));
}

// Has the same name as the global Upload namespace, which is why that one is written with leading
// colons here and below.
struct Upload
{
    const char *name;
    QStringList arguments; // without --port
    ::Upload::Plan plan;
};

void measureUpload(const Upload &upload)
{
    // Pauses of 100 and 50 ms with a last frame of 12 bytes give a floor of 200 ms. The plan needs
    // at least one step, as its last frame is read, and a pause total above zero, as the report
    // divides by it.
    double pauses = 0;
    for (const ::Upload::Step &step : upload.plan)
        pauses += step.pauseAfterMs;
    const double floorMs = pauses + double(upload.plan.last().frame().size()) * ByteMs;

    QList<double> walls;
    QList<double> lines;
    QList<double> cpus;
    QList<double> uploadCpus;
    for (int i = 0; i < UploadRuns; ++i) {
        // A new terminal for each run, so bytes left from the previous one cannot pass for the
        // first byte.
        PseudoTerminal pty;
        int result[2];
        // Non-blocking because the poll below may wake for the terminal alone, and reading an
        // empty pipe would then hang the loop.
        if (::pipe2(result, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        const Child child =
            start(upload.arguments + QStringList{"--port", pty.slavePath()}, false, result[1]);
        ::close(result[1]);
        // -1 means not seen yet; each is set once, at the first event, and one still negative at
        // the end fails the run.
        double firstByteMs = -1;
        double cpuAtFirstByte = -1;
        double reportedMs = -1;
        double cpuAtReport = -1;
        const Ended ended = finish(child, [&] {
            pollfd fds[2] = {{pty.masterFd(), POLLIN, 0}, {result[0], POLLIN, 0}};
            if (::poll(fds, 2, PollMs) <= 0)
                return;
            // The read comes before the test of `firstByteMs` so that the terminal is drained on
            // every pass. Otherwise unread bytes would make poll() return at once each time, and a
            // full buffer could stall the program's writes.
            if (!pty.readAvailable().isEmpty() && firstByteMs < 0) {
                firstByteMs = nowMs();
                cpuAtFirstByte = runningCpuMs(child.pid);
            }
            char line[256];
            // The first output of any kind counts as the result line; later output is read and
            // dropped, again to keep the pipe drained.
            if (::read(result[0], line, sizeof line) > 0 && reportedMs < 0) {
                reportedMs = nowMs();
                cpuAtReport = runningCpuMs(child.pid);
            }
        });
        ::close(result[0]);
        if (ended.status != 0 || firstByteMs < 0 || reportedMs < 0 || cpuAtFirstByte < 0 ||
            cpuAtReport < 0) {
            Bench::print(QStringLiteral("%1 upload failed (status %2)")
                             .arg(QLatin1String(upload.name))
                             .arg(ended.status));
            return;
        }
        walls << ended.wallMs;
        // Leaves out start-up and exit, unlike `walls`; `uploadCpus` covers this same span,
        // whereas `cpus` covers the whole process.
        lines << reportedMs - firstByteMs;
        cpus << ended.cpuMs;
        uploadCpus << cpuAtReport - cpuAtFirstByte;
    }
    const double line = Bench::median(lines);
    const double wall = Bench::median(walls);
    const double cpu = Bench::median(cpus);
    const double uploadCpu = Bench::median(uploadCpus);
    // With a floor of 1000 ms, 1008 ms gives 1.008 and meets the goal, while 1020 ms misses it.
    // %10 is read as one two-digit marker and is filled last, with the ratio to the pauses, the
    // part of the floor really spent on a pseudo-terminal.
    Bench::print(
        QStringLiteral("%1 upload, first byte on the line to the result line: median %2 ms (min "
                       "%3, max %4) over %5 runs; floor %6 ms; ratio %7 (goal %8: %9; "
                       "%10 to the pauses alone)")
            .arg(QLatin1String(upload.name))
            .arg(line, 0, 'f', 1)
            .arg(*std::min_element(lines.begin(), lines.end()), 0, 'f', 1)
            .arg(*std::max_element(lines.begin(), lines.end()), 0, 'f', 1)
            .arg(UploadRuns)
            .arg(floorMs, 0, 'f', 1)
            .arg(line / floorMs, 0, 'f', 3)
            .arg(FloorGoal, 0, 'f', 2)
            .arg(line / floorMs <= FloorGoal ? QStringLiteral("met") : QStringLiteral("missed"))
            .arg(line / pauses, 0, 'f', 3));
    // 8 ms of processor time over a 1000 ms upload is 0.8 %. Both figures are medians taken
    // separately, so they may come from different runs.
    const double uploadPercent = 100.0 * uploadCpu / line;
    Bench::print(QStringLiteral("%1 upload, CPU time from the first byte to the result line: "
                                "median %2 ms, %3 % of a core (goal %4 %: %5)")
                     .arg(QLatin1String(upload.name))
                     .arg(uploadCpu, 0, 'f', 1)
                     .arg(uploadPercent, 0, 'f', 2)
                     .arg(CpuGoalPercent, 0, 'f', 0)
                     .arg(uploadPercent <= CpuGoalPercent ? QStringLiteral("met")
                                                          : QStringLiteral("missed")));
    Bench::print(QStringLiteral("%1 upload, whole process: median %2 ms start to exit (%3 × the "
                                "floor), CPU time %4 ms (%5 % of its wall time, start-up, "
                                "port lock and journal included)")
                     .arg(QLatin1String(upload.name))
                     .arg(wall, 0, 'f', 1)
                     .arg(wall / floorMs, 0, 'f', 3)
                     .arg(cpu, 0, 'f', 1)
                     .arg(100.0 * cpu / wall, 0, 'f', 2));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The program's journal and simulator link go to folders of the bench's own.
    QTemporaryDir home;
    // Must be set before the first child starts, because the forked programs and bash inherit this
    // environment. `home` has to outlive them all, as its folder is deleted with it.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.filePath(QStringLiteral("run"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    QDir().mkpath(home.filePath(QStringLiteral("run")));

    measureStart();
    measureDryRun();
    measureCompletion();
    measureMappings();

    Bench::print(QStringLiteral("Uploads over a pseudo-terminal, which does not pace the bytes at "
                                "2400 baud: the line time in the floor is not spent."));
    // The same text goes to the program below as --message. The floor comes from the plan and the
    // time from the program, so each entry's plan and arguments must describe the same upload for
    // the ratio to mean anything.
    const QByteArray block = Keyer::PadMessage(QStringLiteral("CQ CQ DE F1ABC F1ABC K"));
    measureUpload({"CTCSS", {"ctcss", "--tone", "88.5"}, ::Upload::ctcssPlan(9)});
    measureUpload({"ID keyer",
                   {"idkeyer", "--message", "CQ CQ DE F1ABC F1ABC K"},
                   ::Upload::idKeyerPlan(block, [] { return Keyer::IdKeyerSettings{}; })});
    measureUpload({"Mini repeater",
                   {"repeater", "--message", "CQ CQ DE F1ABC F1ABC K"},
                   ::Upload::repeaterPlan(block, [] { return Keyer::RepeaterSettings{}; })});
    // Missed goals and failed measurements are only printed; they do not change the exit status.
    return 0;
}
