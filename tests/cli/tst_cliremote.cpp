/*
 * Runs the kesta-cli program as a child process against network ports, then checks its exit
 * status, its messages, its journal and the bytes that reached the far end. The tests go through
 * runCli, which sets the child's environment, keeps this process's event loop turning while it
 * waits, and returns a Run. One shared site, started before the tests and stopped after them,
 * serves the uploads and sequencer exchanges, and a test asks whether it is ready before using its
 * addresses. The servers that misbehave live in this same process, so they answer only while
 * runCli turns the loop.
 */
#include "ExitCode.h"
#include "FakeServer.h"
#include "Journal.h"
#include "KeyerEncoding.h"
#include "RemoteSite.h"
#include "SequencerPlayer.h"
#include "Simulator.h"
#include "UploadPlan.h"

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Far above what a run needs, even through a server that never answers.
constexpr int RunTimeoutMs = 90000;

struct Run
{
    // Stays -1 when the process does not start, as runCli then returns the Run untouched.
    int exitCode = -1;
    QString out;
    QString err;
    QList<JournalEntry> journal;
};

// Joins the frames in plan order with nothing between them: the pseudo-terminal yields a plain
// byte stream in which the limits of the steps cannot be seen.
QByteArray concatenated(const Upload::Plan &plan)
{
    QByteArray bytes;
    for (const Upload::Step &step : plan)
        bytes += step.frame();
    return bytes;
}

} // namespace

// kesta-cli with --port rfc2217://... and tcp://...: the real ser2net in front
// of a pseudo-terminal the test plays, and servers that fail.
class tst_CliRemote : public QObject
{
    Q_OBJECT

private:
    SharedSite m_site;
    // Shared by all the runs of the class, while the data directory is new for each run.
    QTemporaryDir m_runtime;

    // Starts the program, waits at most RunTimeoutMs for it to end, then gathers what it left. It
    // must be called from the thread that owns the simulator and the servers, since their slots
    // run inside its wait.
    Run runCli(const QStringList &arguments)
    {
        // A new directory for each run, so the journal holds the entries of that run alone;
        // upload() counts on finding exactly one. It is deleted when this function returns, so the
        // journal has to be read before that.
        QTemporaryDir data;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(KESTA_CLI_PATH), arguments);
        Run run;
        if (!process.waitForStarted())
            return run;
        QElapsedTimer clock;
        clock.start();
        // The event loop turns meanwhile: the test's simulator and servers
        // answer from it.
        while (process.state() != QProcess::NotRunning && clock.elapsed() < RunTimeoutMs) {
            // Waiting on the process does not deliver the events of other objects, hence
            // processEvents after it. Both waits are short so that neither the child nor the
            // servers are kept waiting long.
            process.waitForFinished(5);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        // Past the time limit the child is killed, then waited for, so that it has ended before
        // its output is read.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
        run.exitCode = process.exitCode();
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        run.journal = Journal(data.filePath(QStringLiteral("kesta/journal"))).entries();
        return run;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        m_site.start();
    }
    void cleanupTestCase() { m_site.stop(); }

    // An upload to a remote site: exit 0, the page's bytes at the module, the
    // address in the report and the journal; over rfc2217:// -v says that
    // the control lines were not confirmed, and so does the journal.
    void upload_data()
    {
        QTest::addColumn<bool>("rfc2217");
        QTest::newRow("rfc2217") << true;
        QTest::newRow("tcp") << false;
    }
    void upload()
    {
        QFETCH(bool, rfc2217);
        if (!m_site.ready(RunTimeoutMs))
            return;
        const QString where = rfc2217 ? m_site->rfc2217Address() : m_site->tcpAddress();
        const Run run = runCli({"repeater", "--port", where, "--message", "CQ DE F1ABC", "-v"});
        QVERIFY2(run.exitCode == ExitCode::Done, qPrintable(run.err));
        // The run is given no squelch option, so the comparison holds only if the command's own
        // settings equal these: 3.0 s of squelch and the defaults of RepeaterSettings for the
        // rest.
        const Upload::Plan plan =
            Upload::repeaterPlan(Keyer::PadMessage(QStringLiteral("CQ DE F1ABC")), [] {
                Keyer::RepeaterSettings s;
                s.squelchSeconds = 3.0;
                return s;
            });
        QCOMPARE(m_site->pty().readAvailable().toHex(' '), concatenated(plan).toHex(' '));
        QVERIFY2(run.out.contains(where), qPrintable(run.out));
        QCOMPARE(run.journal.size(), 1);
        QCOMPARE(run.journal[0].record.device, where);
        QCOMPARE(run.journal[0].record.port, 0);
        QCOMPARE(run.err.contains(QStringLiteral("DTR, RTS")), rfc2217);
        QCOMPARE(run.journal[0].record.notes.size(), rfc2217 ? 1 : 0);
    }

