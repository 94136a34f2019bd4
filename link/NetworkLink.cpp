#include "NetworkLink.h"

#include "OutsideText.h"
#include "SerialLink.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#endif

namespace {

using Command = TelnetComPort::Command;

// What the server said before it closed, in a message: a line or two.
constexpr qsizetype GreetingLength = 200;
// ser2net's refusal of a client while another one holds its port.
constexpr char RefusalText[] = "Port already in use";
// Server replies kept while a negotiation waits for them.
constexpr qsizetype KeptReplies = 32;
// How long a graceful disconnection may take before the socket is dropped.
constexpr int DisconnectMs = 1000;

// Rounds up, so that a short delay is not shown as 0 s: 1500 ms gives (1500 + 999) / 1000 = 2, and
// 2000 ms stays 2.
int seconds(int ms)
{
    return (ms + 999) / 1000;
}

} // namespace

NetworkLink::NetworkLink(qsizetype queueSize, QObject *parent)
    : QObject(parent), m_queueSize(queueSize)
{
    connect(&m_socket, &QTcpSocket::readyRead, this, &NetworkLink::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, &NetworkLink::onDisconnected);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &NetworkLink::onSocketError);
}

NetworkLink::~NetworkLink()
{
    // Aborting in the body, while the members still exist, lets slots triggered by the closing
    // socket run on a complete object.
    m_socket.abort();
}

QString NetworkLink::text(const QString &reason) const
{
    return tr("%1 : %2").arg(m_address.toString(), reason);
}

QString NetworkLink::partText() const
{
    if (!m_dataLeft)
        return {};
    // ser2net says this to a client when another one holds its port, then
    // closes without opening the line for it: nothing of the upload can have
    // reached the module.
    if (m_greetingOpen && m_greeting.contains(RefusalText))
        return {};
    return QLatin1Char(' ') + tr("Le module a pu recevoir une partie de l'envoi.");
}

QString NetworkLink::connectionError() const
{
    QString sentence;
    switch (m_socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        sentence = tr("connexion refusée (aucun serveur n'écoute sur ce port ?).");
        break;
    case QAbstractSocket::HostNotFoundError:
        sentence = tr("l'hôte « %1 » est introuvable.").arg(m_address.host);
        break;
    case QAbstractSocket::RemoteHostClosedError:
        sentence = tr("le serveur a fermé la connexion.");
        break;
    default:
        sentence = tr("la connexion a échoué.");
        break;
    }
    const QString system = m_socket.errorString();
    if (system.isEmpty())
        return sentence;
    return sentence + QLatin1Char('\n') + tr("Message du système : %1").arg(system);
}

// Returns true once done() holds, false on a failure, at the deadline or if this object is deleted
// meanwhile. The nested loop lets other slots of the application run, so callers must expect the
// link's state to have changed on return.
bool NetworkLink::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    QPointer<NetworkLink> self(this);
    // The condition is tested before failure and deadline, so a result that arrived together with
    // either still counts as success.
    while (!done()) {
        if (!m_failure.isEmpty() || deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Woken by the socket, or at the latest by the next look at what
        // only a poll can tell (the acknowledgement of tcp:// bytes).
        const auto wake = [&loop] { loop.quit(); };
        const QMetaObject::Connection read =
            connect(&m_socket, &QTcpSocket::readyRead, &loop, wake);
        const QMetaObject::Connection state =
            connect(&m_socket, &QTcpSocket::stateChanged, &loop, wake);
        const QMetaObject::Connection error =
            connect(&m_socket, &QTcpSocket::errorOccurred, &loop, wake);
        const QMetaObject::Connection written =
            connect(&m_socket, &QTcpSocket::bytesWritten, &loop, wake);
        // The smaller of the two delays keeps the last pass from running beyond the deadline.
        timer.start(int(qMin<qint64>(deadline.remainingTime(), AckPollMs * 50)));
        QElapsedTimer spent;
        spent.start();
        loop.exec();
        // A slot run by the loop may have deleted the link. Members can no longer be touched then,
        // not even to disconnect.
        if (!self)
            return false;
        disconnect(read);
        disconnect(state);
        disconnect(error);
        disconnect(written);
        // The application is quitting: its event loops return at once. Wait
        // on the socket itself so that the bound still holds without a spin.
        if (spent.elapsed() == 0 && !done() &&
            m_socket.state() != QAbstractSocket::UnconnectedState)
            m_socket.waitForReadyRead(AckPollMs);
    }
    return true;
}

