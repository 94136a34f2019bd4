// Figures for the keyer uploads: the wall time from the press on "Envoyer" to
// the confirmation, against the least it can take (the pauses between the
// frames plus the line time of the last frame at 2400 baud), and the
// processor time the program uses meanwhile.
#include "BenchSupport.h"

#include "MessageEdit.h"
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

constexpr int Runs = 3;
constexpr double ByteMs = 1000.0 * 10 / 2400; // 10 bit times per byte

struct Page
{
    const char *name;
    const char *edit;
    const char *prefix;
    double pausesMs;    // the pauses between frames
    int lastFrameBytes; // what is still to leave after the last pause
};

// Notes when a message box shows and closes it at once, without a poll.
class BoxWatcher : public QObject
{
public:
    QElapsedTimer clock;
    double shownMs = -1;
    double cpuAtShow = 0;
    QString text;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(object)) {
                shownMs = double(clock.nsecsElapsed()) / 1e6;
                cpuAtShow = Bench::processCpuMs();
                text = box->text();
                QTimer::singleShot(0, box, &QDialog::accept);
            }
        }
        return false;
    }
};

void measure(TfrmPrincipale &window, PseudoTerminal &pty, BoxWatcher &watcher, const Page &page)
{
    const QString prefix = QLatin1String(page.prefix);
    auto *link = window.findChild<SerialLink *>(prefix + QStringLiteral("_com"));
    auto *send = window.findChild<QPushButton *>(prefix + QStringLiteral("_btnEnvoyer"));
    auto *edit = window.findChild<MessageEdit *>(QLatin1String(page.edit));
    link->setPortPrompt([](const PortCatalog &) { return PtyPort; });
    edit->setPlainText(QStringLiteral("CQ CQ DE F1ABC F1ABC K"));

    const double floorMs = page.pausesMs + page.lastFrameBytes * ByteMs;
    QList<double> walls;
    QList<double> cpus;
    for (int i = 0; i < Runs; ++i) {
        watcher.shownMs = -1;
        const double cpuBefore = Bench::processCpuMs();
        watcher.clock.start();
        send->click();
        if (watcher.text != QStringLiteral("Envoi effectué.")) {
            Bench::print(QStringLiteral("%1: upload failed: %2").arg(page.name, watcher.text));
            return;
        }
        walls.append(watcher.shownMs);
        cpus.append(watcher.cpuAtShow - cpuBefore);
        pty.readAvailable();
    }
    const double wall = Bench::median(walls);
    const double cpu = Bench::median(cpus);
    Bench::print(QStringLiteral("%1 upload, press to confirmation: median %2 ms (min %3, max %4) "
                                "over %5 runs; floor %6 ms; ratio %7 (%8 to the pauses alone)")
                     .arg(QLatin1String(page.name))
                     .arg(wall, 0, 'f', 1)
                     .arg(*std::min_element(walls.begin(), walls.end()), 0, 'f', 1)
                     .arg(*std::max_element(walls.begin(), walls.end()), 0, 'f', 1)
                     .arg(Runs)
                     .arg(floorMs, 0, 'f', 1)
                     .arg(wall / floorMs, 0, 'f', 3)
                     .arg(wall / page.pausesMs, 0, 'f', 3));
    Bench::print(QStringLiteral("%1 upload, process CPU time: median %2 ms (%3 % of the wall "
                                "time); busy pauses would take about %4 ms (a full core)")
                     .arg(QLatin1String(page.name))
                     .arg(cpu, 0, 'f', 1)
                     .arg(100.0 * cpu / wall, 0, 'f', 2)
                     .arg(page.pausesMs, 0, 'f', 0));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setFont(TfrmPrincipale::windowFont());

    PseudoTerminal pty;
    TfrmPrincipale window;
    const TemporaryMemory memory; // no journal entry or port lands in the home folder
    memory.attach(window);
    window.setPortCatalog(PortCatalog({{PtyPort, pty.slavePath()}}));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        Bench::print(QStringLiteral("The window was not shown."));

    BoxWatcher watcher;
    app.installEventFilter(&watcher);
    Bench::print(QStringLiteral("Keyer uploads over a pseudo-terminal (%1), which does not pace "
                                "the bytes at 2400 baud: the line time in the floor is not spent.")
                     .arg(QGuiApplication::platformName()));
    measure(window, pty, watcher, {"ID keyer", "mmoTexte", "kesta26", 3000, 9});
    measure(window, pty, watcher, {"Mini repeater", "kesta37_mmoTexte", "kesta37", 4000, 10});
    return 0;
}
