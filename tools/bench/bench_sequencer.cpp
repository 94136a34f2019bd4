// Figures for the sequencer page: how long a reply takes from the module's last
// byte to the fields showing it, and what a request costs in processor time
// while it waits the full 3000 ms for a module that never answers.
#include "BenchSupport.h"

#include "Frames.h"
#include "Kesta15Page.h"
#include "PortCatalog.h"
#include "PseudoTerminal.h"
#include "ReplyReceiver.h"
#include "SerialLink.h"
#include "TemporaryMemory.h"
#include "ufrmPrincipale.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

namespace {

constexpr int LatencyRuns = 300;
constexpr int SilentRuns = 3;
// Two read replies that differ in every field, so that each one shows.
const QByteArray ReplyA = Frames::hex("ff0401020304050607");
const QByteArray ReplyB = Frames::hex("ff0711121314151617");

// The wait as a bare message loop would make it: process whatever is waiting,
// again and again, until the reply or the time-out (kept here only as the
// reference).
void pollingWait(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

double percentile(QList<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[qsizetype(p * double(values.size() - 1))];
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    PseudoTerminal pty;
    if (!pty.isValid()) {
        Bench::print(QStringLiteral("no pseudo-terminal"));
        return 1;
    }
    TfrmPrincipale window;
    const TemporaryMemory memory; // no journal entry or port lands in the home folder
    memory.attach(window);
    window.setPortCatalog(PortCatalog({{PtyPort, pty.slavePath()}}));
    window.show();
    auto *list = window.findChild<QTreeWidget *>(QStringLiteral("tvListe"));
    list->setCurrentItem(list->topLevelItem(1));
    auto *page = window.findChild<Kesta15Page *>(QStringLiteral("jspKESTA15"));
    page->link()->setPortPrompt([](const PortCatalog &) { return PtyPort; });
    auto *connecter = window.findChild<QPushButton *>(QStringLiteral("kesta15_Connecter"));
    auto *lecture = window.findChild<QPushButton *>(QStringLiteral("kesta15_btnLecture"));
    auto *lastField = window.findChild<QSpinBox *>(QStringLiteral("edtT7"));
    QTest::mouseClick(connecter, Qt::LeftButton);
    if (!page->link()->IsOpen()) {
        Bench::print(QStringLiteral("could not connect: %1").arg(page->link()->errorString()));
        return 1;
    }

    // The module: answers every read at once, alternating its two replies, and
    // notes when the last byte went out.
    QElapsedTimer clock;
    clock.start();
    bool answer = true;
    int replies = 0;
    qint64 lastByteNs = 0;
    qint64 shownNs = 0;
    QSocketNotifier module(pty.masterFd(), QSocketNotifier::Read);
    QObject::connect(&module, &QSocketNotifier::activated, &app, [&] {
        const QByteArray request = pty.readAvailable();
        if (!answer || !request.endsWith(Frames::hex("fdfd")))
            return;
        pty.write(replies++ % 2 ? ReplyB : ReplyA);
        lastByteNs = clock.nsecsElapsed();
    });
    QObject::connect(lastField, &QSpinBox::valueChanged, &app,
                     [&] { shownNs = clock.nsecsElapsed(); });

    QList<double> latencies;
    for (int i = 0; i < LatencyRuns; ++i) {
        shownNs = 0;
        QTest::mouseClick(lecture, Qt::LeftButton);
        if (shownNs > lastByteNs && lastByteNs > 0)
            latencies.append(double(shownNs - lastByteNs) / 1e6);
    }
    Bench::print(QStringLiteral("Reply latency, module's last byte to the fields showing it "
                                "(read, 9 bytes): median %1 ms, 90th percentile %2 ms, min %3, "
                                "max %4, over %5 requests")
                     .arg(Bench::median(latencies), 0, 'f', 3)
                     .arg(percentile(latencies, 0.9), 0, 'f', 3)
                     .arg(*std::min_element(latencies.begin(), latencies.end()), 0, 'f', 3)
                     .arg(*std::max_element(latencies.begin(), latencies.end()), 0, 'f', 3)
                     .arg(latencies.size()));
    Bench::print(QStringLiteral("  (a pseudo-terminal does not pace bytes; at 2400 baud the 9 "
                                "reply bytes themselves take %1 ms on the line)")
                     .arg(9 * 10 * 1000.0 / 2400, 0, 'f', 1));

    // A module that never answers: each request waits out the full time-out.
    answer = false;
    QList<double> cpu;
    QList<double> wall;
    for (int i = 0; i < SilentRuns; ++i) {
        const double cpuBefore = Bench::processCpuMs();
        QElapsedTimer run;
        run.start();
        QTest::mouseClick(lecture, Qt::LeftButton);
        wall.append(double(run.nsecsElapsed()) / 1e6);
        cpu.append(Bench::processCpuMs() - cpuBefore);
    }
    const double cpuBefore = Bench::processCpuMs();
    pollingWait(ReplyReceiver::TimeOutMs);
    const double pollingCpu = Bench::processCpuMs() - cpuBefore;
    Bench::print(QStringLiteral("Silent module: the request ends after %1 ms (median of %2); "
                                "process CPU time during the wait %3 ms (%4 % of one core)")
                     .arg(Bench::median(wall), 0, 'f', 1)
                     .arg(SilentRuns)
                     .arg(Bench::median(cpu), 0, 'f', 2)
                     .arg(100.0 * Bench::median(cpu) / Bench::median(wall), 0, 'f', 3));
    Bench::print(QStringLiteral("  reference: a message-polling wait of %1 ms used %2 ms of "
                                "CPU (%3 % of one core)")
                     .arg(ReplyReceiver::TimeOutMs)
                     .arg(pollingCpu, 0, 'f', 1)
                     .arg(100.0 * pollingCpu / ReplyReceiver::TimeOutMs, 0, 'f', 1));

    QTest::mouseClick(connecter, Qt::LeftButton);
    return 0;
}
