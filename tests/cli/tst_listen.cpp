/*
 * Runs the command-line program's listen command as a child process on sound whose content is
 * known, then compares its exit status, printed lines and journal with what that sound should
 * give. Generator functions build sample lists, wav() wraps them as a file, and the helpers of the
 * test class start the program and gather the outcome in a Run. Each run gets a temporary data
 * folder of its own, and its journal entries are read before that folder goes. Live tests start a
 * private SoundServer, wait until the program records from it, and then play a file or disturb the
 * input. Data functions list the cases as rows, and the test of the same name runs once for each
 * row.
 */
#include "CtcssFrame.h"
#include "ExitCode.h"
#include "Journal.h"
#include "KeyerEncoding.h"
#include "MorseSynthesiser.h"
#include "PseudoTerminal.h"
#include "ToneSettling.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <csignal>
#include <limits>
#include <numbers>
#include <sys/stat.h>

namespace {

// Generous bound for one run; a correct run takes a few seconds at most.
constexpr int RunTimeoutMs = 120000;
// Default rate of the generators and of the WAV header. Samples made at another rate need that
// rate passed to wav() as well, as the 44.1 kHz row does, or the tone would be read at the wrong
// pitch.
constexpr int Rate = Morse::SampleRate;
// Half of full scale, as the preview plays.
constexpr double Amplitude = 0.5;

// A RIFF/WAVE file of 16-bit mono samples at `rate`.
QByteArray wav(const QList<qint16> &samples, int rate = Rate)
{
    // The fields are appended in file order, so the order of the calls below is the layout: 44
    // bytes of header, then the samples. Other tests patch the result at offsets 4 (RIFF size) and
    // 40 (data size) and depend on that layout.
    QByteArray bytes;
    // Captures the array by reference and appends to it. The explicit little-endian conversion
    // gives the byte order RIFF requires whatever the host's own order is.
    const auto le32 = [&bytes](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    };
    const auto le16 = [&bytes](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        bytes.append(b, 2);
    };
    // Two bytes a sample. Three seconds at 44100 Hz are 132300 samples, so data is 264600 and the
    // RIFF size written below is 264636.
    const quint32 data = quint32(samples.size() * 2);
    bytes += "RIFF";
    // The RIFF size leaves out its own eight bytes, the tag and the size itself: 44 - 8 = 36 bytes
    // of header remain to be counted with the data.
    le32(36 + data);
    bytes += "WAVEfmt ";
    // The format chunk is 16 bytes long: PCM (1), one channel, the rate, the bytes per second
    // (rate * 2), the bytes per frame (2) and the bits per sample (16). The fields derived from
    // the sample size must change together with it.
    le32(16);
    le16(1);
    le16(1);
    le32(quint32(rate));
    le32(quint32(rate * 2));
    le16(2);
    le16(16);
    bytes += "data";
    le32(data);
    for (const qint16 s : samples)
        le16(quint16(s));
    return bytes;
}

QList<qint16> silence(double seconds, int rate = Rate)
{
    // Parentheses choose the constructor taking a count and a value; braces would make a list of
    // two samples. The count is cut to a whole number, so a fraction of a sample is dropped.
    return QList<qint16>(qsizetype(seconds * rate), 0);
}

// A steady sine of `hz`, as a KESTA23 sends it.
QList<qint16> tone(double hz, double seconds, int rate = Rate, double amplitude = Amplitude)
{
    QList<qint16> samples(qsizetype(seconds * rate));
    // The phase is computed from the index rather than summed step by step, so rounding errors do
    // not build up over a long tone. It starts at zero, so a tone joined to silence begins without
    // a jump. At the default amplitude the peak is about 16384.
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = qint16(std::lround(32767 * amplitude *
                                        std::sin(2 * std::numbers::pi * hz * double(i) / rate)));
    return samples;
}

// White noise, seeded: no tone, no keying.
QList<qint16> noise(double seconds)
{
    // The fixed seed gives the same noise on every run, so a result can be reproduced. The upper
    // bound is exclusive: samples lie from -8000 to 8000.
    QRandomGenerator random(19);
    QList<qint16> samples(qsizetype(seconds * Rate));
    for (qint16 &s : samples)
        s = qint16(random.bounded(-8000, 8001));
    return samples;
}

// A keyer's message as the module sends it: the page's tone becomes the
// tone of the module's whole-microsecond half period; silence around it.
QList<qint16> morse(const QString &text, int pageTone, int wpm, double before = 0.5,
                    double after = 1.0)
{
    // The synthesiser is given the tone the module really emits, rounded to whole hertz: 3000 on
    // the page is sounded as 3012. Tests on a tone with such a difference must expect the emitted
    // value in the result line.
    const Morse::Keying keying(text);
    Morse::Synthesiser sound(keying, int(std::lround(Keyer::emittedToneHz(pageTone))), wpm);
    QList<qint16> samples = silence(before);
    // Remembers where the keying begins. The buffer is resized before data() is taken, since
    // growing the list may move its storage and leave an earlier pointer dangling.
    const qsizetype start = samples.size();
    samples.resize(start + sound.sampleCount());
    sound.read(samples.data() + start, sound.sampleCount());
    // The silence at the end lets a listener see that the message is over. Callers that join
    // messages set both silences themselves, as the pause between two messages is the sum of one's
    // end and the next one's beginning.
    return samples + silence(after);
}

using Schedule = QList<std::pair<double, QString>>;

// A keyer's identifications as a logger records them: each message of
// `sent` (its text, empty for none) keyed from its time in seconds, silence
// between, `total` seconds in all.
QList<qint16> identifications(const Schedule &sent, double total)
{
    // The whole recording is laid out as silence first and each message is copied over it, so the
    // start times are exact and the length is `total` whatever the messages last.
    QList<qint16> samples = silence(total);
    for (const auto &[at, text] : sent) {
        const QList<qint16> one = morse(text, 800, 20, 0, 0);
        // The messages are made with no silence around them, so the first mark falls on the
        // scheduled time: a message at 61 s starts at sample 61 * Rate. A lead-in would shift each
        // start.
        const qsizetype from = qsizetype(at * Rate);
        // Stops at the end of the recording as well as of the message, so a message that runs past
        // `total` is cut there. Samples are replaced, not mixed: where two messages overlap, the
        // later entry of the schedule wins.
        for (qsizetype i = 0; i < one.size() && from + i < samples.size(); ++i)
            samples[from + i] = one.at(i);
    }
    return samples;
}

// A silent sound server of the test's own (PulseAudio, in a private runtime
// folder and home): a null sink "line", and a source remapped from its
// monitor as the default input, since Qt 6.4 lists no monitor sources. What
// paplay plays into the sink is what a program records from the default
// input. The server is stopped when the fixture goes.
class SoundServer
{
public:
    // Bounds the start of the server, each pactl call, and the wait for a polite end in stop().
    // Playing is bounded by RunTimeoutMs instead, because it lasts as long as the recording.
    static constexpr int StartMs = 20000;

    // False, with the reason, when there is no server to be had here.
    bool start(QString *why)
    {
        // The tools are looked for before anything is started. A missing one gives a reason that
        // the tests pass to QSKIP, so a machine without PulseAudio skips the live tests rather
        // than failing them.
        for (const char *tool : {"pulseaudio", "pactl", "paplay"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
                *why = QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
                return false;
            }
        }
        if (!m_home.isValid()) {
            *why = QStringLiteral("no temporary folder");
            return false;
        }
        // The runtime folder is made private to its owner, as a user's own runtime folder is, and
        // before the server starts, since its socket appears below it.
        const QString runtime = m_home.filePath(QStringLiteral("run"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Where the server's native protocol module puts its socket under the runtime folder. The
        // path serves twice: clients are sent to it through PULSE_SERVER, and its appearance tells
        // that the server is coming up.
        const QString socket = runtime + QStringLiteral("/pulse/native");
        // Only the overrides are kept in m_env; each process gets them laid over the system
        // environment. HOME and the configuration folder are redirected so that the user's own
        // sound settings play no part, and PULSE_SERVER keeps clients away from the desktop's
        // server.
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        m_env.insert(QStringLiteral("HOME"), m_home.path());
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        m_env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(m_env);
        m_server.setProcessEnvironment(env);
        // The server's messages are not read by the tests, so they go to the null device rather
        // than being gathered in this process.
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.setStandardErrorFile(QProcess::nullDevice());
        // -n skips the default start script, so the modules named here are the ones loaded at
        // start. Staying in the foreground keeps the server a child that stop() can end, and the
        // idle setting keeps it alive between clients. The null sink must come before the remapped
        // source, whose master is that sink's monitor.
        m_server.start(QStringLiteral("pulseaudio"),
                       {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                        "--load=module-null-sink sink_name=line",
                        "--load=module-native-protocol-unix",
                        // One argument, cut for width.
                        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
                        "--load=module-remap-source master=line.monitor source_name=mic "
                        "source_properties=device.description=LineIn"});
        QElapsedTimer clock;
        clock.start();
        // Ends at the first of three events: the socket exists, the server has ended, or the time
        // is up. Watching the process state spares the full 20 s when the server fails at once,
        // and qWait keeps events running so that the state is updated.
        while (!QFile::exists(socket) && m_server.state() != QProcess::NotRunning &&
               clock.elapsed() < StartMs)
            QTest::qWait(50);
        // The loop may have ended without a socket, so it is tested again. The socket alone does
        // not show that the modules are loaded; making "mic" the default source needs both a
        // server that answers and the remapped source.
        if (!QFile::exists(socket) || !pactl({"set-default-source", "mic"})) {
            *why = QStringLiteral("the sound server did not start");
            return false;
        }
        return true;
    }
    // Runs before the members are destroyed, so the server has ended by the time its runtime
    // folder and home are removed. It also cleans up after a start() that failed halfway.
    ~SoundServer() { stop(); }
    void stop()
    {
        // Does nothing once the server has ended, so a test may stop it early and leave the
        // destructor to call this again. A server that ignores the request to end for 20 s is
        // killed, and the last wait collects it.
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(StartMs)) {
                m_server.kill();
                m_server.waitForFinished();
            }
        }
    }

    // What a client needs to reach this server.
    QProcessEnvironment environment() const { return m_env; }

    // Runs one pactl command against this server and tells whether it succeeded. A tool that
    // cannot start, takes more than StartMs, crashes or ends with a nonzero status gives false.
    // `output` is left untouched in the first two cases.
    bool pactl(const QStringList &arguments, QString *output = nullptr) const
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(m_env);
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("pactl"), arguments);
        if (!tool.waitForFinished(StartMs))
            return false;
        if (output)
            *output = QString::fromUtf8(tool.readAllStandardOutput());
        // The exit code means something only after a normal end, so both are tested.
        return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

