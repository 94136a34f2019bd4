#include "ModulePlayer.h"
#include "PortCatalog.h"
#include "PseudoTerminal.h"
#include "SequencerPlayer.h"
#include "SerialLink.h"
#include "Simulator.h"

#include "RuntimeFolder.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A bound that only proves that nothing hung.
constexpr int HangMs = 15000;

// kesta-sim run as a program, with a runtime folder of the test's own.
class SimProcess
{
public:
    explicit SimProcess(const RuntimeFolder &runtime)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        m_process.setProcessEnvironment(env);
    }
    ~SimProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(HangMs);
        }
    }

    void start(const QStringList &arguments)
    {
        m_process.start(QStringLiteral(KESTA_SIM_PATH), arguments);
    }
    // Waits until its report holds `text`.
    bool waitForOutput(const QByteArray &text, int timeoutMs = HangMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!output().contains(text) && !deadline.hasExpired() &&
               m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(50);
        return output().contains(text);
    }
    QByteArray output()
    {
        m_out += m_process.readAllStandardOutput();
        return m_out;
    }
    // Signals it and waits for it to end; false when it did not.
    bool stop(int signal)
    {
        ::kill(pid_t(m_process.processId()), signal);
        return m_process.waitForFinished(HangMs);
    }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_out;
};

