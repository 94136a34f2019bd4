#include "FakeServer.h"
#include "NetworkLink.h"
#include "PortAddress.h"
#include "Profile.h"
#include "RemoteSite.h"
#include "ReplyReceiver.h"
#include "SequencerPlayer.h"
#include "SequencerSession.h"
#include "SerialLink.h"
#include "Simulator.h"
#include "UploadRunner.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Clock = LineRecorder::Clock;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

// Bounds that only prove that nothing hung: far above what each step needs.
constexpr qint64 OpenBoundMs = NetworkLink::ConnectTimeoutMs + 5000;
constexpr qint64 FaultBoundMs = NetworkLink::RoundTripTimeoutMs + 10000;
constexpr int ArrivalMs = 20000;

PortAddress address(const QString &text)
{
    const PortAddress::Parsed parsed = PortAddress::parse(text);
    return parsed.address.value_or(PortAddress{});
}

// A module's settings with something to send: the keyers' message is empty
// at start-up, which makes no upload.
Profile withMessage(Module module)
{
    Profile profile = Profile::defaults(module);
    profile.message = QStringLiteral("DE F0ABC/B QRV");
    return profile;
}

qint64 msBetween(Clock::time_point from, Clock::time_point to)
{
    return duration_cast<milliseconds>(to - from).count();
}

// A site, on a thread of its own, that refuses the one client it takes as
// ser2net does when its port is held (words, then the end of the
// connection), at the moment the test asks: while the test holds its own
// thread, so that both the words and the reset are there before kesta
// looks, and its next write fails on the reset.
class RefusingSite
{
public:
    RefusingSite()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&at), size) != 0 ||
            ::listen(m_listener, 1) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&at), &size) != 0)
            return;
        m_port = ntohs(at.sin_port);
        m_thread = std::thread([this] {
            const int client = ::accept(m_listener, nullptr, nullptr);
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_go; });
            if (client >= 0) {
                const QByteArray words = FakeServer::RefusalText;
                [[maybe_unused]] const ssize_t n = ::write(client, words.constData(), words.size());
                const linger reset{1, 0};
                ::setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                ::close(client);
            }
            m_done = true;
            m_wake.notify_all();
        });
    }
    ~RefusingSite()
    {
        refuse();
        if (m_thread.joinable()) {
            // Not connected to: the accept ends with the listener.
            ::shutdown(m_listener, SHUT_RDWR);
            m_thread.join();
        }
        if (m_listener >= 0)
            ::close(m_listener);
    }
    QString address() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_port); }
    // Refuses the client now and returns once the connection is reset.
    void refuse()
    {
        std::unique_lock lock(m_mutex);
        m_go = true;
        m_wake.notify_all();
        if (m_thread.joinable())
            m_wake.wait(lock, [this] { return m_done; });
    }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_go = false;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace

// A module at a remote site: the link over the real ser2net in front of a
// pseudo-terminal the test plays, and over servers written here.
class tst_NetworkLink : public QObject
{
    Q_OBJECT

private:
    SharedSite m_site;

    // Checks the bytes that reached the module against the plan, every frame
    // exactly and, with `timed`, the times: after each frame, the module's
    // pause before the next frame begins, and the upload done only after
    // the last byte came. (At the terminal the frames take no time on a
    // line: the time kesta also leaves for that is slack here.) The times
    // are the recorder's bounds, so a busy machine can only make the check
    // more lenient, never fail a link that keeps the pauses.
    static void checkAtTheModule(const QList<LineRecorder::Arrival> &arrivals,
                                 const QByteArrayList &frames, const Upload::Plan &plan,
                                 Clock::time_point doneAt, bool timed)
    {
        QByteArray all;
        for (const QByteArray &frame : frames)
            all += frame;
        QByteArray got;
        for (const LineRecorder::Arrival &a : arrivals)
            got.append(a.byte);
        QCOMPARE(got.toHex(' '), all.toHex(' '));
        if (!timed)
            return;
        qsizetype at = 0;
        for (qsizetype k = 0; k < frames.size(); ++k) {
            const Clock::time_point last = arrivals[at + frames[k].size() - 1].notBefore;
            at += frames[k].size();
            if (k + 1 < frames.size()) {
                const qint64 gap = LineRecorder::msAfter(arrivals, at - 1);
                QVERIFY2(gap >= plan[k].pauseAfterMs,
                         qPrintable(QStringLiteral("after frame %1: %2 ms, the module needs %3 ms")
                                        .arg(k + 1)
                                        .arg(gap)
                                        .arg(plan[k].pauseAfterMs)));
            } else {
                QVERIFY2(doneAt >= last,
                         qPrintable(QStringLiteral("done %1 ms before the last byte")
                                        .arg(msBetween(doneAt, last))));
            }
        }
    }

private slots:
    void initTestCase() { m_site.start(); }
    void cleanupTestCase() { m_site.stop(); }