bool NetworkLink::open(const PortAddress &address, bool controlLinesUp)
{
    m_socket.abort();
    m_address = address;
    m_telnet = TelnetComPort();
    m_received.clear();
    m_greeting.clear();
    m_greetingOpen = true;
    m_queued = 0;
    m_firstDataAt = -1;
    m_dataLeft = false;
    m_replies.clear();
    m_discarded = 0;
    m_unsettled = 0;
    m_signatures = 0;
    m_comPortRefused = false;
    m_error.clear();
    m_failure.clear();
    m_connecting = true;
    m_open = false;

    // Qt resolves the name on a thread of its own.
    m_socket.connectToHost(address.host, address.port);
    if (!waitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; },
                 ConnectTimeoutMs)) {
        m_error = !m_failure.isEmpty()
                      ? m_failure
                      : text(tr("pas de connexion au bout de %1 s (hôte injoignable ?).")
                                 .arg(seconds(ConnectTimeoutMs)));
        drop();
        return false;
    }
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_open = true;
    if (address.isRfc2217() && !negotiate(controlLinesUp)) {
        drop();
        return false;
    }
    m_connecting = false;
    // Over rfc2217:// the server has nothing more to say of its own; over
    // tcp:// its refusal may still come, after the first data.
    m_greetingOpen = !address.isRfc2217();
    // What came before the line was set (at the server's old speed) or
    // before anything was asked is no answer to what kesta will send.
    m_received.clear();
    return true;
}

bool NetworkLink::negotiate(bool controlLinesUp)
{
    const auto lastReply = [this](Command command) -> std::optional<QByteArray> {
        for (qsizetype i = m_replies.size() - 1; i >= 0; --i) {
            if (m_replies[i].command == command)
                return m_replies[i].value;
        }
        return std::nullopt;
    };
    const auto failedHere = [this](const QString &reason) {
        m_error = m_failure.isEmpty() ? text(reason) : m_failure;
        return false;
    };

    send(m_telnet.start());
    if (!waitFor([this] { return m_telnet.comPortAccepted() || m_comPortRefused; },
                 NegotiationTimeoutMs) ||
        m_comPortRefused) {
        if (m_comPortRefused) {
            return failedHere(tr("le serveur refuse l'option COM-PORT (RFC 2217) : il ne peut pas "
                                 "régler la ligne. Pour un accès brut, écrivez tcp://…"));
        }
        return failedHere(tr("le serveur n'a pas accepté l'option COM-PORT (RFC 2217) en %1 s : "
                             "est-ce bien un accès rfc2217 ?")
                              .arg(seconds(NegotiationTimeoutMs)));
    }

    m_replies.clear();
    send(TelnetComPort::setBaudRate(SerialLink::BaudRate) + TelnetComPort::setDataSize(8) +
         TelnetComPort::setParity(TelnetComPort::ParityNone) +
         TelnetComPort::setStopSize(TelnetComPort::StopBitsOne) +
         TelnetComPort::setControl(TelnetComPort::ControlNoFlowControl));
    const QList<Command> settings{Command::SetBaudRate, Command::SetDataSize, Command::SetParity,
                                  Command::SetStopSize, Command::SetControl};
    const bool answered = waitFor(
        [&] {
            return std::all_of(settings.begin(), settings.end(),
                               [&](Command c) { return lastReply(c).has_value(); });
        },
        NegotiationTimeoutMs);
    if (!m_failure.isEmpty())
        return failedHere({});
    QStringList wrong;
    const auto check = [&](Command command, const std::function<bool(const QByteArray &)> &right,
                           const QString &what) {
        const std::optional<QByteArray> got = lastReply(command);
        if (!got)
            wrong << tr("%1 : pas de réponse").arg(what);
        else if (!right(*got))
            wrong << tr("%1 : réponse %2").arg(what, QString::fromLatin1(got->toHex(' ')));
    };
    const auto is = [](quint8 value) {
        return [value](const QByteArray &got) { return got == QByteArray(1, char(value)); };
    };
    check(
        Command::SetBaudRate,
        [](const QByteArray &got) {
            return TelnetComPort::baudRateOf(got) == quint32(SerialLink::BaudRate);
        },
        tr("vitesse %1 bauds").arg(SerialLink::BaudRate));
    check(Command::SetDataSize, is(8), tr("8 bits de données"));
    check(Command::SetParity, is(TelnetComPort::ParityNone), tr("sans parité"));
    check(Command::SetStopSize, is(TelnetComPort::StopBitsOne), tr("1 bit de stop"));
    check(Command::SetControl, is(TelnetComPort::ControlNoFlowControl),
          tr("sans contrôle de flux"));
    if (!wrong.isEmpty()) {
        return failedHere(
            tr("le serveur n'a pas accepté les réglages de la ligne (%1)%2 ; rien n'a été envoyé.")
                .arg(wrong.join(QStringLiteral(", ")),
                     answered ? QString() : tr(" en %1 s").arg(seconds(NegotiationTimeoutMs))));
    }

    const quint8 dtr = controlLinesUp ? TelnetComPort::ControlDtrOn : TelnetComPort::ControlDtrOff;
    const quint8 rts = controlLinesUp ? TelnetComPort::ControlRtsOn : TelnetComPort::ControlRtsOff;
    m_replies.clear();
    send(TelnetComPort::setControl(dtr) + TelnetComPort::setControl(rts));
    const auto confirmed = [&] {
        int count = 0;
        for (const TelnetComPort::Event &reply : std::as_const(m_replies))
            count += reply.command == Command::SetControl ? 1 : 0;
        return count >= 2;
    };
    if (!waitFor(confirmed, ControlLinesAckMs)) {
        if (!m_failure.isEmpty())
            return failedHere({});
        emit notice(text(tr("le serveur n'a pas confirmé les lignes de contrôle (DTR, RTS) en "
                            "%1 s ; kesta continue sans cette confirmation (un pseudo-terminal "
                            "derrière le serveur n'en a pas).")
                             .arg(seconds(ControlLinesAckMs))));
    }
    return true;
}

