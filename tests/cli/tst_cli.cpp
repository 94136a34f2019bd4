/*
 * Runs the built kesta-cli as a child process against a pseudo-terminal and compares the bytes
 * that reach the far end, both output streams, the exit status and the journal with what the
 * project's own classes compute for the same values. Many tests pair a _data function of command
 * lines and expected outcomes with a function that hands one row to runCli and checks the Run it
 * returns. Either runCli reads the module's side or a Simulator in this process plays the module
 * there, so a caller must choose one reader. A few tests call Cli::run in-process with a port
 * catalogue of their own, or drive QProcess directly.
 */
#include "Cli.h"
#include "Context.h"
#include "ExitCode.h"
#include "Frames.h"
#include "Journal.h"
#include "KeyerEncoding.h"
#include "MorseSynthesiser.h"
#include "PortCatalog.h"
#include "PseudoTerminal.h"
#include "SequencerPlayer.h"
#include "Simulator.h"
#include "UploadPlan.h"
#include "Values.h"
#include "WavFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Generous bound for one run of the program; a correct run takes at most a
// few seconds, a loaded machine may stretch that.
constexpr int RunTimeoutMs = 60000;
// The text frame the keyers get first: 0x7C and 64 bytes.
constexpr int FirstFrameBytes = Keyer::TextFrameLength;

// Rows are built before the test function opens its pseudo-terminal, so they cannot hold the
// device's path. They carry this mark, and runCli replaces it with the slave path; without a
// pseudo-terminal the arguments are left as they are.
const QString PortMark = QStringLiteral("{pty}");

// What one run left behind, filled in by runCli. The initial values describe a failure: if the
// program cannot be started, runCli returns with just `err` set, and -1 with CrashExit cannot be
// taken for a finished run.
struct Run
{
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
    QByteArray rawOut; // stdout as bytes (a WAV on stdout)
    QString err;
    // Stays empty when runCli is told not to read the wire because a simulator does; the tests
    // then compare the frames the simulator reports instead.
    QByteArray wire; // what reached the module's side
    // Counted from just before the process is started, so it includes the program's start-up. That
    // makes it good as a lower bound for pauses, not as a measure of the transfer itself.
    qint64 elapsedMs = 0;
    QList<JournalEntry> journal; // the entries the run kept
};

// What the test does while the program runs: called with the process, the
// bytes received so far, and the time since the program started.
using During = std::function<void(QProcess &, const QByteArray &, qint64)>;

// Joins the frames with nothing between them, because a pseudo-terminal hands over a stream of
// bytes in which the borders of the frames are lost. A wrong order or a missing frame still shows
// up as a difference.
QByteArray concatenated(const Upload::Plan &plan)
{
    QByteArray bytes;
    for (const Upload::Step &step : plan)
        bytes += step.frame();
    return bytes;
}

// Adds up the pause of each step, the last one included. A plan that ends with a pause therefore
// obliges the program to wait that one out too before it exits, or uploads() fails on its time
// check.
int pausesMs(const Upload::Plan &plan)
{
    int total = 0;
    for (const Upload::Step &step : plan)
        total += step.pauseAfterMs;
    return total;
}

// The frames of a plan, one by one.
QByteArrayList framesOf(const Upload::Plan &plan)
{
    QByteArrayList frames;
    for (const Upload::Step &step : plan)
        frames << step.frame();
    return frames;
}

// Builds the settings a row expects. The three booleans are, in order, the K beep, identification
// on demand and the beacon beep; the compiler would not notice two of them swapped, and the
// expected frames would then be built from the wrong options.
Keyer::IdKeyerSettings idKeyer(Keyer::Timing timing, bool kBeep, bool onDemand, bool beacon)
{
    Keyer::IdKeyerSettings s;
    s.timing = timing;
    s.kBeep = kBeep;
    s.idOnDemand = onDemand;
    s.beaconBeep = beacon;
    return s;
}

// The repeater's counterpart of idKeyer: one K beep flag and a squelch in seconds, written with
// its decimals (2.3 for « 2,3 » on the command line).
Keyer::RepeaterSettings repeater(Keyer::Timing timing, bool kBeep, double squelch)
{
    Keyer::RepeaterSettings s;
    s.timing = timing;
    s.kBeep = kBeep;
    s.squelchSeconds = squelch;
    return s;
}

} // namespace

// addColumn and QFETCH identify a column by its metatype, which is what lets a row carry a whole
// plan or a simulator behaviour. The macro specialises a Qt template, so it has to stand at global
// scope, outside the unnamed namespace and ahead of the first use.
Q_DECLARE_METATYPE(Upload::Plan)
Q_DECLARE_METATYPE(SequencerPlayer::Behaviour)

// kesta-cli sends exactly what the pages send, refuses what they could not
// hold before opening anything, and says how it went in its exit status.
class tst_Cli : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_runtime; // the program's XDG_RUNTIME_DIR, never the machine's
    QTemporaryDir m_files;   // profiles and WAV files

    // Writes `text` into the shared folder and returns the full path, ready to be put in a command
    // line. The rows of a _data function are all built before the first of them runs, so two rows
    // using the same name would both find the text written last: give each row its own name.
    QString profileFile(const char *name, const char *text)
    {
        const QString path = m_files.filePath(QLatin1String(name));
        QFile file(path);
        // A failure is a warning and not a test failure, because the function has to return a path
        // to the row being built; the test that uses the file then fails on its own checks. An
        // empty text writes 0 bytes, which is not an error.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0)
            qWarning("cannot write %s", qPrintable(path));
        // The file is closed, and its buffer written out, when `file` goes out of scope on return.
        // The caller can therefore hand the path to another process at once.
        return path;
    }

    // Runs kesta-cli with `arguments`, where {pty} stands for the module's
    // port. The test reads what reaches `pty` unless a simulator plays the
    // module there (`readWire` false).
    Run runCli(QStringList arguments, PseudoTerminal *pty, const During &during = {},
               const QString &runtimeDir = {}, bool readWire = true, const QByteArray &input = {})
    {
        // Replaces the mark wherever it occurs, so a row can put --port before or after its other
        // arguments.
        if (pty)
            arguments.replaceInStrings(PortMark, pty->slavePath());
        // Null when a simulator plays the module. Two readers on the same master would each take
        // part of the bytes: the simulator would miss requests and `wire` would hold fragments.
        PseudoTerminal *wire = readWire ? pty : nullptr;
        // Removed again when runCli returns, which is why the journal's entries are read into the
        // Run before that. A fresh folder for each call also means that an entry found afterwards
        // was written by this run.
        QTemporaryDir data; // the run's own journal
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The COM50 link is looked up in this folder. A private one keeps a simulator that happens
        // to run on the machine from being found; portNames() passes a folder of its own, in which
        // it has made the link.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                   runtimeDir.isEmpty() ? m_runtime.path() : runtimeDir);
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        process.setProcessEnvironment(env);
        Run run;
        QElapsedTimer clock;
        clock.start();
        process.start(QStringLiteral(KESTA_CLI_PATH), arguments);
        // Without a started process there is nothing to wait for or to read. The reason goes into
        // `err`, so a test that compares `err` first shows it.
        if (!process.waitForStarted()) {
            run.err = process.errorString();
            return run;
        }
        // A null array, the default, means that the test gives no input; an empty but non-null one
        // would still be sent as an empty stdin. The channel is closed after the write because the
        // program reads stdin to its end and would otherwise wait for more.
        if (!input.isNull()) {
            process.write(input);
            process.closeWriteChannel();
        }
        QByteArray rawOut;
        // One turn lasts about 5 ms: wait briefly for the end, let this process handle its own
        // events, empty the wire and stdout, then call the test's hook. The bound applies to the
        // whole run, not to one turn.
        while (clock.elapsed() < RunTimeoutMs) {
            const bool finished = process.waitForFinished(5);
            // Delivers the events of the objects in this thread, among them a Simulator set up by
            // the caller. Without it the simulated module would not answer until the run was over,
            // and the program would time out.
            QCoreApplication::processEvents();
            if (wire)
                run.wire += wire->readAvailable();
            rawOut += process.readAllStandardOutput(); // a WAV fills the pipe
            // Both conditions are needed. The end of the process may be noticed while the events
            // above are handled, and waitForFinished() returns false for a process that is no
            // longer running; on its result alone the loop would go on until the time limit.
            if (finished || process.state() == QProcess::NotRunning)
                break;
            // Called on each turn while the program runs, not once. Hooks that send a signal or
            // pull the adapter out keep a flag of their own to act a single time.
            if (during)
                during(process, run.wire, clock.elapsed());
        }
        // Reached with a running process when the time limit has passed. After kill() the exit
        // status is CrashExit, so a hung program does not look like one that ended by itself.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
        run.elapsedMs = clock.elapsed();
        // Bytes can arrive between the last turn's read and the end of the process; without this
        // second read a correct upload could appear to lack its last frame.
        if (wire)
            run.wire += wire->readAvailable();
        run.exitCode = process.exitCode();
        run.status = process.exitStatus();
        // The loop has already taken what came while the program ran; what is still in the buffer
        // has to be appended after it, in this order. `rawOut` stays as bytes because a WAV would
        // not survive the conversion to text in the next line.
        run.rawOut = rawOut + process.readAllStandardOutput();
        run.out = QString::fromUtf8(run.rawOut);
        run.err = QString::fromUtf8(process.readAllStandardError());
        // Reads the entries where the program put them under the XDG_DATA_HOME given above. For a
        // run that kept nothing the tests expect an empty list here.
        run.journal = Journal(data.filePath(QStringLiteral("kesta/journal"))).entries();
        return run;
    }

