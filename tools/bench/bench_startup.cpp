// The window's start-up beside a bare Qt window's, in the same run: from
// process start to the first frame painted, and the peak memory then. The
// program (startup_kesta, which starts exactly as kesta does) and an empty
// QWidget of the same size (startup_bare, linked with Qt Widgets alone) are
// started in turn, each in a fresh process, offscreen and then on a virtual X
// display (Xvfb, when installed). Both get the same environment, with
// temporary settings, data and runtime folders: nothing of the user's is read
// or written.
//
// Besides the totals it prints where the time goes inside each process:
// making the application object, building and showing the window, painting
// the first frame.
#include "BenchSupport.h"

#include <QByteArray>
#include <QList>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int WarmUpRuns = 2;
constexpr int Runs = 15;
constexpr int ReplyTimeoutMs = 30000;
constexpr int DisplayTimeoutMs = 10000;
constexpr double TimeGoal = 1.3;
// The main window's size, which the bare window copies.
constexpr int Width = 892;
constexpr int Height = 471;

const char *const KestaProbe = KESTA_STARTUP_KESTA;
const char *const BareProbe = KESTA_STARTUP_BARE;

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// Reads one line from `fd` within `timeoutMs`; nothing on timeout or end.
std::optional<QByteArray> readLine(int fd, int timeoutMs)
{
    QByteArray line;
    const double deadline = nowMs() + timeoutMs;
    while (!line.endsWith('\n')) {
        const int left = int(deadline - nowMs());
        if (left <= 0)
            return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        char c = 0;
        if (::read(fd, &c, 1) != 1)
            return std::nullopt;
        line.append(c);
    }
    return line.trimmed();
}

void stop(pid_t pid)
{
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// An X server of our own, on the display number it picks itself.
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::fcntl(fds[1], F_SETFD, 0); // the server writes its number here
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            const QByteArray fd = QByteArray::number(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1280x800x24",
                     "-nolisten", "tcp", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (m_pid > 0) {
            if (const std::optional<QByteArray> number = readLine(fds[0], DisplayTimeoutMs))
                m_name = ':' + *number;
        }
        ::close(fds[0]);
    }
    ~VirtualDisplay()
    {
        if (m_pid > 0)
            stop(m_pid);
    }
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // ":N", or empty when no server could be started.
    QByteArray name() const { return m_name; }

private:
    pid_t m_pid = -1;
    QByteArray m_name;
};

struct Run
{
    double wallMs = 0;        // process start to the first frame
    double applicationMs = 0; // inside the process, from main()
    double windowMs = 0;
    double paintedMs = 0;
    double completeMs = 0; // everything built after the first frame too
    double peakMiB = 0;
};

