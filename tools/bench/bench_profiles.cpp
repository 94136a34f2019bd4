// Figures for profiles and the journal: saving and opening a profile (the
// file alone, and through the window's buttons), the « Journal » window over
// 1000 entries from the press to its list painted, « Dernier envoi » and the
// start-up pruning over the same 1000 entries.
#include "BenchSupport.h"

#include "Journal.h"
#include "JournalWindow.h"
#include "TemporaryMemory.h"
#include "ufrmPrincipale.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

constexpr int FileRuns = 200;
constexpr int WindowRuns = 20;
constexpr int JournalEntries = 1000;
constexpr int JournalRuns = 5;

double msSince(const QElapsedTimer &clock)
{
    // Keeps the fraction that elapsed() would drop: 1500000 ns gives 1.5.
    return double(clock.nsecsElapsed()) / 1e6;
}

// `times` must hold at least one value, because the result of max_element is dereferenced. The run
// counts above are all greater than zero, which ensures it.
void printFigure(const QString &what, const QList<double> &times)
{
    Bench::print(QStringLiteral("%1: median %2 ms, max %3 ms over %4 runs")
                     .arg(what)
                     .arg(Bench::median(times), 0, 'f', 2)
                     .arg(*std::max_element(times.begin(), times.end()), 0, 'f', 2)
                     .arg(times.size()));
}

// The largest profile a page gives: a full message.
Profile fullRepeaterProfile()
{
    // Starts from the module's defaults, so that fields not set below still hold valid values.
    Profile p = Profile::defaults(Module::Kesta37);
    p.message = QString(Keyer::MaxMessageLength, QLatin1Char('A'));
    p.timing = {2500, 30, 12, 34};
    p.kBeep = true;
    p.squelchTenths = 55;
    return p;
}

// Times the file functions without the window. Each turn writes the profile and reads the same
// file back, so the read has a file from the first turn on.
void measureFiles(const TemporaryMemory &home)
{
    const Profile profile = fullRepeaterProfile();
    const QString path = home.filePath(QStringLiteral("bench.kesta"));
    QList<double> saves;
    QList<double> opens;
    for (int i = 0; i < FileRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        // No error text is asked for; it is the read below that ends the run if the file cannot be
        // opened or is refused.
        ProfileFile::save(profile, path, nullptr);
        saves << msSince(clock);
        // start() sets the same clock back to zero, so the read does not include the write.
        clock.start();
        const ProfileFile::Read read = ProfileFile::load(path);
        opens << msSince(clock);
        // Checked after the time is taken, so the check costs nothing in the figure. A failure
        // stops the bench rather than giving a time for a read that did not work.
        if (!read.ok())
            qFatal("%s", qPrintable(read.error));
    }
    printFigure(QStringLiteral("Profile file written (QSaveFile)"), saves);
    printFigure(QStringLiteral("Profile file read and checked"), opens);
}

void measureWindowButtons(TfrmPrincipale &window, const TemporaryMemory &home)
{
    const QString path = home.filePath(QStringLiteral("window.kesta"));
    // The file has to exist before the first turn, which opens before it saves.
    ProfileFile::save(fullRepeaterProfile(), path, nullptr);
    // Stands in for the file dialog, which would wait for a user. It ignores its arguments and
    // gives the same path for opening and saving. `path` is captured by copy because the window
    // keeps the function after this one returns.
    window.setFileChooser([path](bool, const QString &) { return path; });
    auto *open = window.findChild<QPushButton *>(QStringLiteral("btnOuvrir"));
    auto *save = window.findChild<QPushButton *>(QStringLiteral("btnEnregistrer"));
    QList<double> opens;
    QList<double> saves;
    // Each save rewrites the file that the next turn opens. Nothing leaves the page between turns,
    // so a page switch can fall in the first opening alone.
    for (int i = 0; i < WindowRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        open->click(); // reads, switches to the KESTA37 page, fills it
        opens << msSince(clock);
        clock.start();
        save->click();
        saves << msSince(clock);
    }
    printFigure(QStringLiteral("« Ouvrir… », file chosen to page filled"), opens);
    printFigure(QStringLiteral("« Enregistrer… », file chosen to file written"), saves);
}

void fillJournal(const Journal &journal)
{
    // Entries are 600 s apart, so the last is 999 x 600 = 599400 s, nearly 7 days, after the
    // first. All are thus between about 293 and 300 days old, and no two share a time.
    const QDateTime start = QDateTime::currentDateTime().addDays(-300);
    const Module modules[] = {Module::Kesta15, Module::Kesta23, Module::Kesta26, Module::Kesta37};
    for (int i = 0; i < JournalEntries; ++i) {
        // Goes round the four modules, which gives 250 entries of each.
        Profile p = Profile::defaults(modules[i % 4]);
        p.message = QStringLiteral("DE N0CALL QRV %1").arg(i);
        JournalRecord record;
        record.time = start.addSecs(qint64(i) * 600);
        record.port = 9;
        record.device = QStringLiteral("/dev/ttyUSB0");
        record.written = QList<QByteArray>(5, QByteArray(65, 'A'));
        QString error;
        // Stops the run, since the figures below name 1000 entries without counting them.
        if (!journal.add(p, record, &error))
            qFatal("%s", qPrintable(error));
    }
}