bool NetworkLink::allAcknowledged() const
{
    // Bytes still in Qt's buffer have not reached the kernel, whose own count would miss them.
    if (m_socket.bytesToWrite() > 0)
        return false;
#ifdef Q_OS_LINUX
    // Bytes the kernel holds for the connection that the far end has not
    // acknowledged yet.
    int unacknowledged = 0;
    if (::ioctl(int(m_socket.socketDescriptor()), SIOCOUTQ, &unacknowledged) == 0)
        return unacknowledged == 0;
#endif
    // Where the kernel's count is not available, an empty Qt buffer is the whole criterion.
    return true;
}

bool NetworkLink::roundTrip()
{
    if (m_address.isRfc2217()) {
        const int before = m_signatures;
        send(TelnetComPort::signatureRequest());
        return waitFor([&] { return m_signatures > before; }, RoundTripTimeoutMs);
    }
    m_socket.flush();
    return waitFor([this] { return allAcknowledged(); }, RoundTripTimeoutMs);
}

bool NetworkLink::usable()
{
    if (!m_failure.isEmpty())
        m_error = m_failure;
    else if (!m_open)
        m_error = tr("Le port n'est pas ouvert.");
    else
        return true;
    return false;
}

bool NetworkLink::settle()
{
    if (!usable())
        return false;
    const qint64 bytes = m_unsettled;
    if (bytes == 0)
        return true;
    if (!roundTrip()) {
        if (m_failure.isEmpty()) {
            fail(m_address.isRfc2217()
                     ? tr("le serveur n'a pas confirmé la réception en %1 s (connexion bloquée ?).")
                           .arg(seconds(RoundTripTimeoutMs))
                     : tr("le site n'a pas accusé réception des données en %1 s (connexion "
                          "bloquée ?).")
                           .arg(seconds(RoundTripTimeoutMs)));
        }
        m_error = m_failure;
        return false;
    }
    m_unsettled = 0;
    // The far side has the bytes: they now take their time on its line.
    waitFor([] { return false; }, int(SerialLink::lineTimeMs(bytes)));
    if (!m_failure.isEmpty()) {
        m_error = m_failure;
        return false;
    }
    return true;
}

