#include "RemoteSite.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

quint16 freeLocalPort()
{
    // Listening on port 0 makes the system pick an unused number. The probe closes on return,
    // which leaves the number free for ser2net to bind.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool SharedSite::start()
{
    if (RemoteSite::ser2netPath().isEmpty())
        return true;
    m_site = std::make_unique<RemoteSite>();
    QString why;
    const bool started = m_site->start(&why);
    return QTest::qVerify(started, "start()", qPrintable(why), __FILE__, __LINE__);
}

bool SharedSite::ready(int timeoutMs)
{
    if (RemoteSite::ser2netPath().isEmpty()) {
        QTest::qSkip("ser2net is not installed (scripts/deps.sh installs it)", __FILE__, __LINE__);
        return false;
    }
    if (!QTest::qVerify(bool(m_site), "site started", "", __FILE__, __LINE__))
        return false;
    const bool free = m_site->waitUntilFree(m_site->rfc2217Port(), timeoutMs);
    if (!QTest::qVerify(free, "waitUntilFree()", "ser2net does not take a client again", __FILE__,
                        __LINE__))
        return false;
    m_site->pty().readAvailable();
    return true;
}

ClosingServer::ClosingServer()
{
    m_server.setMaxPendingConnections(1);
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        QTcpSocket *client = m_server.nextPendingConnection();
        if (!client)
            return;
        connect(client, &QTcpSocket::readyRead, client, [client] {
            client->readAll();
            client->close();
        });
    });
}

QString ClosingServer::address(const char *scheme) const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(QLatin1String(scheme))
        .arg(m_server.serverPort());
}

RemoteSite::RemoteSite() = default;

RemoteSite::~RemoteSite()
{
    // Runs before the members are destroyed, so ser2net still has its folder and terminal while it
    // shuts down. The last wait collects a killed process and returns at once if it had already
    // finished.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(StartMs))
            m_process.kill();
        m_process.waitForFinished(StartMs);
    }
}