    // The sequencer over both ways of reaching the site: identify and read.
    void sequencer_data()
    {
        QTest::addColumn<bool>("rfc2217");
        QTest::newRow("rfc2217") << true;
        QTest::newRow("tcp") << false;
    }
    void sequencer()
    {
        QFETCH(bool, rfc2217);
        if (!m_site.ready(RunTimeoutMs))
            return;
        // Plays the module on the master side of the pseudo-terminal. It has to outlive both runs
        // below.
        Simulator simulator(m_site->pty().masterFd());
        simulator.addPlayer(std::make_unique<SequencerPlayer>());
        const QString where = rfc2217 ? m_site->rfc2217Address() : m_site->tcpAddress();
        const Run identify = runCli({"sequencer", "--port", where, "identify"});
        QVERIFY2(identify.exitCode == ExitCode::Done, qPrintable(identify.err));
        QVERIFY2(identify.out.contains(QStringLiteral("KESTA15 simulateur")),
                 qPrintable(identify.out));
        // The first run's connection must be released before the second run opens the site, or the
        // second could find it in use.
        QVERIFY(m_site->waitUntilFree(m_site->rfc2217Port(), RunTimeoutMs));
        const Run read = runCli({"sequencer", "--port", where, "read"});
        QVERIFY2(read.exitCode == ExitCode::Done, qPrintable(read.err));
        QVERIFY2(read.out.contains(QStringLiteral("channels=4")), qPrintable(read.out));
    }

