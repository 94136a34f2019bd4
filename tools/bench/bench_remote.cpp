// A module at a remote site: upload times through the real ser2net on
// 127.0.0.1 beside the 2400-baud floor (the frames' time on the line plus the
// module's pauses), with and without a proxy adding 200 ± 100 ms per chunk,
// and the memory kesta holds while a server floods it.
//
//   bench_remote [flood-seconds]   (default 60)

#include "BenchSupport.h"
#include "NetworkLink.h"
#include "PortAddress.h"
#include "Profile.h"
#include "RemoteSite.h"
#include "SerialLink.h"
#include "UploadRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <unistd.h>

namespace {

constexpr int DefaultFloodSeconds = 60;
constexpr int Runs = 3;

// Text that does not parse comes back as a default PortAddress, so no error shows at this point.
PortAddress address(const QString &text)
{
    return PortAddress::parse(text).address.value_or(PortAddress{});
}

// Resident memory now, in MiB.
double residentMiB()
{
    // The second field of statm counts resident pages, so it is scaled by the page size: 25600
    // pages of 4096 bytes give 100 MiB. An unreadable file or a short line gives 0.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(::sysconf(_SC_PAGESIZE)) / 1048576.0
                             : 0;
}

// Adds each frame's time on the line to the pause after it, so the floor assumes that nothing
// overlaps and nothing else costs time.
double floorMs(const Upload::Plan &plan)
{
    qint64 total = 0;
    for (const Upload::Step &step : plan)
        total += SerialLink::lineTimeMs(step.frame().size()) + step.pauseAfterMs;
    return double(total);
}

// Median upload time (open to done) of `runs` uploads to `where`.
double uploadMs(RemoteSite &site, const QString &where, const Upload::Plan &plan, int runs)
{
    QList<double> times;
    for (int k = 0; k < runs; ++k) {
        // The link of the previous run ends with its loop pass; the port must be free again before
        // the next open.
        site.waitUntilFree(site.rfc2217Port(), RemoteSite::StartMs);
        // Bytes left over from an earlier upload are thrown away before this one starts.
        site.pty().readAvailable();
        SerialLink link(Module::Kesta26);
        QElapsedTimer clock;
        clock.start();
        if (!link.openAddress(address(where))) {
            Bench::print(QStringLiteral("open failed: %1").arg(link.errorString()));
            // One failure gives up the whole series. The caller still prints its line, so a figure
            // of 0 ms means a failed series, not a fast one.
            return 0;
        }
        // The clock starts before the open, so this reading is subtracted below: done at 1500 ms
        // and opened at 300 ms counts as 1200 ms.
        const qint64 opened = clock.elapsed();
        const UploadRunner::Result result = UploadRunner::run(link, plan);
        if (!result.sent()) {
            Bench::print(QStringLiteral("upload failed: %1").arg(result.error));
            return 0;
        }
        times << double(clock.elapsed() - opened);
        site.pty().readAvailable();
    }
    return Bench::median(times);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // An argument that is not a number becomes 0: the flood loop then makes no pass and the
    // summary shows zeros.
    const int floodSeconds = argc > 1 ? QByteArray(argv[1]).toInt() : DefaultFloodSeconds;
    RemoteSite site;
    QString why;
    if (!site.start(&why)) {
        Bench::print(QStringLiteral("bench_remote: %1").arg(why));
        return 1;
    }
    Profile profile = Profile::defaults(Module::Kesta26);
    profile.message = QStringLiteral("DE F0ABC/B QRV");
    const Upload::Plan plan = profile.uploadPlan();
    const double floor = floorMs(plan);
    // Only steps with a pause count, because the proxy figure below is given per pause.
    int pauses = 0;
    for (const Upload::Step &step : plan)
        pauses += step.pauseAfterMs > 0 ? 1 : 0;

    Bench::print(QStringLiteral("KESTA26 upload, %1 frames; 2400-baud floor %2 ms (median of %3, "
                                "open excluded)")
                     .arg(plan.size())
                     .arg(floor, 0, 'f', 0)
                     .arg(Runs));
    for (const bool rfc2217 : {true, false}) {
        const double ms =
            uploadMs(site, rfc2217 ? site.rfc2217Address() : site.tcpAddress(), plan, Runs);
        Bench::print(QStringLiteral("  loopback ser2net %1: %2 ms = %3 x the floor (goal <= 1.02)")
                         .arg(rfc2217 ? QStringLiteral("rfc2217") : QStringLiteral("tcp    "))
                         .arg(ms, 0, 'f', 0)
                         .arg(ms / floor, 0, 'f', 3));
    }
    {
        // The block ends the proxy's life before the flood test starts.
        DelayingProxy proxy(site.rfc2217Port());
        const double ms =
            uploadMs(site, QStringLiteral("rfc2217://127.0.0.1:%1").arg(proxy.port()), plan, Runs);
        // The delay applies each way, hence the factor of two. With 200 ms each way, 2400 ms above
        // the floor over 3 pauses is 2400 / 400 / 3 = 2.00 round trips per pause.
        const double roundTrip = 2.0 * DelayingProxy::DelayMs;
        Bench::print(QStringLiteral("  rfc2217 behind %1 +- %2 ms per chunk each way: %3 ms = "
                                    "floor + %4 round trips per pause (goal <= 3)")
                         .arg(DelayingProxy::DelayMs)
                         .arg(DelayingProxy::JitterMs)
                         .arg(ms, 0, 'f', 0)
                         .arg((ms - floor) / roundTrip / qMax(1, pauses), 0, 'f', 2));
    }

    // A server that sends as fast as kesta takes, for floodSeconds.
    QTcpServer flooder;
    // Port 0 lets the system pick a free port; serverPort() supplies it for the address below.
    flooder.listen(QHostAddress::LocalHost, 0);
    QTcpSocket *peer = nullptr;
    qint64 sent = 0;
    QTimer pump;
    QObject::connect(&flooder, &QTcpServer::newConnection, &flooder,
                     [&] { peer = flooder.nextPendingConnection(); });
    QObject::connect(&pump, &QTimer::timeout, &flooder, [&] {
        // The server runs in this same process, so its own unsent data counts in the resident
        // memory. Stopping at 1 MiB, 16 chunks from empty, keeps that share bounded however slowly
        // the link takes it.
        while (peer && peer->bytesToWrite() < (1 << 20)) {
            peer->write(QByteArray(65536, 'x'));
            sent += 65536;
        }
    });
    pump.start(1);
    NetworkLink link(SerialLink::QueueSize);
    if (!link.open(address(QStringLiteral("tcp://127.0.0.1:%1").arg(flooder.serverPort())), true)) {
        Bench::print(QStringLiteral("flood: open failed: %1").arg(link.errorString()));
        return 1;
    }
    Bench::print(QStringLiteral("A server flooding a tcp:// link for %1 s (nobody reads):")
                     .arg(floodSeconds));
    QElapsedTimer clock;
    clock.start();
    double first = 0;
    double highest = 0;
    for (int second = 1; second <= floodSeconds; ++second) {
        // An event loop rather than a sleep: the pump timer and the server's sockets live in this
        // thread and would stand still if it blocked.
        QEventLoop wait;
        QTimer::singleShot(1000, &wait, &QEventLoop::quit);
        wait.exec();
        const double now = residentMiB();
        // The baseline is taken after a second of flooding, so memory taken up as the flow starts
        // does not count as growth.
        if (second == 1)
            first = now;
        highest = std::max(highest, now);
        // A run of 25 s prints seconds 1, 10, 20 and 25.
        if (second == 1 || second % 10 == 0 || second == floodSeconds) {
            Bench::print(QStringLiteral("  %1 s: %2 MiB dropped, %3 MiB resident")
                             .arg(second, 3)
                             .arg(double(link.discarded()) / 1048576.0, 0, 'f', 0)
                             .arg(now, 0, 'f', 1));
        }
    }
    Bench::print(QStringLiteral("  resident after 1 s %1 MiB, highest %2 MiB (goal: flat)")
                     .arg(first, 0, 'f', 1)
                     .arg(highest, 0, 'f', 1));
    pump.stop();
    link.close();
    return 0;
}