private slots:
    // Both folders are used by nearly the whole class, and by the _data functions as well; if one
    // could not be made, the failures further on would be hard to read. A failure here stops the
    // remaining tests.
    void initTestCase() { QVERIFY(m_runtime.isValid() && m_files.isValid()); }

    // Each upload command sends the bytes of the page's plan for the same
    // values, in order, with at least the plan's pauses, and reports them.
    void uploads_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Upload::Plan>("plan");

        const auto cq = QByteArrayLiteral("CQ DE F1ABC");
        // The message as the plans take it, padded by the same function the pages use. Rows with
        // spaces around the message expect this same block, which shows that the program trims
        // before it pads.
        const auto block = Keyer::PadMessage(QString::fromLatin1(cq));
        const Keyer::Timing defaults;
        // A plan for a tone is made from its position in the table, not from its frequency: 88.5
        // is entry 9. The further rows show that case and the star in the table's text do not
        // matter when a tone is named.
        QTest::newRow("ctcss 88.5")
            << QStringList{"ctcss", "--port", PortMark, "--tone", "88.5"} << Upload::ctcssPlan(9);
        QTest::newRow("ctcss without its star, any case")
            << QStringList{"ctcss", "--tone", "1750 EU TONE", "--port", PortMark}
            << Upload::ctcssPlan(52);
        QTest::newRow("ctcss 69.4")
            << QStringList{"ctcss", "--port", PortMark, "--tone", "69.4"} << Upload::ctcssPlan(2);

        QTest::newRow("idkeyer, the page's start-up values")
            << QStringList{"idkeyer", "--port", PortMark, "--message", "  CQ DE F1ABC "}
            << Upload::idKeyerPlan(block, [=] { return idKeyer(defaults, false, false, false); });
        // Sets each option to something other than its start-up value, so one that was dropped
        // shows in the frames. « 2:05 » becomes 2 hours and 5 minutes, the last two numbers of the
        // timing {1000, 35, 2, 5}.
        QTest::newRow("idkeyer, every option")
            << QStringList{"idkeyer", "--port",   PortMark,      "--message",    "CQ DE F1ABC",
                           "--tone",  "1000",     "--wpm",       "35",           "--interval",
                           "2:05",    "--k-beep", "--on-demand", "--beacon-beep"}
            << Upload::idKeyerPlan(block, [=] {
                   return idKeyer({1000, 35, 2, 5}, true, true, true);
               });
        // The longest message allowed. One character more is refused by the row « 193 characters »
        // of refusals_data(), so the two rows hold the limit from both sides.
        const QString longest(Keyer::MaxMessageLength, QLatin1Char('E'));
        QTest::newRow("idkeyer, 192 characters")
            << QStringList{"idkeyer", "--port", PortMark, "--message", longest}
            << Upload::idKeyerPlan(Keyer::PadMessage(longest),
                                   [=] { return idKeyer(defaults, false, false, false); });

        QTest::newRow("repeater, the page's start-up values")
            << QStringList{"repeater", "--port", PortMark, "--message", "CQ DE F1ABC"}
            << Upload::repeaterPlan(block, [=] { return repeater(defaults, false, 3.0); });
        // Takes several values at the end of their range at once: 3000 Hz, 5 WPM and 99:59. The
        // squelch « 2,3 » has to give the same 2.3 s as a decimal point would.
        QTest::newRow("repeater, squelch with a decimal comma")
            << QStringList{"repeater",   "--port",    PortMark, "--message", "CQ DE F1ABC",
                           "--k-beep",   "--squelch", "2,3",    "--tone",    "3000",
                           "--interval", "99:59",     "--wpm",  "5"}
            << Upload::repeaterPlan(block, [=] {
                   return repeater({3000, 5, 99, 59}, true, 2.3);
               });
        QTest::newRow("repeater, squelch bounds")
            << QStringList{"repeater", "--port", PortMark, "--message", "CQ", "--squelch", "0.5"}
            << Upload::repeaterPlan(Keyer::PadMessage(QStringLiteral("CQ")),
                                    [=] { return repeater(defaults, false, 0.5); });

        // Profiles as the window saves them, written out by hand.
        QTest::newRow("send, a KESTA37 profile")
            << QStringList{"send", "--port", PortMark,
                           profileFile("repeater.kesta",
                                       R"({"kesta": "profile", "version": 1, "module": "KESTA37",
                                           "settings": {"message": "CQ DE F1ABC", "tone": 1200,
                                                        "squelch": 2.5, "kBeep": true}})")}
            << Upload::repeaterPlan(block, [=] {
                   // The profile gives neither a speed nor an interval, so the expected 20 WPM and
                   // 0:15 are what a missing setting stands for. The tone, the squelch and the K
                   // beep come from the file.
                   return repeater({1200, 20, 0, 15}, true, 2.5);
               });
        // Here the file comes before --port, while the row above puts it after: the position of
        // the argument among the options must not matter.
        QTest::newRow("send, a KESTA23 profile")
            << QStringList{"send",
                           profileFile("ctcss.kesta",
                                       R"({"kesta": "profile", "version": 1,
                                                   "module": "KESTA23",
                                                   "settings": {"tone": "69.4"}})"),
                           "--port", PortMark}
            << Upload::ctcssPlan(2);
    }
    void uploads()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Upload::Plan, plan);
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        const Run run = runCli(arguments, &pty);
        // Compared before the status because its text says why an upload failed. This also demands
        // silence on stderr: runCli connects it to a pipe, not to a terminal, so no progress may
        // appear there.
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, ExitCode::Done);
        QCOMPARE(run.wire, concatenated(plan));
        // Load can only lengthen the pauses.
        QVERIFY2(run.elapsedMs >= pausesMs(plan), qPrintable(QString::number(run.elapsedMs)));
        // French takes the singular for one frame. A tone is sent as one frame and reads « 1 trame
        // »; the longer plans read « N trames ».
        const QString frames = plan.size() == 1 ? QStringLiteral("1 trame")
                                                : QStringLiteral("%1 trames").arg(plan.size());
        // The time varies from run to run, so the line is matched by its form: whole seconds, a
        // decimal comma and two digits. The path is escaped because it is text from the system
        // inside a pattern, and the anchors at both ends leave no room for a second line.
        const QRegularExpression line(
            QStringLiteral("^envoyé : %1, %2 octets vers %3 en [0-9]+,[0-9]{2} s\n$")
                .arg(frames)
                .arg(run.wire.size())
                .arg(QRegularExpression::escape(pty.slavePath())));
        QVERIFY2(line.match(run.out).hasMatch(), qPrintable(run.out));

        // Kept in the journal as the window keeps it: the frames as written.
        QCOMPARE(run.journal.size(), 1);
        const JournalEntry &entry = run.journal.first();
        QCOMPARE(entry.record.kind, JournalRecord::Kind::Sent);
        QCOMPARE(entry.record.written, framesOf(plan));
        QCOMPARE(entry.record.device, pty.slavePath());
        // The journal keeps the profile as well as the frames. Rebuilding a plan from that profile
        // has to give the same frames again, so an entry taken up later sends what was sent here.
        // The sizes are compared first for a shorter message on failure.
        QCOMPARE(entry.profile.uploadPlan().size(), plan.size());
        QCOMPARE(framesOf(entry.profile.uploadPlan()), framesOf(plan));
    }

    // Whatever is wrong on the command line is refused before anything is
    // opened: the status and a French line naming what was wrong, nothing on
    // the port, nothing on stdout.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        // `id` and `rep` start from a command that is complete and valid, so whatever a row
        // appends is the one thing wrong with it. A fault in the base would hide the refusal the
        // row is about.
        const auto id = [](const QStringList &more) {
            return QStringList{"idkeyer", "--port", PortMark, "--message", "CQ"} + more;
        };
        const auto rep = [](const QStringList &more) {
            return QStringList{"repeater", "--port", PortMark, "--message", "CQ"} + more;
        };
        const int usage = ExitCode::Usage;
        QTest::newRow("no command") << QStringList{} << usage << "commande attendue";
        // The offending word is quoted back to the user. The rows further down rely on the same
        // quoting to check that control characters come out as visible escapes such as \x1b and
        // \n.
        QTest::newRow("unknown command")
            << QStringList{"flash"} << usage << "commande inconnue « flash »";
        QTest::newRow("unknown option")
            << id({"--speed", "20"}) << usage << "option inconnue --speed";
        // Outside text in a message never reaches the terminal raw.
        QTest::newRow("unknown command with an escape sequence and a line break")
            << QStringList{"fl\x1b[2Jash\nx"} << usage << "commande inconnue « fl\\x1b[2Jash\\nx »";
        QTest::newRow("a value with a line break")
            << QStringList{"ctcss", "--port", PortMark, "--tone", "88\n.5"} << usage
            << "--tone « 88\\n.5 »";
        QTest::newRow("a profile named with an escape sequence")
            << QStringList{"send", "--port", PortMark, "absent\x1b]0;x\x07.kesta"} << usage
            << "« absent\\x1b]0;x\\x07.kesta »";
        QTest::newRow("a profile holding an escape sequence")
            << QStringList{"send", "--port", PortMark,
                           profileFile("escape.kesta", "{\"kesta\": \"profile\", \"version\": 1, "
                                                       "\"module\": \"\\u001b[2J\\nKESTA9\"}")}
            << usage << "module « \\x1b[2J\\nKESTA9 » inconnu";
        QTest::newRow("another command's option")
            << id({"--squelch", "3"}) << usage
            << "l'option --squelch ne s'applique pas à « kesta-cli idkeyer »";
        QTest::newRow("an option for no upload")
            << QStringList{"ctcss", "--port", PortMark, "--tone", "88.5", "--k-beep"} << usage
            << "l'option --k-beep ne s'applique pas à « kesta-cli ctcss »";
        // Two values for one option are refused even though each is valid by itself; neither the
        // first nor the last silently wins.
        QTest::newRow("option twice") << id({"--tone", "900", "--tone", "1000"}) << usage
                                      << "l'option --tone est donnée plus d'une fois";
        QTest::newRow("port missing")
            << QStringList{"ctcss", "--tone", "88.5"} << usage << "option --port manquante";
        QTest::newRow("message missing")
            << QStringList{"repeater", "--port", PortMark} << usage << "option --message manquante";
        QTest::newRow("value missing") << QStringList{"ctcss", "--port", PortMark, "--tone"}
                                       << usage << "valeur manquante après --tone";
        QTest::newRow("argument too many")
            << id({"encore"}) << usage << "argument inattendu « encore »";

        // Checks the whole wording once, bounds included; the next row, just below the lower
        // bound, then needs to check no more than that the value is named.
        QTest::newRow("tone above") << id({"--tone", "3100"}) << usage
                                    << "--tone « 3100 » : hors limites ; valeurs permises : de "
                                       "800 à 3000";
        QTest::newRow("tone below") << rep({"--tone", "799"}) << usage << "--tone « 799 »";
        QTest::newRow("tone not whole")
            << id({"--tone", "850.5"}) << usage << "--tone « 850.5 » : nombre entier attendu";
        QTest::newRow("speed") << id({"--wpm", "51"}) << usage
                               << "--wpm « 51 » : hors limites ; valeurs permises : de 5 à 50";
        // 60 minutes is not carried over into the next hour: « 1:60 » is out of range, not 2:00.
        QTest::newRow("interval minutes")
            << id({"--interval", "1:60"}) << usage << "--interval « 1:60 » : hors limites";
        QTest::newRow("interval hours")
            << rep({"--interval", "100:00"}) << usage << "--interval « 100:00 » : hors limites";
        QTest::newRow("interval form")
            << id({"--interval", "90"}) << usage << "--interval « 90 » : heures:minutes attendu";
        QTest::newRow("squelch below")
            << rep({"--squelch", "0.4"}) << usage << "--squelch « 0.4 » : hors limites";
        QTest::newRow("squelch above")
            << rep({"--squelch", "10,5"}) << usage << "--squelch « 10,5 » : hors limites";
        // 2.25 lies inside 0.5 to 10, so the range alone would let it pass. It is refused for its
        // second decimal instead of being rounded to a value the user did not type.
        QTest::newRow("squelch finer than tenths")
            << rep({"--squelch", "2.25"}) << usage
            << "--squelch « 2.25 » : secondes attendues, de 0,5 à 10 avec une décimale au plus";

        QTest::newRow("blank message")
            << QStringList{"idkeyer", "--port", PortMark, "--message", " \t "} << usage
            << "--message : le message est vide";
        // Positions count from 1 and include the spaces: in « CQ DE FÉLIX » the letters C, Q, a
        // space, D, E, a space and F come first, which makes É number 8.
        QTest::newRow("accented letter")
            << QStringList{"idkeyer", "--port", PortMark, "--message", "CQ DE FÉLIX"} << usage
            << "--message « CQ DE FÉLIX » : le caractère « É » (position 8) ne peut pas être "
               "envoyé";
        // The leading spaces would be trimmed before sending, yet the position refers to the text
        // as typed: two spaces, C, Q, then « ! » as number 5.
        QTest::newRow("position counts the leading spaces")
            << QStringList{"repeater", "--port", PortMark, "--message", "  CQ!"} << usage
            << "le caractère « ! » (position 5)";
        // A tab cannot be shown usefully between quotation marks, so the message gives its code
        // point. Spaces and tabs around a message are another matter: the row « blank message »
        // has them count as nothing at all.
        QTest::newRow("a tab inside")
            << QStringList{"repeater", "--port", PortMark, "--message", "CQ\tDE"} << usage
            << "le caractère U+0009 (position 3)";
        // QString holds this character as two 16-bit units. It has to be reported whole, as one
        // character at position 4, not as half of a pair.
        QTest::newRow("beyond 16 bits")
            << QStringList{"repeater", "--port", PortMark, "--message", "CQ 📻 DE"} << usage
            << "le caractère « 📻 » (position 4)";
        QTest::newRow("193 characters")
            << QStringList{"idkeyer", "--port", PortMark, "--message", QString(193, 'E')} << usage
            << "193 caractères, 192 au plus";
        QTest::newRow("unknown tone")
            << QStringList{"ctcss", "--port", PortMark, "--tone", "88"} << usage
            << "--tone « 88 » : tonalité inconnue ; tonalités permises : 1Khz, 67.0, 69.4*";

        QTest::newRow("port number 0") << QStringList{"ctcss", "--port", "COM0", "--tone", "88.5"}
                                       << usage << "--port « COM0 » : port attendu : COM1 à COM50";
        QTest::newRow("port number 51") << QStringList{"ctcss", "--port", "com51", "--tone", "88.5"}
                                        << usage << "--port « com51 »";
        QTest::newRow("bare device name")
            << QStringList{"ctcss", "--port", "ttyUSB0", "--tone", "88.5"} << usage
            << "--port « ttyUSB0 » : port attendu";

        QTest::newRow("sequencer without its action")
            << QStringList{"sequencer", "--port", PortMark} << usage
            << "sequencer : action attendue : identify, read, write";
        QTest::newRow("channels for a read")
            << QStringList{"sequencer", "--port", PortMark, "read", "--channels", "4"} << usage
            << "l'option --channels ne s'applique pas à « kesta-cli sequencer read »";
        QTest::newRow("write without its tempos")
            << QStringList{"sequencer", "--port", PortMark, "write", "--channels", "4"} << usage
            << "option --tempo manquante";
        QTest::newRow("channels above")
            << QStringList{"sequencer",  "--port", PortMark,  "write",
                           "--channels", "9",      "--tempo", "0,0,0,0,0,0,0"}
            << usage << "--channels « 9 » : hors limites ; valeurs permises : de 2 à 8";
        // The module has seven tempos whatever the number of channels, so six values are refused
        // even before their range matters. The message says how many were given.
        QTest::newRow("six tempos") << QStringList{"sequencer",  "--port", PortMark,  "write",
                                                   "--channels", "8",      "--tempo", "1,2,3,4,5,6"}
                                    << usage << "--tempo « 1,2,3,4,5,6 » : 6 valeurs données";
        // 250 is the highest tempo the write row of sequencer_data() sends; 251 is one above. The
        // refusal names the tempo by its number, counted from 1: the third of « 1,2,251,4,5,6,7 ».
        QTest::newRow("a tempo above")
            << QStringList{"sequencer",  "--port", PortMark,  "write",
                           "--channels", "8",      "--tempo", "1,2,251,4,5,6,7"}
            << usage << "Tempo 3 « 251 » refusé";

        QTest::newRow("send without its file")
            << QStringList{"send", "--port", PortMark} << usage << "FICHIER.kesta manquant";
        QTest::newRow("send, no such file")
            << QStringList{"send", "--port", PortMark, m_files.filePath("absent.kesta")} << usage
            << "absent.kesta";
        QTest::newRow("send, not a profile")
            << QStringList{"send", "--port", PortMark, profileFile("notes.kesta", "CQ CQ")} << usage
            << "Profil « ";
        // A profile is held to the same bounds as the command line. The message names the key in
        // the file and the value found there, since there is no option to point to.
        QTest::newRow("send, a value out of range")
            << QStringList{"send", "--port", PortMark,
                           profileFile("fast.kesta", R"({"kesta": "profile", "version": 1,
                                       "module": "KESTA26",
                                       "settings": {"message": "CQ", "wpm": 60}})")}
            << usage << "« wpm » vaut 60";
        QTest::newRow("send, no message")
            << QStringList{"send", "--port", PortMark,
                           profileFile("blank.kesta", R"({"kesta": "profile", "version": 1,
                                       "module": "KESTA26", "settings": {"message": "  "}})")}
            << usage << "le message est vide ; rien n'a été envoyé";
        QTest::newRow("send, an option for no profile")
            << QStringList{"send", "--port", PortMark, "--tone", "900", "x.kesta"} << usage
            << "l'option --tone ne s'applique pas à « kesta-cli send »";

        QTest::newRow("wav without its file")
            << QStringList{"wav", "--message", "CQ"} << usage << "option --output manquante";
        QTest::newRow("wav needs no port")
            << QStringList{"wav", "--message", "CQ", "-o", "x.wav", "--port", PortMark} << usage
            << "l'option --port ne s'applique pas à « kesta-cli wav »";

        // From here on the command lines are well formed and the port is at fault, which has an
        // exit status of its own. /dev/null exists and can be opened, so it takes a check for a
        // terminal to refuse it.
        const int unavailable = ExitCode::PortUnavailable;
        QTest::newRow("not a terminal")
            << QStringList{"ctcss", "--port", "/dev/null", "--tone", "88.5"} << unavailable
            << "/dev/null : ce n'est pas un terminal série ; rien n'a été ouvert.";
        QTest::newRow("no such device")
            << QStringList{"ctcss", "--port", "/dev/kesta-absent", "--tone", "88.5"} << unavailable
            << "/dev/kesta-absent : ";
        // COM50 stands for the simulator's link in the runtime folder. refusals() runs with
        // m_runtime, where no test makes that link, so the port is missing even on a machine where
        // a simulator is running.
        QTest::newRow("simulator not running")
            << QStringList{"ctcss", "--port", "COM50", "--tone", "88.5"} << unavailable << "COM50";
    }
    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // Opened for rows that do not mention it too: the check on the wire below then means
        // something for each command line that names this port, and costs nothing for the others.
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        const Run run = runCli(arguments, &pty);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.startsWith(QStringLiteral("kesta-cli : ")), qPrintable(run.err));
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // One line also for the rows whose input holds a line break: had it been printed raw, the
        // count would be 2.
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1); // one line
        QCOMPARE(run.out, QString());
        QCOMPARE(run.wire, QByteArray());
        QVERIFY(run.journal.isEmpty());
    }

    // --port names the port by COM number (the simulator's COM50, linked in
    // a private runtime folder), by device path or by a symlink to it.
    void portNames_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("COM50") << QStringLiteral("com");
        QTest::newRow("device path") << QStringLiteral("path");
        QTest::newRow("symlink") << QStringLiteral("symlink");
    }
    void portNames()
    {
        QFETCH(QString, kind);
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        // Not m_runtime: the link made here would stay there for the tests that follow, and a
        // COM50 that leads somewhere would undo the row « simulator not running ».
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        const QString link = runtime.filePath(QStringLiteral("kesta-sim"));
        QVERIFY(QFile::link(pty.slavePath(), link));

        // What the user typed and what the confirmation shows differ by kind. A path is shown as
        // it is, COM50 with the link it leads to, and a symlink with the device behind it, as in «
        // link (device) ».
        QString port = pty.slavePath();
        QString shown = pty.slavePath();
        if (kind == QLatin1String("com")) {
            port = QStringLiteral("COM50");
            shown = QStringLiteral("COM50 (%1)").arg(link);
        } else if (kind == QLatin1String("symlink")) {
            port = link;
            shown = QStringLiteral("%1 (%2)").arg(link, pty.slavePath());
        }
        const Run run =
            runCli({"ctcss", "--port", port, "--tone", "88.5"}, &pty, {}, runtime.path());
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, ExitCode::Done);
        // The frame is 0x49 followed by the tone's position in the table, 9 for 88.5. It has to be
        // the same whichever name the port was given by.
        QCOMPARE(run.wire, Frames::bytes({0x49, 0x09}));
        QVERIFY2(run.out.contains(QStringLiteral(" vers %1 en ").arg(shown)), qPrintable(run.out));
    }

    // Ctrl+C or SIGTERM during an upload: the port is closed once the frames
    // already written have left, and nothing is reported as sent.
    void interrupted_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QByteArrayList>("frames"); // everything the command would send

        const QStringList repeaterUpload{"repeater", "--port", PortMark, "--message",
                                         "CQ DE F1ABC"};
        // The same values as the command line above leaves at their start-up settings.
        // interrupted() uses the frames one by one, because a signal may come after any of them.
        const QByteArrayList repeaterFrames =
            framesOf(Upload::repeaterPlan(Keyer::PadMessage(QStringLiteral("CQ DE F1ABC")),
                                          [] { return repeater({}, false, 3); }));
        QTest::newRow("SIGINT during an upload") << repeaterUpload << int(SIGINT) << repeaterFrames;
        QTest::newRow("SIGTERM during an upload")
            << repeaterUpload << int(SIGTERM) << repeaterFrames;
        // Nobody answers: the request waits until the signal.
        QTest::newRow("SIGINT while the sequencer is awaited")
            << QStringList{"sequencer", "--port", PortMark, "read"} << int(SIGINT)
            << QByteArrayList{Frames::bytes({0xFD, 0xFD})};
    }
    void interrupted()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, signal);
        QFETCH(QByteArrayList, frames);
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        bool sent = false;
        const Run run = runCli(arguments, &pty,
                               [&sent, signal](QProcess &process, const QByteArray &wire, qint64) {
                                   // The first byte on the wire proves that the port is open and
                                   // the transfer has begun; a signal sent by the clock could come
                                   // during start-up and test something else. The flag limits it
                                   // to one signal, so the program must react to the first.
                                   if (!sent && !wire.isEmpty()) {
                                       ::kill(pid_t(process.processId()), signal);
                                       sent = true;
                                   }
                               });
        QVERIFY(sent);
        // A normal end with its own status means that the program caught the signal and closed the
        // port itself. Had the signal's default action ended it, the status would be CrashExit.
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, ExitCode::Interrupted);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(QStringLiteral("interrompu")), qPrintable(run.err));
        QVERIFY(run.journal.isEmpty());
        // Only whole frames, in order, went out.
        QByteArray whole;
        // Builds the acceptable outcomes: nothing, the first frame, the first two, and so on up to
        // the whole upload. For frames A and B these are "", A and AB; a wire holding A and half
        // of B matches none of them.
        QByteArrayList prefixes{whole};
        for (const QByteArray &frame : frames)
            prefixes << (whole += frame);
        QVERIFY2(prefixes.contains(run.wire), run.wire.toHex(' ').constData());
    }

    // The KESTA15 through the window's session, against the simulator's
    // sequencer: the answer printed, reads and echoed writes journaled.
    void sequencer_data()
    {
        QTest::addColumn<SequencerPlayer::Behaviour>("behaviour");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output"); // stdout, or a part of stderr
        QTest::addColumn<QByteArrayList>("frames");
        QTest::addColumn<int>("journaled"); // JournalRecord::Kind, or -1 for none
        // The journal entry: its settings as the page's fields show the answer.
        QTest::addColumn<QString>("kept");

        using Frames::hex;
        // No JournalRecord::Kind is negative here, so -1 is free to mean that the run keeps no
        // entry. sequencer() tests for less than zero.
        const int none = -1;
        const int sent = int(JournalRecord::Kind::Sent);
        const int read = int(JournalRecord::Kind::Read);
        SequencerPlayer::Behaviour plain;
        // Bytes chosen for the way they print: the backslash is doubled, 0x01 becomes the visible
        // escape \x01, and 0xE9 and 0x80 come out as « é » and « € », the Windows-1252 reading,
        // under which 0x80 is the euro sign.
        plain.identification = QByteArray("KESTA15 \\ \x01\xE9\x80 v2");
        // The first byte is the number of channels, the other seven are the tempos: 04, then 0a =
        // 10, 14 = 20, up to 46 = 70. The start byte 0xFF is not part of this value; it appears in
        // front of the replies expected further down.
        plain.settings = hex("040a141e28323c46");
        QTest::newRow("identify") << plain
                                  << QStringList{"sequencer", "--port", PortMark, "identify"}
                                  << ExitCode::Done << QStringLiteral("KESTA15 \\\\ \\x01é€ v2\n")
                                  << QByteArrayList{hex("fdfc")} << none << QString();
        QTest::newRow("read") << plain << QStringList{"sequencer", "--port", PortMark, "read"}
                              << ExitCode::Done
                              << QStringLiteral("channels=4 tempo=10,20,30,40,50,60,70\n")
                              << QByteArrayList{hex("fdfd")} << read
                              << QStringLiteral("4 voies · 10 20 30 40 50 60 70");
        // Values beyond what the fields hold: 09 channels and a tempo of fb = 251. Stdout shows
        // them as they came, while the journal's profile is brought within bounds and says 8
        // channels and 250.
        SequencerPlayer::Behaviour odd = plain;
        odd.settings = hex("09fb000102030405");
        QTest::newRow("read, values as they came")
            << odd << QStringList{"sequencer", "--port", PortMark, "read"} << ExitCode::Done
            << QStringLiteral("channels=9 tempo=251,0,1,2,3,4,5\n") << QByteArrayList{hex("fdfd")}
            << read << QStringLiteral("8 voies · 250 0 1 2 3 4 5");
        // A write takes two frames: the announce fd fb, then 50 followed by the channels and the
        // seven tempos, so 250 appears as fa. The printed line comes from the module's echo, and
        // the entry counts as sent, not as read.
        QTest::newRow("write") << plain
                               << QStringList{"sequencer",  "--port", PortMark,  "write",
                                              "--channels", "8",      "--tempo", "250,0,1,2,3,4,5"}
                               << ExitCode::Done
                               << QStringLiteral("channels=8 tempo=250,0,1,2,3,4,5\n")
                               << QByteArrayList{hex("fdfb"), hex("5008fa000102030405")} << sent
                               << QStringLiteral("8 voies · 250 0 1 2 3 4 5");
        // The same exchange as a write from the command line. The profile's values are small, so
        // they can be read directly in the frame: 50, 03, then 01 to 07.
        QTest::newRow("send, a KESTA15 profile")
            << plain
            << QStringList{"send", "--port", PortMark,
                           profileFile("sequencer.kesta",
                                       R"({"kesta": "profile", "version": 1, "module": "KESTA15",
                                           "settings": {"channels": 3,
                                                        "tempo": [1, 2, 3, 4, 5, 6, 7]}})")}
            << ExitCode::Done << QStringLiteral("channels=3 tempo=1,2,3,4,5,6,7\n")
            << QByteArrayList{hex("fdfb"), hex("500301020304050607")} << sent
            << QStringLiteral("3 voies · 1 2 3 4 5 6 7");

        // From here on `output` is looked for in stderr, since sequencer() demands an empty stdout
        // for a run that fails. The request still has to have reached the module, and nothing is
        // journaled.
        SequencerPlayer::Behaviour silent = plain;
        silent.silent = true;
        QTest::newRow("silent read")
            << silent << QStringList{"sequencer", "--port", PortMark, "read"} << ExitCode::NoAnswer
            << QStringLiteral("le module n'a pas répondu dans les 3000 ms")
            << QByteArrayList{hex("fdfd")} << none << QString();
        // An answer cut short is told apart from silence, with what came.
        SequencerPlayer::Behaviour shortReply = plain;
        shortReply.settings = hex("04ff");
        QTest::newRow("read cut short by an end byte")
            << shortReply << QStringList{"sequencer", "--port", PortMark, "read"}
            << ExitCode::TransferFailed
            << QStringLiteral("le module a répondu de façon incomplète : FF 04 FF")
            << QByteArrayList{hex("fdfd")} << none << QString();
        // The cut counts the start byte: 5 leaves FF, the channels and three tempos, so a read
        // ends at FF 04 0A 14 1E. The same behaviour serves the echo and the identification below,
        // where it leaves FF and « KEST ».
        SequencerPlayer::Behaviour cut = plain;
        cut.cutTo = 5;
        QTest::newRow("read cut short")
            << cut << QStringList{"sequencer", "--port", PortMark, "read"}
            << ExitCode::TransferFailed
            << QStringLiteral("le module a répondu de façon incomplète : FF 04 0A 14 1E")
            << QByteArrayList{hex("fdfd")} << none << QString();
        QTest::newRow("echo cut short")
            << cut << QStringList{"sequencer",  "--port", PortMark,  "write",
                                  "--channels", "2",      "--tempo", "0,0,0,0,0,0,0"}
            << ExitCode::TransferFailed
            << QStringLiteral("le module a répondu de façon incomplète : FF 02 00 00 00")
            << QByteArrayList{hex("fdfb"), hex("500200000000000000")} << none << QString();
        QTest::newRow("identification cut short")
            << cut << QStringList{"sequencer", "--port", PortMark, "identify"}
            << ExitCode::TransferFailed
            << QStringLiteral("le module a répondu de façon incomplète : FF 4B 45 53 54")
            << QByteArrayList{hex("fdfc")} << none << QString();
    }
    void sequencer()
    {
        QFETCH(SequencerPlayer::Behaviour, behaviour);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QByteArrayList, frames);
        QFETCH(int, journaled);
        QFETCH(QString, kept);
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        // Plays the module on the master side from this process, so runCli is called with
        // `readWire` false and its loop provides the events. It is connected to `received` before
        // the program starts, or the first frame could be missed.
        Simulator module(pty.masterFd());
        module.addPlayer(std::make_unique<SequencerPlayer>(behaviour));
        QByteArrayList received;
        connect(&module, &Simulator::frameReceived, this,
                [&received](const QByteArray &frame) { received << frame; });

        const Run run = runCli(arguments, &pty, {}, {}, false);
        QCOMPARE(run.exitCode, exitCode);
        // Data and errors must not mix: a successful exchange leaves stderr empty and prints
        // exactly the expected line, a failed one leaves stdout empty and explains itself on
        // stderr.
        if (exitCode == ExitCode::Done) {
            QCOMPARE(run.err, QString());
            QCOMPARE(run.out, output);
        } else {
            QCOMPARE(run.out, QString());
            QVERIFY2(run.err.contains(output), qPrintable(run.err));
        }
        // The simulator cuts frames at pauses: let it end the last one.
        QTRY_COMPARE_WITH_TIMEOUT(received, frames, RunTimeoutMs);
        // At most one entry for an exchange, although a write consists of two frames; both are
        // then found in `written`.
        QCOMPARE(run.journal.size(), journaled < 0 ? 0 : 1);
        if (journaled >= 0) {
            const JournalEntry &entry = run.journal.first();
            QCOMPARE(int(entry.record.kind), journaled);
            QCOMPARE(entry.record.written, frames);
            QCOMPARE(entry.record.device, pty.slavePath());
            // The reply from its start byte, as the module sent it.
            QCOMPARE(entry.record.received.size(), 1);
            const QByteArray reply = entry.record.received.first();
            QCOMPARE(reply.left(1), QByteArray(1, char(0xFF)));
            // The byte after the start byte is the number of channels. The printed line must agree
            // with the stored reply before any correction: for the odd settings both say 9, though
            // the profile in the same entry says 8.
            QVERIFY2(run.out.startsWith(QStringLiteral("channels=%1 ").arg(quint8(reply.at(1)))),
                     reply.toHex(' ').constData());
            QCOMPARE(entry.profile.summary(), kept);
        }
    }

    // A module that answers late: its answer to the identification comes
    // while the next run reads, and must never be taken for settings (it
    // was printed as « channels=75 tempo=69,83,... » and journaled as a read).
    // In pieces with the line quiet between them, its first piece (the start
    // byte and 8 letters) was read as « channels=65 tempo=66,...,72 ».
    void lateAnswerIsNotTheNextOne_data()
    {
        QTest::addColumn<int>("parts");
        QTest::addColumn<QString>("said"); // on stderr
        QTest::newRow("whole") << 1 << QStringLiteral("le module a répondu de façon incomplète");
        // The first piece is FF and eight letters, nine bytes, exactly as long as a settings reply
        // (start byte, channels, seven tempos). Its length gives nothing away, so it has to be
        // refused for its values: 0x41 would mean 65 channels.
        QTest::newRow("in two pieces")
            << 2
            << QStringLiteral("réponse incohérente du module : FF 41 42 43 44 45 46 47 48 ne peut "
                              "pas être ses réglages");
    }
    void lateAnswerIsNotTheNextOne()
    {
        QFETCH(int, parts);
        QFETCH(QString, said);
        SequencerPlayer::Behaviour late;
        // Sixteen letters, so that two pieces carry eight each. As numbers, letters from A on
        // start at 65, far above the 8 channels a module can have.
        late.identification = "ABCDEFGHIJKLMNOP";
        late.parts = parts;
        late.partDelayMs = 100;
        // Longer than the 3000 ms the program waits. The first run gives up without an answer, and
        // the reply then falls into the waiting time of the second run, which has just asked for
        // the settings.
        late.lateMs = 3500;
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        // One simulator serves both runs. If it were made anew for the second, the reply still due
        // from the first would be lost and there would be nothing late to confuse.
        Simulator module(pty.masterFd());
        module.addPlayer(std::make_unique<SequencerPlayer>(late));

        const Run identify =
            runCli({"sequencer", "--port", PortMark, "identify"}, &pty, {}, {}, false);
        // Confirms that the first run really ended before the reply came. With any other status
        // the second run would not be tested against a late answer.
        QCOMPARE(identify.exitCode, ExitCode::NoAnswer);
        const Run read = runCli({"sequencer", "--port", PortMark, "read"}, &pty, {}, {}, false);
        // QVERIFY2 rather than QCOMPARE, to show what the program printed if it took the late
        // reply for settings.
        QVERIFY2(read.exitCode == ExitCode::TransferFailed, qPrintable(read.out + read.err));
        QVERIFY2(read.err.contains(said), qPrintable(read.err));
        QCOMPARE(read.out, QString());
        QVERIFY(read.journal.isEmpty());
    }

    // The adapter pulled out during an upload, or during the pause after the
    // sequencer's write announce: a failed transfer, never a success, nothing
    // on stdout and nothing journaled.
    void unplugged_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("bytesBefore"); // what reaches the module before the unplug
        // Pulled out later than this after the start, a correct program may
        // have ended otherwise (all sent, or no answer): that proves nothing.
        QTest::addColumn<int>("latestMs");
        QTest::addColumn<int>("otherwise");
        QTest::addColumn<QString>("message");
        // 3 s of pauses follow the first text frame.
        QTest::newRow("ID keyer upload")
            << QStringList{"idkeyer", "--port", PortMark, "--message", "CQ"} << FirstFrameBytes
            << 2000 << ExitCode::Done << QStringLiteral("kesta-cli : échec de l'envoi : ");
        // 800 ms of pause and 3000 ms of waiting follow the announce.
        QTest::newRow("sequencer write")
            << QStringList{"sequencer",  "--port", PortMark,  "write",
                           "--channels", "8",      "--tempo", "1,2,3,4,5,6,7"}
            << 2 << 3000 << ExitCode::NoAnswer
            << QStringLiteral("kesta-cli : échec de l'échange : ");
    }
    void unplugged()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, bytesBefore);
        QFETCH(int, latestMs);
        QFETCH(int, otherwise);
        QFETCH(QString, message);
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        // Set once by the hook, which also makes it the flag against closing the master a second
        // time. A value still at -1 afterwards means that the expected bytes did not arrive.
        qint64 unpluggedAt = -1;
        const Run run =
            runCli(arguments, &pty, [&](QProcess &, const QByteArray &wire, qint64 elapsedMs) {
                // Waits for the number of bytes, not for a time: 65 is the keyer's whole first
                // text frame, so the adapter is pulled out in the pauses that follow it and not in
                // the middle of the frame.
                if (unpluggedAt < 0 && wire.size() >= bytesBefore) {
                    pty.closeMaster();
                    unpluggedAt = elapsedMs;
                }
            });
        QVERIFY(unpluggedAt >= 0);
        // Both conditions are needed to skip. Pulled out after 2500 ms, an ID keyer upload that
        // reports success proves nothing; pulled out after 500 ms, the same success is a real
        // failure and reaches the comparison below.
        if (unpluggedAt > latestMs && run.exitCode == otherwise)
            QSKIP("The machine was too slow to pull the adapter out in time.");
        QCOMPARE(run.exitCode, ExitCode::TransferFailed);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.startsWith(message), qPrintable(run.err));
        // The reason and the system's message on one line.
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
        QVERIFY(run.journal.isEmpty());
    }

    // The Morse preview in a WAV file, whole; a file that cannot be written
    // is a failed transfer.
    void wav()
    {
        const QString path = m_files.filePath(QStringLiteral("cq.wav"));
        // No pseudo-terminal is passed, as this command uses no port. The spaces around « CQ »
        // have to be dropped, since the expected length below is computed from « CQ » alone.
        const Run run = runCli(
            {"wav", "--message", " CQ ", "--wpm", "25", "--tone", "1000", "-o", path}, nullptr);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, ExitCode::Done);
        const Morse::Keying keying(QStringLiteral("CQ"));
        Morse::Synthesiser sound(keying, 1000, 25);
        // The synthesiser is run here with the same tone and speed to learn the number of samples;
        // each takes two bytes after the header. A file cut short, or one with sound added,
        // differs in size.
        QCOMPARE(QFileInfo(path).size(), WavFile::HeaderLength + 2 * sound.sampleCount());
        QCOMPARE(
            run.out,
            // The tone the module emits for 1000 Hz: 1002.0 Hz.
            QStringLiteral("écrit : %1 (%2 s de Morse à 25 WPM, 1002,0 Hz émis pour 1000 Hz "
                           "réglés)\n")
                .arg(path, QLocale(QLocale::French)
                               .toString(Morse::durationMs(keying.units(), 25) / 1000, 'f', 1)));

        // The folder « absent » does not exist, and the program must not make it: the run fails,
        // names the path and leaves nothing there.
        const QString nowhere = m_files.filePath(QStringLiteral("absent/cq.wav"));
        const Run failed = runCli({"wav", "--message", "CQ", "--output", nowhere}, nullptr);
        QCOMPARE(failed.exitCode, ExitCode::TransferFailed);
        QCOMPARE(failed.out, QString());
        QVERIFY2(failed.err.contains(QStringLiteral("absent/cq.wav")), qPrintable(failed.err));
        QVERIFY(!QFileInfo::exists(nowhere));
    }

    // A pipe or a device given as the output is written into, never replaced
    // by a file (as root, « -o /dev/null » replaced the machine's /dev/null);
    // a pipe nobody reads and a folder are refused at once.
    void wavIntoWhatIsNotAFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("discarding device") << "device" << ExitCode::Done << QString();
        QTest::newRow("named pipe nobody reads")
            << "fifo" << ExitCode::TransferFailed << "aucun programme ne lit ce tube nommé";
        QTest::newRow("folder") << "folder" << ExitCode::TransferFailed
                                << "n'est pas un fichier ordinaire (dossier)";
    }
    void wavIntoWhatIsNotAFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.wav"));
        const QByteArray native = QFile::encodeName(path);
        // The kind of file the path must still be after the run. It starts as a folder, the last
        // branch, and the two others change it along with what they create.
        mode_t type = S_IFDIR;
        if (kind == QLatin1String("device")) {
            type = S_IFCHR;
            // Device 1, 3 is the null device on Linux, made here in a folder of the test's own so
            // that the machine's /dev/null is not at stake. Making a device usually needs root,
            // hence the skip.
            if (::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                QSKIP("this system does not let the test make a device");
        } else if (kind == QLatin1String("fifo")) {
            // The pipe is left without a reader on purpose. Opening one for writing normally
            // blocks until a reader comes, so the run would hang until the time limit if the
            // program did not refuse at once.
            type = S_IFIFO;
            QVERIFY(::mkfifo(native.constData(), 0600) == 0);
        } else {
            QVERIFY(QDir().mkdir(path));
        }
        const Run run = runCli({"wav", "--message", "CQ", "-o", path}, nullptr);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        struct stat st;
        // lstat looks at the path itself and does not follow a link, so a link put in place of the
        // device or pipe would be noticed as well as an ordinary file.
        QVERIFY(::lstat(native.constData(), &st) == 0);
        QCOMPARE(st.st_mode & S_IFMT, type);
    }

    // Ctrl+C ends a write blocked on a pipe whose reader does not read: the
    // handlers do not restart the call.
    void interruptedWhileWritingAPipe()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("slow.wav"));
        const QByteArray native = QFile::encodeName(path);
        QVERIFY(::mkfifo(native.constData(), 0600) == 0);
        // With O_NONBLOCK a pipe can be opened for reading before there is a writer; without it
        // this call would wait for a program that has not been started yet. Having a reader also
        // keeps the program from refusing the pipe as unread.
        const int reader = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(reader >= 0);
        // Minutes of sound: far more than a pipe holds.
        const QString longMessage = QStringList(38, QStringLiteral("0000")).join(QLatin1Char(' '));
        bool sent = false;
        qint64 lastSignalMs = 0;
        // The message is 38 groups of four zeros with 37 spaces between them, 189 characters and
        // so within the limit of 192. Zeros, five dashes each, and 5 WPM make the sound as long as
        // possible.
        const Run run = runCli({"wav", "--message", longMessage, "--wpm", "5", "-o", path}, nullptr,
                               [&](QProcess &process, const QByteArray &, qint64 elapsedMs) {
                                   // Once the pipe is full the writer blocks; a signal that
                                   // comes just before it does is followed by another.
                                   int queued = 0;
                                   // FIONREAD tells how many bytes wait in the pipe without taking
                                   // them out, so the test can see the writing progress and still
                                   // let the pipe fill up. Below 4096 bytes the write has hardly
                                   // begun and no signal is sent.
                                   if (::ioctl(reader, FIONREAD, &queued) != 0 || queued < 4096)
                                       return;
                                   // Repeats the signal at most every 300 ms: often enough to
                                   // reach a writer that blocked just after the first one, and
                                   // rarely enough to leave the program time to end in between.
                                   if (sent && elapsedMs - lastSignalMs < 300)
                                       return;
                                   ::kill(pid_t(process.processId()), SIGINT);
                                   sent = true;
                                   lastSignalMs = elapsedMs;
                               });
        ::close(reader);
        QVERIFY(sent);
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, ExitCode::Interrupted);
        struct stat st;
        QVERIFY(::lstat(native.constData(), &st) == 0);
        // The interrupted program cleans up after itself, but the pipe was not made by it and must
        // still be there.
        QVERIFY(S_ISFIFO(st.st_mode));
    }

    // Progress goes to stderr only when it is a terminal.
    void progressOnATerminal()
    {
        PseudoTerminal module;
        // A second pseudo-terminal stands for the user's screen. runCli cannot be used here,
        // because it collects stderr through a pipe, for which the program shows no progress.
        PseudoTerminal terminal;
        QVERIFY(module.isValid() && terminal.isValid());
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        process.setProcessEnvironment(env);
        // The program gets the slave side as its stderr and so finds a terminal there; what it
        // shows is read from the master side below.
        process.setStandardErrorFile(terminal.slavePath());
        process.start(QStringLiteral(KESTA_CLI_PATH),
                      {"ctcss", "--port", module.slavePath(), "--tone", "88.5"});
        QVERIFY(process.waitForFinished(RunTimeoutMs));
        QCOMPARE(process.exitCode(), ExitCode::Done);
        const QString shown = QString::fromUtf8(terminal.readAtLeast(1, RunTimeoutMs));
        QVERIFY2(shown.contains(QStringLiteral("trame 1 sur 1 (2 octets)")), qPrintable(shown));
    }

    // --help documents every exit status; --version names the program.
    void helpAndVersion()
    {
        const Run help = runCli({"--help"}, nullptr);
        QCOMPARE(help.exitCode, ExitCode::Done);
        // The leading spaces and the number belong to the text searched for, so a status mentioned
        // somewhere in a sentence does not count as documented.
        for (const char *line :
             {"  0    fait", "  1    utilisation", "  2    le port", "  3    le module",
              "  4    le transfert", "  5    listen", "  130  interrompu"})
            QVERIFY2(help.out.contains(QLatin1String(line)), line);
        // The text is built from the same function in this process, so the program must print it
        // whole and add nothing, not even a line break.
        QCOMPARE(help.out, Cli::helpText());
        const Run version = runCli({"--version"}, nullptr);
        QCOMPARE(version.exitCode, ExitCode::Done);
        QCOMPARE(version.out, QStringLiteral("kesta-cli %1\n").arg(QLatin1String(KESTA_VERSION)));
    }

    // In-process, with a catalog over pseudo-terminals: COM numbers lead where
    // the catalog says, and `ports` lists what exists there.
    void byCatalog()
    {
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        // The streams append to these strings, and the strings are cleared between the calls below
        // so that each check sees the output of one command.
        QString outText;
        QString errText;
        QTextStream out(&outText);
        QTextStream err(&errText);
        QTemporaryDir journal;
        Context context{
            PortCatalog({{9, pty.slavePath()}, {12, QStringLiteral("/dev/kesta-absent")}}),
            out,
            err,
            false,
            [] { return false; },
            journal.path()};

        QCOMPARE(Cli::run({"kesta-cli", "ports"}, context), ExitCode::Done);
        // COM12 is in the catalogue but its device does not exist, so it is left out of the list,
        // though it can still be named and then fails as unavailable further down.
        QCOMPARE(outText, QStringLiteral("COM9\t%1\t\n").arg(pty.slavePath()));

        outText.clear();
        QCOMPARE(Cli::run({"kesta-cli", "ctcss", "--port", "COM9", "--tone", "3500"}, context),
                 ExitCode::Done);
        // 0x3F is 63, the last of the table's 64 positions. The two bytes are read from the master
        // here, as there is no runCli to gather them.
        QCOMPARE(pty.readAtLeast(2, RunTimeoutMs), Frames::bytes({0x49, 0x3F}));
        QVERIFY2(outText.startsWith(QStringLiteral("envoyé : 1 trame, 2 octets vers COM9 (%1) en ")
                                        .arg(pty.slavePath())),
                 qPrintable(outText));
        QCOMPARE(errText, QString());
        // Reads the folder that was given to the context, which shows that Cli::run journals there
        // and not in the user's own data folder. The entry knows the COM number because the
        // catalogue supplied it.
        const QList<JournalEntry> kept = Journal(journal.path()).entries();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().record.port, 9);

        // A journal that cannot be kept costs a warning, never the upload.
        outText.clear();
        // Its folder would have to be made inside a file.
        context.journalFolder = profileFile("not-a-folder", "") + QStringLiteral("/journal");
        QCOMPARE(Cli::run({"kesta-cli", "ctcss", "--port", "COM9", "--tone", "88.5"}, context),
                 ExitCode::Done);
        QCOMPARE(pty.readAtLeast(2, RunTimeoutMs), Frames::bytes({0x49, 0x09}));
        QVERIFY2(outText.startsWith(QStringLiteral("envoyé : 1 trame")), qPrintable(outText));
        QVERIFY2(errText.startsWith(QStringLiteral("kesta-cli : Le journal n'a pas pu être tenu")),
                 qPrintable(errText));

        // Both are cleared this time: the warning about the journal is still in `errText` and
        // would otherwise be what the last check finds at its start.
        outText.clear();
        errText.clear();
        QCOMPARE(Cli::run({"kesta-cli", "ctcss", "--port", "COM12", "--tone", "88.5"}, context),
                 ExitCode::PortUnavailable);
        QCOMPARE(outText, QString());
        QVERIFY2(errText.startsWith(QStringLiteral("kesta-cli : COM12 (/dev/kesta-absent) : ")),
                 qPrintable(errText));
    }

    // --dry-run prints, one a line in hex, exactly the bytes the same command
    // writes without it, with the plan's pauses, and opens nothing. The
    // sequencer's frames are compared with what the simulated module gets.
    void dryRun_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // Decides how dryRun() gathers the real bytes. The keyers and the CTCSS module do not
        // answer, so their bytes are simply read; a sequencer write needs an answer to come to an
        // end.
        QTest::addColumn<bool>("sequencer"); // the module answers: a simulator plays it

        QTest::newRow("ctcss") << QStringList{"ctcss", "--port", PortMark, "--tone", "88,5"}
                               << false;
        QTest::newRow("idkeyer") << QStringList{"idkeyer",   "--port",        PortMark,
                                                "--message", " CQ DE F1ABC ", "--wpm",
                                                "35",        "--interval",    "2:05",
                                                "--k-beep",  "--beacon-beep"}
                                 << false;
        QTest::newRow("repeater") << QStringList{"repeater",  "--port",   PortMark,
                                                 "--message", "N0CALL/R", "--squelch",
                                                 "2,3",       "--tone",   "3000"}
                                  << false;
        QTest::newRow("send, a KESTA26 profile")
            << QStringList{"send", "--port", PortMark,
                           profileFile("dry-keyer.kesta",
                                       R"({"kesta": "profile", "version": 1, "module": "KESTA26",
                                           "settings": {"message": "DE N0CALL", "wpm": 12}})")}
            << false;
        QTest::newRow("sequencer write")
            << QStringList{"sequencer",  "--port", PortMark,  "write",
                           "--channels", "8",      "--tempo", "250,0,1,2,3,4,5"}
            << true;
        QTest::newRow("send, a KESTA15 profile")
            << QStringList{"send", "--port", PortMark,
                           profileFile("dry-sequencer.kesta",
                                       R"({"kesta": "profile", "version": 1, "module": "KESTA15",
                                           "settings": {"channels": 3,
                                                        "tempo": [1, 2, 3, 4, 5, 6, 7]}})")}
            << true;
    }
    void dryRun()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, sequencer);
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        // The option is added to the very command that is run for real later, port included. The
        // port exists and could be opened, so the empty wire shows that the program left it alone.
        const Run dry = runCli(arguments + QStringList{"--dry-run"}, &pty);
        QCOMPARE(dry.err, QString());
        QCOMPARE(dry.exitCode, ExitCode::Done);
        QCOMPARE(dry.wire, QByteArray()); // nothing opened, nothing written
        QVERIFY(dry.journal.isEmpty());

        QByteArray printed;
        qint64 pausesMs = 0;
        int frames = 0;
        const QStringList lines = dry.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        static const QRegularExpression hexLine(QStringLiteral("^[0-9A-F]{2}( [0-9A-F]{2})*$"));
        static const QRegularExpression pauseLine(QStringLiteral("^pause ([0-9]+) ms$"));
        // The last line is the total and is checked separately; the others are either a frame in
        // hex or a pause. The lists keep the order of the frames, since the bytes are gathered in
        // the order printed.
        for (const QString &line : lines.mid(0, lines.size() - 1)) {
            if (const auto pause = pauseLine.match(line); pause.hasMatch()) {
                pausesMs += pause.captured(1).toInt();
            } else {
                QVERIFY2(hexLine.match(line).hasMatch(), qPrintable(line));
                // fromHex() skips the spaces between the pairs, so « 49 09 » gives the two bytes
                // of the frame.
                printed += QByteArray::fromHex(line.toLatin1());
                ++frames;
            }
        }
        // A byte takes ten bits on the line, eight of data with a start and a stop bit, so at 2400
        // baud 65 bytes last 65 * 10 * 1000 / 2400 = 270.8 ms. The pauses are added and the sum is
        // turned into seconds.
        const double seconds =
            (double(pausesMs) + double(printed.size()) * 10 * 1000 / 2400) / 1000;
        QCOMPARE(lines.last(), QStringLiteral("total : %1 %2, %3 octets, %4 s à 2400 bauds")
                                   .arg(frames)
                                   .arg(frames == 1 ? "trame" : "trames")
                                   .arg(printed.size())
                                   .arg(QLocale(QLocale::French).toString(seconds, 'f', 2)));

        // The same frames in --json.
        const Run json = runCli(arguments + QStringList{"--dry-run", "--json"}, &pty);
        QCOMPARE(json.exitCode, ExitCode::Done);
        const QJsonObject object = QJsonDocument::fromJson(json.rawOut).object();
        QByteArray fromJson;
        // The frames in JSON are strings in the same hex notation; joined, they must equal what
        // the human output gave.
        for (const QJsonValue frame : object.value("frames").toArray())
            fromJson += QByteArray::fromHex(frame.toString().toLatin1());
        QCOMPARE(fromJson, printed);
        QCOMPARE(object.value("bytes").toInteger(), printed.size());
        QCOMPARE(object.value("dryRun").toBool(), true);

        // What the same command writes for real.
        QByteArray wire;
        if (sequencer) {
            // Made after the two dry runs, so that until then runCli was the one reader of this
            // pseudo-terminal and could vouch for an empty wire.
            Simulator module(pty.masterFd());
            module.addPlayer(std::make_unique<SequencerPlayer>());
            QByteArrayList received;
            connect(&module, &Simulator::frameReceived, this,
                    [&received](const QByteArray &frame) { received << frame; });
            const Run real = runCli(arguments, &pty, {}, {}, false);
            QCOMPARE(real.exitCode, ExitCode::Done);
            // The simulator ends a frame at a pause, so the last one may still be open when the
            // program has exited. Waiting for the number of frames that were printed lets it
            // finish before they are joined.
            QTRY_COMPARE_WITH_TIMEOUT(received.size(), frames, RunTimeoutMs);
            wire = received.join();
        } else {
            const Run real = runCli(arguments, &pty);
            QCOMPARE(real.exitCode, ExitCode::Done);
            wire = real.wire;
        }
        // Compared as spaced hex so that a failure shows readable bytes.
        QCOMPARE(printed.toHex(' '), wire.toHex(' '));
    }

    // --json: one value on stdout that parses back to what the human line
    // says; -q leaves out confirmations but not data; -v shows each frame.
    void json()
    {
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        static const QRegularExpression isoTime(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d)$"));

        const Run upload =
            runCli({"repeater", "--port", PortMark, "--message", "CQ", "--json"}, &pty);
        QCOMPARE(upload.exitCode, ExitCode::Done);
        // One line break means one JSON value on one line, with no human confirmation before or
        // after it.
        QCOMPARE(upload.out.count(QLatin1Char('\n')), 1);
        const QJsonObject sent = QJsonDocument::fromJson(upload.rawOut).object();
        QCOMPARE(sent.value("module").toString(), QStringLiteral("KESTA37"));
        QCOMPARE(sent.value("device").toString(), pty.slavePath());
        QVERIFY(sent.value("port").isNull()); // a pseudo-terminal has no COM number
        QCOMPARE(sent.value("bytes").toInteger(), upload.wire.size());
        QByteArray frames;
        for (const QJsonValue frame : sent.value("frames").toArray())
            frames += QByteArray::fromHex(frame.toString().toLatin1());
        // The frames reported have to be those that went out, not merely frames of the right form:
        // decoded and joined, they equal the bytes read from the wire.
        QCOMPARE(frames, upload.wire);
        QVERIFY(sent.value("seconds").toDouble() >= 4.0); // four pauses of a second
        QVERIFY2(isoTime.match(sent.value("time").toString()).hasMatch(),
                 qPrintable(sent.value("time").toString()));

        // The sequencer's answer, numbers as numbers.
        Simulator module(pty.masterFd());
        SequencerPlayer::Behaviour behaviour;
        // The same settings as in sequencer_data(): 4 channels and the tempos 10 to 70 in steps of
        // ten. They are found again below as numbers, as the raw reply and as the human line of
        // -q.
        behaviour.settings = QByteArray::fromHex("040a141e28323c46");
        module.addPlayer(std::make_unique<SequencerPlayer>(behaviour));
        const Run read =
            runCli({"sequencer", "--port", PortMark, "read", "--json"}, &pty, {}, {}, false);
        QCOMPARE(read.exitCode, ExitCode::Done);
        const QJsonObject settings = QJsonDocument::fromJson(read.rawOut).object();
        QCOMPARE(settings.value("channels").toInt(), 4);
        QCOMPARE(settings.value("tempo").toArray(), QJsonArray({10, 20, 30, 40, 50, 60, 70}));
        QCOMPARE(settings.value("frames").toArray(), QJsonArray({"FD FD"}));
        // The reply is given whole, with its start byte FF, while the numbers above are taken from
        // the bytes after it.
        QCOMPARE(settings.value("reply").toString(), QStringLiteral("FF 04 0A 14 1E 28 32 3C 46"));
        QCOMPARE(read.journal.size(), 1); // kept as without --json

        const Run identify =
            runCli({"sequencer", "--port", PortMark, "identify", "--json"}, &pty, {}, {}, false);
        QCOMPARE(QJsonDocument::fromJson(identify.rawOut).object().value("identification"),
                 QJsonValue(QStringLiteral("KESTA15 simulateur")));

        // -q: the read's data stays, the upload's confirmation goes.
        const Run quietRead =
            runCli({"sequencer", "--port", PortMark, "read", "-q"}, &pty, {}, {}, false);
        QCOMPARE(quietRead.out, QStringLiteral("channels=4 tempo=10,20,30,40,50,60,70\n"));
        // The simulator now reads the first pseudo-terminal and would take the bytes of an upload
        // away from runCli. The uploads that follow therefore get one of their own, whose wire can
        // be compared.
        PseudoTerminal other;
        QVERIFY(other.isValid());
        const Run quietUpload = runCli({"ctcss", "--port", PortMark, "--tone", "67", "-q"}, &other);
        QCOMPARE(quietUpload.exitCode, ExitCode::Done);
        QCOMPARE(quietUpload.out, QString());
        QCOMPARE(quietUpload.err, QString());
        QCOMPARE(quietUpload.wire, Frames::bytes({0x49, 0x01}));

        // -v: each frame on stderr with its time, stdout as without it.
        const Run loud = runCli({"ctcss", "--port", PortMark, "--tone", "67", "-v"}, &other);
        QCOMPARE(loud.exitCode, ExitCode::Done);
        QVERIFY2(loud.out.startsWith(QStringLiteral("envoyé : 1 trame, 2 octets")),
                 qPrintable(loud.out));
        // The time has milliseconds here, unlike the `time` value in JSON, and whatever zone
        // follows it is accepted. The anchors allow a single line, since this upload has one
        // frame: 49 and position 1 for 67 Hz.
        static const QRegularExpression frameLine(QStringLiteral(
            "^kesta-cli : \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\S* -> 49 01\n$"));
        QVERIFY2(frameLine.match(loud.err).hasMatch(), qPrintable(loud.err));

        // The two options ask for opposite things, so giving both is a usage error and not a
        // matter of which came last.
        const Run both = runCli({"ctcss", "--list", "-q", "-v"}, nullptr);
        QCOMPARE(both.exitCode, ExitCode::Usage);

        // The tone list and the WAV.
        const Run list = runCli({"ctcss", "--list", "--json"}, nullptr);
        const QJsonArray tones = QJsonDocument::fromJson(list.rawOut).array();
        QCOMPARE(tones.size(), 64);
        // The position is the number sent to the module, the text is the table's own and the
        // frequency is a number. Entry 0 is written « 1Khz » in the table, and its frequency still
        // has to come out as 1000.
        QCOMPARE(tones.at(9).toObject(),
                 QJsonObject({{"position", 9}, {"tone", "88.5"}, {"hz", 88.5}}));
        QCOMPARE(tones.at(0).toObject().value("hz").toDouble(), 1000.0);
        const Run humanList = runCli({"ctcss", "--list"}, nullptr);
        QVERIFY(humanList.out.contains(QStringLiteral("\n9\t88.5\n")));

        const QString path = m_files.filePath(QStringLiteral("json.wav"));
        const Run wav = runCli({"wav", "--message", "CQ", "-o", path, "--json"}, nullptr);
        QCOMPARE(wav.exitCode, ExitCode::Done);
        const QJsonObject written = QJsonDocument::fromJson(wav.rawOut).object();
        QCOMPARE(written.value("file").toString(), path);
        // The sample count reported is checked against the file itself: two bytes a sample plus
        // the header give its size.
        QCOMPARE(written.value("samples").toInteger() * 2 + WavFile::HeaderLength,
                 QFileInfo(path).size());
        QCOMPARE(written.value("wpm").toInt(), 20);
    }

    // `ports --json` in-process over a catalog of pseudo-terminals.
    void portsJson()
    {
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        QString outText;
        QString errText;
        QTextStream out(&outText);
        QTextStream err(&errText);
        Context context{
            PortCatalog({{9, pty.slavePath()}}), out, err, false, [] { return false; }, QString()};
        QCOMPARE(Cli::run({"kesta-cli", "ports", "--json"}, context), ExitCode::Done);
        const QJsonArray ports = QJsonDocument::fromJson(outText.toUtf8()).array();
        // One entry in the catalogue gives one object in the array. The COM number appears twice,
        // as the name « COM9 » and as the plain number 9, so a script need not take the name
        // apart.
        QCOMPARE(ports.size(), 1);
        QCOMPARE(ports.first().toObject().value("port").toString(), QStringLiteral("COM9"));
        QCOMPARE(ports.first().toObject().value("number").toInt(), 9);
        QCOMPARE(ports.first().toObject().value("device").toString(), pty.slavePath());
        QCOMPARE(ports.first().toObject().value("permissionDenied").toBool(), false);
    }

    // `-` is stdin for send and stdout for wav -o.
    void standardStreams()
    {
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        // The profile goes to the program's stdin, and runCli closes it afterwards so that the
        // program sees the end. The outcome must be that of a profile read from a file.
        const Run fromStdin = runCli({"send", "--port", PortMark, "-"}, &pty, {}, {}, true,
                                     R"({"kesta": "profile", "version": 1, "module": "KESTA23",
                                         "settings": {"tone": "88.5"}})");
        QCOMPARE(fromStdin.err, QString());
        QCOMPARE(fromStdin.exitCode, ExitCode::Done);
        QCOMPARE(fromStdin.wire, Frames::bytes({0x49, 0x09}));

        // What arrives on stdin has no file name, so the refusal calls it « entrée standard » in
        // the place where a path would stand. Nothing may have been written to the port by then.
        const Run refused = runCli({"send", "--port", PortMark, "-"}, &pty, {}, {}, true, "CQ");
        QCOMPARE(refused.exitCode, ExitCode::Usage);
        QVERIFY2(refused.err.contains(QStringLiteral("« entrée standard »")),
                 qPrintable(refused.err));
        QCOMPARE(refused.wire, QByteArray());

        const QString path = m_files.filePath(QStringLiteral("stdout.wav"));
        const QStringList wav{"wav", "--message", "DE N0CALL", "--wpm", "30"};
        QCOMPARE(runCli(wav + QStringList{"-o", path}, nullptr).exitCode, ExitCode::Done);
        const Run toStdout = runCli(wav + QStringList{"-o", "-"}, nullptr);
        QCOMPARE(toStdout.err, QString());
        QCOMPARE(toStdout.exitCode, ExitCode::Done);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The sizes come first, because two numbers tell more on a failure than the contents
        // would. The contents are then compared with QVERIFY, which does not print them.
        QCOMPARE(toStdout.rawOut.size(), file.size());
        // Equality includes the header, which holds the length of the sound. Stdout is a pipe here
        // and cannot be rewound to fill that in afterwards, so the header has to be right when it
        // is first written.
        QVERIFY(toStdout.rawOut == file.readAll());
    }

    // Output that cannot be written is a failure with its reason, never a
    // success with the output lost: a pipe whose reader has gone, a full device.
    void stdoutFailure_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("target"); // "pipe" or "full"
        // Each of the four commands is tried with both kinds of broken output, which makes eight
        // rows. They cover text, JSON and binary data, as each could be written by a different
        // path.
        for (const char *target : {"pipe", "full"}) {
            QTest::addRow("ctcss --list, %s", target)
                << QStringList{"ctcss", "--list"} << QString::fromLatin1(target);
            QTest::addRow("--help, %s", target)
                << QStringList{"--help"} << QString::fromLatin1(target);
            QTest::addRow("dry run, %s", target)
                << QStringList{"ctcss", "--port", "COM9", "--tone", "67", "--dry-run", "--json"}
                << QString::fromLatin1(target);
            QTest::addRow("wav -o -, %s", target)
                << QStringList{"wav", "--message", "CQ", "-o", "-"} << QString::fromLatin1(target);
        }
    }
    void stdoutFailure()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, target);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        int fd = -1;
        // With the reading end closed, a write fails with EPIPE and also raises SIGPIPE, whose
        // default action ends the process without a word. The program has to survive that to give
        // its reason.
        if (target == QLatin1String("pipe")) {
            int ends[2];
            QVERIFY(::pipe(ends) == 0);
            ::close(ends[0]); // the reader is gone before the first byte
            fd = ends[1];
        } else {
            // A device that takes no byte, made in our own folder (1, 7 is
            // the kernel's "full" device).
            const QByteArray full = QFile::encodeName(folder.filePath(QStringLiteral("full")));
            if (::mknod(full.constData(), S_IFCHR | 0600, makedev(1, 7)) != 0)
                QSKIP("No device can be made here (not root, or a nodev folder).");
            fd = ::open(full.constData(), O_WRONLY);
            QVERIFY(fd >= 0);
        }
        QProcess process;
        // Runs in the child between fork and exec, after QProcess has set up its own pipes, and
        // puts the broken descriptor in place of stdout. Just dup2 is called there, since little
        // else may be done at that point. Stderr keeps its pipe, so the message can be read.
        process.setChildProcessModifier([fd] { ::dup2(fd, STDOUT_FILENO); });
        process.start(QStringLiteral(KESTA_CLI_PATH), arguments);
        QVERIFY(process.waitForFinished(RunTimeoutMs));
        ::close(fd);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit); // not killed by SIGPIPE
        QCOMPARE(process.exitCode(), ExitCode::TransferFailed);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(err.startsWith(QStringLiteral("kesta-cli : ")) &&
                     err.contains(QStringLiteral("sortie standard")),
                 qPrintable(err));
    }

    // Whether the process has a file open in `folder` (the WAV being written,
    // which may have no name there yet).
    static bool writesInto(const QProcess &process, const QString &folder)
    {
        // Linux lists a process's open descriptors here, one link for each, pointing to the file
        // it stands for.
        const QString fds = QStringLiteral("/proc/%1/fd").arg(process.processId());
        // The System filter is needed because many of these links lead to pipes, sockets or files
        // without a name, which QDir leaves out otherwise.
        for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System)) {
            char target[4096];
            const ssize_t n = ::readlink(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(),
                                         target, sizeof target);
            // readlink() returns the length and adds no terminating zero, so the bytes are taken
            // by count. It fails if the descriptor was closed since the listing, and that one is
            // passed over. The slash after the folder keeps « /tmp/ab » from matching « /tmp/abc
            // ».
            if (n > 0 &&
                QFile::decodeName(QByteArray(target, n)).startsWith(folder + QLatin1Char('/')))
                return true;
        }
        return false;
    }

    // Ctrl+C while a long WAV is written: exit 130 and no file left behind.
    void wavInterrupted()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("long.wav"));
        bool sent = false;
        // 192 characters at 5 WPM: about 17 minutes of sound, 100 MB.
        const Run run =
            runCli({"wav", "--message", QString(Keyer::MaxMessageLength, QLatin1Char('0')), "--wpm",
                    "5", "-o", path},
                   nullptr, [&](QProcess &process, const QByteArray &, qint64) {
                       // The signal waits until the program has its output open in the folder, so
                       // that there is something to clean up. Sent earlier, it could end the
                       // program before any file was made, and the empty folder would prove
                       // nothing.
                       if (!sent && writesInto(process, folder.path())) {
                           ::kill(pid_t(process.processId()), SIGINT);
                           sent = true;
                       }
                   });
        // Comes before the check on `sent`: a program that finished before the hook saw its file
        // has done nothing wrong, and the test has simply missed its moment.
        if (run.exitCode == ExitCode::Done)
            QSKIP("The file was written before the signal could come.");
        QVERIFY(sent);
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, ExitCode::Interrupted);
        QVERIFY2(run.err.contains(QStringLiteral("interrompu")), qPrintable(run.err));
        // Hidden entries are listed too, so a temporary file with a leading dot would also count
        // as left behind.
        QCOMPARE(
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
    }

    // Tones as people type them; a tone that names no entry is refused with
    // the nearest ones, not the whole table.
    void toneSpellings_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("position"); // -1: refused
        QTest::addColumn<QString>("nearest");
        QTest::newRow("67") << "67" << 1 << QString();
        QTest::newRow("67.0") << "67.0" << 1 << QString();
        QTest::newRow("88,5") << "88,5" << 9 << QString();
        QTest::newRow("1750") << "1750" << 52 << QString();
        QTest::newRow("the table's text") << "1750 Eu Tone" << 52 << QString();
        QTest::newRow("without its star") << "69.4" << 2 << QString();
        QTest::newRow("with its star") << "69.4*" << 2 << QString();
        QTest::newRow("1000 is 1Khz") << "1000" << 0 << QString();
        QTest::newRow("255") << "255" << 51 << QString();
        // The nearest tones are expected in order of distance, not of frequency: 88.5 is 0.5 away,
        // 85.4 is 2.6 and 91.5 is 3.5.
        QTest::newRow("88") << "88" << -1 << "les plus proches : 88.5, 85.4, 91.5";
        QTest::newRow("1751") << "1751" << -1 << "les plus proches : 1750 Eu Tone, 1800 Eu Tone";
        // Close to an entry is not enough: 88.55 is refused and not rounded to 88.5, which is
        // offered as a suggestion instead.
        QTest::newRow("88.55") << "88.55" << -1 << "les plus proches : 88.5";
        QTest::newRow("a word") << "1khz tone" << -1 << "les plus proches : 1Khz";
        QTest::newRow("empty") << "" << -1 << "tonalité inconnue";
    }
    void toneSpellings()
    {
        QFETCH(QString, typed);
        QFETCH(int, position);
        QFETCH(QString, nearest);
        // Calls the check directly, without starting the program, so many spellings can be tried
        // quickly. The result holds either a value, the position in the table, or an error text.
        const CliValues::Checked<int> tone = CliValues::ctcssTone(QStringLiteral("tone"), typed);
        if (position >= 0) {
            QCOMPARE(tone.value, std::optional<int>(position));
            return;
        }
        QVERIFY(!tone.value);
        QVERIFY2(tone.error.contains(nearest), qPrintable(tone.error));
        // That entry is near none of the tones typed here; finding it would mean that the whole
        // table had been listed.
        QVERIFY2(!tone.error.contains(QStringLiteral("2200 Packet")), qPrintable(tone.error));
    }

    // help COMMAND, COMMAND --help: that command's usage and options, with
    // the bounds the fields hold; -V as --version.
    void helpPerCommand_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // Built from the same limits as the fields, so a changed bound is followed here without an
        // edit, and a help text with its own copy of the numbers would fail.
        const QString tone = QStringLiteral("tonalité du Morse, %1 Hz (%2)")
                                 .arg(Limits::describe(Limits::ToneHz))
                                 .arg(Limits::ToneHz.initial);
        QTest::newRow("help repeater") << QStringList{"help", "repeater"}
                                       << QStringList{"kesta-cli repeater --port P",
                                                      tone,
                                                      "--squelch S",
                                                      "de 0,5 à 10 s",
                                                      "--dry-run",
                                                      "--json",
                                                      "  130  interrompu"}
                                       << QStringList{"--channels", "--on-demand", "idkeyer"};
        QTest::newRow("repeater --help")
            << QStringList{"repeater", "--help"} << QStringList{"kesta-cli repeater --port P", tone}
            << QStringList{"--channels"};
        // The help is narrowed to the action as well: it shows the options of write and mentions
        // neither identify nor another command's --message. The next row asks for the sequencer
        // alone and expects all three actions.
        QTest::newRow("sequencer write --help")
            << QStringList{"sequencer", "write", "--help"}
            << QStringList{"kesta-cli sequencer --port P write",
                           QStringLiteral("nombre de voies, %1")
                               .arg(Limits::describe(Limits::Channels)),
                           QStringLiteral("chacun %1").arg(Limits::describe(Limits::Tempo))}
            << QStringList{"identify", "--message"};
        QTest::newRow("help sequencer: every action")
            << QStringList{"help", "sequencer"}
            << QStringList{"sequencer --port P identify", "sequencer --port P read",
                           "sequencer --port P write"}
            << QStringList{"--message"};
        QTest::newRow("help ctcss: both forms")
            << QStringList{"help", "ctcss"}
            << QStringList{"kesta-cli ctcss --list", "kesta-cli ctcss --port P --tone T",
                           "une des 64 tonalités"}
            << QStringList{"tonalité du Morse"};
    }
    void helpPerCommand()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        const Run run = runCli(arguments, nullptr);
        QCOMPARE(run.exitCode, ExitCode::Done);
        QCOMPARE(run.err, QString());
        for (const QString &text : present)
            QVERIFY2(run.out.contains(text), qPrintable(text + QStringLiteral("\n") + run.out));
        // What must be absent matters as much: an option shown for a command that refuses it would
        // lead the user into a usage error.
        for (const QString &text : absent)
            QVERIFY2(!run.out.contains(text), qPrintable(text + QStringLiteral("\n") + run.out));

        QCOMPARE(runCli({"-V"}, nullptr).out, runCli({"--version"}, nullptr).out);
        const Run unknown = runCli({"help", "flash"}, nullptr);
        QCOMPARE(unknown.exitCode, ExitCode::Usage);
        QVERIFY(unknown.err.contains(QStringLiteral("commande inconnue « flash »")));
    }

    // The bash completion: its syntax, and what Tab offers at a few places.
    void completion_data()
    {
        QTest::addColumn<QStringList>("words"); // after the program, the last being completed
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("a command") << QStringList{"seq"} << QStringList{"sequencer"};
        QTest::newRow("the sequencer's actions") << QStringList{"sequencer", "--port", "COM9", ""}
                                                 << QStringList{"identify", "read", "write"};
        QTest::newRow("a command's options")
            << QStringList{"repeater", "--s"} << QStringList{"--squelch"};
        QTest::newRow("write's own options")
            << QStringList{"sequencer", "write", "--c"} << QStringList{"--channels"};
        QTest::newRow("CTCSS tones") << QStringList{"ctcss", "--tone", "88"} << QStringList{"88.5"};
        // The tones are completed as text, by their first characters, and expected in text order:
        // « 1750 » comes between « 173.8 » and « 177.3 ». It is offered by its number alone,
        // without the words that follow it in the table.
        QTest::newRow("a tone typed by its number")
            << QStringList{"ctcss", "--port", "COM9", "--tone", "17"}
            << QStringList{"171.3", "173.8", "1750", "177.3", "179.9"};
        // completion() writes club.kesta and club.txt before it asks, so this row shows that a
        // file without the profile's extension is not offered.
        QTest::newRow("profiles for send")
            << QStringList{"send", "--port", "COM9", m_files.filePath("club")}
            << QStringList{m_files.filePath("club.kesta")};
        QTest::newRow("help's commands") << QStringList{"help", "w"} << QStringList{"wav"};
    }
    void completion()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, offered);
        profileFile("club.kesta", "{}");
        profileFile("club.txt", "");
        const QString script = QStringLiteral(KESTA_COMPLETION_PATH);
        QProcess check;
        // With -n bash reads the script and checks its syntax without running it. A mistake is
        // then reported as such and not as a missing suggestion below.
        check.start(QStringLiteral("bash"), {"-n", script});
        QVERIFY(check.waitForFinished(RunTimeoutMs));
        QCOMPARE(check.exitCode(), 0);

        // The words are placed in single quotes so that spaces and empty words reach bash intact;
        // '' for an empty last word is what Tab after a space looks like. A word holding a single
        // quote itself would break the command.
        QStringList quoted{QStringLiteral("'%1'").arg(QStringLiteral(KESTA_CLI_PATH))};
        for (const QString &word : words)
            quoted << QStringLiteral("'%1'").arg(word);
        QProcess bash;
        // Does by hand what bash does on Tab: sets the words and the index of the one being
        // completed, calls the function and prints its suggestions one a line. The program is word
        // 0, so the last word's index is the number of words: for « seq » COMP_CWORD is 1.
        bash.start(QStringLiteral("bash"),
                   {"-c", QStringLiteral("source '%1' && COMP_WORDS=(%2) && COMP_CWORD=%3 && "
                                         "_kesta_cli && printf '%s\\n' \"${COMPREPLY[@]}\"")
                              .arg(script, quoted.join(QLatin1Char(' ')))
                              .arg(words.size())});
        QVERIFY(bash.waitForFinished(RunTimeoutMs));
        QCOMPARE(QString::fromUtf8(bash.readAllStandardError()), QString());
        QStringList got = QString::fromUtf8(bash.readAllStandardOutput())
                              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The order in which suggestions come is not part of the test. They are sorted before the
        // comparison, so the lists in the rows have to be written in sorted order.
        got.sort();
        QCOMPARE(got, offered);
    }
};

// Creates an application object, which runCli's processEvents() and the simulator's events depend
// on; the appless variant would leave them without one.
QTEST_MAIN(tst_Cli)
#include "tst_cli.moc"