    // Refusals and failures: the documented exit status and a message that
    // names what went wrong.
    void failures_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("no port") << "rfc2217://site" << int(ExitCode::Usage)
                                 << "le port réseau manque";
        QTest::newRow("user name")
            << "rfc2217://me@site:2217" << int(ExitCode::Usage) << "nom d'utilisateur";
        QTest::newRow("unknown scheme")
            << "telnet://site:23" << int(ExitCode::Usage) << "n'est pas un accès connu";
        QTest::newRow("connection refused")
            << "refused" << int(ExitCode::PortUnavailable) << "connexion refusée";
        // The .invalid domain is reserved and never resolves, so this row needs no particular
        // network.
        QTest::newRow("host that does not resolve")
            << "rfc2217://kesta-test.invalid:2217" << int(ExitCode::PortUnavailable)
            << "kesta-test.invalid";
        QTest::newRow("accepts and never speaks")
            << "silent" << int(ExitCode::PortUnavailable) << "n'a pas accepté l'option COM-PORT";
        QTest::newRow("floods bytes")
            << "flood" << int(ExitCode::PortUnavailable) << "n'a pas accepté l'option COM-PORT";
        QTest::newRow("endless subnegotiation")
            << "endless" << int(ExitCode::PortUnavailable) << "sous-négociation Telnet sans fin";
        QTest::newRow("refuses the line settings")
            << "wrongBaud" << int(ExitCode::PortUnavailable) << "réponse 00 00 25 80";
        QTest::newRow("port already in use at ser2net")
            << "inUse" << int(ExitCode::PortUnavailable) << "Port already in use";
        // Over tcp:// the refusal comes once the link is open, during the
        // upload; the module has none of it.
        QTest::newRow("tcp port already in use at ser2net")
            << "inUseTcp" << int(ExitCode::TransferFailed) << "« Port already in use »";
        QTest::newRow("server closes mid-upload")
            << "closes" << int(ExitCode::TransferFailed) << "a pu recevoir une partie";
    }
    void failures()
    {
        QFETCH(QString, port);
        QFETCH(int, exitCode);
        QFETCH(QString, said);

        // These three are declared outside the branches so that the chosen server, or the
        // connection that occupies the site, lasts until the run is over.
        ClosingServer closing;
        std::unique_ptr<FakeServer> hostile;
        QTcpSocket holder;
        const QHash<QString, FakeServer::Mode> modes{
            {QStringLiteral("silent"), FakeServer::Mode::Silent},
            {QStringLiteral("flood"), FakeServer::Mode::Flood},
            {QStringLiteral("endless"), FakeServer::Mode::EndlessSubnegotiation},
            {QStringLiteral("wrongBaud"), FakeServer::Mode::Rfc2217}};
        if (port == QLatin1String("refused")) {
            port = QStringLiteral("tcp://127.0.0.1:%1").arg(freeLocalPort());
        } else if (port == QLatin1String("closes")) {
            port = closing.address("tcp");
        } else if (port.startsWith(QLatin1String("inUse"))) {
            if (!m_site.ready(RunTimeoutMs))
                return;
            const bool tcp = port == QLatin1String("inUseTcp");
            QVERIFY(m_site->occupy(holder, tcp ? m_site->tcpPort() : m_site->rfc2217Port(),
                                   RunTimeoutMs));
            port = tcp ? m_site->tcpAddress() : m_site->rfc2217Address();
        } else if (modes.contains(port)) {
            Rfc2217Details details;
            // The fake server answers 9600 baud, which is 0x2580, sent as the four bytes 00 00 25
            // 80 that the "wrongBaud" row looks for in the message.
            details.baudAnswer = 9600;
            hostile = std::make_unique<FakeServer>(modes.value(port), details);
            port = hostile->address("rfc2217");
        }
        const Run run = runCli({"repeater", "--port", port, "--message", "CQ DE F1ABC"});
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
        QVERIFY2(run.err.contains(said), qPrintable(run.err));
        // By now port holds the real address, no longer the keyword. The scheme and the expected
        // text together single out the "inUseTcp" row, where the message must not say that the
        // module may have received a part, unlike the "closes" row.
        if (port.startsWith(QLatin1String("tcp://127.0.0.1:")) && said.contains("in use"))
            QVERIFY2(!run.err.contains(QStringLiteral("a pu recevoir")), qPrintable(run.err));
    }

    // An RFC 2217 server that sets the line, then never confirms that it took
    // the request: the sequencer's exchange fails with the link's reason (it
    // said « réponse incomplète du module », as if the module had answered
    // in part).
    void sequencerServerStalls()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QTcpSocket *accepted = nullptr;
        // Kept between reads, because TCP may split a request or deliver several at once.
        QByteArray pending;
        const QByteArray subnegotiation("\xff\xfa\x2c"); // IAC SB COM-PORT-OPTION
        const QByteArray end("\xff\xf0");                // IAC SE
        connect(&server, &QTcpServer::newConnection, this, [&] {
            accepted = server.nextPendingConnection();
            accepted->write("\xff\xfd\x2c"); // DO COM-PORT-OPTION
            connect(accepted, &QTcpSocket::readyRead, this, [&] {
                // Every request answered as asked, but the signature.
                pending += accepted->readAll();
                // Takes out every complete request; an unfinished one stays in pending until more
                // bytes arrive.
                for (;;) {
                    const qsizetype start = pending.indexOf(subnegotiation);
                    const qsizetype stop = start < 0 ? -1 : pending.indexOf(end, start);
                    if (stop < 0)
                        break;
                    const char command = pending.at(start + subnegotiation.size());
                    const qsizetype value = start + subnegotiation.size() + 1;
                    // Command 0 is the signature, left unanswered. The others are echoed with 100
                    // added to the command, as RFC 2217 servers do: ff fa 2c 01 00 00 25 80 ff f0
                    // is answered ff fa 2c 65 00 00 25 80 ff f0.
                    if (command != 0) {
                        accepted->write(subnegotiation + char(command + 100) +
                                        pending.mid(value, stop - value) + end);
                    }
                    // Also drops whatever came before the request, such as plain Telnet
                    // negotiation.
                    pending.remove(0, stop + end.size());
                }
            });
        });
        const Run run =
            runCli({"sequencer", "--port",
                    QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.serverPort()), "read"});
        // The link did open, so the status is that of a failed transfer and not of an unavailable
        // port.
        QVERIFY2(run.exitCode == ExitCode::TransferFailed, qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("échec de l'échange")) &&
                     run.err.contains(QStringLiteral("n'a pas confirmé la réception")),
                 qPrintable(run.err));
    }
};

// Creates a QCoreApplication, which the event loop turned in runCli needs.
QTEST_GUILESS_MAIN(tst_CliRemote)
#include "tst_cliremote.moc"
