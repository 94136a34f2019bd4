#pragma once

#include "PortAddress.h"
#include "PortCatalog.h"

#include <QObject>
#include <QSerialPort>

#include <functional>
#include <optional>

class QEventLoop;
class NetworkLink;
enum class Module;

// Asks the user which port to use; returns its number, or 0 when none was chosen.
using PortPrompt = std::function<int(const PortCatalog &catalog)>;

// What the user chose where a remote site may be named too: a port number, or
// an address (then the number is 0). Nothing chosen: 0 and no address.
struct PortChoice
{
    int number = 0;
    std::optional<PortAddress> address;
};
using PortChoicePrompt = std::function<PortChoice(const PortCatalog &catalog)>;

// One module's serial link: a port number, the modules' fixed line settings
// (2400 baud, 8N1, no flow control, 4096-byte queues) and an open/closed state.
//
// Nothing is lost on the way out: Close() hands every queued byte to the system
// and waits until the line has sent them before it releases the device, since
// releasing restores the port's previous settings at once. The wait is bounded
// by what the queued bytes need on the line plus CloseMarginMs, and the event
// loop keeps running meanwhile: a wedged adapter never freezes the window.
//
// The port may also be at a remote site (openAddress(): rfc2217:// or tcp://),
// reached through a NetworkLink; every operation below then means the same at
// the site's line, and settle() waits for the far side where a local port
// needs no wait (see NetworkLink for what is guaranteed there).
class SerialLink : public QObject
{
    // Kept: Open, Close, Write, ReadByte, IsOpen, PortNumber, OnBytesAvailable. Rest: Qt style.
    Q_OBJECT
public:
    enum class ControlLines { Deasserted, Asserted };

    static constexpr qint32 BaudRate = 2400;
    static constexpr qsizetype QueueSize = 4096;
    // A byte on the line: start bit, 8 data bits, stop bit.
    static constexpr int BitsPerByte = 10;
    // Close() waits for the queued bytes' time on the line plus this: the
    // adapter's own transmit buffer (a few hundred bytes, up to about 2.5 s at
    // 2400 baud) and the system's latency.
    static constexpr int CloseMarginMs = 3000;
    // How often Close() looks at the queue while it waits: often enough that
    // the wait ends within a millisecond of the line going quiet (a drain on
    // a healthy line takes no more than the last frame's few milliseconds).
    static constexpr int ClosePollMs = 1;

    // The time `bytes` take on the line at BaudRate, rounded up.
    static constexpr qint64 lineTimeMs(qint64 bytes)
    {
        return (bytes * BitsPerByte * 1000 + BaudRate - 1) / BaudRate;
    }

    SerialLink(const QString &name, ControlLines lines, QObject *parent = nullptr);
    // The link of `module`, for its page and for kesta-cli alike: named as the
    // page names it (aCom for the sequencer, kesta23_com, kesta26_com,
    // kesta37_com) and with the module's control-line levels (down for the
    // sequencer, up for the others).
    explicit SerialLink(Module module, QObject *parent = nullptr);
    ~SerialLink() override;

    void setCatalog(const PortCatalog &catalog);
    const PortCatalog &catalog() const { return m_catalog; }
    // Who answers when Open() needs a port: the window installs its port
    // chooser; tests and tools answer themselves. Without one, an Open()
    // that needs a port fails as if the user had cancelled.
    void setPortPrompt(PortPrompt prompt);
    // The same, for a chooser that also takes the address of a remote site.
    // The prompt set last answers: each setter drops the other's prompt.
    void setPortChoicePrompt(PortChoicePrompt prompt);

    int PortNumber() const { return m_portNumber; }
    void SetPortNumber(int number) { m_portNumber = number; }
    bool IsOpen() const { return m_port.isOpen() || networkOpen(); }
    // The device of the port opened last, for the user's information.
    QString devicePath() const { return m_devicePath; }

