#pragma once

#include "PortAddress.h"
#include "TelnetComPort.h"

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>

#include <functional>
#include <optional>

// The network transport of a module's link: a serial port at a remote site
// behind a server (rfc2217:// or tcp://, see PortAddress). SerialLink drives
// it when its port is an address; pages, kesta-cli and the sequencer's
// exchanges see only SerialLink.
//
// What a caller may rely on:
// - Every wait is bounded by one of the named constants below and runs a
//   nested event loop: the window keeps repainting; a server that never
//   answers ends the wait with a message, never a hang. The host name is
//   resolved by Qt off the window's thread.
// - open() over rfc2217:// negotiates COM-PORT-OPTION and sets 2400 baud, 8
//   data bits, no parity, 1 stop bit and no flow control on the far port; it
//   fails unless the server confirms each of these. It then sets DTR and RTS
//   to the module's levels and waits ControlLinesAckMs for the server to
//   confirm them; without a confirmation it goes on and says so through
//   notice() (a pseudo-terminal behind the server has no control lines).
// - settle() returns true once the far side has taken every byte written so
//   far (over rfc2217://, a signature request written after them has been
//   answered; over tcp://, the site's computer has acknowledged them) and the
//   bytes' own time at 2400 baud has passed since. Over tcp:// nothing says
//   when the server hands them to its line: that is not covered.
// - close() settles the bytes written since the last settle() before it
//   disconnects; it returns false when that could not be established (the
//   connection dropped or stalled), with a message saying that the module
//   may have received part of what was sent.
// - Received serial data is held up to QueueSize bytes; more is discarded
//   while nobody reads it, so a flooding server costs bounded memory. So is
//   what waits to be sent: a server that stops reading makes Write() fail.
class NetworkLink : public QObject
{
    Q_OBJECT
public:
    // Resolving the host and connecting to it.
    static constexpr int ConnectTimeoutMs = 15000;
    // The server's agreement to COM-PORT-OPTION and its answers to the line
    // settings.
    static constexpr int NegotiationTimeoutMs = 5000;
    // The server's confirmation of DTR and RTS; without it kesta goes on.
    static constexpr int ControlLinesAckMs = 1000;
    // A round trip after data (a signature request and its answer, or the
    // acknowledgement of the bytes by the site's computer).
    static constexpr int RoundTripTimeoutMs = 10000;
    // How often the acknowledgement of tcp:// bytes is looked at.
    static constexpr int AckPollMs = 2;
    // Bytes held for sending, Telnet escapes included, before Write() refuses.
    static constexpr qsizetype SendLimit = 16384;

    NetworkLink(qsizetype queueSize, QObject *parent = nullptr);
    ~NetworkLink() override;

    // Connects and, for rfc2217://, negotiates. `controlLinesUp`: the level
    // of DTR and RTS the module wants. On failure returns false, the link is
    // closed and errorString() says why.
    bool open(const PortAddress &address, bool controlLinesUp);
    bool isOpen() const { return m_open; }
    // See above. Returns false (errorString() says why) when the connection
    // dropped, stalled or failed; the link has then closed itself.
    bool settle();
    bool close();
    bool write(const QByteArray &bytes);
    void flush();
    void discardInput() { m_received.clear(); }
    std::optional<quint8> readByte();
    // Serial bytes received and discarded because nobody read them in time.
    qint64 discarded() const { return m_discarded; }

    // The owner is going: any wait under way ends within a poll, and nothing
    // more is sent.
    void abandon();

    QString errorString() const { return m_error; }

signals:
    void bytesAvailable(qsizetype count);
    // The connection failed while open: the link has closed itself.
    void failed(const QString &reason);
    // Something the user may want to know that does not stop the link
    // (kesta-cli's -v, the journal).
    void notice(const QString &text);

private:
    void onReadyRead();
    // Takes bytes from the server; `announce`: tells the owner of new data.
    void take(const QByteArray &bytes, bool announce);
    // Takes what the socket holds unread when it fails: the server's last
    // words before it closed (why it refused, for one) must not be lost to
    // the failure that follows them.
    void takePending();
    void onDisconnected();
    void onSocketError(QAbstractSocket::SocketError error);
    // Runs the event loop until `done` answers true, the connection fails or
    // `timeoutMs` passes; true when `done`.
    bool waitFor(const std::function<bool()> &done, int timeoutMs);
    bool negotiate(bool controlLinesUp);
    bool roundTrip();
    // Whether the link may carry data now; otherwise errorString() says why.
    bool usable();
    // Whether the site's computer has acknowledged every byte sent (tcp://).
    bool allAcknowledged() const;
    // Hands bytes to the socket at once, counting them.
    void send(const QByteArray &wire);
    // Takes what has come before anything more is written.
    void takeArrived();
    void fail(const QString &reason);
    void drop();
    QString connectionError() const;
    QString partText() const;
    QString text(const QString &reason) const;

    QTcpSocket m_socket;
    PortAddress m_address;
    TelnetComPort m_telnet;
    qsizetype m_queueSize;
    bool m_open = false;
    bool m_connecting = false;
    bool m_closing = false;
    bool m_comPortRefused = false;
    QByteArray m_received;
    // What the server said first (ser2net tells "Port already in use" so),
    // for messages: kept while m_greetingOpen, that is during open() and,
    // over tcp://, until the owner reads a byte (its answers come from then
    // on) or the link ends.
    QByteArray m_greeting;
    bool m_greetingOpen = false;
    // Where the data begin in what was handed to the socket, and how much
    // was: a failure tells whether any data byte may have left this side.
    qint64 m_queued = 0;
    qint64 m_firstDataAt = -1;
    bool m_dataLeft = false;
    qint64 m_discarded = 0;
    qint64 m_unsettled = 0; // data bytes written since the last settle
    int m_signatures = 0;   // signature answers received
    QList<TelnetComPort::Event> m_replies;
    QString m_error;
    QString m_failure; // set once the connection failed while open
    bool m_inHandler = false;
    bool m_moreArrived = false;
};