bool NetworkLink::close()
{
    // A link that has failed still goes on, although it is no longer open, so that settle()
    // returns false and puts the cause in m_error.
    if (!m_open && m_failure.isEmpty())
        return true;
    // Keeps the queued part of fail() from emitting failed() while settle() runs: the caller
    // learns of it from the return value.
    m_closing = true;
    // The result is fixed before the disconnection, so a slow goodbye does not turn delivered data
    // into an error.
    const bool delivered = settle();
    m_closing = false;
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        m_socket.disconnectFromHost();
        waitFor([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; },
                DisconnectMs);
    }
    drop();
    m_received.clear();
    return delivered;
}

void NetworkLink::abandon()
{
    // Recording a failure ends any wait in progress and makes later writes fail. An earlier cause
    // is kept.
    if (m_failure.isEmpty())
        m_failure = text(tr("le port a été abandonné."));
    drop();
}

void NetworkLink::drop()
{
    // Both flags go down before abort(), because onDisconnected() and onSocketError() use them to
    // tell a loss from a closing made here.
    m_open = false;
    m_connecting = false;
    m_socket.abort();
}

bool NetworkLink::write(const QByteArray &bytes)
{
    if (!usable())
        return false;
    if (bytes.isEmpty())
        return true;
    const QByteArray wire = m_address.isRfc2217() ? TelnetComPort::escape(bytes) : bytes;
    if (m_socket.bytesToWrite() + wire.size() > SendLimit) {
        m_error = tr("La file d'émission est pleine.");
        return false;
    }
    takeArrived();
    if (!usable())
        return false;
    if (m_firstDataAt < 0)
        m_firstDataAt = m_queued;
    const qint64 written = m_socket.write(wire);
    m_queued += qMax<qint64>(0, written);
    if (written != wire.size()) {
        m_error = text(tr("l'envoi a échoué.") + QLatin1Char('\n') +
                       tr("Message du système : %1").arg(m_socket.errorString()));
        return false;
    }
    m_socket.flush();
    m_unsettled += bytes.size();
    return true;
}

void NetworkLink::flush()
{
    if (m_open)
        m_socket.flush();
}

std::optional<quint8> NetworkLink::readByte()
{
    if (m_received.isEmpty())
        return std::nullopt;
    const auto byte = quint8(m_received.front());
    m_received.remove(0, 1);
    // Over tcp:// the site's bytes are now the module's answers.
    m_greetingOpen = false;
    return byte;
}

void NetworkLink::send(const QByteArray &wire)
{
    takeArrived();
    if (!m_failure.isEmpty() || m_socket.state() != QAbstractSocket::ConnectedState)
        return;
    m_queued += qMax<qint64>(0, m_socket.write(wire));
    // At once, while what came before has just been read.
    m_socket.flush();
}

void NetworkLink::onReadyRead()
{
    // What takeArrived() read meanwhile (Qt tells no more while this runs)
    // is taken here too.
    QPointer<NetworkLink> self(this);
    do {
        take(m_socket.readAll(), true);
    } while (self && m_failure.isEmpty() && m_socket.bytesAvailable() > 0);
}

void NetworkLink::takePending()
{
    if (m_socket.bytesAvailable() > 0)
        take(m_socket.readAll(), false);
}

void NetworkLink::takeArrived()
{
#ifdef Q_OS_UNIX
    // Qt reads a socket from the event loop. A server that refuses says why,
    // then resets the connection; when the write that meets the reset comes
    // first, Qt closes the socket with the words still unread in it.
    int waiting = 0;
    const auto fd = int(m_socket.socketDescriptor());
    if (m_socket.state() == QAbstractSocket::ConnectedState && fd >= 0 &&
        ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0)
        m_socket.waitForReadyRead(0);
#endif
}