    // Waits until a program records from the default input (a client's
    // stream, beside the one the remapped source itself takes).
    bool waitForRecorder(int timeoutMs) const
    {
        // Playing before the program records would lose the start of the sound, so the live tests
        // call this between starting the program and playing, interrupting it or stopping the
        // server. The time is checked between polls, and one slow pactl call can carry the wait
        // past `timeoutMs`.
        QElapsedTimer clock;
        clock.start();
        QString outputs;
        while (clock.elapsed() < timeoutMs) {
            // The short list names the driver behind each recording stream. A client's stream
            // comes through the native protocol, while the remapped source's own stream belongs to
            // its module, so counting lines would report a recorder too early.
            if (pactl({"list", "short", "source-outputs"}, &outputs) &&
                outputs.contains(QLatin1String("protocol-native")))
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    // Adds a source "Dead" fed from a pipe that nobody writes: an input
    // that is there and gives no sound at all.
    bool addDeadSource() const
    {
        // The pipe lies in the fixture's home and is removed with it. The description "Dead" is
        // the name that the tests give to --device.
        return pactl({"load-module", "module-pipe-source", "source_name=dead",
                      "file=" + m_home.filePath(QStringLiteral("dead.fifo")), "format=s16le",
                      "rate=48000", "channels=1", "source_properties=device.description=Dead"});
    }

    // Adds a sink "float" of 32-bit float samples and an input "FloatIn"
    // made from its monitor: what is played there reaches the program as
    // floats, as they were.
    bool addFloatInput() const
    {
        // The sink must be loaded first, as the source's master is its monitor, and && stops if
        // that fails. Both ends are float32le so that a value with no 16-bit form, such as a NaN,
        // is not lost in a conversion on the way.
        return pactl({"load-module", "module-null-sink", "sink_name=float", "format=float32le",
                      "rate=48000", "channels=1"}) &&
               pactl({"load-module", "module-remap-source", "master=float.monitor",
                      "source_name=floatin", "format=float32le", "rate=48000", "channels=1",
                      "source_properties=device.description=FloatIn"});
    }

    // Plays a WAV file into the sink, to its end.
    bool play(const QString &path, const QString &sink = QStringLiteral("line")) const
    {
        // Returns when paplay has ended, so it takes about as long as the recording. The fixture's
        // environment is needed here too: without it the sound would go to whatever server the
        // user has.
        QProcess player;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(m_env);
        player.setProcessEnvironment(env);
        player.start(QStringLiteral("paplay"), {"-d", sink, path});
        return player.waitForFinished(RunTimeoutMs) && player.exitCode() == 0;
    }

private:
    // Holds the socket, the configuration and the pipe of the dead source. Members are destroyed
    // in reverse order, so the folder outlives the process object declared after it.
    QTemporaryDir m_home;
    // Empty until start() fills it; environment() hands out the same overrides, to be laid over
    // the system's.
    QProcessEnvironment m_env;
    QProcess m_server;
};

// The outcome of one run of the program, filled by finishCli(). The defaults describe a failure,
// so a program that could not be started passes neither a check for a normal exit nor one for an
// expected exit code.
struct Run
{
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
    QString err;
    QList<JournalEntry> journal; // the entries the run kept
};

// The fields of a result line: tone=88.47 nearest=88.5, message="N0CALL/B".
QMap<QString, QString> fields(const QString &line)
{
    // The quoted form is tried first, so a message with spaces stays one value; the other form
    // alone would cut message="CQ DE N0CALL" after CQ. An escaped quote does not end the string.
    // The quotes stay in the value, which is why expected messages are written with them.
    static const QRegularExpression field(QStringLiteral("(\\w+)=(\"(?:[^\"\\\\]|\\\\.)*\"|\\S+)"));
    QMap<QString, QString> values;
    // A key that appears twice keeps its last value. Text that is not key=value is passed over, so
    // a line without fields gives an empty map.
    for (const QRegularExpressionMatch &m : field.globalMatch(line))
        values.insert(m.captured(1), m.captured(2));
    return values;
}

// How far a measured value may be from the signal's true one.
double tolerance(const QString &key)
{
    // Zero, the answer for a key not named here, makes checkFields() compare the texts exactly.
    // "nearest" is such a key: it is an entry of a table, and a neighbouring tone must not pass
    // for it.
    if (key == QLatin1String("wpm"))
        return 0.5;
    if (key == QLatin1String("tone") || key == QLatin1String("deviation"))
        return 1.0;
    return 0;
}

} // namespace

// kesta-cli listen hears a module's sound (here generated WAV files, stdin,
// or a silent sound server playing them) and answers with its exit status:
// 0 what was expected, 5 something else, 3 nothing usable.
class tst_Listen : public QObject
{
    Q_OBJECT

private:
    // Shared by all the tests of the class and removed with it. A data function writes the files
    // of all its rows before the first row runs, so two rows with different sounds need different
    // names.
    QTemporaryDir m_files;

    QString file(const QString &name, const QByteArray &bytes)
    {
        // An existing file of that name is replaced. A failed write is only a warning because
        // QVERIFY returns without a value and cannot be used in a function that returns one. The
        // file is closed on return, so the program reads it complete.
        const QString path = m_files.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qWarning("cannot write %s", qPrintable(path));
        return path;
    }
    QString wavFile(const QString &name, const QList<qint16> &samples, int rate = Rate)
    {
        // `rate` only fills the header and does not resample: it must be the rate the samples were
        // generated at.
        return file(name, wav(samples, rate));
    }
    QString profile(const QString &name, const QByteArray &settings, const char *module)
    {
        // `settings` is pasted in as JSON text and must be a complete object. Nothing is checked
        // here, which lets the refusal tests write profiles with values out of range.
        return file(name, "{\"kesta\": \"profile\", \"version\": 1, \"module\": \"" +
                              QByteArray(module) + "\", \"settings\": " + settings + "}");
    }

    // Starts kesta-cli with `data` as its data folder (its journal there).
    static void startCli(QProcess &process, const QStringList &arguments, const QTemporaryDir &data,
                         const QProcessEnvironment &extra = {}, const QString &stdinFile = {})
    {
        // The later insertions win: the system's environment, then the data folder, then `extra`.
        // The private data folder keeps the user's own journal out of the test and the test's
        // entries out of it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        env.insert(extra);
        process.setProcessEnvironment(env);
        // With a file as standard input the process has no write channel, so the caller must not
        // write to it. The redirection has to be set before the start.
        if (!stdinFile.isEmpty())
            process.setStandardInputFile(stdinFile);
        // The path is a string literal defined by the build, which QStringLiteral needs. The call
        // returns before the program runs; callers use waitForStarted().
        process.start(QStringLiteral(KESTA_CLI_PATH), arguments);
    }
    static Run finishCli(QProcess &process, const QTemporaryDir &data)
    {
        // Ends a run begun by startCli(). `data` must be the folder given there and must still
        // exist, since the journal is read from it.
        Run run;
        // A program that hangs is killed after the bound and then reported with a crash status, so
        // one hang fails its own test instead of stopping the whole suite.
        if (!process.waitForFinished(RunTimeoutMs)) {
            process.kill();
            process.waitForFinished();
        }
        run.exitCode = process.exitCode();
        run.status = process.exitStatus();
        // Only output that has not been read yet is returned. A test that reads while the program
        // runs must join its part to this one, as liveWatch() does.
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        // Read after the program has ended, so that its writing is over. The entries are loaded
        // into the Run because the folder is usually gone by the time they are checked.
        run.journal = Journal(data.filePath(QStringLiteral("kesta/journal"))).entries();
        return run;
    }

    // Runs kesta-cli with its own journal; `input` goes to its stdin.
    Run runCli(const QStringList &arguments, const QByteArray &input = {},
               const QProcessEnvironment &extra = {}, const QString &stdinFile = {})
    {
        // A new folder for each run: the journal starts empty, and an entry found afterwards comes
        // from this run. It is declared before the process, so it is removed after it.
        QTemporaryDir data;
        QProcess process;
        startCli(process, arguments, data, extra, stdinFile);
        // Returns the default Run with the system's reason in err, so the caller's own checks fail
        // with a message that explains why.
        if (!process.waitForStarted()) {
            Run run;
            run.err = process.errorString();
            return run;
        }
        // The channel is closed even when `input` is empty, so the program sees an end of file and
        // not a pipe that stays silent. Closing takes effect once the written bytes have gone
        // through. silentPipe() does without this function for that very reason.
        if (stdinFile.isEmpty()) {
            process.write(input);
            process.closeWriteChannel();
        }
        return finishCli(process, data);
    }

    // The result line holds `expected` (key=value; numbers within the
    // measuring tolerance, the rest exactly).
    static void checkFields(const QString &line, const QStringList &expected)
    {
        // A failed check in here returns from this function only: the test is marked as failed,
        // but the caller goes on with its next statement.
        const QMap<QString, QString> heard = fields(line);
        for (const QString &pair : expected) {
            // The text is split at the first equals sign, and the value takes all that follows, so
            // a value may contain one itself.
            const QString key = pair.section(QLatin1Char('='), 0, 0);
            const QString value = pair.section(QLatin1Char('='), 1);
            QVERIFY2(heard.contains(key), qPrintable(line));
            // With the tolerances above, "tone=800" accepts 799 to 801 and "wpm=20" accepts 19.5
            // to 20.5. A value that is not a number fails through `ok`, where a plain conversion
            // would have given 0.
            if (tolerance(key) > 0) {
                bool ok = false;
                const double measured = heard.value(key).toDouble(&ok);
                QVERIFY2(ok && std::abs(measured - value.toDouble()) <= tolerance(key),
                         qPrintable(QStringLiteral("%1 (expected %2)").arg(line, pair)));
            } else {
                QCOMPARE(heard.value(key), value);
            }
        }
    }

private slots:
    // When this fails, Qt Test runs none of the test functions, which all need the folder to put
    // their files in.
    void initTestCase() { QVERIFY(m_files.isValid()); }

    // What was heard, against what was expected, read from a file or from
    // stdin: the result line, the verdict, the exit status.
    void verdicts_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input"); // stdin
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("heard"); // fields of the result line
        QTest::addColumn<QString>("verdict");   // in the verdict line; empty: none printed

        // The short silence makes the tone begin inside the recording, so the meter has to find
        // its start. Both recordings below are used by many rows.
        const QString ctcss885 = wavFile("88.5.wav", silence(0.3) + tone(88.5, 4));
        const QString beacon = wavFile("beacon.wav", morse("N0CALL/B", 800, 20));
        const QString fast = wavFile("fast.wav", morse("CQ DE N0CALL", 3000, 35));
        // Qt Test compares the type of each value in a row with its column at run time; the exit
        // codes are therefore held as int.
        const int done = ExitCode::Done;
        const int differs = ExitCode::Differs;
        // The message alone was expected: the rest is said not to be checked.
        const QString messageAlone = QStringLiteral(
            "Aucune différence dans ce qui est vérifié : N0CALL/B, 20 WPM, 800 Hz ; non vérifié : "
            "la vitesse, la tonalité");
        // The common start of the Morse rows. verdicts() relies on the form of all rows: the
        // action is the second argument and --from is present, with its value after it.
        const QStringList fromBeacon{"listen", "morse", "--from", beacon};

