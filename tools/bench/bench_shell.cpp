// Figures for the window and the links: how precise and how cheap Pause is,
// how long a CTCSS upload takes from the press to the confirmation, and the
// main window's start-up time and memory.
#include "BenchSupport.h"

#include "ModalHelper.h"
#include "Pause.h"
#include "PortCatalog.h"
#include "PseudoTerminal.h"
#include "SerialLink.h"
#include "TemporaryMemory.h"
#include "ufrmPrincipale.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

constexpr int PauseMs = 1000;
constexpr int PauseRuns = 5;
constexpr int UploadRuns = 10;
constexpr double CtcssPauseMs = 100.0;
constexpr double CtcssFloorMs =
    CtcssPauseMs + 2 * 1000.0 * 10 / 2400; // pause + 2 bytes on the line

// The wait a page would make without an event loop to sleep in: poll the
// message queue until the time is up (kept here only as the reference).
void pollingPause(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void measurePause()
{
    QList<double> errors;
    double cpu = 0;
    for (int i = 0; i < PauseRuns; ++i) {
        QElapsedTimer clock;
        const double cpuBefore = Bench::processCpuMs();
        clock.start();
        Pause(PauseMs);
        errors.append(double(clock.nsecsElapsed()) / 1e6 - PauseMs);
        cpu += Bench::processCpuMs() - cpuBefore;
    }
    const double cpuBefore = Bench::processCpuMs();
    pollingPause(PauseMs);
    const double pollingCpu = Bench::processCpuMs() - cpuBefore;
    Bench::print(QStringLiteral("Pause(%1): median error %2 ms (min %3, max %4) over %5 runs")
                     .arg(PauseMs)
                     .arg(Bench::median(errors), 0, 'f', 2)
                     .arg(*std::min_element(errors.begin(), errors.end()), 0, 'f', 2)
                     .arg(*std::max_element(errors.begin(), errors.end()), 0, 'f', 2)
                     .arg(PauseRuns));
    Bench::print(QStringLiteral("Pause(%1): process CPU time %2 ms per pause (%3 %); a polling "
                                "loop used %4 ms (%5 %)")
                     .arg(PauseMs)
                     .arg(cpu / PauseRuns, 0, 'f', 1)
                     .arg(100.0 * cpu / PauseRuns / PauseMs, 0, 'f', 2)
                     .arg(pollingCpu, 0, 'f', 1)
                     .arg(100.0 * pollingCpu / PauseMs, 0, 'f', 1));
}

void measureCtcssUpload(TfrmPrincipale &window, PseudoTerminal &pty)
{
    auto *link = window.findChild<SerialLink *>(QStringLiteral("kesta23_com"));
    auto *send = window.findChild<QPushButton *>(QStringLiteral("kesta23_btnEnvoyer"));
    link->setPortPrompt([](const PortCatalog &) { return 9; });

    QList<double> times;
    for (int i = 0; i < UploadRuns; ++i) {
        QElapsedTimer clock;
        double atConfirmation = -1;
        ModalHelper::answerNext(
            [&](QWidget *box) {
                atConfirmation = double(clock.nsecsElapsed()) / 1e6;
                ModalHelper::clickButton(box, QStringLiteral("OK"));
            },
            5000);
        clock.start();
        send->click();
        pty.readAvailable();
        times.append(atConfirmation);
    }
    // The confirmation box is found by a 10 ms poll; the figure includes it.
    const double med = Bench::median(times);
    Bench::print(
        QStringLiteral("CTCSS upload, press to confirmation: median %1 ms over %2 runs; "
                       "floor %3 ms, ratio %4 (%5 to the pause alone: a pseudo-terminal does "
                       "not pace the bytes; includes up to 10 ms of the dialog poll)")
            .arg(med, 0, 'f', 1)
            .arg(UploadRuns)
            .arg(CtcssFloorMs, 0, 'f', 1)
            .arg(med / CtcssFloorMs, 0, 'f', 2)
            .arg(med / CtcssPauseMs, 0, 'f', 2));
}

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer startClock;
    startClock.start();
    QApplication app(argc, argv);
    app.setFont(TfrmPrincipale::windowFont());

    PseudoTerminal pty;
    auto window = std::make_unique<TfrmPrincipale>();
    window->show();
    const bool exposed = QTest::qWaitForWindowExposed(window.get());
    const double startMs = double(startClock.nsecsElapsed()) / 1e6;
    Bench::print(QStringLiteral("Start-up to the window shown (%1): %2 ms; peak memory %3 MiB")
                     .arg(QGuiApplication::platformName())
                     .arg(exposed ? startMs : -1, 0, 'f', 1)
                     .arg(Bench::peakRssMiB(), 0, 'f', 1));

    const TemporaryMemory memory; // no journal entry or port lands in the home folder
    memory.attach(*window);
    measurePause();
    window->setPortCatalog(PortCatalog({{9, pty.slavePath()}}));
    measureCtcssUpload(*window, pty);
    Bench::print(
        QStringLiteral("Peak memory at the end: %1 MiB").arg(Bench::peakRssMiB(), 0, 'f', 1));
    return 0;
}