void NetworkLink::take(const QByteArray &bytes, bool announce)
{
    TelnetComPort::Received in;
    if (m_address.isRfc2217())
        in = m_telnet.receive(bytes);
    else
        in.data = bytes;
    // The data first: answering may meet a reset, and what the server said
    // must be kept for the failure that follows.
    if (m_greetingOpen && m_greeting.size() < GreetingLength)
        m_greeting += in.data.left(GreetingLength - m_greeting.size());
    // Nobody reads: the rest is lost, as on a serial port whose queue is full.
    const qsizetype room = qMax<qsizetype>(0, m_queueSize - m_received.size());
    m_received += in.data.left(room);
    m_discarded += in.data.size() - qMin(room, in.data.size());

    for (const TelnetComPort::Event &event : std::as_const(in.events)) {
        switch (event.kind) {
        case TelnetComPort::Event::Kind::ComPortAccepted:
            break;
        case TelnetComPort::Event::Kind::ComPortRefused:
            m_comPortRefused = true;
            break;
        case TelnetComPort::Event::Kind::ServerReply:
            if (event.command == Command::Signature) {
                ++m_signatures;
            } else if (event.command != Command::NotifyLineState &&
                       event.command != Command::NotifyModemState) {
                if (m_replies.size() >= KeptReplies)
                    m_replies.removeFirst();
                m_replies.append(event);
            }
            break;
        case TelnetComPort::Event::Kind::TooLong:
            fail(tr("le serveur envoie une sous-négociation Telnet sans fin (plus de %1 "
                    "octets) ; connexion coupée.")
                     .arg(TelnetComPort::MaxSubnegotiation));
            return;
        }
    }
    if (!in.answer.isEmpty()) {
        if (m_socket.bytesToWrite() + in.answer.size() > SendLimit) {
            fail(tr("le serveur ne lit plus ce que kesta lui envoie."));
            return;
        }
        send(in.answer);
        if (!m_failure.isEmpty())
            return;
    }
    if (m_received.isEmpty() || m_connecting || !announce)
        return;

    if (m_inHandler) {
        m_moreArrived = true;
        return;
    }
    QPointer<NetworkLink> self(this);
    m_inHandler = true;
    do {
        m_moreArrived = false;
        if (!m_received.isEmpty())
            emit bytesAvailable(m_received.size());
        if (!self)
            return;
    } while (m_moreArrived && m_open && !m_received.isEmpty());
    m_inHandler = false;
}

void NetworkLink::onDisconnected()
{
    if (m_open || m_connecting) {
        takePending();
        fail(tr("le serveur a fermé la connexion."));
    }
}

void NetworkLink::onSocketError(QAbstractSocket::SocketError error)
{
    // A wait of the socket's own that ran out (see waitFor()) is no fault.
    if (error == QAbstractSocket::SocketTimeoutError)
        return;
    if (m_open || m_connecting) {
        takePending();
        fail(connectionError());
    }
}

void NetworkLink::fail(const QString &reason)
{
    if (!m_failure.isEmpty())
        return;
    // Whether any data byte has been handed to the system, and so may have
    // gone on to the site (the socket still holds what it has not sent).
    m_dataLeft = m_firstDataAt >= 0 && m_queued - m_socket.bytesToWrite() > m_firstDataAt;
    QString withGreeting = reason;
    if (m_greetingOpen && !m_greeting.trimmed().isEmpty()) {
        const QString said = OutsideText::shown(QString::fromLatin1(m_greeting.trimmed()));
        // Over tcp:// the server's words and the module's bytes share one
        // stream: what came is told as the site's.
        withGreeting +=
            QLatin1Char(' ') + (m_address.isRfc2217() ? tr("Le serveur a dit : « %1 »").arg(said)
                                                      : tr("Le site a envoyé : « %1 »").arg(said));
    }
    m_failure = text(withGreeting) + partText();
    if (m_connecting)
        return; // open() reports it
    // Queued: the socket is in the middle of its own notification.
    QTimer::singleShot(0, this, [this] {
        // A close() in progress sees the failure and reports it itself.
        if (!m_open || m_closing)
            return;
        drop();
        m_error = m_failure;
        emit failed(m_error);
    });
}