        // The deviation may be up to 1 either way, while nearest must read exactly 88.5. The empty
        // verdict means that one line is printed and nothing is journaled.
        QTest::newRow("ctcss, nothing expected")
            << QStringList{"listen", "ctcss", "--from", ctcss885} << QByteArray() << done
            << QStringList{"tone=88.5", "nearest=88.5", "deviation=0"} << QString();
        QTest::newRow("ctcss as expected")
            << QStringList{"listen", "ctcss", "--expect", "88.5", "--from", ctcss885}
            << QByteArray() << done << QStringList{"nearest=88.5"} << QStringLiteral("Conforme");
        QTest::newRow("ctcss, another tone")
            << QStringList{"listen", "ctcss", "--from", ctcss885, "--expect", "91.5"}
            << QByteArray() << differs << QStringList{"nearest=88.5"}
            << QStringLiteral("88,5 Hz mesurés, 91,5 Hz attendus");
        // The two tones are 0.9 Hz apart, less than the tolerance on the measured tone, so the row
        // checks the nearest tone, which is compared as text.
        QTest::newRow("ctcss, 254.1 is not 255")
            << QStringList{"listen", "ctcss",  "--expect",
                           "255",    "--from", wavFile("254.1.wav", tone(254.1, 4))}
            << QByteArray() << differs << QStringList{"nearest=254.1"} << QStringLiteral("254,1");
        // 254.1 Hz with 255 Hz 6 dB weaker: one steady peak, read « Conforme :
        // 254,1 Hz »; its level beats, and that is a doubt.
        QList<qint16> beating = tone(254.1, 5, Rate, 0.3);
        // Half the amplitude is 6 dB less. The two tones drift in and out of step 0.9 times a
        // second, so the sum swings between 0.15 and 0.45 of full scale about every 1.1 s. Five
        // seconds hold four such swings, and the highest sum stays well inside 16 bits.
        const QList<qint16> weaker = tone(255, 5, Rate, 0.15);
        for (qsizetype i = 0; i < beating.size(); ++i)
            beating[i] = qint16(beating[i] + weaker[i]);
        // The nearest tone is the expected one and the exit status still says that something
        // differs: the beating level alone is enough to withhold a conforming verdict.
        QTest::newRow("ctcss, 254.1 with 255 Hz")
            << QStringList{"listen", "ctcss",  "--expect",
                           "254.1",  "--from", wavFile("beating.wav", beating)}
            << QByteArray() << differs << QStringList{"nearest=254.1"}
            << QStringLiteral("le niveau de la tonalité bat");
        QTest::newRow("ctcss, a KESTA23 profile")
            << QStringList{"listen",   "ctcss",
                           "--from",   ctcss885,
                           "--expect", profile("ctcss.kesta", R"({"tone": "88.5"})", "KESTA23")}
            << QByteArray() << done << QStringList{"nearest=88.5"} << QStringLiteral("Conforme");
        // The rate is given twice, to the generator and to the header. The row shows that the
        // measurement follows the rate in the file and not a fixed one.
        QTest::newRow("ctcss, 1750 Hz at 44.1 kHz")
            << QStringList{"listen",   "ctcss",
                           "--expect", "1750 eu tone",
                           "--from",   wavFile("1750.wav", tone(1750, 3, 44100), 44100)}
            << QByteArray() << done << QStringList{"nearest=1750.0"} << QStringLiteral("Conforme");
        QTest::newRow("ctcss from stdin")
            << QStringList{"listen", "ctcss", "--from", "-", "--expect", "88.5"}
            << wav(tone(88.5, 3)) << done << QStringList{"nearest=88.5"}
            << QStringLiteral("Conforme");

