// Figures for the Morse preview of the keyer pages: how fast the longest
// message is made, what memory playing and exporting cost, how long a press on
// « Écouter » takes to hand the first samples to the audio output, how long
// the strip takes to redraw a full message, and the window's start-up.
//
// With --silent-sound-server it starts a private sound server of its own
// (PulseAudio with a null output, when installed) so that the sound really
// plays; without one the figures that need audio say so.
#include "BenchSupport.h"

#include "Controls.h"
#include "KeyingStrip.h"
#include "MessageEdit.h"
#include "ModalHelper.h"
#include "Morse.h"
#include "MorsePlayer.h"
#include "MorseSynthesiser.h"
#include "WavFile.h"
#include "ufrmPrincipale.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <array>
#include <memory>

namespace {

constexpr int SlowestWpm = 5;
constexpr int Tone = 800;
constexpr int ChunkSamples = 4096;
constexpr int Presses = 10;
constexpr int PlayingSeconds = 20;
constexpr int RedrawRuns = 200;
constexpr int ServerStartMs = 10000;
constexpr int StartedTimeoutMs = 5000;

// The longest message there is: 192 characters of 19 units each.
QString longestMessage()
{
    // A zero is five dashes: 5 x 3 units plus 4 gaps of one unit inside the character make the 19
    // units. Gaps between characters come on top.
    return QString(192, QLatin1Char('0'));
}

double ms(const QElapsedTimer &clock)
{
    // Counted in nanoseconds because elapsed() gives whole milliseconds and a redraw may take less
    // than one: 250000 ns gives 0.25.
    return double(clock.nsecsElapsed()) / 1e6;
}

// Whether a library whose file name contains `name` is mapped in the process.
bool libraryLoaded(const char *name)
{
    // Linux lists the files mapped into the process here. Where it cannot be opened, the answer is
    // false, the same as for a library that is absent.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    // A plain substring search over the whole list, so a short name also matches longer ones that
    // begin with it.
    return maps.readAll().contains(name);
}

// Current resident memory of the process, in MiB.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The line reads like "VmRSS:   204800 kB". mid(6) drops the label, trimmed() the blanks
    // before the number, and the first word is the count of kB: 204800 / 1024 = 200 MiB. -1 stands
    // for a figure that could not be read.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// A sound server of our own, for this process only.
class SilentServer
{
public:
    // Returns true once the server's socket exists and this process is pointed at it. It has to
    // run before the first sound is played, because the audio client looks up PULSE_SERVER when it
    // connects.
    bool start()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty() || !m_runtime.isValid())
            return false;
        // Owner-only access (0700) is what the XDG specification asks of a runtime directory.
        QFile::setPermissions(m_runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Set for the child alone. This process keeps its own runtime directory and finds the
        // server through PULSE_SERVER instead.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_server.setProcessEnvironment(env);
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.setStandardErrorFile(QProcess::nullDevice());
        // "-n" skips the default script, so the two modules named here are the ones loaded.
        // "--daemonize=no" keeps the server as our direct child, which the destructor needs to
        // stop it. "--exit-idle-time=-1" keeps it alive through the synthesis, export and redraw
        // measures, when no client is connected.
        m_server.start(program, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                                 QStringLiteral("--exit-idle-time=-1"),
                                 QStringLiteral("--load=module-null-sink sink_name=preview"),
                                 QStringLiteral("--load=module-native-protocol-unix")});
        const QString socket = m_runtime.filePath(QStringLiteral("pulse/native"));
        QElapsedTimer clock;
        clock.start();
        // The socket file is the sign that the server takes connections. It is looked for every 50
        // ms, for 10 s at the longest, with events handled in between.
        while (!QFile::exists(socket) && clock.elapsed() < ServerStartMs)
            QTest::qWait(50);
        if (!QFile::exists(socket))
            return false;
        qputenv("PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(socket));
        return true;
    }
    // The body runs before the members are destroyed, so the server has been asked to quit and
    // waited for while its runtime directory still exists.
    ~SilentServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(ServerStartMs);
        }
    }

private:
    // Declared before m_server so that it is destroyed after it: the directory is removed last.
    QTemporaryDir m_runtime;
    QProcess m_server;
};