    // Opens COM<PortNumber>, asking the user for a port first when PortNumber
    // is 0. On failure returns false, leaves the link closed and errorString()
    // says why (PortNumber keeps a port the user chose).
    bool Open();
    // Opens the device at `path` itself, with no port number and no prompt:
    // a terminal a user named on a command line. Only a terminal device is
    // opened: anything else is refused before it is opened, and a path that
    // leads elsewhere once opened is closed again. Otherwise fails as Open().
    bool openDevice(const QString &path);
    // Opens the port at a remote site, with no port number and no prompt,
    // and sets its line as Open() sets a local one (over rfc2217://; over
    // tcp:// the site's owner has set it). Fails as Open().
    bool openAddress(const PortAddress &address);
    // The address opened last, when the port is at a remote site.
    std::optional<PortAddress> address() const { return m_address; }
    // What notice() told since the last open, for the journal.
    QStringList notices() const { return m_notices; }
    // Waits until every byte written so far has reached the module's line
    // and had its time there, so that a pause started now holds at the
    // module. A local port returns true at once: its system's queue paces
    // the bytes. Over the network, false (and errorString()) when the
    // connection dropped or stalled first; the link has then failed.
    bool settle();
    // Sends every queued byte, waits for the line to drain, then releases the
    // device; unread received bytes are discarded. Returns false when the bytes
    // written since Open could not all be delivered (device gone, I/O error,
    // or still not sent when the bound above passed: they are then discarded);
    // errorString() then says why. Closing a closed link does nothing.
    //
    // The wait runs a nested event loop: the window keeps repainting and
    // handling input. Meanwhile the link refuses Write() and Open(), and a
    // second Close() fails at once. A link destroyed during the wait releases
    // the port without waiting; the destructor of a link otherwise waits as
    // Close() does, with the same bound but without an event loop.
    bool Close();
    // Queues the bytes for sending and returns at once. Fails, queuing nothing,
    // when the link is closed or the bytes do not fit the transmit queue.
    bool Write(const QByteArray &bytes);
    // Hands the queued bytes to the system now rather than from the event
    // loop (they still take their time on the line). Does not wait.
    void flush();
    // Discards every received byte not yet read, in the link and in the
    // system's queue.
    // What to tell a user who may not open `target` (reached as `path`): the
    // group to join when that group may read and write the device and is not
    // root's, otherwise who owns it and its mode.
    static QString permissionAdvice(const QString &path, const QString &target);
    void discardInput();
    // The oldest received byte, or nothing when no byte is waiting.
    std::optional<quint8> ReadByte();

    // Why the last operation failed, in the user's language, with the
    // system's own reason.
    QString errorString() const { return m_error; }
    QString name() const { return objectName(); }

signals:
    // New bytes arrived; count is every received byte not yet read. Never raised
    // again while a handler of it is still running.
    void bytesAvailable(qsizetype count);
    // The device failed while open (adapter unplugged): the link has closed
    // itself and reason says why. Raised once per failure.
    void failed(const QString &reason);
    // Something worth telling that does not stop the link: a network port
    // whose server did not confirm the control lines.
    void notice(const QString &text);

private:
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    void failWhileOpen(const QString &reason);
    enum class Wait { KeepEventsRunning, Blocking };
    bool closePort(Wait wait);
    // Waits, within the bound, until the queued bytes have left the line;
    // false (and m_failure says why) when they could not.
    bool waitUntilSent(Wait wait);
    void release(bool delivered);
    QString failureText() const;
    // Why opening `target` (shown to the user as `path`) failed.
    QString describeOpenError(const QString &path, const QString &target) const;
    // The user's reasons: a French sentence first, then the system's own text.
    static QString explained(const QString &sentence, const QString &systemText);
    static QString portGone();
    static QString notASerialPort();
    static QString drainFailureSentence(int errorCode);
    // "COM3 (/dev/ttyUSB0) : <reason>", or "<path> : <reason>".
    QString portText(const QString &reason) const;
    // Clears the last errors; false when the link is open or closing.
    bool beginOpen();
    // Opens `target` (shown to the user as `shownPath`); `refusal` looks at
    // the open descriptor and says why it must not be used, or nothing.
    bool openPath(const QString &target, const QString &shownPath,
                  const std::function<QString()> &refusal);

    bool networkOpen() const;
    NetworkLink &network();

    QSerialPort m_port;
    NetworkLink *m_network = nullptr; // created for the first network port
    std::optional<PortAddress> m_address;
    QStringList m_notices;
    PortCatalog m_catalog;
    PortPrompt m_prompt;
    PortChoicePrompt m_choicePrompt;
    ControlLines m_lines;
    int m_portNumber = 0;
    QString m_devicePath;
    QString m_label; // how messages name the port: "COM9 (/dev/ttyUSB0)" or a path
    QString m_error;
    QString m_failure; // set when the device failed since the last Open
    bool m_closing = false;
    QEventLoop *m_closeLoop = nullptr; // the wait of a Close() in progress
    bool m_inHandler = false;
    bool m_moreArrived = false;
};