    // Each module's upload through ser2net, both ways of reaching it: the
    // same bytes as on a local port. Over rfc2217:// the pauses hold at the
    // module and the upload is done only after its last byte came (tcp://
    // has no round trip that would tell), the terminal is set to 2400 8N1
    // without flow control, and the missing acknowledgement of the control
    // lines (a terminal has none) is told, not fatal.
    void upload_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<bool>("rfc2217");
        for (const Module module : {Module::Kesta23, Module::Kesta26, Module::Kesta37}) {
            for (const bool rfc2217 : {true, false}) {
                QTest::addRow("%s over %s", qPrintable(moduleName(module)),
                              rfc2217 ? "rfc2217" : "tcp")
                    << int(module) << rfc2217;
            }
        }
    }
    void upload()
    {
        QFETCH(int, module);
        QFETCH(bool, rfc2217);
        if (!m_site.ready(OpenBoundMs))
            return;

        const Profile profile = withMessage(Module(module));
        const Upload::Plan plan = profile.uploadPlan();
        QVERIFY(!plan.isEmpty());
        SerialLink link(profile.module);
        QSignalSpy notices(&link, &SerialLink::notice);
        LineRecorder recorder(m_site->pty().masterFd());
        const QString where = rfc2217 ? m_site->rfc2217Address() : m_site->tcpAddress();
        QVERIFY2(link.openAddress(address(where)), qPrintable(link.errorString()));
        QCOMPARE(link.devicePath(), where);
        if (rfc2217) {
            termios line{};
            QVERIFY(m_site->pty().lineSettings(&line));
            QCOMPARE(cfgetospeed(&line), speed_t(B2400));
            QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
            QCOMPARE(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
            QCOMPARE(notices.size(), 1);
            QVERIFY(notices[0][0].toString().contains(QStringLiteral("DTR, RTS")));
        }

        const UploadRunner::Result result = UploadRunner::run(link, plan);
        const Clock::time_point doneAt = Clock::now();
        QVERIFY2(result.sent(), qPrintable(result.error));
        QVERIFY(!link.IsOpen());
        QVERIFY(recorder.waitFor(result.byteCount(), ArrivalMs));
        checkAtTheModule(recorder.arrivals(), result.frames, plan, doneAt, rfc2217);
    }

    // Every byte value both ways over rfc2217://: 0xFF is doubled on the wire
    // and single at the module, and single again when the module sends it.
    void everyByteValueBothWays()
    {
        if (!m_site.ready(OpenBoundMs))
            return;
        QByteArray all;
        for (int v = 0; v < 256; ++v)
            all.append(char(v));
        all += QByteArray(8, char(0xFF));
        SerialLink link(Module::Kesta26);
        QVERIFY2(link.openAddress(address(m_site->rfc2217Address())),
                 qPrintable(link.errorString()));
        QVERIFY(link.Write(all));
        QVERIFY(link.settle());
        QCOMPARE(m_site->pty().readAtLeast(all.size(), ArrivalMs).toHex(' '), all.toHex(' '));
        QVERIFY(m_site->pty().write(all));
        QByteArray back;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                while (const std::optional<quint8> byte = link.ReadByte())
                    back.append(char(*byte));
                return back.size() >= all.size();
            }(),
            ArrivalMs);
        QCOMPARE(back.toHex(' '), all.toHex(' '));
        QVERIFY(link.Close());
    }

    // Through a network that holds every chunk 200 ± 100 ms both ways, the
    // pauses still hold at the module and the upload is done only after
    // its last byte has had its time there.
    void uploadBehindSlowNetwork()
    {
        if (!m_site.ready(OpenBoundMs))
            return;
        DelayingProxy proxy(m_site->rfc2217Port());
        const Profile profile = withMessage(Module::Kesta26);
        const Upload::Plan plan = profile.uploadPlan();
        QVERIFY(plan.size() > 1);
        SerialLink link(profile.module);
        LineRecorder recorder(m_site->pty().masterFd());
        QVERIFY2(
            link.openAddress(address(QStringLiteral("rfc2217://127.0.0.1:%1").arg(proxy.port()))),
            qPrintable(link.errorString()));
        const UploadRunner::Result result = UploadRunner::run(link, plan);
        const Clock::time_point doneAt = Clock::now();
        QVERIFY2(result.sent(), qPrintable(result.error));
        QVERIFY(recorder.waitFor(result.byteCount(), ArrivalMs));
        checkAtTheModule(recorder.arrivals(), result.frames, plan, doneAt, true);
        QVERIFY(proxy.chunks() > 0);
    }

    // The sequencer's exchanges through ser2net, as on a local port: the
    // module (played on the terminal) identifies itself, is read and written;
    // a silent module times out.
    void sequencer_data()
    {
        QTest::addColumn<bool>("rfc2217");
        QTest::addColumn<bool>("slowNetwork");
        QTest::newRow("rfc2217") << true << false;
        QTest::newRow("tcp") << false << false;
        QTest::newRow("rfc2217 behind a slow network") << true << true;
    }
    void sequencer()
    {
        QFETCH(bool, rfc2217);
        QFETCH(bool, slowNetwork);
        if (!m_site.ready(OpenBoundMs))
            return;

        // The simulator plays the module behind the recorder, which times
        // every byte at the terminal.
        LineRecorder recorder(m_site->pty().masterFd(), LineRecorder::Relay::ToSimulator);
        Simulator simulator(recorder.relayFd());
        auto owned = std::make_unique<SequencerPlayer>();
        SequencerPlayer *player = owned.get();
        simulator.addPlayer(std::move(owned));
        DelayingProxy proxy(m_site->rfc2217Port());
        QString where = rfc2217 ? m_site->rfc2217Address() : m_site->tcpAddress();
        if (slowNetwork)
            where = QStringLiteral("rfc2217://127.0.0.1:%1").arg(proxy.port());

        SerialLink link(Module::Kesta15);
        SequencerSession session(link);
        QVERIFY2(link.openAddress(address(where)), qPrintable(link.errorString()));
        const std::optional<QString> identity = session.identify();
        QCOMPARE(identity.value_or(QString()), QStringLiteral("KESTA15 simulateur"));
        const std::optional<Sequencer::Settings> read = session.read();
        QVERIFY(read);
        QCOMPARE(read->channels, 4);

        Sequencer::Settings settings = *read;
        settings.channels = 6;
        // Every byte of the read request has reached the module: it answered.
        const qsizetype before = recorder.arrivals().size();
        const std::optional<QByteArray> echo = session.write(settings);
        QVERIFY(echo);
        QCOMPARE(quint8(player->settings()[0]), quint8(6));
        // The announce and the settings frame reached the module apart by at
        // least the module's pause.
        const Upload::Plan writePlan = Upload::sequencerWritePlan([&] { return settings; });
        const QByteArray announce = writePlan.first().frame();
        const QList<LineRecorder::Arrival> arrivals = recorder.arrivals();
        QVERIFY(arrivals.size() > before + announce.size());
        QByteArray announced;
        for (qsizetype i = before; i < before + announce.size(); ++i)
            announced.append(arrivals[i].byte);
        QCOMPARE(announced.toHex(' '), announce.toHex(' '));
        const qint64 gap = LineRecorder::msAfter(arrivals, before + announce.size() - 1);
        QVERIFY2(gap >= writePlan.first().pauseAfterMs,
                 qPrintable(QStringLiteral("%1 ms, the module needs %2 ms")
                                .arg(gap)
                                .arg(writePlan.first().pauseAfterMs)));

        player->behaviour().silent = true;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!session.identify());
        QVERIFY(clock.elapsed() >= ReplyReceiver::TimeOutMs);
        QVERIFY(clock.elapsed() < FaultBoundMs);
        QVERIFY(session.disconnectLink());
    }

    // Every way of failing ends with a clear message within a bound, the
    // link closed.
    void openFails_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("connection refused") << "refused"
                                            << "connexion refusée";
        QTest::newRow("host that does not resolve") << "unresolvable"
                                                    << "kesta-test.invalid";
        QTest::newRow("accepts and never speaks") << "silent"
                                                  << "n'a pas accepté l'option COM-PORT";
        QTest::newRow("floods bytes") << "flood"
                                      << "n'a pas accepté l'option COM-PORT";
        QTest::newRow("endless subnegotiation") << "endless"
                                                << "sous-négociation Telnet sans fin";
        QTest::newRow("refuses the line settings") << "wrongBaud"
                                                   << "réponse 00 00 25 80";
        QTest::newRow("port already in use at ser2net") << "inUse"
                                                        << "Port already in use";
    }
    void openFails()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);

        std::unique_ptr<FakeServer> server;
        QTcpSocket holder;
        QString where;
        if (kind == QLatin1String("refused")) {
            where = QStringLiteral("rfc2217://127.0.0.1:%1").arg(freeLocalPort());
        } else if (kind == QLatin1String("unresolvable")) {
            where = QStringLiteral("rfc2217://kesta-test.invalid:2217");
        } else if (kind == QLatin1String("inUse")) {
            if (!m_site.ready(OpenBoundMs))
                return;
            QVERIFY(m_site->occupy(holder, m_site->rfc2217Port(), OpenBoundMs));
            where = m_site->rfc2217Address();
        } else {
            const FakeServer::Mode mode = kind == QLatin1String("silent") ? FakeServer::Mode::Silent
                                          : kind == QLatin1String("flood") ? FakeServer::Mode::Flood
                                          : kind == QLatin1String("endless")
                                              ? FakeServer::Mode::EndlessSubnegotiation
                                              : FakeServer::Mode::Rfc2217;
            Rfc2217Details details;
            details.baudAnswer = 9600;
            server = std::make_unique<FakeServer>(mode, details);
            where = server->address("rfc2217");
        }

        // On a busy machine ser2net was seen, now and then, to close without
        // its text of refusal reaching kesta (most likely a reset, kesta's
        // negotiation being still unread at its end, that takes the text with
        // it). What kesta does with words that do arrive is shown by
        // refusedBeforeTheFirstWrite, with a server of the test's own; here
        // ser2net is asked again, and must give its words at least once.
        // Every attempt fails, clearly and in time.
        const int attempts = kind == QLatin1String("inUse") ? 3 : 1;
        QString error;
        for (int attempt = 0; attempt < attempts && !error.contains(said); ++attempt) {
            SerialLink link(Module::Kesta26);
            QElapsedTimer clock;
            clock.start();
            QVERIFY(!link.openAddress(address(where)));
            QVERIFY(clock.elapsed() < OpenBoundMs);
            QVERIFY(!link.IsOpen());
            error = link.errorString();
            QVERIFY2(error.startsWith(where + QStringLiteral(" : ")), qPrintable(error));
        }
        QVERIFY2(error.contains(said), qPrintable(error));
        holder.abort();
    }

    // A site that refuses the client because another one holds its port: it
    // says so in text and closes. Over tcp:// the link is open before that
    // comes; either way the message quotes the server, as text, and says
    // nothing of a module that may have received part of the upload: the
    // server let no byte through to a line.
    void refusedAtTheSite_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("fake");
        QTest::newRow("tcp, port already in use at ser2net") << "tcp" << false;
        QTest::newRow("rfc2217, says it is in use and resets at once") << "rfc2217" << true;
        QTest::newRow("tcp, says it is in use and resets at once") << "tcp" << true;
    }
    void refusedAtTheSite()
    {
        QFETCH(QString, scheme);
        QFETCH(bool, fake);
        std::unique_ptr<FakeServer> server;
        QTcpSocket holder;
        QString where;
        if (fake) {
            server = std::make_unique<FakeServer>(FakeServer::Mode::Refuses);
            where = server->address(qPrintable(scheme));
        } else {
            if (!m_site.ready(OpenBoundMs))
                return;
            const bool rfc2217 = scheme == QLatin1String("rfc2217");
            QVERIFY(m_site->occupy(holder, rfc2217 ? m_site->rfc2217Port() : m_site->tcpPort(),
                                   OpenBoundMs));
            where = rfc2217 ? m_site->rfc2217Address() : m_site->tcpAddress();
        }

        SerialLink link(Module::Kesta26);
        QElapsedTimer clock;
        clock.start();
        QString error;
        if (link.openAddress(address(where))) {
            const UploadRunner::Result result =
                UploadRunner::run(link, withMessage(Module::Kesta26).uploadPlan());
            QVERIFY(!result.sent());
            error = result.error;
        } else {
            error = link.errorString();
        }
        QVERIFY(clock.elapsed() < FaultBoundMs);
        QVERIFY(!link.IsOpen());
        QVERIFY2(error.startsWith(where + QStringLiteral(" : ")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("« Port already in use »")), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("a pu recevoir")), qPrintable(error));
        holder.abort();
    }

    // The site's refusal and its reset both wait unread when kesta first
    // writes, and that write fails on the reset: the words are still told,
    // and nothing was sent, so the module cannot have any part of it.
    void refusedBeforeTheFirstWrite()
    {
        RefusingSite site;
        SerialLink link(Module::Kesta26);
        QVERIFY2(link.openAddress(address(site.address())), qPrintable(link.errorString()));
        site.refuse();
        const UploadRunner::Result result =
            UploadRunner::run(link, withMessage(Module::Kesta26).uploadPlan());
        QVERIFY(!result.sent());
        QVERIFY(!link.IsOpen());
        QVERIFY2(result.error.contains(QStringLiteral("« Port already in use »")),
                 qPrintable(result.error));
        QVERIFY2(!result.error.contains(QStringLiteral("a pu recevoir")), qPrintable(result.error));
    }

    // A server that acknowledges the control lines (as in front of a real
    // serial port): nothing is told.
    void controlLinesAcknowledged()
    {
        Rfc2217Details details;
        details.acknowledgeControlLines = true;
        FakeServer server(FakeServer::Mode::Rfc2217, details);
        SerialLink link(Module::Kesta26);
        QSignalSpy notices(&link, &SerialLink::notice);
        QVERIFY2(link.openAddress(address(server.address("rfc2217"))),
                 qPrintable(link.errorString()));
        QCOMPARE(notices.size(), 0);
        QVERIFY(link.Close());
    }

    // A connection that drops or stalls during an upload is a failure that
    // says the module may have received part of it, within a bound.
    void uploadFails_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<int>("closeAfter");
        QTest::addColumn<int>("stopAnsweringAfter");
        QTest::addColumn<QString>("said");
        QTest::newRow("rfc2217 server closes mid-upload")
            << "rfc2217" << 100 << -1 << "le serveur a fermé la connexion";
        QTest::newRow("rfc2217 server stalls mid-upload")
            << "rfc2217" << -1 << 1 << "n'a pas confirmé la réception";
        QTest::newRow("tcp server closes mid-upload")
            << "tcp" << 100 << -1 << "le serveur a fermé la connexion";
    }
    void uploadFails()
    {
        QFETCH(QString, scheme);
        QFETCH(int, closeAfter);
        QFETCH(int, stopAnsweringAfter);
        QFETCH(QString, said);

        Rfc2217Details details;
        details.closeAfterData = closeAfter;
        details.stopAnsweringAfter = stopAnsweringAfter;
        FakeServer server(FakeServer::Mode::Rfc2217, details);
        SerialLink link(Module::Kesta26);
        QSignalSpy failures(&link, &SerialLink::failed);
        QVERIFY2(link.openAddress(address(server.address(qPrintable(scheme)))),
                 qPrintable(link.errorString()));
        QElapsedTimer clock;
        clock.start();
        const Profile profile = withMessage(Module::Kesta26);
        const UploadRunner::Result result = UploadRunner::run(link, profile.uploadPlan());
        QVERIFY2(!result.sent(), qPrintable(QStringLiteral("%1 frames, %2 bytes")
                                                .arg(result.frames.size())
                                                .arg(result.byteCount())));
        QVERIFY(clock.elapsed() < FaultBoundMs + 60000);
        QVERIFY(!link.IsOpen());
        QVERIFY2(result.error.contains(said), qPrintable(result.error));
        QVERIFY2(result.error.contains(QStringLiteral("a pu recevoir une partie de l'envoi")),
                 qPrintable(result.error));
    }

    // A server flooding a raw link: kesta keeps at most its queue of what
    // nobody reads, however much comes.
    void floodKeepsMemoryBounded()
    {
        FakeServer server(FakeServer::Mode::Flood);
        NetworkLink link(SerialLink::QueueSize);
        QVERIFY2(link.open(address(server.address("tcp")), true), qPrintable(link.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(server.flooded() > 8 * SerialLink::QueueSize, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(link.discarded() > 0, 20000);
        qsizetype kept = 0;
        while (link.readByte())
            ++kept;
        QVERIFY(kept <= SerialLink::QueueSize);
        QVERIFY(link.close());
    }
};

QTEST_GUILESS_MAIN(tst_NetworkLink)
#include "tst_networklink.moc"