// Times the making of the samples alone. Keying and synthesiser are built before the clock starts,
// and each chunk overwrites the one before, so no memory for the whole sound is needed.
void measureSynthesis()
{
    const Morse::Keying keying(longestMessage());
    Morse::Synthesiser sound(keying, Tone, SlowestWpm);
    std::array<qint16, ChunkSamples> samples{};
    QElapsedTimer clock;
    clock.start();
    // The body is empty because read() does the work. It returns 0 once the sound is used up,
    // which ends the loop.
    while (sound.read(samples.data(), ChunkSamples) > 0) {
    }
    const double made = ms(clock);
    // In milliseconds, like `made`, so their ratio needs no conversion: 50 ms of work for 1000000
    // ms of sound prints as 0.005 %.
    const double playing = Morse::durationMs(keying.units(), SlowestWpm);
    Bench::print(QStringLiteral("Synthesis of the longest message (192 characters, %1 units, "
                                "%2 WPM, %3 s of sound, %4 samples): %5 ms, %6 % of its "
                                "playing time")
                     .arg(keying.units())
                     .arg(SlowestWpm)
                     .arg(playing / 1000, 0, 'f', 1)
                     .arg(sound.sampleCount())
                     .arg(made, 0, 'f', 1)
                     .arg(100 * made / playing, 0, 'f', 3));
}

void measureExport()
{
    QTemporaryDir dir;
    const Morse::Keying keying(longestMessage());
    Morse::Synthesiser sound(keying, Tone, SlowestWpm);
    // A peak can rise but not fall, so the difference printed below is what the export added to
    // the highest use so far. An export that stays under an earlier peak shows +0.00.
    const double peakBefore = Bench::peakRssMiB();
    QElapsedTimer clock;
    clock.start();
    // An empty string means success. On failure the figures are still printed, with the reason at
    // the end of the line, since the time and the memory are then not those of a full file.
    const QString error = WavFile::write(dir.filePath(QStringLiteral("longest.wav")), sound);
    const double took = ms(clock);
    Bench::print(
        QStringLiteral("WAV export of the longest message (%1 MiB file): %2 ms; peak "
                       "memory %3 -> %4 MiB (+%5 MiB)%6")
            .arg(double(WavFile::HeaderLength + 2 * sound.sampleCount()) / 1048576.0, 0, 'f', 1)
            .arg(took, 0, 'f', 0)
            .arg(peakBefore, 0, 'f', 1)
            .arg(Bench::peakRssMiB(), 0, 'f', 1)
            .arg(Bench::peakRssMiB() - peakBefore, 0, 'f', 2)
            .arg(error.isEmpty() ? QString() : QStringLiteral(" FAILED: ") + error));
}

// Needs the KESTA26 page to be the current one: repaint() does nothing on a hidden widget, so the
// times would be close to zero. The widgets are looked up by object name and used at once, so a
// renamed widget must be renamed here too.
void measureRedraw(TfrmPrincipale &window)
{
    auto *edit = window.findChild<MessageEdit *>(QStringLiteral("mmoTexte"));
    auto *strip = window.findChild<KeyingStrip *>(QStringLiteral("kesta26_morse"));
    edit->setFocus();
    // The phrase has 39 characters; five times that is 195, cut to 191.
    edit->setPlainText(QStringLiteral("CQ CQ DE F1ABC F1ABC /B (JN18) QRV? 73 ")
                           .repeated(5)
                           .left(191)); // one short of 192: the last one is typed below
    // setPlainText() leaves the cursor at the start, where Backspace would delete nothing and the
    // text would grow at every other key.
    edit->moveCursor(QTextCursor::End);

    QList<double> paints;
    for (int i = 0; i < RedrawRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        // repaint() paints before it returns. update() would only ask for a paint later, and the
        // clock would measure nothing.
        strip->repaint();
        paints << ms(clock);
    }
    // The same drawing into an image of our own, to be sure it is all done.
    QImage image(strip->size(), QImage::Format_ARGB32_Premultiplied);
    QList<double> renders;
    for (int i = 0; i < RedrawRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        strip->render(&image);
        renders << ms(clock);
    }
    QList<double> keys;
    for (int i = 0; i < RedrawRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        // Even runs type a K (191 to 192 characters), odd runs take it away again (192 to 191).
        // The length thus never passes 192 and each run really changes the message.
        QTest::keyClick(edit, i % 2 ? Qt::Key_Backspace : Qt::Key_K);
        // Brings the paint inside the timed span instead of leaving it to the event loop.
        strip->repaint();
        keys << ms(clock);
    }
    Bench::print(QStringLiteral("Strip drawn into an image, 192 characters: median %1 ms "
                                "(max %2) over %3 runs")
                     .arg(Bench::median(renders), 0, 'f', 3)
                     .arg(*std::max_element(renders.begin(), renders.end()), 0, 'f', 3)
                     .arg(RedrawRuns));
    Bench::print(QStringLiteral("Strip redraw, 192 characters: median %1 ms (max %2) over %3 "
                                "runs; a typed character to the strip redrawn (keying, "
                                "duration, description, paint): median %4 ms (max %5)")
                     .arg(Bench::median(paints), 0, 'f', 3)
                     .arg(*std::max_element(paints.begin(), paints.end()), 0, 'f', 3)
                     .arg(RedrawRuns)
                     .arg(Bench::median(keys), 0, 'f', 3)
                     .arg(*std::max_element(keys.begin(), keys.end()), 0, 'f', 3));
}