QString RemoteSite::ser2netPath()
{
    QString path = QStandardPaths::findExecutable(QStringLiteral("ser2net"));
    // The sbin folders are often absent from an ordinary user's PATH, so they are searched
    // separately.
    if (path.isEmpty()) {
        path = QStandardPaths::findExecutable(
            QStringLiteral("ser2net"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    }
    return path;
}

QString RemoteSite::configPath() const
{
    return m_dir.filePath(QStringLiteral("ser2net.yaml"));
}

// The number comes from start(), so the address is usable only after that has succeeded.
QString RemoteSite::rfc2217Address() const
{
    return QStringLiteral("rfc2217://127.0.0.1:%1").arg(m_rfc2217Port);
}

QString RemoteSite::tcpAddress() const
{
    return QStringLiteral("tcp://127.0.0.1:%1").arg(m_tcpPort);
}

// On failure the reason goes to *why, which must not be null; on success *why is left untouched. A
// process that started but never listened keeps running until the destructor ends it.
bool RemoteSite::start(QString *why)
{
    const QString program = ser2netPath();
    if (program.isEmpty()) {
        *why = QStringLiteral("ser2net is not installed (scripts/deps.sh installs it)");
        return false;
    }
    if (!m_dir.isValid() || !m_pty.isValid()) {
        *why = QStringLiteral("no temporary folder or pseudo-terminal");
        return false;
    }
    m_rfc2217Port = freeLocalPort();
    m_tcpPort = freeLocalPort();
    // The first probe has already closed, so the system may hand out the same number twice.
    while (m_tcpPort == m_rfc2217Port)
        m_tcpPort = freeLocalPort();
    // Each arg() replaces every occurrence of the lowest-numbered marker left, so the third call
    // fills both %3 and the two connections share one terminal.
    const QString yaml = QStringLiteral("connection: &rfc2217\n"
                                        "  accepter: telnet(rfc2217),tcp,127.0.0.1,%1\n"
                                        "  connector: serialdev,%3,9600n81,local\n"
                                        "connection: &raw\n"
                                        "  accepter: tcp,127.0.0.1,%2\n"
                                        "  connector: serialdev,%3,9600n81,local\n")
                             .arg(m_rfc2217Port)
                             .arg(m_tcpPort)
                             .arg(m_pty.slavePath());
    QFile file(configPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(yaml.toUtf8()) != yaml.toUtf8().size()) {
        *why = QStringLiteral("cannot write %1").arg(configPath());
        return false;
    }
    // Flushes the buffered text, so that ser2net finds the whole file when it opens it.
    file.close();
    // -n: in the foreground, -u: no lock files outside the test's folder.
    m_process.setProgram(program);
    m_process.setArguments({QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"),
                            configPath(), QStringLiteral("-P"),
                            m_dir.filePath(QStringLiteral("ser2net.pid"))});
    // Error output joins the normal output, so readAll() below can quote either in the failure
    // message.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start();
    if (!m_process.waitForStarted(StartMs)) {
        *why = QStringLiteral("ser2net did not start: %1").arg(m_process.errorString());
        return false;
    }
    // Both ports lead to the same terminal, so they are probed in turn: the first probe must have
    // let go before the second port can count as free.
    for (const quint16 port : {m_rfc2217Port, m_tcpPort}) {
        if (!waitUntilFree(port, StartMs)) {
            *why = QStringLiteral("ser2net does not listen on %1: %2")
                       .arg(port)
                       .arg(QString::fromLocal8Bit(m_process.readAll()));
            return false;
        }
    }
    return true;
}

bool RemoteSite::waitUntilFree(quint16 port, int timeoutMs)
{
    // A connection that ser2net keeps (no "in use" text, no close within a
    // moment) shows the terminal is free; it is closed again at once.
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200)) {
            QByteArray said;
            // Being accepted is not enough, since a refusal arrives as text or a close after
            // connecting. The connection must last 300 ms, watched in slices of up to 50 ms.
            QDeadlineTimer quiet(300);
            while (!quiet.hasExpired() && probe.state() == QAbstractSocket::ConnectedState) {
                if (probe.waitForReadyRead(50))
                    said += probe.readAll();
            }
            const bool free =
                probe.state() == QAbstractSocket::ConnectedState && !said.contains("in use");
            probe.abort();
            if (free) {
                // ser2net releases the terminal once it sees the probe go.
                QThread::msleep(100);
                return true;
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    return false;
}

bool RemoteSite::occupy(QTcpSocket &holder, quint16 port, int timeoutMs)
{
    // ser2net opens the terminal for the holder some time after it accepted
    // it: the port is held once another client is told that it is in use
    // while the holder, told nothing of the kind, is still connected.
    const QDeadlineTimer deadline(timeoutMs);
    const auto remaining = [&] { return int(qMax<qint64>(1, deadline.remainingTime())); };
    QByteArray heard;
    while (!deadline.hasExpired()) {
        if (holder.state() != QAbstractSocket::ConnectedState || heard.contains("in use")) {
            // Never connected, or told that a session still held the port.
            holder.abort();
            heard.clear();
            holder.connectToHost(QHostAddress::LocalHost, port);
            if (!holder.waitForConnected(remaining()))
                continue;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        QByteArray told;
        if (probe.waitForConnected(remaining())) {
            // A probe told nothing for a while may have the port itself: it
            // lets it go and the next round tells.
            const QDeadlineTimer patience(ProbeMs);
            while (!told.contains("in use") && probe.state() == QAbstractSocket::ConnectedState &&
                   !patience.hasExpired() && !deadline.hasExpired()) {
                if (probe.waitForReadyRead(qMin(remaining(), 100)))
                    told += probe.readAll();
            }
            told += probe.readAll();
        }
        probe.abort();
        // Whatever ser2net told the holder was written before it answered
        // the probe, which came after it.
        holder.waitForReadyRead(0);
        heard += holder.readAll();
        if (told.contains("in use") && !heard.contains("in use") &&
            holder.state() == QAbstractSocket::ConnectedState)
            return true;
        // The probe took the port itself (the holder's session was not
        // under way yet) or an earlier session still held it: once more.
        QThread::msleep(20);
    }
    return false;
}

LineRecorder::LineRecorder(int fd, Relay relay) : m_fd(fd)
{
    if (relay == Relay::ToSimulator &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_relay) == 0)
        ::fcntl(m_relay[1], F_SETFL, ::fcntl(m_relay[1], F_GETFL) | O_NONBLOCK);
    m_thread = std::thread([this] { run(); });
}

namespace {

// Writes all of `bytes` to a descriptor that takes them in time (the
// terminal, or the simulator's end of the relay).
void writeAll(int fd, const char *bytes, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes += n;
        size -= n;
    }
}

} // namespace

void LineRecorder::run()
{
    using std::chrono::milliseconds;
    char chunk[4096];
    // Nothing that is read later was in the terminal at this time.
    Clock::time_point seenEmpty = Clock::now();
    while (!m_stop.load()) {
        pollfd p[2] = {{m_fd, POLLIN, 0}, {m_relay[0], POLLIN, 0}};
        const Clock::time_point polled = Clock::now();
        const int ready = ::poll(p, m_relay[0] >= 0 ? 2 : 1, PollMs);
        if (ready > 0 && (p[1].revents & POLLIN)) {
            const ssize_t n = ::read(m_relay[0], chunk, sizeof chunk);
            if (n > 0)
                writeAll(m_fd, chunk, n);
        }
        if (ready <= 0 || !(p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            // The poll found the terminal empty, at some time after `polled`.
            seenEmpty = polled;
            continue;
        }
        // Read and kept under the lock: reached() never misses bytes on
        // their way from the terminal to the list.
        QMutexLocker lock(&m_mutex);
        const Clock::time_point asked = Clock::now();
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        const Clock::time_point now = Clock::now();
        if (n <= 0) {
            lock.unlock();
            if (p[0].revents & (POLLHUP | POLLERR))
                std::this_thread::sleep_for(milliseconds(5));
            continue;
        }
        for (ssize_t i = 0; i < n; ++i)
            m_arrivals.append({chunk[i], now, seenEmpty});
        // A read that left nothing behind emptied the terminal after `asked`.
        if (size_t(n) < sizeof chunk)
            seenEmpty = asked;
        lock.unlock();
        if (m_relay[0] >= 0)
            writeAll(m_relay[0], chunk, n);
    }
}

LineRecorder::~LineRecorder()
{
    m_stop.store(true);
    m_thread.join();
    for (const int fd : m_relay) {
        if (fd >= 0)
            ::close(fd);
    }
}

qint64 LineRecorder::msAfter(const QList<Arrival> &arrivals, qsizetype first)
{
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    return duration_cast<milliseconds>(arrivals[first + 1].time - arrivals[first].notBefore)
        .count();
}

QList<LineRecorder::Arrival> LineRecorder::arrivals() const
{
    QMutexLocker lock(&m_mutex);
    return m_arrivals;
}

QByteArray LineRecorder::bytes() const
{
    QMutexLocker lock(&m_mutex);
    QByteArray out;
    for (const Arrival &a : m_arrivals)
        out.append(a.byte);
    return out;
}

qsizetype LineRecorder::reached() const
{
    QMutexLocker lock(&m_mutex);
    int waiting = 0;
    if (::ioctl(m_fd, FIONREAD, &waiting) != 0)
        waiting = 0;
    return m_arrivals.size() + waiting;
}

bool LineRecorder::waitFor(qsizetype count, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        {
            // The lock ends before events are processed: the thread can append meanwhile, and a
            // handler that calls bytes() does not deadlock.
            QMutexLocker lock(&m_mutex);
            if (m_arrivals.size() >= count)
                return true;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return false;
}

DelayingProxy::DelayingProxy(quint16 targetPort, QObject *parent)
    : QObject(parent), m_targetPort(targetPort)
{
    m_server.setMaxPendingConnections(1);
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &DelayingProxy::onNewConnection);
    for (Direction *d : {&m_out, &m_in}) {
        d->timer.setSingleShot(true);
        // Coarse timers may be off by about 5 %, which would blur the delay.
        d->timer.setTimerType(Qt::PreciseTimer);
        connect(&d->timer, &QTimer::timeout, this, [this, d] { release(*d); });
    }
}

void DelayingProxy::onNewConnection()
{
    QTcpSocket *client = m_server.nextPendingConnection();
    if (m_client) {
        client->abort();
        client->deleteLater();
        return;
    }
    m_client = client;
    m_upstream = new QTcpSocket(this);
    m_upstream->connectToHost(QHostAddress::LocalHost, m_targetPort);
    m_out.from = m_client;
    m_out.to = m_upstream;
    m_in.from = m_upstream;
    m_in.to = m_client;
    m_out.held.clear();
    m_in.held.clear();
    connect(m_client, &QTcpSocket::readyRead, this, [this] { take(m_out); });
    connect(m_upstream, &QTcpSocket::readyRead, this, [this] { take(m_in); });
    connect(m_client, &QTcpSocket::disconnected, this, [this] { finish(m_out); });
    connect(m_upstream, &QTcpSocket::disconnected, this, [this] { finish(m_in); });
}

DelayingProxy::~DelayingProxy()
{
    // The sockets (the client's is the server's child) are deleted after this
    // proxy's members are gone: their last signals must not reach it.
    const QList<QTcpSocket *> sockets =
        findChildren<QTcpSocket *>() + m_server.findChildren<QTcpSocket *>();
    // Cuts only the connections to this proxy; the sockets stay with their parents, which delete
    // them.
    for (QTcpSocket *socket : sockets)
        socket->disconnect(this);
}

void DelayingProxy::take(Direction &direction)
{
    const QByteArray bytes = direction.from->readAll();
    if (bytes.isEmpty())
        return;
    direction.heldBytes += bytes.size();
    // Dropping the connection keeps the stream honest: discarding only the excess would leave a
    // gap the receiver could not see.
    if (direction.heldBytes > MaxHeldBytes) {
        drop();
        return;
    }
    using namespace std::chrono;
    // bounded() excludes its limit, hence the + 1. With a delay of 50 and a jitter of 10 it draws
    // 0 to 20, giving 40 to 60 ms.
    const auto delay = milliseconds(DelayMs - JitterMs + int(m_random.bounded(2 * JitterMs + 1)));
    // A stream keeps its order: a chunk never overtakes the one before it.
    const steady_clock::time_point due = std::max(steady_clock::now() + delay, direction.lastDue);
    direction.lastDue = due;
    direction.held.append({due, bytes});
    // An active timer is already set for the head of the queue, and later chunks are never due
    // sooner. Otherwise release() passes on what is due and arms the timer.
    if (!direction.timer.isActive())
        release(direction);
}

void DelayingProxy::release(Direction &direction)
{
    using namespace std::chrono;
    while (!direction.held.isEmpty() && direction.held.first().due <= steady_clock::now()) {
        const Held held = direction.held.takeFirst();
        direction.heldBytes -= held.bytes.size();
        if (direction.to && direction.to->state() == QAbstractSocket::ConnectedState)
            direction.to->write(held.bytes);
        ++m_chunks;
    }
    if (direction.fromClosed && direction.held.isEmpty()) {
        drop();
        return;
    }
    if (!direction.held.isEmpty()) {
        const auto wait =
            duration_cast<milliseconds>(direction.held.first().due - steady_clock::now());
        direction.timer.start(int(std::max<qint64>(1, wait.count() + 1)));
    }
}

void DelayingProxy::finish(Direction &direction)
{
    if (direction.fromClosed || !direction.from)
        return;
    take(direction);
    if (!direction.from)
        return; // more than the proxy holds: dropped
    direction.fromClosed = true;
    release(direction);
}

void DelayingProxy::drop()
{
    // What is still held goes with the connection; what was let through is
    // written out before the sockets close.
    for (QTcpSocket *socket : {m_client, m_upstream}) {
        if (socket) {
            socket->flush();
            socket->disconnectFromHost();
            socket->deleteLater();
        }
    }
    m_client = nullptr;
    m_upstream = nullptr;
    for (Direction *d : {&m_out, &m_in}) {
        d->timer.stop();
        d->held.clear();
        d->heldBytes = 0;
        d->from = d->to = nullptr;
        d->fromClosed = false;
    }
}