bool isLink(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

class tst_Simulator : public QObject
{
    Q_OBJECT

private slots:
    void ctcssFrames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("words");
        QTest::newRow("88.5") << QByteArray("\x49\x09", 2) << "KESTA23: tone 9 (88.5)";
        QTest::newRow("1Khz") << QByteArray("\x49\x00", 2) << "KESTA23: tone 0 (1Khz)";
        QTest::newRow("3500*") << QByteArray("\x49\x3F", 2) << "KESTA23: tone 63 (3500*)";
        QTest::newRow("beyond the table")
            << QByteArray("\x49\x40", 2)
            << "KESTA23: malformed frame (tone 64 is beyond the table)";
        QTest::newRow("too long") << QByteArray("\x49\x09\x09", 3)
                                  << "KESTA23: malformed frame (3 bytes, expected 2)";
    }
    void ctcssFrames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, words);
        Kesta23Player player;
        QVERIFY(player.accepts(frame));
        QByteArray reply;
        QCOMPARE(player.describe(frame, &reply), QStringList{words});
        QVERIFY(reply.isEmpty());
    }

    // The simulator on one side of a pseudo-terminal, a link on the other:
    // frames sent with a pause between them are reported one by one.
    void reportsFramesFromALink()
    {
        PseudoTerminal pty;
        Simulator sim(pty.masterFd());
        sim.addPlayer(std::make_unique<Kesta23Player>());
        QStringList lines;
        connect(&sim, &Simulator::report, this, [&lines](const QString &l) { lines.append(l); });
        QSignalSpy frames(&sim, &Simulator::frameReceived);
        QSignalSpy starts(&sim, &Simulator::frameStarted);

        SerialLink link(QStringLiteral("kesta23_com"), SerialLink::ControlLines::Asserted);
        link.setCatalog(PortCatalog({{50, pty.slavePath()}}));
        link.setPortPrompt([](const PortCatalog &) { return 50; });
        QVERIFY(link.Open());
        QVERIFY(link.Write(QByteArray("\x49\x09", 2)));
        QTRY_COMPARE(frames.count(), 1);
        QCOMPARE(starts.count(), 1);
        QVERIFY(link.Write(QByteArray("\x49\x3F", 2)));
        QVERIFY(link.Close());
        QTRY_COMPARE(frames.count(), 2);
        QCOMPARE(starts.count(), 2);

        QCOMPARE(lines, (QStringList{QStringLiteral("<- 49 09"),
                                     QStringLiteral("   KESTA23: tone 9 (88.5)"),
                                     QStringLiteral("<- 49 3F"),
                                     QStringLiteral("   KESTA23: tone 63 (3500*)")}));
    }

    // Bytes that keep coming without a pause are cut into frames of at most
    // 4096 bytes, said in the report, and the simulator keeps answering. A
    // socket pair stands for the line: what is written is there to read at
    // once, whatever the machine's load.
    void floodIsCutIntoFrames()
    {
        int ends[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
        const int program = ends[1];
        Simulator sim(ends[0]);
        sim.addPlayer(std::make_unique<SequencerPlayer>());
        QStringList lines;
        connect(&sim, &Simulator::report, this, [&lines](const QString &l) { lines.append(l); });
        QSignalSpy frames(&sim, &Simulator::frameReceived);
        QSignalSpy replies(&sim, &Simulator::replySent);

        const QByteArray flood(2 * Simulator::MaxFrameBytes + 100, '\x55');
        QCOMPARE(::write(program, flood.constData(), size_t(flood.size())), ssize_t(flood.size()));
        QTRY_COMPARE(frames.count(), 3);
        QCOMPARE(frames[0].first().toByteArray().size(), Simulator::MaxFrameBytes);
        QCOMPARE(frames[1].first().toByteArray().size(), Simulator::MaxFrameBytes);
        QCOMPARE(frames[2].first().toByteArray().size(), 100);
        QCOMPARE(lines.filter(QStringLiteral("frame cut at 4096 bytes")).size(), 2);

        // Still answering.
        QCOMPARE(::write(program, "\xFD\xFC", 2), ssize_t(2));
        QVERIFY(replies.wait(HangMs));
        ::close(program);
        ::close(ends[0]);
    }

    // The program's side takes no more bytes (it does not read): an answer
    // waits a bounded time, is dropped with a word in the report, and the
    // simulator still ends on SIGTERM.
    void answerDroppedWhenTheProgramDoesNotRead()
    {
        RuntimeFolder runtime;
        PseudoTerminal pty;
        QVERIFY(pty.stallProgramSide());
        SimProcess sim(runtime);
        sim.start({QStringLiteral("--device"), pty.slavePath()});
        QVERIFY2(sim.waitForOutput("Listening on"), sim.output().constData());
        QVERIFY(pty.write(QByteArray("\xFD\xFC", 2)));
        QVERIFY2(sim.waitForOutput("answer dropped: the program does not read"),
                 sim.output().constData());
        QVERIFY(sim.stop(SIGTERM));
        QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    }

    // Ctrl+C or kill: the simulator removes its COM50 link and ends.
    void stopSignalRemovesTheLink_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void stopSignalRemovesTheLink()
    {
        QFETCH(int, signal);
        RuntimeFolder runtime;
        SimProcess sim(runtime);
        sim.start({});
        QVERIFY2(sim.waitForOutput("Linked as COM50"), sim.output().constData());
        QVERIFY(isLink(runtime.linkPath()));
        QVERIFY(sim.stop(signal));
        QVERIFY(!isLink(runtime.linkPath()));
    }

    // A link left by a simulator that was killed outright leads nowhere; the
    // next simulator removes it, even one listening on a device of its own.
    void staleLinkIsRemovedAtStart()
    {
        RuntimeFolder runtime;
        {
            SimProcess killed(runtime);
            killed.start({});
            QVERIFY2(killed.waitForOutput("Linked as COM50"), killed.output().constData());
            QVERIFY(killed.stop(SIGKILL));
        }
        QVERIFY(isLink(runtime.linkPath())); // left behind

        PseudoTerminal pty;
        SimProcess next(runtime);
        next.start({QStringLiteral("--device"), pty.slavePath()});
        QVERIFY2(next.waitForOutput("Removed a stale COM50 link"), next.output().constData());
        QVERIFY(!isLink(runtime.linkPath()));
    }

    // Option values are bounded: a value outside them is refused with a
    // clear message before anything starts.
    void optionBounds_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("refused"); // empty: accepted
        QTest::newRow("huge split delay")
            << QStringList{"--kesta15-split", "3", "--kesta15-split-delay", "2000000000"}
            << "--kesta15-split-delay";
        QTest::newRow("negative late") << QStringList{"--kesta15-late", "-5"} << "--kesta15-late";
        QTest::newRow("cut not a number") << QStringList{"--kesta15-cut", "abc"} << "--kesta15-cut";
        QTest::newRow("split in no piece")
            << QStringList{"--kesta15-split", "0"} << "--kesta15-split";
        QTest::newRow("noise not hex") << QStringList{"--kesta15-noise", "zz"} << "--kesta15-noise";
        QTest::newRow("longest delays")
            << QStringList{"--kesta15-split", "256",  "--kesta15-split-delay", "60000",
                           "--kesta15-late",  "60000"}
            << QString();
    }
    void optionBounds()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, refused);
        RuntimeFolder runtime;
        SimProcess sim(runtime);
        sim.start(arguments);
        if (refused.isEmpty()) {
            QVERIFY2(sim.waitForOutput("Module port"), sim.output().constData());
            QVERIFY(sim.stop(SIGTERM));
            return;
        }
        QVERIFY(sim.process().waitForFinished(HangMs));
        QCOMPARE(sim.process().exitCode(), 2);
        const QString error = QString::fromLocal8Bit(sim.process().readAllStandardError());
        QVERIFY2(error.startsWith(QStringLiteral("kesta-sim: ") + refused + QStringLiteral(": ")),
                 qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(tst_Simulator)
#include "tst_simulator.moc"