// Three stages: a first sound through a separate player, repeated presses on the page's button,
// then memory while the last press keeps playing. If the first sound is refused, the page's
// message is timed instead and the rest is left out. `server` only chooses the words of the
// report.
void measurePlaying(TfrmPrincipale &window, bool server)
{
    auto *page = window.findChild<QWidget *>(QStringLiteral("jspKESTA26"));
    auto *edit = window.findChild<MessageEdit *>(QStringLiteral("mmoTexte"));
    auto *listen = window.findChild<QPushButton *>(QStringLiteral("kesta26_btnEcouter"));
    edit->setPlainText(longestMessage());

    // Read before any player exists, so that the cost of loading the audio libraries shows in the
    // later figures.
    const double residentBefore = residentMiB();
    const double peakBefore = Bench::peakRssMiB();

    // The first sound of the process, through a player of its own: the
    // plugin and Qt Multimedia are loaded on the way. (The page's own first
    // press does the same work, but its player does not exist before it.)
    {
        MorsePlayer first;
        // -1 means "not started". It is also what gets printed when the wait below runs out.
        double started = -1;
        QElapsedTimer clock;
        // Connected before play(), so that a signal sent during the call itself is not missed.
        QObject::connect(&first, &MorsePlayer::started, [&] { started = ms(clock); });
        const double cpuBefore = Bench::processCpuMs();
        clock.start();
        const QString error = first.play(Morse::Keying(longestMessage()), Tone, SlowestWpm);
        const double handled = ms(clock);
        if (!error.isEmpty()) {
            // The page says so in a box: note it, close it.
            QString refusal;
            // Set up before the click, because it is the press that raises the box. The callback
            // keeps the text for the report and presses OK.
            ModalHelper::answerNext(
                [&](QWidget *box) {
                    refusal = ModalHelper::messageText(box);
                    ModalHelper::clickButton(box, QStringLiteral("OK"));
                },
                StartedTimeoutMs);
            clock.start();
            listen->click();
            Bench::print(QStringLiteral("« Écouter »: no sound (%1 ms to find out, %2 ms to the "
                                        "page's message \"%3\"); run with "
                                        "--silent-sound-server to hear it")
                             .arg(handled, 0, 'f', 1)
                             .arg(ms(clock), 0, 'f', 1)
                             .arg(refusal));
            return;
        }
        // Waiting runs the event loop, which lets the signal arrive; a plain sleep would hold it
        // back.
        if (!QTest::qWaitFor([&] { return started >= 0; }, StartedTimeoutMs))
            started = -1;
        Bench::print(QStringLiteral("First sound of the process (sound plugin and Qt Multimedia "
                                    "loaded): %1 ms to the first samples handed to the audio "
                                    "output; process CPU time %2 ms")
                         .arg(started, 0, 'f', 1)
                         .arg(Bench::processCpuMs() - cpuBefore, 0, 'f', 1));
    }

    // The page's presses, once its player exists.
    listen->click();
    // The first press starts the page's sound and the second stops it, so every timed press below
    // begins from silence.
    listen->click();
    // Looked up after those presses, since the page has no player before them.
    auto *player = page->findChild<MorsePlayer *>();
    QList<double> firstBuffers;
    for (int i = 0; i < Presses && player; ++i) {
        // Gives the stop of the previous turn 100 ms to settle, outside the timed span.
        QTest::qWait(100);
        QElapsedTimer clock;
        double started = -1;
        // Made anew each turn because the lambda refers to this turn's `started` and `clock`. It
        // must be undone before they go out of scope, or a later signal would write to variables
        // that are gone.
        const QMetaObject::Connection c =
            QObject::connect(player, &MorsePlayer::started, [&] { started = ms(clock); });
        clock.start();
        listen->click(); // « Écouter »
        if (!QTest::qWaitFor([&] { return started >= 0; }, StartedTimeoutMs))
            started = -1;
        QObject::disconnect(c);
        firstBuffers << started;
        // The tenth press (i = 9) is not followed by a stop: its sound has to go on for the memory
        // figures below.
        if (i + 1 < Presses)
            listen->click(); // « Arrêter »
    }
    Bench::print(QStringLiteral("« Écouter » on the page to the first samples handed to the "
                                "audio output: median %1 ms, max %2 ms over %3 presses")
                     .arg(Bench::median(firstBuffers), 0, 'f', 1)
                     .arg(*std::max_element(firstBuffers.begin(), firstBuffers.end()), 0, 'f', 1)
                     .arg(firstBuffers.size()));

    // Playing on: memory once the output runs, then over the seconds after.
    QTest::qWait(1000);
    const double residentPlaying = residentMiB();
    const double peakPlaying = Bench::peakRssMiB();
    // qWait() keeps events running, so playing carries on as it would in normal use.
    QTest::qWait(PlayingSeconds * 1000);
    Bench::print(
        QStringLiteral("Memory playing the longest message (%1): resident %2 MiB "
                       "before the first press, %3 MiB one second into the sound "
                       "(the sound plugin and Qt Multimedia loaded), %4 MiB %5 s "
                       "later (%6 MiB while playing); peak %7 -> %8 -> %9 MiB")
            .arg(server ? QStringLiteral("silent sound server") : QStringLiteral("default output"))
            .arg(residentBefore, 0, 'f', 1)
            .arg(residentPlaying, 0, 'f', 1)
            .arg(residentMiB(), 0, 'f', 1)
            .arg(PlayingSeconds)
            .arg(residentMiB() - residentPlaying, 0, 'f', 2)
            .arg(peakBefore, 0, 'f', 1)
            .arg(peakPlaying, 0, 'f', 1)
            .arg(Bench::peakRssMiB(), 0, 'f', 1));
    // The button's label tells the state, and the "&" of its shortcut is part of text(). A change
    // of label must be repeated here, or the answer is "no". The extra second is the one waited
    // before the first reading.
    Bench::print(QStringLiteral("Still playing after %1 s: %2")
                     .arg(PlayingSeconds + 1)
                     .arg(listen->text() == QStringLiteral("&Arrêter") ? QStringLiteral("yes")
                                                                       : QStringLiteral("no")));
    // Stops the sound left running by the last timed press.
    listen->click();
}

} // namespace