        QTest::newRow("morse, nothing expected")
            << fromBeacon << QByteArray() << done
            << QStringList{"message=\"N0CALL/B\"", "wpm=20", "tone=800"} << QString();
        QTest::newRow("morse as expected")
            << fromBeacon + QStringList{"--expect-message", "N0CALL/B", "--expect-wpm", "20",
                                        "--expect-tone",    "800"}
            << QByteArray() << done << QStringList{"message=\"N0CALL/B\""}
            << QStringLiteral("Conforme : N0CALL/B");
        // N0CALL has six characters and the slash is the seventh, so the difference is at the
        // eighth, counted from 1. The brackets in the verdict mark that place in the text heard.
        QTest::newRow("morse, another message")
            << fromBeacon + QStringList{"--expect-message", "N0CALL/P"} << QByteArray() << differs
            << QStringList{"message=\"N0CALL/B\""}
            << QStringLiteral("1 différence dans le message, 8e caractère : « B » entendu au "
                              "lieu de « P » (N0CALL/[B])");
        // The message and the tone are not expected here, so the speed alone decides: 20 heard
        // against 30 is far beyond a measuring error.
        QTest::newRow("morse, another speed")
            << fromBeacon + QStringList{"--expect-wpm", "30"} << QByteArray() << differs
            << QStringList{"wpm=20"} << QStringLiteral("30");
        QTest::newRow("morse, another tone")
            << fromBeacon + QStringList{"--expect-tone", "1200"} << QByteArray() << differs
            << QStringList{"tone=800"} << QStringLiteral("1200");
        // 3000 Hz on the page is 3012.0 Hz from the module: that is no fault.
        QTest::newRow("morse at the module's own 3012 Hz")
            << QStringList{"listen",           "morse",
                           "--from",           fast,
                           "--expect-message", "cq de n0call",
                           "--expect-tone",    "3000",
                           "--expect-wpm",     "35"}
            << QByteArray() << done << QStringList{"tone=3012", "wpm=35"}
            << QStringLiteral("Conforme");
        // The spaces around the profile's message are part of the case: they cannot be heard, and
        // the row expects them not to count as a difference.
        QTest::newRow("morse, a KESTA26 profile")
            << fromBeacon + QStringList{"--expect", profile("id.kesta",
                                                            R"({"message": " N0CALL/B ",
                                                                "tone": 800, "wpm": 20})",
                                                            "KESTA26")}
            << QByteArray() << done << QStringList{"message=\"N0CALL/B\""}
            << QStringLiteral("Conforme");
        // The journal entry of the last upload to a keyer, as kesta keeps it.
        Profile sent = Profile::defaults(Module::Kesta37);
        // Only the message is set. The other settings keep the defaults of the module, and the row
        // expects none of them to differ from the beacon.
        sent.message = QStringLiteral("N0CALL/B");
        JournalRecord record;
        record.written = {Keyer::wakeUpFrame()};
        QString entry;
        QString error;
        // This journal lies in the shared folder, apart from the data folder of the run, so the
        // run's own journal still holds exactly one entry. `entry` receives what is then given to
        // --expect.
        QVERIFY2(
            Journal(m_files.filePath(QStringLiteral("journal"))).add(sent, record, &error, &entry),
            qPrintable(error));
        QTest::newRow("morse, the last upload's journal entry")
            << fromBeacon + QStringList{"--expect", entry} << QByteArray() << done
            << QStringList{"message=\"N0CALL/B\""} << QStringLiteral("Conforme : N0CALL/B, 20 WPM");
        // The profile says 12 WPM and the beacon plays 20, so the row passes only if the value on
        // the command line replaces the one in the profile.
        QTest::newRow("morse, a KESTA37 profile and a speed of its own")
            << fromBeacon + QStringList{"--expect",
                                        profile("rep.kesta",
                                                R"({"message": "N0CALL/B", "wpm": 12})", "KESTA37"),
                                        "--expect-wpm", "20"}
            << QByteArray() << done << QStringList{"wpm=20"} << QStringLiteral("Conforme");
        QTest::newRow("morse from stdin")
            << QStringList{"listen", "morse", "--expect-message", "N0CALL/B", "--from", "-"}
            << wav(morse("N0CALL/B", 800, 20)) << done << QStringList{"message=\"N0CALL/B\""}
            << messageAlone;
        // A recorder writing to a pipe cannot know the length beforehand.
        QByteArray stream = wav(morse("N0CALL/B", 800, 20));
        // Offset 4 is the RIFF size and offset 40 the data size in the header made by wav(). The
        // largest 32-bit value stands for an unknown length, and the reader has to go on to the
        // end of the stream.
        qToLittleEndian(quint32(0xFFFFFFFF), stream.data() + 4);
        qToLittleEndian(quint32(0xFFFFFFFF), stream.data() + 40);
        QTest::newRow("morse from stdin, a stream of unknown length")
            << QStringList{"listen", "morse", "--expect-message", "N0CALL/B", "--from", "-"}
            << stream << done << QStringList{"message=\"N0CALL/B\""} << messageAlone;
        // The keyer sends its message, then nothing until the next: the
        // first message heard whole is the one judged.
        QTest::newRow("morse, the first message heard")
            << QStringList{"listen",
                           "morse",
                           "--expect-message",
                           "N0CALL/B",
                           "--from",
                           wavFile("twice.wav",
                                   morse("N0CALL/B", 800, 20, 0.5, 4) + morse("XYZ", 800, 20))}
            << QByteArray() << done << QStringList{"message=\"N0CALL/B\""} << messageAlone;
        // Two word gaps end a message: a pause of 1 s at 20 WPM (16.7 units)
        // is between two messages, not inside one.
        QTest::newRow("morse, a second message after 1 s")
            << QStringList{"listen",
                           "morse",
                           "--expect-message",
                           "N0CALL/B",
                           "--from",
                           wavFile("close.wav",
                                   morse("N0CALL/B", 800, 20, 0.5, 1.0) + morse("XYZ", 800, 20, 0))}
            << QByteArray() << done << QStringList{"message=\"N0CALL/B\""} << messageAlone;
        // Only the speed was given: the verdict says what was not compared,
        // and is no « Conforme ».
        QTest::newRow("morse, the speed alone")
            << fromBeacon + QStringList{"--expect-wpm", "20"} << QByteArray() << done
            << QStringList{"wpm=20"}
            << QStringLiteral("Aucune différence dans ce qui est vérifié : N0CALL/B, 20 WPM "
                              "(réglé : 20), 800 Hz ; non vérifié : le message (aucun attendu), "
                              "la tonalité");
    }
    void verdicts()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QStringList, heard);
        QFETCH(QString, verdict);
        const Run run = runCli(arguments, input);
        QCOMPARE(run.status, QProcess::NormalExit);
        // Compared before the exit code, so that an unexpected failure shows the program's own
        // message and not just two numbers.
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, exitCode);
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One result line, and one verdict line if something was expected. The exact count also
        // catches stray output on stdout.
        QCOMPARE(lines.size(), verdict.isEmpty() ? 1 : 2);
        checkFields(lines.first(), heard);
        if (verdict.isEmpty()) {
            QVERIFY(run.journal.isEmpty()); // nothing expected: no verification
            return;
        }
        QVERIFY2(lines.at(1).contains(verdict), qPrintable(lines.at(1)));

        // Kept as the window keeps a verification: what was expected, heard,
        // and the verdict as printed.
        QCOMPARE(run.journal.size(), 1);
        const JournalEntry &kept = run.journal.first();
        QCOMPARE(kept.record.kind, JournalRecord::Kind::Heard);
        const JournalRecord::Hearing &hearing = kept.record.hearing;
        QVERIFY(hearing.fromFile);
        QVERIFY(hearing.heard);
        // A partial verdict, with no difference in what was checked, counts as conforming here:
        // those rows exit with Done too.
        QCOMPARE(hearing.conforms, exitCode == ExitCode::Done);
        QCOMPARE(hearing.verdict, lines.at(1));
        // The place of --from changes from row to row, so it is searched for. The journal names
        // the recording as it was given, and "-" by a French phrase.
        const qsizetype from = arguments.indexOf(QStringLiteral("--from"));
        QCOMPARE(hearing.input, arguments.at(from + 1) == QLatin1String("-")
                                    ? QStringLiteral("entrée standard")
                                    : arguments.at(from + 1));
        // The journal is compared with the printed line and not with the row, so the two records
        // of one hearing are shown to agree.
        const QMap<QString, QString> values = fields(lines.first());
        if (arguments.at(1) == QLatin1String("ctcss")) {
            QCOMPARE(kept.profile.module, Module::Kesta23);
            QCOMPARE(hearing.nearestHz, values.value(QStringLiteral("nearest")).toDouble());
        } else {
            // The expected values may come from a KESTA26 profile, a KESTA37 profile or bare
            // options, so the row does not fix the module; it only may not be the tone module.
            QVERIFY(kept.profile.module != Module::Kesta23);
            // fields() keeps the quotes around a message, so they are put back around the
            // journal's text before comparing.
            QCOMPARE(QStringLiteral("\"%1\"").arg(hearing.text),
                     values.value(QStringLiteral("message")));
        }
    }

    // --json: one object, numbers as numbers, the verdict's keys when
    // something was expected; the status as without it.
    void json()
    {
        // One of the two expected values is wrong on purpose: the tone matches, the message
        // differs in its last character, and the speed is left out. The object can then show a
        // difference, a match and an unchecked value at once.
        const QString beacon = wavFile("json.wav", morse("N0CALL/B", 1000, 25));
        const Run run = runCli({"listen", "morse", "--from", beacon, "--expect-message", "N0CALL/P",
                                "--expect-tone", "1000", "--json"});
        QCOMPARE(run.exitCode, ExitCode::Differs);
        QCOMPARE(run.err, QString());
        QJsonParseError error;
        // Parsing takes the whole of stdout, so a second object or a line of text after the first
        // would be an error.
        const QJsonObject object = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(run.out));
        QCOMPARE(object.value("message").toString(), QStringLiteral("N0CALL/B"));
        QVERIFY(std::abs(object.value("wpm").toDouble() - 25) <= tolerance("wpm"));
        // The measured tone is held against what the module emits for 1000 on the page, not
        // against the page's number; expectedToneHz keeps the page's number.
        QVERIFY(std::abs(object.value("toneHz").toDouble() - Keyer::emittedToneHz(1000)) <=
                tolerance("tone"));
        QCOMPARE(object.value("expectedMessage").toString(), QStringLiteral("N0CALL/P"));
        QCOMPARE(object.value("expectedToneHz").toInt(), 1000);
        // isNull() is false for a key that is absent, so this demands the key itself with a null
        // value.
        QVERIFY(object.value("expectedWpm").isNull());
        // The default is true, so a missing key fails the check instead of passing for false.
        QCOMPARE(object.value("conforms").toBool(true), false);
        // Each difference as data: where, what was expected, what was heard.
        QCOMPARE(object.value("differences").toArray(),
                 QJsonArray({QJsonObject{
                     {"field", "message"}, {"position", 8}, {"expected", "P"}, {"heard", "B"}}}));
        QCOMPARE(object.value("differenceTexts").toArray().first().toString(),
                 QStringLiteral("8e caractère : « B » entendu au lieu de « P » (N0CALL/[B])"));
        QCOMPARE(object.value("unchecked").toArray(), QJsonArray({"wpm"}));
        // The program gives this tone with one decimal, so the computed value is rounded in the
        // same way: 3012.04 would become 3012.0.
        QCOMPARE(object.value("expectedEmittedToneHz").toDouble(),
                 std::round(Keyer::emittedToneHz(1000) * 10) / 10);
        QCOMPARE(object.value("input").toString(), beacon);
        QVERIFY(object.value("fromFile").toBool());

        const Run measuring = runCli(
            {"listen", "ctcss", "--from", wavFile("json-tone.wav", tone(88.5, 3)), "--json"});
        QCOMPARE(measuring.exitCode, ExitCode::Done);
        const QJsonObject measured = QJsonDocument::fromJson(measuring.out.toUtf8()).object();
        QCOMPARE(measured.value("nearestTone").toString(), QStringLiteral("88.5"));
        QCOMPARE(measured.value("nearestHz").toDouble(), 88.5);
        // Without an expectation the key is absent, not false, so a reader can tell "not judged"
        // from "differs".
        QVERIFY(!measured.contains("conforms"));

        const Run differing =
            runCli({"listen", "ctcss", "--from", wavFile("json-tone.wav", tone(88.5, 3)),
                    "--expect", "91.5", "--json"});
        QCOMPARE(differing.exitCode, ExitCode::Differs);
        const QJsonObject tones = QJsonDocument::fromJson(differing.out.toUtf8()).object();
        QCOMPARE(tones.value("expectedHz").toDouble(), 91.5);
        const QJsonObject difference = tones.value("differences").toArray().first().toObject();
        QCOMPARE(difference.value("field").toString(), QStringLiteral("toneHz"));
        QCOMPARE(difference.value("expected").toDouble(), 91.5);
        // The expected and heard tones are 3 Hz apart and the tolerance is 1, so the two values of
        // the difference cannot be swapped unnoticed.
        QVERIFY(std::abs(difference.value("heard").toDouble() - 88.5) <= tolerance("tone"));
    }

    // A KESTA23 tone is judged by the window's rule: once steady for a
    // second (ToneSettling), where kesta-cli used to wait for 2 s; it stops
    // listening then. The meter reads a clean tone steady within 0.7 s.
    void ctcssSettlesAsTheWindowDoes()
    {
        // The tone lasts 6 s, far longer than is needed, so the seconds reported show when the
        // listening stopped and not where the file ended.
        const Run run = runCli({"listen", "ctcss", "--from", wavFile("settle.wav", tone(88.5, 6)),
                                "--expect", "88.5", "--json"});
        QCOMPARE(run.exitCode, ExitCode::Done);
        const double seconds =
            QJsonDocument::fromJson(run.out.toUtf8()).object().value("seconds").toDouble();
        // The extra second leaves room for the meter: steady at 0.7 s and then held for 1 s makes
        // about 1.7 s, inside the range of 1 to 2 s. A hold of 2 s would give about 2.7 s and
        // fail.
        QVERIFY2(seconds >= ToneSettling::SettleSeconds &&
                     seconds <= ToneSettling::SettleSeconds + 1.0,
                 qPrintable(QString::number(seconds)));
    }

    // --no-journal: the verification is printed, not kept.
    void noJournal()
    {
        // All three values are expected and match, so the verdict is the full « Conforme » and the
        // missing journal entry can only come from the option.
        const Run run =
            runCli({"listen", "morse", "--from", wavFile("nj.wav", morse("N0CALL/B", 800, 20)),
                    "--expect-message", "N0CALL/B", "--expect-wpm", "20", "--expect-tone", "800",
                    "--no-journal"});
        QCOMPARE(run.exitCode, ExitCode::Done);
        QVERIFY2(run.out.contains(QStringLiteral("Conforme")), qPrintable(run.out));
        QVERIFY(run.journal.isEmpty());
    }

    // Short identifications as `kesta-cli wav` writes them (the page's WAV:
    // hardly any silence around the keying) are read whole at the speed
    // expected; the rhythm alone (all marks alike) misled the reading.
    void shortIdentifications_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("wpm");
        // These messages hold few marks or marks of one length, which leaves the speed open. TTT
        // at 12 WPM has marks and gaps of 300 ms each, the very sound of an S at 4 WPM; the
        // expected speed settles which it is.
        QTest::newRow("VVV at 20 WPM") << QStringLiteral("VVV") << 20;
        QTest::newRow("EEE at 20 WPM") << QStringLiteral("EEE") << 20;
        QTest::newRow("TTT at 12 WPM") << QStringLiteral("TTT") << 12;
        QTest::newRow("MO at 20 WPM") << QStringLiteral("MO") << 20;
        QTest::newRow("MOE at 12 WPM") << QStringLiteral("MOE") << 12;
        QTest::newRow("OOO at 20 WPM") << QStringLiteral("OOO") << 20;
    }
    void shortIdentifications()
    {
        QFETCH(QString, message);
        QFETCH(int, wpm);
        const QString path =
            m_files.filePath(QStringLiteral("short-%1-%2.wav").arg(message).arg(wpm));
        // The recording is made by the program itself, not by morse(), because the case depends on
        // how little silence that WAV has around the keying. Writing is checked first, so that a
        // failure there is not taken for a bad reading.
        const Run written =
            runCli({"wav", "--message", message, "--wpm", QString::number(wpm), "-o", path});
        QVERIFY2(written.exitCode == ExitCode::Done, qPrintable(written.err));
        const Run run = runCli({"listen", "morse", "--from", path, "--expect-wpm",
                                QString::number(wpm), "--no-journal"});
        QVERIFY2(run.exitCode == ExitCode::Done, qPrintable(run.out + run.err));
        // The first line holds the values; the verdict on the second is left alone, since only the
        // speed was expected.
        checkFields(
            run.out.section(QLatin1Char('\n'), 0, 0),
            {QStringLiteral("message=\"%1\"").arg(message), QStringLiteral("wpm=%1").arg(wpm)});
    }

    // A value given alone is all the journal's entry expects: the profile it
    // keeps must hold the others (an empty message, 800 Hz), and the entry
    // says they were not expected, so that the entry given again as --expect
    // checks what was checked, and no more.
    void expectedAlone_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("unchecked");
        QTest::addColumn<QString>("played");     // heard again with the entry
        QTest::addColumn<QString>("notChecked"); // in the second verdict
        // In each row the second recording agrees with the beacon in the value given and differs
        // in the others. Here XYZ at 1200 Hz shares only the 20 WPM, so a placeholder compared by
        // mistake would show as a difference.
        QTest::newRow("the speed alone")
            << QStringList{"--expect-wpm", "20"} << QStringList{"message", "toneHz"}
            << wavFile("alone-1200.wav", morse("XYZ", 1200, 20))
            << QStringLiteral("non vérifié : le message (aucun attendu), la tonalité");
        QTest::newRow("the tone alone")
            << QStringList{"--expect-tone", "800"} << QStringList{"message", "wpm"}
            << wavFile("alone-30.wav", morse("XYZ", 800, 30))
            << QStringLiteral("non vérifié : le message (aucun attendu), la vitesse");
        QTest::newRow("the message alone")
            << QStringList{"--expect-message", "N0CALL/B"} << QStringList{"wpm", "toneHz"}
            << wavFile("alone-fast.wav", morse("N0CALL/B", 1500, 35))
            << QStringLiteral("non vérifié : la vitesse, la tonalité");
    }
    void expectedAlone()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, unchecked);
        QFETCH(QString, played);
        QFETCH(QString, notChecked);
        const QString beacon = wavFile("alone.wav", morse("N0CALL/B", 800, 20));
        const Run first = runCli(QStringList{"listen", "morse", "--from", beacon} + given);
        QVERIFY2(first.exitCode == ExitCode::Done, qPrintable(first.out + first.err));
        // The full verdict is kept for a hearing in which everything was checked; with one value
        // given it must not appear, although the exit status is Done.
        QVERIFY2(!first.out.contains(QStringLiteral("Conforme")), qPrintable(first.out));
        QCOMPARE(first.journal.size(), 1);
        // The lists are compared in order, so the journal has to keep the names in the order of
        // the row.
        QCOMPARE(first.journal.first().record.hearing.unchecked, unchecked);

        // Given again, the entry checks the same value only: another tone,
        // speed or message than the profile's placeholders is no difference.
        QTemporaryDir kept;
        // The data folder of the first run is already gone, so the entry is written anew, from the
        // profile and record in memory, to a folder that lives until the second run is over.
        QVERIFY(kept.isValid());
        QString entry;
        QString error;
        QVERIFY2(
            Journal(kept.path())
                .add(first.journal.first().profile, first.journal.first().record, &error, &entry),
            qPrintable(error));
        // No other expectation is given: what is checked, and what is not, comes from the entry
        // alone.
        const Run again = runCli({"listen", "morse", "--from", played, "--expect", entry});
        QVERIFY2(again.exitCode == ExitCode::Done, qPrintable(again.out + again.err));
        QVERIFY2(again.out.contains(notChecked), qPrintable(again.out));
        QVERIFY2(!again.out.contains(QStringLiteral("Conforme")), qPrintable(again.out));
        QCOMPARE(again.journal.size(), 1);
        // The second hearing must leave the same values unchecked as the first, so an entry can be
        // used again and again without gaining expectations.
        QCOMPARE(again.journal.first().record.hearing.unchecked, unchecked);
    }

    // What the listening could not judge whole says so, exit 3: a message
    // cut by the end of --seconds, a steady tone that is not Morse.
    void notJudgedWhole_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // A unit at 12 WPM is 100 ms. After 0.5 s of silence, DE takes 11 units and the word gap
        // 7, up to 2.3 s, and the F would end at 3.2 s. The cut at 3 s thus falls inside the F,
        // and DE is all that was read whole.
        QTest::newRow("cut by --seconds")
            << QStringList{"listen",    "morse",
                           "--seconds", "3",
                           "--from",    wavFile("long.wav", morse("DE F4XYZ/P QRV", 800, 12))}
            << QStringLiteral("message coupé : « DE");
        // Only the start of the number is expected, as the decimals depend on the measurement.
        QTest::newRow("a steady 88.5 Hz tone")
            << QStringList{"listen", "morse", "--from", wavFile("steady.wav", tone(88.5, 5))}
            << QStringLiteral("tonalité continue à 88");
    }
    void notJudgedWhole()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Run run = runCli(arguments);
        QCOMPARE(run.exitCode, ExitCode::NothingHeard);
        // A partly read message appears in the explanation on stderr and not on stdout, so a
        // script reading stdout does not take it for a result.
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.journal.isEmpty());
    }

    // Nothing usable in the time given: exit 3, said on stderr, nothing on
    // stdout.
    void nothingHeard_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString quiet = wavFile("silence.wav", silence(3));
        const QString hiss = wavFile("noise.wav", noise(3));
        // The tone begins after the first two seconds.
        const QString late = wavFile("late.wav", silence(2.5) + tone(88.5, 3));
        // No --seconds is given, so the 3,0 s in the message is the length of the recording.
        QTest::newRow("ctcss, silence")
            << QStringList{"listen", "ctcss", "--from", quiet, "--expect", "88.5"}
            << QStringLiteral("aucune tonalité stable en 3,0 s");
        QTest::newRow("ctcss, noise")
            << QStringList{"listen", "ctcss", "--from", hiss} << QStringLiteral("aucune tonalité");
        // The limit counts the recording's own time: the tone begins at 2.5 s and lies beyond the
        // 2 s asked for, however quickly the file is read.
        QTest::newRow("ctcss, not within --seconds")
            << QStringList{"listen", "ctcss", "--from", late, "--seconds", "2"}
            << QStringLiteral("en 2,0 s");
        // A tone below the range is no KESTA23's: nothing usable, as the
        // window says now too.
        QTest::newRow("ctcss, a tone outside the range")
            << QStringList{"listen", "ctcss",  "--expect",
                           "88.5",   "--from", wavFile("low.wav", tone(55, 4))}
            << QStringLiteral("une tonalité de 55,0 Hz, hors de la plage mesurée");
        QTest::newRow("morse, silence")
            << QStringList{"listen", "morse", "--from", quiet, "--expect-message", "N0CALL"}
            << QStringLiteral("aucun Morse en 3,0 s");
        QTest::newRow("morse, noise")
            << QStringList{"listen", "morse", "--from", hiss} << QStringLiteral("aucun Morse");
    }
    void nothingHeard()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Run run = runCli(arguments);
        QCOMPARE(run.exitCode, ExitCode::NothingHeard);
        QCOMPARE(run.out, QString());
        // The same opening is demanded for each cause, followed by the reason from the row, all on
        // one line.
        QVERIFY2(run.err.startsWith(QStringLiteral("kesta-cli : rien d'utilisable entendu : ")),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
        QVERIFY(run.journal.isEmpty());
    }

    // Whatever is wrong on the command line or in a file is refused before
    // listening: exit 1, one French line naming the option, the value and
    // what is allowed; nothing on stdout, nothing journaled.
    // --watch over a recording: each identification printed and journaled
    // as heard, the interval checked start to start, a summary at the end.
    void watch_data()
    {
        QTest::addColumn<Schedule>("sent");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("kinds"); // each entry's first line, after its time
        QTest::addColumn<QString>("summary");

        // The times in the rows are starts, and the interval is 60 s. The first identification has
        // nothing before it to be timed against, so its timing is unchecked in each row that has
        // one.
        const QString id = QStringLiteral("F4ABC");
        // Hours and minutes: 0:01 is one minute, not one second.
        const QStringList interval{"--expect-interval", "0:01"};
        QTest::newRow("on time") << Schedule{{1, id}, {61, id}, {121, id}} << interval
                                 << int(ExitCode::Done)
                                 << QStringList{"timing=unchecked", "timing=ontime",
                                                "timing=ontime"}
                                 << "3 identification(s) entendue(s), 3 conforme(s)";
        // Nothing is heard at 121 s, which is reported as due at +0:02:01. The one at 181 s is
        // still on time, since the schedule goes on from the missing one and a single gap counts
        // as one difference.
        QTest::newRow("one missing")
            << Schedule{{1, id}, {61, id}, {181, id}} << interval << int(ExitCode::Differs)
            << QStringList{"timing=unchecked", "timing=ontime", "missing due=+0:02:01",
                           "timing=ontime"}
            << "1 différence(s) dont 1 manquante(s)";
        // Due at 121 s and heard at 131 s, hence late=10.0. It counts as one difference and not as
        // missing.
        QTest::newRow("10 s late")
            << Schedule{{1, id}, {61, id}, {131, id}} << interval << int(ExitCode::Differs)
            << QStringList{"timing=unchecked", "timing=ontime", "timing=late late=10.0"}
            << "1 différence(s) dont 0 manquante(s) et 1 hors de l'heure";
        // It comes at the right time with the wrong last letter, so it counts as heard but not as
        // conforming.
        QTest::newRow("a wrong character")
            << Schedule{{1, id}, {61, QStringLiteral("F4ABD")}} << interval
            << int(ExitCode::Differs) << QStringList{"timing=unchecked", "message=\"F4ABD\""}
            << "2 identification(s) entendue(s), 1 conforme(s) ; 1 différence(s)";
        // PROFILE is a marker that watch() replaces with the path of a profile holding the
        // interval.
        QTest::newRow("the interval from the profile")
            << Schedule{{1, id}, {61, id}} << QStringList{"--expect", "PROFILE"}
            << int(ExitCode::Done) << QStringList{"timing=unchecked", "timing=ontime"}
            << "2 identification(s) entendue(s), 2 conforme(s)";
        // One identification cannot time the interval: not « conforme ».
        QTest::newRow("one alone") << Schedule{{1, id}} << interval << int(ExitCode::NothingHeard)
                                   << QStringList{"timing=unchecked"}
                                   << "intervalle non vérifié (une seule identification entendue)";
        QTest::newRow("no interval expected")
            << Schedule{{1, id}, {40, id}} << QStringList{} << int(ExitCode::Done)
            << QStringList{"timing=unchecked", "timing=unchecked"}
            << "intervalle non vérifié (aucun attendu";
        // An empty schedule makes a recording of 10 s of silence. The summary is still printed,
        // with a count of zero.
        QTest::newRow("nothing heard") << Schedule{} << interval << int(ExitCode::NothingHeard)
                                       << QStringList{} << "0 identification(s) entendue(s)";
    }
    void watch()
    {
        QFETCH(Schedule, sent);
        QFETCH(QStringList, extra);
        QFETCH(int, exitCode);
        QFETCH(QStringList, kinds);
        QFETCH(QString, summary);
        // The ten seconds after the last start hold the message, about 3.4 s for F4ABC at 20 WPM,
        // and then enough silence to end it. They are far fewer than the 60 s of the interval, so
        // no further identification falls due.
        const double total = sent.isEmpty() ? 10 : sent.constLast().first + 10;
        const QString recording =
            wavFile(QStringLiteral("watch-%1.wav").arg(QTest::currentDataTag()),
                    identifications(sent, total));
        // The file is written here and not in the data function, so the rows can stay plain lists
        // of arguments.
        if (extra.contains("PROFILE"))
            extra.replace(
                extra.indexOf("PROFILE"),
                profile("watch.kesta",
                        R"({"message": "F4ABC", "wpm": 20, "tone": 800, "interval": "0:01"})",
                        "KESTA26"));
        // The message and the speed are expected in each row, so that a difference is down to what
        // the row changes. The row's own arguments come last.
        const Run run = runCli(QStringList{"listen", "morse", "--watch", "--from", recording,
                                           "--expect-message", "F4ABC", "--expect-wpm", "20"} +
                               extra);
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Two lines an entry (the values, then the sentence), then the summary.
        QCOMPARE(lines.size(), kinds.size() * 2 + 1);
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            QVERIFY2(lines.at(2 * i).contains(kinds.at(i)), qPrintable(lines.at(2 * i)));
            // The line begins with the time elapsed in the recording; a file has no time of day to
            // print.
            QVERIFY(lines.at(2 * i).startsWith(QLatin1Char('+')));
            QVERIFY(lines.at(2 * i + 1).startsWith(QStringLiteral("  ")));
        }
        QVERIFY2(lines.constLast().startsWith(QStringLiteral("surveillance de ")),
                 qPrintable(lines.constLast()));
        QVERIFY2(lines.constLast().contains(summary), qPrintable(lines.constLast()));
        // Each entry kept in the journal (the missing one too).
        QCOMPARE(run.journal.size(), kinds.size());
    }

    // --watch --json: one object a line (JSON Lines), the summary last.
    void watchJson()
    {
        // The same schedule as the row with one missing: heard at 1, 61 and 181 s, with the one
        // due at 121 s absent.
        const QString recording = wavFile(
            "watch-json.wav", identifications({{1, "F4ABC"}, {61, "F4ABC"}, {181, "F4ABC"}}, 190));
        const Run run =
            runCli({"listen", "morse", "--watch", "--from", recording, "--expect-message", "F4ABC",
                    "--expect-interval", "0:01", "--json", "--no-journal"});
        QCOMPARE(run.exitCode, ExitCode::Differs);
        QCOMPARE(run.err, QString());
        QList<QJsonObject> objects;
        // Each line is parsed by itself, which an object spread over several lines would fail.
        for (const QString &line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QJsonParseError error;
            objects << QJsonDocument::fromJson(line.toUtf8(), &error).object();
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(line));
        }
        // Three identifications, one missing and the summary. The missing one takes its place in
        // time, so it is the third object and the last identification the fourth.
        QCOMPARE(objects.size(), 5);
        QCOMPARE(objects.at(0).value("kind").toString(), QStringLiteral("identification"));
        QCOMPARE(objects.at(0).value("message").toString(), QStringLiteral("F4ABC"));
        QCOMPARE(objects.at(0).value("timing").toString(), QStringLiteral("unchecked"));
        QVERIFY(std::abs(objects.at(0).value("seconds").toDouble() - 1) < 0.1);
        QCOMPARE(objects.at(1).value("timing").toString(), QStringLiteral("ontime"));
        // The due time is counted from when the first one was really heard, not from its nominal 1
        // s, so the two values must differ by exactly the interval.
        QCOMPARE(objects.at(1).value("dueSeconds").toDouble(),
                 objects.at(0).value("seconds").toDouble() + 60);
        QVERIFY(objects.at(1).value("conforms").toBool());
        QCOMPARE(objects.at(2).value("kind").toString(), QStringLiteral("missing"));
        QVERIFY(objects.at(2).value("difference").toBool());
        QCOMPARE(objects.at(4).value("kind").toString(), QStringLiteral("summary"));
        QCOMPARE(objects.at(4).value("missing").toInt(), 1);
        QCOMPARE(objects.at(4).value("intervalSeconds").toInt(), 60);
        // A watch with something missing does not conform; the default of true makes an absent key
        // fail here.
        QVERIFY(!objects.at(4).value("conforms").toBool(true));
        QVERIFY(run.journal.isEmpty());
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");

        // A good recording, so that in the rows using it the refusal can only be due to the option
        // added.
        const QString beacon = wavFile("refusals.wav", morse("N0CALL", 800, 20));
        const auto ctcss = [&](const QStringList &more) {
            return QStringList{"listen", "ctcss", "--from", beacon} + more;
        };
        const auto morseArgs = [&](const QStringList &more) {
            return QStringList{"listen", "morse", "--from", beacon} + more;
        };
        // Opening a FIFO to read waits for a writer, and there is none here. The program must look
        // at the kind of file first; otherwise the run would hang until the time limit.
        const QString fifo = m_files.filePath(QStringLiteral("fifo.wav"));
        ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
        const QString fifoProfile = m_files.filePath(QStringLiteral("fifo.kesta"));
        ::mkfifo(QFile::encodeName(fifoProfile).constData(), 0600);

        QTest::newRow("no action")
            << QStringList{"listen"}
            << "listen : action attendue : ctcss, morse ; utilisation : kesta-cli listen "
               "ctcss|morse";
        QTest::newRow("unknown action")
            << QStringList{"listen", "dtmf"} << "listen : action attendue : ctcss, morse";
        QTest::newRow("a port to listen to")
            << ctcss({"--port", "COM9"})
            << "l'option --port ne s'applique pas à « kesta-cli listen ctcss »";
        QTest::newRow("a message for ctcss")
            << ctcss({"--expect-message", "CQ"})
            << "l'option --expect-message ne s'applique pas à « kesta-cli listen ctcss »";
        // 88 is close to 88.5 and is refused all the same: the tone has to be one of the table,
        // not the nearest to what was typed.
        QTest::newRow("unknown tone") << ctcss({"--expect", "88"})
                                      << "--expect « 88 » : tonalité inconnue ; tonalités permises";
        QTest::newRow("a profile of another module")
            << ctcss({"--expect", profile("k26.kesta", R"({"message": "CQ"})", "KESTA26")})
            << "k26.kesta » : profil du KESTA26 ; « kesta-cli listen ctcss » attend un profil du "
               "KESTA23";
        QTest::newRow("a sequencer profile for morse")
            << morseArgs({"--expect", profile("k15.kesta", R"({"channels": 4})", "KESTA15")})
            << "profil du KESTA15 ; « kesta-cli listen morse » attend un profil du KESTA26 ou du "
               "KESTA37";
        QTest::newRow("no such profile")
            << morseArgs({"--expect", m_files.filePath("absent.kesta")})
            << "absent.kesta » : fichier ou dossier introuvable";
        QTest::newRow("a profile out of range")
            << morseArgs({"--expect",
                          profile("fast.kesta", R"({"message": "CQ", "wpm": 60})", "KESTA26")})
            << "« wpm » vaut 60";
        // The file has a valid message and a hearing whose list is a plain string. It is refused
        // rather than ignored, since ignoring it would make the expectation stricter than what the
        // entry recorded.
        QTest::newRow("a hearing's list of values not expected, not a list")
            << morseArgs({"--expect",
                          file("heard.kesta", R"({"kesta": "profile", "version": 1, "module": )"
                                              R"("KESTA26", "settings": {"message": "CQ"}, )"
                                              R"("heard": {"unchecked": "toneHz"}})")})
            << "la liste « unchecked » de l'écoute n'est pas une liste";
        QTest::newRow("a profile that is a FIFO")
            << morseArgs({"--expect", fifoProfile}) << "ce n'est pas un fichier ordinaire";
        // The position counts characters from 1 with the spaces included: C, Q, space, D, E,
        // space, F, then É is the eighth. Counted in bytes or from 0, a later character could give
        // another number.
        QTest::newRow("message not sendable")
            << morseArgs({"--expect-message", "CQ DE FÉLIX"})
            << "--expect-message « CQ DE FÉLIX » : le caractère « É » (position 8)";
        // The rows on limits use the first value outside: 51 against 50, 799 against 800, and 0
        // against 1 for the seconds.
        QTest::newRow("speed above")
            << morseArgs({"--expect-wpm", "51"})
            << "--expect-wpm « 51 » : hors limites ; valeurs permises : de 5 à 50";
        QTest::newRow("tone below")
            << morseArgs({"--expect-tone", "799"})
            << "--expect-tone « 799 » : hors limites ; valeurs permises : de 800 à 3000";
        QTest::newRow("no seconds")
            << ctcss({"--seconds", "0"})
            << "--seconds « 0 » : hors limites ; valeurs permises : de 1 à 3600";
        QTest::newRow("an hour at most")
            << morseArgs({"--seconds", "3601"}) << "--seconds « 3601 »";
        QTest::newRow("seconds as a word")
            << ctcss({"--seconds", "dix"}) << "--seconds « dix » : nombre entier attendu";
        QTest::newRow("an interval without --watch") << morseArgs({"--expect-interval", "0:10"})
                                                     << "--expect-interval ne va qu'avec --watch";
        // Without a colon the value could mean minutes or hours, so it is refused even though
        // --watch is there.
        QTest::newRow("an interval as minutes")
            << morseArgs({"--watch", "--expect-interval", "10"}) << "--expect-interval « 10 »";
        QTest::newRow("a watch of a tone")
            << ctcss({"--watch"})
            << "l'option --watch ne s'applique pas à « kesta-cli listen ctcss »";
        // A watch may last longer than the hour allowed to a single listening: 31 days are 2678400
        // s, and this is one second more.
        QTest::newRow("a month at most")
            << morseArgs({"--watch", "--seconds", "2678401"}) << "--seconds « 2678401 »";
        QTest::newRow("a device for a recording")
            << ctcss({"--device", "LineIn"}) << "--device ne va pas avec --from";
        QTest::newRow("no such recording")
            << QStringList{"listen", "morse", "--from", m_files.filePath("absent.wav")}
            << "absent.wav » : fichier ou dossier introuvable";
        QTest::newRow("a recording that is a FIFO")
            << QStringList{"listen", "ctcss", "--from", fifo}
            << "fifo.wav » : ce n'est pas un fichier ordinaire";
        QTest::newRow("a folder") << QStringList{"listen", "ctcss", "--from", m_files.path()}
                                  << "ce n'est pas un fichier ordinaire";
        // A profile written under a .wav name: the content decides, not the extension.
        QTest::newRow("not a WAV file")
            << QStringList{"listen", "morse", "--from",
                           profile("notes.wav", R"({"message": "CQ"})", "KESTA26")}
            << "notes.wav » : ce n'est pas un fichier WAV";
        QByteArray cut = wav(tone(88.5, 1));
        // Half a second of sound is left under a header that still announces one second. A
        // definite length that is not reached is an error, unlike the unknown length of a stream.
        cut.chop(cut.size() / 2);
        QTest::newRow("a truncated WAV file")
            << QStringList{"listen", "ctcss", "--from", file("cut.wav", cut)}
            << "cut.wav » : le fichier est tronqué";
    }
    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Run run = runCli(arguments);
        QCOMPARE(run.exitCode, ExitCode::Usage);
        QVERIFY2(run.err.startsWith(QStringLiteral("kesta-cli : ")), qPrintable(run.err));
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Exactly one line break: the explanation stays on one line, with no usage text after it.
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
        QCOMPARE(run.out, QString());
        QVERIFY(run.journal.isEmpty());
    }

    // stdin is read only when it carries a stream: a terminal is refused
    // at once, an empty stream is no WAV.
    void standardInput_data()
    {
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<QString>("message");
        QTest::newRow("a terminal") << true << "--from - : l'entrée standard est un terminal";
        QTest::newRow("nothing") << false
                                 << "--from « entrée standard » : ce n'est pas un fichier WAV";
    }
    void standardInput()
    {
        QFETCH(bool, terminal);
        QFETCH(QString, message);
        // Created for both rows and kept until the run is over, because the slave side must exist
        // while the program has it as its standard input.
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        // An empty path makes runCli() use a pipe and close it at once, which gives the second
        // case: an input that ends before its first byte.
        const Run run = runCli({"listen", "morse", "--from", "-"}, {}, {},
                               terminal ? pty.slavePath() : QString());
        QCOMPARE(run.exitCode, ExitCode::Usage);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(run.out, QString());
    }

    // A pipe that stays open and says nothing more: --seconds bounds the wait
    // (it waited for ever). What came is judged; nothing at all is a failed
    // input.
    void silentPipe_data()
    {
        QTest::addColumn<QByteArray>("sent"); // before the pipe goes quiet
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said"); // on stdout, or else on stderr
        QTest::newRow("nothing")
            << QByteArray() << int(ExitCode::TransferFailed)
            << QStringLiteral("kesta-cli : --from « entrée standard » : rien n'est arrivé en ");
        // Twenty bytes of the 44 in the header reach the end of the format chunk's size, with none
        // of the format itself.
        QTest::newRow("part of the header")
            << wav(tone(88.5, 1)).left(20) << int(ExitCode::Usage)
            << QStringLiteral("kesta-cli : --from « entrée standard » : le fichier est tronqué "
                              ": en-tête incomplet");
        // Only the data size is set to unknown, so the program cannot tell from the header that
        // the sound is over. It has 1.5 s of tone and an open pipe, and must judge that when the 2
        // s are up.
        QByteArray stream = wav(tone(88.5, 1.5));
        qToLittleEndian(quint32(0xFFFFFFFF), stream.data() + 40);
        QTest::newRow("a tone, then nothing")
            << stream << int(ExitCode::Done) << QStringLiteral("nearest=88.5");
    }
    void silentPipe()
    {
        QFETCH(QByteArray, sent);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QTemporaryDir data;
        QProcess process;
        // Started by hand rather than through runCli(), which would close the pipe and so end the
        // silence under test.
        startCli(process, {"listen", "ctcss", "--from", "-", "--seconds", "2"}, data);
        QVERIFY(process.waitForStarted());
        if (!sent.isEmpty()) {
            process.write(sent);
            // Makes sure that the bytes have left this process before the wait for the program's
            // end begins.
            QVERIFY(process.waitForBytesWritten());
        }
        // The write end stays open: no end of file ever comes.
        const Run run = finishCli(process, data);
        QCOMPARE(run.status, QProcess::NormalExit);
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
        // The row's text is looked for on stdout after a success and on stderr otherwise; the line
        // count below holds stderr empty in the first case.
        QVERIFY2((exitCode == ExitCode::Done ? run.out : run.err).contains(said),
                 qPrintable(run.out + run.err));
        QCOMPARE(run.err.count(QLatin1Char('\n')), exitCode == ExitCode::Done ? 0 : 1);
    }

    // The live input end to end: a WAV played into the silent server's sink
    // while kesta-cli records from the default input.
    void live_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("played"); // empty: nothing
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("heard");
        QTest::addColumn<QString>("message"); // in the verdict line, or on stderr

        // The 60 s are an upper bound, not a duration: the program is expected to answer once it
        // has heard the whole message.
        QTest::newRow("morse as expected")
            << QStringList{"listen",       "morse", "--expect-message", "N0CALL/B",
                           "--expect-wpm", "20",    "--seconds",        "60"}
            << wavFile("live-beacon.wav", morse("N0CALL/B", 800, 20)) << int(ExitCode::Done)
            << QStringList{"message=\"N0CALL/B\"", "wpm=20", "tone=800"}
            << QStringLiteral("non vérifié : la tonalité");
        QTest::newRow("ctcss, another tone")
            << QStringList{"listen", "ctcss", "--expect", "91.5", "--seconds", "60"}
            << wavFile("live-88.5.wav", tone(88.5, 5)) << int(ExitCode::Differs)
            << QStringList{"nearest=88.5"} << QStringLiteral("91,5 Hz attendus");
        // The name is given in lower case while the input is called LineIn, so the case of the
        // letters must not matter.
        QTest::newRow("an input by its name")
            << QStringList{"listen", "ctcss", "--device", "linein", "--seconds", "60"}
            << wavFile("live-1750.wav", tone(1750, 5)) << int(ExitCode::Done)
            << QStringList{"nearest=1750.0"} << QString();
        // The monitor of an idle null sink still delivers samples, all of them zero. That is
        // silence, exit 3, and not the input without any data that liveInputGivesNothing() tests.
        QTest::newRow("nothing played")
            << QStringList{"listen", "ctcss", "--seconds", "2"} << QString()
            << int(ExitCode::NothingHeard) << QStringList{}
            << QStringLiteral("rien d'utilisable entendu : aucune tonalité stable");
        // The refusal lists the inputs that are there, so the user can copy a name from it.
        QTest::newRow("no input of that name")
            << QStringList{"listen", "morse", "--device", "Micro USB"} << QString()
            << int(ExitCode::PortUnavailable) << QStringList{}
            << QStringLiteral("--device « Micro USB » : aucune entrée audio de ce nom ; entrées "
                              "présentes : « LineIn »");
    }
    void live()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, played);
        QFETCH(int, exitCode);
        QFETCH(QStringList, heard);
        QFETCH(QString, message);
        // Each row gets a server of its own, so no stream or setting is left over from the row
        // before.
        SoundServer server;
        QString why;
        if (!server.start(&why))
            QSKIP(qPrintable(QStringLiteral("No silent sound server: %1").arg(why)));

        QTemporaryDir data;
        QProcess process;
        startCli(process, arguments, data, server.environment());
        QVERIFY(process.waitForStarted());
        if (!played.isEmpty()) {
            // Played once the program records, so that nothing is missed.
            QVERIFY(server.waitForRecorder(RunTimeoutMs));
            // Returns when the whole file has been played, which may be after the program has its
            // answer; the output waits in the process object until finishCli() reads it.
            QVERIFY(server.play(played));
        }
        const Run run = finishCli(process, data);
        QCOMPARE(run.status, QProcess::NormalExit);
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
        // An empty list marks the rows that end in an error: the message is then expected on
        // stderr, right after the program's name, and stdout stays empty.
        if (heard.isEmpty()) {
            QCOMPARE(run.out, QString());
            QVERIFY2(run.err.contains(QStringLiteral("kesta-cli : ") + message),
                     qPrintable(run.err));
            return;
        }
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), message.isEmpty() ? 1 : 2);
        checkFields(lines.first(), heard);
        if (message.isEmpty())
            return;
        QVERIFY2(lines.at(1).contains(message), qPrintable(lines.at(1)));
        // Journaled with the input it was heard on.
        QCOMPARE(run.journal.size(), 1);
        // No --device was given in the rows that get here, so the program must have found out the
        // name of the default input by itself.
        QCOMPARE(run.journal.first().record.hearing.input, QStringLiteral("LineIn"));
        QVERIFY(!run.journal.first().record.hearing.fromFile);
    }

    // Ctrl+C while listening: stopped at once, nothing judged or kept.
    void liveInterrupted()
    {
        SoundServer server;
        QString why;
        if (!server.start(&why))
            QSKIP(qPrintable(QStringLiteral("No silent sound server: %1").arg(why)));
        QTemporaryDir data;
        QProcess process;
        // Ten minutes are asked for, far beyond the limit of a run, so an end before it can only
        // come from the signal.
        startCli(process, {"listen", "morse", "--expect-message", "N0CALL", "--seconds", "600"},
                 data, server.environment());
        QVERIFY(process.waitForStarted());
        // The signal must arrive while the program is recording, not while it is starting up.
        QVERIFY(server.waitForRecorder(RunTimeoutMs));
        ::kill(pid_t(process.processId()), SIGINT);
        const Run run = finishCli(process, data);
        // A process ended by the signal itself would be reported as a crash. A normal exit shows
        // that the program caught it and closed down in its own way.
        QVERIFY2(run.status == QProcess::NormalExit, qPrintable(run.err));
        QCOMPARE(run.exitCode, ExitCode::Interrupted);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(QStringLiteral("kesta-cli : interrompu")), qPrintable(run.err));
        QVERIFY(run.journal.isEmpty());
    }

    // The input gone while listening (here the whole sound server): a
    // failure, said, never a hang nor a verdict.
    void liveInputGone()
    {
        SoundServer server;
        QString why;
        if (!server.start(&why))
            QSKIP(qPrintable(QStringLiteral("No silent sound server: %1").arg(why)));
        QTemporaryDir data;
        QProcess process;
        startCli(process, {"listen", "morse", "--expect-message", "N0CALL", "--seconds", "600"},
                 data, server.environment());
        QVERIFY(process.waitForStarted());
        QVERIFY(server.waitForRecorder(RunTimeoutMs));
        // Stopped once the recording is under way, so the case is a loss of the input and not a
        // failure to open it.
        server.stop();
        const Run run = finishCli(process, data);
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, ExitCode::TransferFailed);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(QStringLiteral("kesta-cli : LineIn : ")), qPrintable(run.err));
        QVERIFY(run.journal.isEmpty());
    }

    // --watch on the live input: each identification printed as it is
    // heard; the input gone is survived (tried again, the gap counted); Ctrl+C
    // ends the watch as any end does, with its summary.
    void liveWatch()
    {
        SoundServer server;
        QString why;
        if (!server.start(&why))
            QSKIP(qPrintable(QStringLiteral("No silent sound server: %1").arg(why)));
        const QString beacon = wavFile("live-watch.wav", morse("N0CALL/B", 800, 20));
        QTemporaryDir data;
        QProcess process;
        // No --seconds is given, so the watch has no end of its own, and the test has to stop it.
        startCli(process,
                 {"listen", "morse", "--watch", "--expect-message", "N0CALL/B", "--expect-wpm",
                  "20", "--json"},
                 data, server.environment());
        QVERIFY(process.waitForStarted());
        QVERIFY(server.waitForRecorder(RunTimeoutMs));
        QVERIFY(server.play(beacon));
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        // Reading takes the bytes out of the process object, so they are gathered in `out` and
        // searched as a whole: the text looked for may arrive in two pieces.
        while (!out.contains("\"kind\":\"identification\"") && clock.elapsed() < RunTimeoutMs) {
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
        }
        QVERIFY2(out.contains("\"message\":\"N0CALL/B\""), out.constData());
        QVERIFY(process.state() == QProcess::Running); // a watch goes on
        // The sound server is not started again, so the program is stopped while it is still
        // trying to get its input back.
        server.stop();
        QByteArray err;
        clock.restart();
        // Only stderr is read here. What the program prints on stdout in the meantime stays
        // buffered and is returned by finishCli().
        while (!err.contains("reprendra") && clock.elapsed() < RunTimeoutMs) {
            process.waitForReadyRead(100);
            err += process.readAllStandardError();
        }
        QVERIFY2(err.contains("la surveillance reprendra"), err.constData());
        QVERIFY(process.state() == QProcess::Running);
        ::kill(pid_t(process.processId()), SIGINT);
        Run run = finishCli(process, data);
        // finishCli() returned only the output not read before, so the part gathered above goes in
        // front, in the order it was printed.
        run.out = QString::fromUtf8(out) + run.out;
        QCOMPARE(run.status, QProcess::NormalExit);
        // Done and not Interrupted: Ctrl+C is the usual way to end a watch, so it keeps the status
        // its hearings earned.
        QVERIFY2(run.exitCode == ExitCode::Done, qPrintable(run.out + run.err));
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QJsonObject first = QJsonDocument::fromJson(lines.first().toUtf8()).object();
        QVERIFY(first.value("conforms").toBool());
        // On a live input each identification carries the time of day, in ISO form, and not only
        // the seconds elapsed.
        QVERIFY(QDateTime::fromString(first.value("time").toString(), Qt::ISODate).isValid());
        const QJsonObject summary = QJsonDocument::fromJson(lines.constLast().toUtf8()).object();
        QCOMPARE(summary.value("kind").toString(), QStringLiteral("summary"));
        QVERIFY(summary.value("stopped").toBool());
        QCOMPARE(summary.value("identifications").toInt(), 1);
        QCOMPARE(summary.value("gaps").toInt(), 1);
        QVERIFY(run.out.contains(QStringLiteral("\"kind\":\"gap\"")));
        // The gap is printed and counted in the summary, but only the identification is kept in
        // the journal.
        QCOMPARE(run.journal.size(), 1);
    }

    // An input that is there but gives nothing is a failed input, exit 4,
    // whatever --seconds says (under 7 s it used to pass for silence, exit
    // 3); one the sound server suspended does not open (it used to hang for
    // good): exit 2, within a few seconds. Never a verdict, never a hang.
    void liveInputGivesNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("suspended");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // The program waits 5 s although 2 were asked for; a shorter wait could not tell a dead
        // input from one that is slow to start.
        QTest::newRow("no sound, 2 s asked")
            << QStringList{"listen", "ctcss", "--device", "Dead", "--seconds", "2"} << false
            << int(ExitCode::TransferFailed)
            << QStringLiteral("Dead : l'entrée audio n'a donné aucun son en 5,0 s");
        QTest::newRow("no sound, 20 s asked")
            << QStringList{"listen", "morse", "--device", "Dead", "--seconds", "20"} << false
            << int(ExitCode::TransferFailed)
            << QStringLiteral("Dead : L'entrée audio « Dead » n'a donné aucun son en 10 s");
        // No device is named, so the suspended source is the default one. The failure comes at the
        // opening, hence another exit code than for an input that opens and stays mute.
        QTest::newRow("a suspended source")
            << QStringList{"listen", "ctcss", "--seconds", "2"} << true
            << int(ExitCode::PortUnavailable)
            << QStringLiteral("L'entrée audio « LineIn » ne s'ouvre pas en 3 s : le système de "
                              "son l'a peut-être suspendue");
    }
    void liveInputGivesNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, suspended);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        SoundServer server;
        QString why;
        if (!server.start(&why))
            QSKIP(qPrintable(QStringLiteral("No silent sound server: %1").arg(why)));
        // The fault is put in place before the program starts, and its success is checked: with a
        // healthy input the run would end as plain silence.
        QVERIFY(suspended ? server.pactl({"suspend-source", "mic", "1"}) : server.addDeadSource());
        const Run run = runCli(arguments, {}, server.environment());
        QCOMPARE(run.status, QProcess::NormalExit);
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.startsWith(QStringLiteral("kesta-cli : ") + message), qPrintable(run.err));
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
        QVERIFY(run.journal.isEmpty());
    }

    // A live input of float samples is cleaned as a file's: one NaN in a
    // message left nothing decoded (exit 3).
    void liveFloatInputCleaned()
    {
        SoundServer server;
        QString why;
        if (!server.start(&why))
            QSKIP(qPrintable(QStringLiteral("No silent sound server: %1").arg(why)));
        QVERIFY(server.addFloatInput());
        const QList<qint16> keyed = morse("N0CALL/B", 800, 20);
        QList<float> samples;
        // Dividing by 32768 maps the 16-bit range onto -1 to just under 1, the usual range of
        // float samples.
        for (const qint16 s : keyed)
            samples << float(s) / 32768;
        // Half a second is the silence before the keying, so the NaN falls 2000 samples into the
        // message and not into the quiet before it. One such value spreads through any running sum
        // or filter it enters.
        samples[qsizetype(0.5 * Rate) + 2000] = std::numeric_limits<float>::quiet_NaN();
        // A RIFF/WAVE file of 32-bit float mono samples.
        QByteArray bytes("RIFF____WAVEfmt ");
        // Writes the low `size` bytes of the value. In little-endian order these come first, so
        // le(3, 2) gives 03 00 and one function serves both field widths.
        const auto le = [&bytes](quint32 v, int size) {
            char b[4];
            qToLittleEndian(v, b);
            bytes.append(b, size);
        };
        // The same fields as in wav(), with four bytes a sample: the format code, one channel, the
        // rate, rate * 4 bytes per second, 4 bytes per frame and 32 bits.
        le(16, 4);
        le(3, 2); // IEEE float
        le(1, 2);
        le(Rate, 4);
        le(Rate * 4, 4);
        le(4, 2);
        le(32, 2);
        bytes += "data";
        le(quint32(samples.size() * 4), 4);
        // The floats are copied bit for bit, so the NaN reaches the file unchanged.
        for (const float f : samples)
            le(std::bit_cast<quint32>(f), 4);
        // Fills the four placeholder bytes after the RIFF tag, now that the length is known: the
        // whole file less the tag and the size.
        qToLittleEndian(quint32(bytes.size() - 8), bytes.data() + 4);
        const QString played = file("nan.wav", bytes);

        QTemporaryDir data;
        QProcess process;
        startCli(process,
                 {"listen", "morse", "--device", "FloatIn", "--expect-message", "N0CALL/B",
                  "--seconds", "60", "--no-journal"},
                 data, server.environment());
        QVERIFY(process.waitForStarted());
        QVERIFY(server.waitForRecorder(RunTimeoutMs));
        // Played into the sink whose monitor feeds FloatIn; the default sink would be heard on
        // LineIn instead.
        QVERIFY(server.play(played, QStringLiteral("float")));
        const Run run = finishCli(process, data);
        QVERIFY2(run.exitCode == ExitCode::Done, qPrintable(run.err));
        checkFields(run.out.section(QLatin1Char('\n'), 0, 0), {"message=\"N0CALL/B\""});
    }

    // listen --list-inputs: the names --device takes, the default marked.
    void listInputs()
    {
        SoundServer server;
        QString why;
        if (!server.start(&why))
            QSKIP(qPrintable(QStringLiteral("No silent sound server: %1").arg(why)));
        const Run run = runCli({"listen", "--list-inputs"}, {}, server.environment());
        QCOMPARE(run.exitCode, ExitCode::Done);
        // A tab separates the name from the mark, so a name with spaces can still be cut out
        // whole.
        QVERIFY2(run.out.contains(QStringLiteral("LineIn\t(par défaut)")), qPrintable(run.out));
    }

    // Without any sound server the live input cannot be opened: exit 2 and
    // a French reason, never a hang; recordings are still heard.
    void noSoundServer()
    {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QProcessEnvironment env;
        // The runtime folder is empty and the address points to a socket that does not exist. Both
        // are set so that the library cannot fall back on the sound server of the user's session.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("PULSE_SERVER"),
                   QStringLiteral("unix:") + runtime.filePath(QStringLiteral("absent")));
        const Run run = runCli({"listen", "ctcss", "--seconds", "1"}, {}, env);
        QCOMPARE(run.exitCode, ExitCode::PortUnavailable);
        QCOMPARE(run.out, QString());
        // kesta-cli's own message first, with what to do instead; not the
        // sound library's lines (they come back with -v).
        QVERIFY2(run.err.startsWith(QStringLiteral("kesta-cli : ")), qPrintable(run.err));
        // The message has to offer the way that still works without a sound server: listening to a
        // recording.
        QVERIFY2(run.err.contains(QStringLiteral("--from FICHIER.wav")), qPrintable(run.err));
        QVERIFY2(!run.err.contains(QStringLiteral("PulseAudioService")), qPrintable(run.err));
        const Run listing = runCli({"listen", "--list-inputs"}, {}, env);
        QVERIFY2(listing.exitCode == ExitCode::PortUnavailable, qPrintable(listing.err));
        QVERIFY2(listing.err.startsWith(QStringLiteral("kesta-cli : ")), qPrintable(listing.err));

        // The same environment as above, so this shows that a recording is heard without opening
        // any sound input.
        const Run file =
            runCli({"listen", "ctcss", "--from", wavFile("no-server.wav", tone(100, 3))}, {}, env);
        QCOMPARE(file.exitCode, ExitCode::Done);
        checkFields(file.out, {"nearest=100.0"});
    }
};

// Makes the main function that runs the private slots as tests. The generated code included below
// must follow the class, since a class with Q_OBJECT defined in a source file has no header from
// which it could be built separately.
QTEST_MAIN(tst_Listen)
#include "tst_listen.moc"
