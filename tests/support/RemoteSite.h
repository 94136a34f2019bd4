#pragma once

#include "PseudoTerminal.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

class QTcpSocket;

// A module "at a remote site" on this machine: the real ser2net, started on
// 127.0.0.1 with a generated ser2net.yaml, in front of a pseudo-terminal whose
// other end the test plays. Two accepters share the terminal: an RFC 2217 one
// and a raw TCP one.
class RemoteSite
{
public:
    // Waits for ser2net to listen at most this long.
    static constexpr int StartMs = 10000;
    // How long occupy() listens to one probe before it tries another.
    static constexpr int ProbeMs = 1000;

    RemoteSite();
    ~RemoteSite();
    RemoteSite(const RemoteSite &) = delete;
    RemoteSite &operator=(const RemoteSite &) = delete;

    // Where ser2net is, or empty when it is not installed.
    static QString ser2netPath();
    // Starts ser2net; false and why when it could not.
    bool start(QString *why);

    PseudoTerminal &pty() { return m_pty; }
    quint16 rfc2217Port() const { return m_rfc2217Port; }
    quint16 tcpPort() const { return m_tcpPort; }
    QString rfc2217Address() const;
    QString tcpAddress() const;
    QString configPath() const;
    // Whether ser2net accepts a connection on `port` again (a closed session
    // releases the terminal a moment after the client left).
    bool waitUntilFree(quint16 port, int timeoutMs);
    // Another client takes the terminal of the accepter on `port` with
    // `holder` and keeps it while `holder` stays connected (ser2net then
    // tells the next client that the port is in use). True once a second
    // client has been told so while `holder` kept its connection; false when
    // that could not be seen within `timeoutMs`.
    bool occupy(QTcpSocket &holder, quint16 port, int timeoutMs);

private:
    QTemporaryDir m_dir;
    PseudoTerminal m_pty;
    QProcess m_process;
    quint16 m_rfc2217Port = 0;
    quint16 m_tcpPort = 0;
};

// The remote site the tests of one program share: started once, in
// initTestCase(), when ser2net is installed, and made ready by each test
// that uses it.
class SharedSite
{
public:
    // Starts ser2net when it is installed. False, with the test failed, when
    // it is installed and did not start.
    bool start();
    void stop() { m_site.reset(); }
    // At the start of a test: skips it when ser2net is not installed; else
    // waits until the site takes a client again (ser2net frees the terminal
    // a moment after the last client left) and drops what the terminal holds
    // unread. False, the test skipped or failed, when it must end here.
    bool ready(int timeoutMs);

    RemoteSite *operator->() const { return m_site.get(); }
    RemoteSite &operator*() const { return *m_site; }

private:
    std::unique_ptr<RemoteSite> m_site;
};

// A free TCP port on 127.0.0.1 at the time of asking.
quint16 freeLocalPort();

// A server on 127.0.0.1 that takes one client and closes the connection as
// soon as the client has sent something: a site that goes away mid-upload.
class ClosingServer : public QObject
{
public:
    ClosingServer();
    QString address(const char *scheme) const;

private:
    QTcpServer m_server;
};

// Reads what reaches the module's side of the terminal on a thread of its
// own, each byte with the times between which it came (steady clock), so that
// pauses are measured where the module would see them whatever the event
// loop does. The times are bounds that no delay of this thread can narrow:
// a late read only widens them.
//
// With a relay, what the module's side receives is passed on to relayFd()
// once recorded, and what is written to relayFd() goes to the terminal: a
// simulator given relayFd() plays the module while every byte is timed.
class LineRecorder
{
public:
    using Clock = std::chrono::steady_clock;
    struct Arrival
    {
        char byte;
        // Read by then: the byte had come at the latest at this time.
        Clock::time_point time;
        // The terminal was seen without it then: it came after this time.
        Clock::time_point notBefore;
    };
    enum class Relay { None, ToSimulator };
    // How long the thread waits on the terminal at a time: the most by which
    // `notBefore` can precede a byte's coming on an idle machine.
    static constexpr int PollMs = 2;

    explicit LineRecorder(int fd, Relay relay = Relay::None);
    ~LineRecorder();
    LineRecorder(const LineRecorder &) = delete;
    LineRecorder &operator=(const LineRecorder &) = delete;

    // For the simulator (Relay::ToSimulator), else -1.
    int relayFd() const { return m_relay[1]; }
    QList<Arrival> arrivals() const;
    QByteArray bytes() const;
    // How many bytes have reached the module's side by now: those recorded
    // and those the terminal holds that the recorder has not read yet.
    qsizetype reached() const;
    // Waits (event loop running) until `count` bytes have come.
    bool waitFor(qsizetype count, int timeoutMs) const;
    // The least time from the last byte of `first` (an index) to the next
    // byte that can have passed at the terminal: at least the true time.
    static qint64 msAfter(const QList<Arrival> &arrivals, qsizetype first);

private:
    void run();

    int m_fd;
    int m_relay[2] = {-1, -1};
    mutable QMutex m_mutex;
    QList<Arrival> m_arrivals;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A proxy on 127.0.0.1 that holds every chunk it forwards, both ways, for
// DelayMs ± JitterMs (order kept), as a slow network to a site would. One
// client at a time; more than MaxHeldBytes held ends the connection. When one
// side closes, what it sent is still let through before the other side is
// closed, as a relay (an SSH tunnel) does.
class DelayingProxy : public QObject
{
    Q_OBJECT
public:
    static constexpr int DelayMs = 200;
    static constexpr int JitterMs = 100;
    static constexpr qsizetype MaxHeldBytes = 1 << 20;

    explicit DelayingProxy(quint16 targetPort, QObject *parent = nullptr);
    ~DelayingProxy() override;
    quint16 port() const { return m_server.serverPort(); }
    // Chunks forwarded so far (both ways).
    int chunks() const { return m_chunks; }

private:
    struct Held
    {
        std::chrono::steady_clock::time_point due;
        QByteArray bytes;
    };
    struct Direction
    {
        QTcpSocket *from = nullptr;
        QTcpSocket *to = nullptr;
        QList<Held> held;
        qsizetype heldBytes = 0;
        std::chrono::steady_clock::time_point lastDue{};
        QTimer timer;
        bool fromClosed = false; // `from` has gone: close once all is through
    };
    void onNewConnection();
    void take(Direction &direction);
    void release(Direction &direction);
    // `direction.from` has closed.
    void finish(Direction &direction);
    void drop();

    QTcpServer m_server;
    quint16 m_targetPort;
    QTcpSocket *m_client = nullptr;
    QTcpSocket *m_upstream = nullptr;
    Direction m_out; // client to site
    Direction m_in;  // site to client
    QRandomGenerator m_random{28};
    int m_chunks = 0;
};