int main(int argc, char *argv[])
{
    // Started before QApplication is built, so that Qt's own start-up counts in the figure.
    QElapsedTimer startClock;
    startClock.start();
    QApplication app(argc, argv);
    // Set before the window is built, so that its widgets are laid out with this font from the
    // start.
    app.setFont(TfrmPrincipale::windowFont());

    auto window = std::make_unique<TfrmPrincipale>();
    window->show();
    // False when the window is not exposed in time; the start-up figure is then printed as -1.
    const bool exposed = QTest::qWaitForWindowExposed(window.get());
    const double startMs = double(startClock.nsecsElapsed()) / 1e6;
    Bench::print(
        QStringLiteral("Start-up to the window shown (%1): %2 ms; peak memory %3 MiB; "
                       "Qt Multimedia loaded: %4")
            .arg(QGuiApplication::platformName())
            .arg(exposed ? startMs : -1, 0, 'f', 1)
            .arg(Bench::peakRssMiB(), 0, 'f', 1)
            .arg(libraryLoaded("libQt6Multimedia") ? QStringLiteral("yes") : QStringLiteral("no")));

    // Lives until the end of main, so the server outlasts every measure that plays sound.
    SilentServer server;
    const bool withServer = app.arguments().contains(QStringLiteral("--silent-sound-server"));
    // The server is started only when the option is given. A failure is reported and the run goes
    // on, leaving measurePlaying to find out whether there is sound.
    if (withServer && !server.start())
        Bench::print(QStringLiteral("No silent sound server could be started (is pulseaudio "
                                    "installed?)"));

    measureSynthesis();
    measureExport();
    auto *list = window->findChild<QTreeWidget *>(QStringLiteral("tvListe"));
    // Brings up the KESTA26 page, whose text box, strip and button the next two measures use.
    list->setCurrentItem(list->topLevelItem(Kesta26Entry));
    measureRedraw(*window);
    measurePlaying(*window, withServer);
    Bench::print(
        QStringLiteral("Peak memory at the end: %1 MiB").arg(Bench::peakRssMiB(), 0, 'f', 1));
    return 0;
}