// Counts time until the list of a journal window is first painted.
class FirstPaint : public QObject
{
public:
    // Stays true once set, so each window measured needs a new object.
    bool painted = false;

protected:
    // Sees the event before the widget does. Returning false passes it on, so the list is still
    // painted.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Works on the journal filled by fillJournal. Pruning comes last because it removes entries, which
// would change what the other figures are taken over.
void measureJournal(TfrmPrincipale &window, const Journal &journal)
{
    QList<double> reads;
    for (int i = 0; i < JournalRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        // The result is dropped: the time to read and sort is all that is wanted.
        journal.entries();
        reads << msSince(clock);
    }
    printFigure(QStringLiteral("Journal read and sorted, %1 entries").arg(JournalEntries), reads);

    QList<double> opens;
    qsizetype listed = 0;
    for (int i = 0; i < JournalRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        // Built inside the timed span and anew each run, so every figure includes creating the
        // window and filling its list.
        JournalWindow dialog(journal, {}, &window);
        FirstPaint paint;
        auto *list = dialog.findChild<QTreeWidget *>(QStringLiteral("tvJournal"));
        // Put on the viewport because that is where an item view paints its rows, and before
        // show() so that the first paint is not missed.
        list->viewport()->installEventFilter(&paint);
        dialog.show();
        // Handles events for up to 5 ms at a time. The flag is looked at after processEvents()
        // returns, so the paint that raised it has been carried out by then.
        while (!paint.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        opens << msSince(clock);
        listed = list->topLevelItemCount();
    }
    printFigure(QStringLiteral("« Journal » window over %1 entries (%2 listed), press to list "
                               "painted")
                    .arg(JournalEntries)
                    .arg(listed),
                opens);

    auto *last = window.findChild<QPushButton *>(QStringLiteral("btnDernierEnvoi"));
    QList<double> lasts;
    for (int i = 0; i < JournalRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        // click() returns once the button's handlers have run, so the span covers the whole
        // action.
        last->click();
        lasts << msSince(clock);
    }
    printFigure(QStringLiteral("« Dernier envoi » over %1 entries").arg(JournalEntries), lasts);

    // Pruning runs JournalPruneDelayMs after the window shows. With only
    // recent entries it reads no entry; with an old one it reads them all.
    for (const bool withOld : {false, true}) {
        // The run without old entries comes first, while the journal holds just the 1000. The
        // second adds two, for 1002.
        if (withOld) {
            JournalRecord old;
            // Twice the keeping time, and one day less for the second entry. With 100 days kept,
            // they would be 200 and 199 days old, both past the limit.
            old.time = QDateTime::currentDateTime().addDays(-2 * qint64(Journal::KeepDays));
            journal.add(Profile::defaults(Module::Kesta15), old, nullptr);
            old.time = old.time.addDays(1);
            journal.add(Profile::defaults(Module::Kesta15), old, nullptr);
        }
        QElapsedTimer clock;
        clock.start();
        // prune() returns the entries it removed; their number is printed beside the number of old
        // ones so that the two can be compared.
        const qsizetype removed = journal.prune().size();
        Bench::print(QStringLiteral("Start-up pruning over %1 entries, %2 old (%3 removed): %4 ms")
                         .arg(JournalEntries + (withOld ? 2 : 0))
                         .arg(withOld ? 2 : 0)
                         .arg(removed)
                         .arg(msSince(clock), 0, 'f', 1));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // The window's start-up is bench_shell's figure.
    QApplication app(argc, argv);
    app.setFont(TfrmPrincipale::windowFont());
    TfrmPrincipale window;
    window.show();
    // Ends the run here, because the journal measure waits for a real paint and could not finish
    // without a display.
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("the window did not show");

    const TemporaryMemory home; // every file of this run lands here
    // Done before any button is pressed, so that the window works on the temporary folder and not
    // on the user's own files.
    home.attach(window);
    measureFiles(home);
    window.findChild<QTreeWidget *>(QStringLiteral("tvListe"))
        ->setCurrentItem(
            window.findChild<QTreeWidget *>(QStringLiteral("tvListe"))->topLevelItem(4));
    measureWindowButtons(window, home);

    const Journal journal(home.journalFolder());
    // Must come before measureJournal, which reads this journal both directly and through the
    // window.
    fillJournal(journal);
    measureJournal(window, journal);
    Bench::print(QStringLiteral("Peak memory: %1 MiB").arg(Bench::peakRssMiB(), 0, 'f', 1));
    return 0;
}