// Starts `probe` with `environment` added to ours and reads its report.
std::optional<Run> runProbe(const char *probe, const QList<QByteArray> &environment)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const double started = nowMs();
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const QByteArray &setting : environment)
            ::putenv(const_cast<char *>(setting.constData()));
        ::dup2(fds[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::execl(probe, probe, static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    const std::optional<QByteArray> line = readLine(fds[0], ReplyTimeoutMs);
    const double shown = nowMs();
    const std::optional<QByteArray> complete = readLine(fds[0], ReplyTimeoutMs);
    ::close(fds[0]);
    if (pid < 0)
        return std::nullopt;
    int status = 0;
    if (!line || !complete) {
        stop(pid);
        return std::nullopt;
    }
    ::waitpid(pid, &status, 0);

    Run run;
    run.wallMs = shown - started;
    for (const QByteArray &field : (*line + ' ' + *complete).split(' ')) {
        const QByteArray key = field.left(field.indexOf('='));
        const double value = field.mid(field.indexOf('=') + 1).toDouble();
        if (key == "application")
            run.applicationMs = value;
        else if (key == "window")
            run.windowMs = value;
        else if (key == "painted")
            run.paintedMs = value;
        else if (key == "complete")
            run.completeMs = value;
        else if (key == "peak")
            run.peakMiB = value / 1024.0;
    }
    return run;
}

QList<double> column(const QList<Run> &runs, double Run::*field)
{
    QList<double> values;
    for (const Run &run : runs)
        values << run.*field;
    return values;
}

QString figure(double value)
{
    return QString::number(value, 'f', 1);
}

void measure(const QString &platform, const QList<QByteArray> &environment)
{
    QList<Run> bare;
    QList<Run> kesta;
    for (int i = 0; i < WarmUpRuns + Runs; ++i) {
        const std::optional<Run> b = runProbe(BareProbe, environment);
        const std::optional<Run> k = runProbe(KestaProbe, environment);
        if (!b || !k) {
            Bench::print(QStringLiteral("Start-up (%1): a window did not show within %2 s; "
                                        "not measured")
                             .arg(platform)
                             .arg(ReplyTimeoutMs / 1000));
            return;
        }
        if (i >= WarmUpRuns) {
            bare << *b;
            kesta << *k;
        }
    }
    const auto med = [](const QList<Run> &runs, double Run::*field) {
        return Bench::median(column(runs, field));
    };
    const double bareMs = med(bare, &Run::wallMs);
    const double kestaMs = med(kesta, &Run::wallMs);
    const double bareMiB = med(bare, &Run::peakMiB);
    const double kestaMiB = med(kesta, &Run::peakMiB);
    const double ratio = kestaMs / bareMs;
    Bench::print(
        QStringLiteral("Start-up to the window shown (%1), process start to first frame, median of "
                       "%2 runs: kesta %3 ms, bare QWidget %4x%5 %6 ms: %7x (goal <= %8x: %9)")
            .arg(platform)
            .arg(Runs)
            .arg(figure(kestaMs))
            .arg(Width)
            .arg(Height)
            .arg(figure(bareMs))
            .arg(ratio, 0, 'f', 2)
            .arg(TimeGoal, 0, 'f', 1)
            .arg(ratio <= TimeGoal ? QStringLiteral("met") : QStringLiteral("missed")));
    Bench::print(QStringLiteral("  peak memory at the first frame: kesta %1 MiB, bare %2 MiB: %3x")
                     .arg(figure(kestaMiB), figure(bareMiB))
                     .arg(kestaMiB / bareMiB, 0, 'f', 2));
    Bench::print(
        QStringLiteral("  inside the process, from main(), kesta / bare: application object %1 / "
                       "%2 ms, window built and shown %3 / %4 ms, first frame painted %5 / %6 ms")
            .arg(figure(med(kesta, &Run::applicationMs)), figure(med(bare, &Run::applicationMs)),
                 figure(med(kesta, &Run::windowMs)), figure(med(bare, &Run::windowMs)),
                 figure(med(kesta, &Run::paintedMs)), figure(med(bare, &Run::paintedMs))));
    Bench::print(
        QStringLiteral("  the module pages, built after the first frame, ready %1 ms later")
            .arg(figure(med(kesta, &Run::completeMs) - med(kesta, &Run::paintedMs))));
    Bench::print(QStringLiteral(
                     "  before main() (loading and linking the libraries): kesta %1 ms, bare %2 ms")
                     .arg(figure(kestaMs - med(kesta, &Run::paintedMs)),
                          figure(bareMs - med(bare, &Run::paintedMs))));
}

} // namespace

int main()
{
    const QTemporaryDir folders;
    const QByteArray root = folders.path().toLocal8Bit();
    const QByteArray runtime = root + "/runtime";
    ::mkdir(runtime.constData(), 0700);
    const QList<QByteArray> common = {
        "XDG_CONFIG_HOME=" + root + "/config",
        "XDG_DATA_HOME=" + root + "/data",
        "XDG_RUNTIME_DIR=" + runtime,
    };
    Bench::print(QStringLiteral("Language: LANG=%1 LANGUAGE=%2")
                     .arg(QString::fromLocal8Bit(qgetenv("LANG")),
                          QString::fromLocal8Bit(qgetenv("LANGUAGE"))));

    measure(QStringLiteral("offscreen"), QList<QByteArray>(common) << "QT_QPA_PLATFORM=offscreen");

    const VirtualDisplay display;
    if (display.name().isEmpty()) {
        Bench::print(QStringLiteral("Start-up (xcb): Xvfb could not be started; not measured"));
        return 0;
    }
    measure(QStringLiteral("xcb on Xvfb"), QList<QByteArray>(common)
                                               << "QT_QPA_PLATFORM=xcb"
                                               << "DISPLAY=" + display.name());
    return 0;
}
