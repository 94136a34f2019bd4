#include "SerialLink.h"

#include "LineDrain.h"
#include "NetworkLink.h"
#include "Profile.h"
#include "TerminalDevice.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <memory>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
// Without the RPC headers' `byte`, which would shadow this file's own names.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace {

// Whether the port has no modem-control lines to set. Linux says so with an
// error Qt reports as an unsupported operation; Windows drivers without them (a
// pseudo-terminal under Wine, Bluetooth and some virtual ports) answer "not
// supported" or "invalid function", which Qt reports as an unknown error: asked
// again here, for both lines.
bool lacksControlLines(QSerialPort &port, bool level)
{
    if (port.error() == QSerialPort::UnsupportedOperationError)
        return true;
#ifdef Q_OS_WIN
    for (const DWORD function : {level ? SETDTR : CLRDTR, level ? SETRTS : CLRRTS}) {
        if (::EscapeCommFunction(port.handle(), function))
            continue;
        const DWORD error = ::GetLastError();
        if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION)
            return true;
    }
#else
    Q_UNUSED(level);
#endif
    return false;
}

} // namespace

SerialLink::SerialLink(const QString &name, ControlLines lines, QObject *parent)
    : QObject(parent), m_catalog(PortCatalog::system()), m_lines(lines)
{
    setObjectName(name);
    connect(&m_port, &QSerialPort::readyRead, this, &SerialLink::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialLink::onError);
}

SerialLink::SerialLink(Module module, QObject *parent)
    : SerialLink(module == Module::Kesta15 ? QStringLiteral("aCom")
                                           : moduleName(module).toLower() + QStringLiteral("_com"),
                 // The sequencer keeps DTR and RTS down; the three others want them up.
                 module == Module::Kesta15 ? ControlLines::Deasserted : ControlLines::Asserted,
                 parent)
{}

SerialLink::~SerialLink()
{
    if (m_network) {
        // A wait of the network link may be under way below this call: the
        // link ends it and goes once that wait has returned.
        m_network->setParent(nullptr);
        m_network->abandon();
        m_network->deleteLater();
        if (m_address)
            return;
    }
    if (m_closing) {
        // Destroyed from an event that a Close() in progress dispatched: end
        // that wait and let the port go at once.
        if (m_closeLoop)
            m_closeLoop->quit();
        release(false);
        return;
    }
    // No event loop here: the owner is being destroyed.
    closePort(Wait::Blocking);
}

void SerialLink::setCatalog(const PortCatalog &catalog)
{
    m_catalog = catalog;
}

void SerialLink::setPortPrompt(PortPrompt prompt)
{
    m_prompt = std::move(prompt);
    m_choicePrompt = {};
}

void SerialLink::setPortChoicePrompt(PortChoicePrompt prompt)
{
    m_choicePrompt = std::move(prompt);
    m_prompt = {};
}

bool SerialLink::Open()
{
    if (!beginOpen())
        return IsOpen();

    if (m_portNumber == 0) {
        PortChoice choice;
        if (m_choicePrompt)
            choice = m_choicePrompt(m_catalog);
        else if (m_prompt)
            choice.number = m_prompt(m_catalog);
        if (choice.address) {
            const PortAddress address = *choice.address;
            return openAddress(address);
        }
        const int chosen = choice.number;
        if (chosen == 0) {
            m_error = tr("Aucun port n'a été choisi.");
            return false;
        }
        m_portNumber = chosen;
    }

    const QString path = m_catalog.devicePath(m_portNumber);
    if (path.isEmpty()) {
        m_error = tr("Le port COM%1 n'existe pas sur ce système.").arg(m_portNumber);
        return false;
    }
    m_label = tr("COM%1 (%2)").arg(m_portNumber).arg(path);
#ifdef Q_OS_WIN
    // The device is the port itself: "COM7", not "COM7 (COM7)".
    if (path.compare(QStringLiteral("COM%1").arg(m_portNumber), Qt::CaseInsensitive) == 0)
        m_label = path;
#endif
    // What is opened may differ from what the user is shown: the simulator's
    // link is read once, and its target opened and checked.
    const QString target = m_catalog.pathToOpen(m_portNumber);
    if (target.isEmpty()) {
        m_error = portText(tr("Ce port n'existe pas ou plus."));
        return false;
    }
    return openPath(target, path, [this] {
        switch (m_catalog.checkOpened(m_portNumber, qintptr(m_port.handle()))) {
        case PortCatalog::Opened::Usable:
            return QString();
        case PortCatalog::Opened::NotATerminal:
            return notASerialPort();
        case PortCatalog::Opened::NotThisUsers:
            break;
        }
        return tr("Ce port appartient à un autre compte : kesta ne l'utilise pas.");
    });
}

bool SerialLink::openDevice(const QString &path)
{
    if (!beginOpen())
        return IsOpen();
    m_label = path;
#ifdef Q_OS_UNIX
    int error = 0;
    const std::optional<TerminalDevice::Node> before = TerminalDevice::nodeAt(path, &error);
    if (!before) {
        const QString reason = qt_error_string(error);
        m_error = error == ENOENT ? tr("%1 : ce port n'existe pas ou plus (%2).").arg(path, reason)
                                  : portText(explained(tr("Ce port est inaccessible."), reason));
        return false;
    }
    if (!TerminalDevice::isTerminal(*before)) {
        m_error = tr("%1 : ce n'est pas un terminal série ; rien n'a été ouvert.").arg(path);
        return false;
    }
    return openPath(path, path, [this, device = before->device] {
        // The path may have been pointed elsewhere between the check and the
        // opening: what was opened must be the terminal that was checked.
        const std::optional<TerminalDevice::Node> opened =
            TerminalDevice::openedTerminal(int(m_port.handle()));
        if (!opened || opened->device != device)
            return tr("le périphérique a changé pendant l'ouverture ; port refermé.");
        return QString();
    });
#else
    return openPath(path, path, [] { return QString(); });
#endif
}

NetworkLink &SerialLink::network()
{
    if (!m_network) {
        m_network = new NetworkLink(QueueSize, this);
        connect(m_network, &NetworkLink::bytesAvailable, this, &SerialLink::bytesAvailable);
        connect(m_network, &NetworkLink::notice, this, [this](const QString &text) {
            m_notices << text;
            emit notice(text);
        });
        connect(m_network, &NetworkLink::failed, this, [this](const QString &reason) {
            m_failure = reason;
            m_error = reason;
            emit failed(reason);
        });
    }
    return *m_network;
}

bool SerialLink::networkOpen() const
{
    return m_address && m_network && m_network->isOpen();
}

bool SerialLink::openAddress(const PortAddress &address)
{
    if (!beginOpen())
        return IsOpen();
    m_address = address;
    m_label = address.toString();
    QPointer<SerialLink> self(this);
    const bool opened = network().open(address, m_lines == ControlLines::Asserted);
    if (!self)
        return false;
    if (!opened) {
        m_error = m_network->errorString();
        return false;
    }
    m_devicePath = m_label;
    return true;
}

bool SerialLink::settle()
{
    if (!m_address)
        return true;
    if (!m_network || !m_network->isOpen()) {
        m_error = m_failure.isEmpty() ? tr("Le port n'est pas ouvert.") : m_failure;
        return false;
    }
    QPointer<SerialLink> self(this);
    const bool settled = m_network->settle();
    if (!self)
        return false;
    if (!settled)
        m_error = m_network->errorString();
    return settled;
}

bool SerialLink::beginOpen()
{
    if (m_closing) {
        m_error = tr("Le port est en cours de fermeture.");
        return false;
    }
    if (IsOpen())
        return false;
    m_error.clear();
    m_failure.clear();
    m_address.reset();
    m_notices.clear();
    return true;
}

bool SerialLink::openPath(const QString &target, const QString &shownPath,
                          const std::function<QString()> &refusal)
{
    m_port.setPortName(target);
    m_port.setBaudRate(BaudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    m_port.setReadBufferSize(QueueSize);
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_error = describeOpenError(shownPath, target);
        m_port.clearError();
        return false;
    }
    // Checked on the open descriptor, before anything is done to the device.
    if (const QString reason = refusal(); !reason.isEmpty()) {
        m_port.close();
        m_port.clearError();
        m_error = portText(reason);
        return false;
    }
    m_devicePath = shownPath;

    // A line without modem-control lines (a pseudo-terminal, some Bluetooth
    // links) cannot set them; that is no reason to refuse the port.
    const bool level = m_lines == ControlLines::Asserted;
    for (const bool ok : {m_port.setDataTerminalReady(level), m_port.setRequestToSend(level)}) {
        if (!ok && !lacksControlLines(m_port, level)) {
            m_error = portText(
                explained(tr("Le port refuse de régler ses lignes de contrôle (DTR, RTS)."),
                          m_port.errorString()));
            m_port.close();
            m_port.clearError();
            return false;
        }
    }
    m_port.clearError();
    return true;
}

QString SerialLink::describeOpenError(const QString &path, const QString &target) const
{
    // The catalog's path, not the port's name: Qt shortens /dev/ttyUSB0 to
    // ttyUSB0, which names no file.
    QString sentence;
    switch (m_port.error()) {
    case QSerialPort::DeviceNotFoundError:
        sentence = tr("Ce port n'existe pas ou plus.");
        break;
    case QSerialPort::PermissionError:
        sentence = tr("Le port est déjà utilisé par un autre programme.");
#ifdef Q_OS_UNIX
        // Qt gives the same error for a device we may not open and for a
        // device another program holds; only the first needs the user's help.
        if (::access(QFile::encodeName(target).constData(), R_OK | W_OK) != 0) {
            sentence = permissionAdvice(path, target);
        }
#else
        Q_UNUSED(path);
        Q_UNUSED(target);
#endif
        break;
    case QSerialPort::UnsupportedOperationError:
        // The system refused the line settings: no serial port stands behind
        // the name (Qt opens /dev/null and plain files, then fails there).
        sentence = notASerialPort();
        break;
    case QSerialPort::ResourceError:
        sentence = portGone();
        break;
    default:
        sentence = tr("Le port n'a pas pu être ouvert.");
        break;
    }
    return portText(explained(sentence, m_port.errorString()));
}

QString SerialLink::permissionAdvice(const QString &path, const QString &target)
{
#ifdef Q_OS_UNIX
    if (const std::optional<TerminalDevice::Node> node = TerminalDevice::nodeAt(target)) {
        const auto name = [](const char *found, uint id) {
            return found ? QString::fromLocal8Bit(found) : QString::number(id);
        };
        const passwd *user = ::getpwuid(node->owner);
        const group *grp = ::getgrgid(node->group);
        const QString owner = name(user ? user->pw_name : nullptr, node->owner);
        const QString groupName = name(grp ? grp->gr_name : nullptr, node->group);
        // Joining a group only helps when that group may read and write the
        // device; root's group is never one to join.
        if ((node->mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP) && node->group != 0) {
            return tr("Votre compte n'a pas le droit d'ouvrir %1. Le port appartient au groupe "
                      "« %2 » : ajoutez votre compte à ce groupe (par exemple « sudo usermod "
                      "-aG %2 $USER »), puis fermez la session et reconnectez-vous.")
                .arg(path, groupName);
        }
        return tr("Votre compte n'a pas le droit d'ouvrir %1. %2 appartient à %3:%4, mode %5 : "
                  "aucun groupe ne donne à la fois la lecture et l'écriture ; demandez à "
                  "l'administrateur de la machine de vous en donner l'accès.")
            .arg(path, target, owner, groupName,
                 QStringLiteral("%1").arg(node->mode & 07777, 4, 8, QLatin1Char('0')));
    }
#else
    Q_UNUSED(target);
#endif
    return tr("Votre compte n'a pas le droit d'ouvrir %1.").arg(path);
}

QString SerialLink::explained(const QString &sentence, const QString &systemText)
{
    if (systemText.isEmpty())
        return sentence;
    return sentence + QLatin1Char('\n') + tr("Message du système : %1").arg(systemText);
}

QString SerialLink::portGone()
{
    return tr("Le port a disparu (adaptateur débranché ?).");
}

QString SerialLink::notASerialPort()
{
    return tr("Ce périphérique n'est pas un port série.");
}

QString SerialLink::drainFailureSentence(int errorCode)
{
#ifdef Q_OS_UNIX
    switch (errorCode) {
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOTTY: // a terminal that has hung up
    case EPIPE:
    case EBADF:
        return portGone();
    default:
        break;
    }
#else
    Q_UNUSED(errorCode);
#endif
    return tr("L'envoi sur le port a échoué.");
}

QString SerialLink::portText(const QString &reason) const
{
    return tr("%1 : %2").arg(m_label, reason);
}

bool SerialLink::Close()
{
    return closePort(Wait::KeepEventsRunning);
}

bool SerialLink::closePort(Wait wait)
{
    const bool network = m_address.has_value();
    if (network ? !networkOpen() : !m_port.isOpen())
        return m_failure.isEmpty();
    if (m_closing) {
        m_error = tr("Le port est déjà en cours de fermeture.");
        return false;
    }
    m_closing = true;
    QPointer<SerialLink> self(this);
    // The network link settles what was written, then disconnects.
    const bool delivered = network ? m_network->close() : waitUntilSent(wait);
    if (!self)
        return false; // destroyed meanwhile; the destructor released the port
    m_closing = false;
    if (network) {
        if (!delivered) {
            m_error = m_network->errorString();
            m_failure = m_error;
        }
        return delivered;
    }
    release(delivered);
    if (!delivered)
        m_error = failureText();
    return delivered;
}

QString SerialLink::failureText() const
{
    return portText(m_failure);
}

void SerialLink::release(bool delivered)
{
    // Bytes that could not leave are thrown away: the system would otherwise
    // keep the device, or hold up its release, until they do.
    m_port.clear(delivered ? QSerialPort::Input : QSerialPort::AllDirections);
    m_port.close();
    m_port.clearError();
}

bool SerialLink::waitUntilSent(Wait wait)
{
    if (!m_failure.isEmpty())
        return false;
    const qint64 queued = m_port.bytesToWrite() + LineDrain::queuedInSystem(m_port);
    const QDeadlineTimer deadline(lineTimeMs(queued) + CloseMarginMs, Qt::PreciseTimer);
    std::unique_ptr<LineDrain> drain;
    // One look at the wait: whether it is over, delivered or not. Qt hands its
    // queue to the system from the event loop (or from waitForBytesWritten);
    // once it has, the drain thread waits for the line.
    const auto over = [&] {
        if (!m_failure.isEmpty())
            return true;
        if (!drain && m_port.bytesToWrite() == 0)
            drain = std::make_unique<LineDrain>(m_port);
        if (drain && drain->finished()) {
            if (drain->failed())
                m_failure =
                    explained(drainFailureSentence(drain->errorCode()), drain->systemText());
            return true;
        }
        if (deadline.hasExpired()) {
            m_failure = tr("Les dernières données n'ont pas quitté le port en %1 s : "
                           "l'adaptateur n'émet plus (débranché, bloqué ?).")
                            .arg((lineTimeMs(queued) + CloseMarginMs + 999) / 1000);
            return true;
        }
        return false;
    };

    if (wait == Wait::KeepEventsRunning && !over()) {
        QPointer<SerialLink> self(this);
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(ClosePollMs);
        poll.setTimerType(Qt::PreciseTimer);
        // `this` as the context: a link destroyed during the wait is never
        // looked at again.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (over())
                loop.quit();
        });
        m_closeLoop = &loop;
        poll.start();
        loop.exec();
        if (!self)
            return false;
        m_closeLoop = nullptr;
    }
    // Without the event loop: asked so, or the application is quitting (its
    // loops then return at once).
    while (!over()) {
        if (drain || !m_port.waitForBytesWritten(ClosePollMs))
            QThread::msleep(ClosePollMs);
    }
    return m_failure.isEmpty();
}

bool SerialLink::Write(const QByteArray &bytes)
{
    if (m_address) {
        if (m_closing) {
            m_error = tr("Le port est en cours de fermeture.");
            return false;
        }
        if (!m_network || !m_network->isOpen()) {
            m_error = m_failure.isEmpty() ? tr("Le port n'est pas ouvert.") : m_failure;
            return false;
        }
        if (!m_network->write(bytes)) {
            m_error = m_network->errorString();
            return false;
        }
        return true;
    }
    if (!m_failure.isEmpty()) {
        m_error = failureText();
        return false;
    }
    if (!m_port.isOpen() || m_closing) {
        m_error =
            m_closing ? tr("Le port est en cours de fermeture.") : tr("Le port n'est pas ouvert.");
        return false;
    }
    if (bytes.isEmpty())
        return true;
    if (m_port.bytesToWrite() + bytes.size() > QueueSize) {
        m_error = tr("La file d'émission est pleine.");
        return false;
    }
    if (m_port.write(bytes) != bytes.size()) {
        m_error = portText(explained(tr("L'envoi sur le port a échoué."), m_port.errorString()));
        return false;
    }
    return true;
}

void SerialLink::flush()
{
    if (networkOpen())
        m_network->flush();
    if (m_port.isOpen())
        m_port.flush();
}

void SerialLink::discardInput()
{
    if (networkOpen())
        m_network->discardInput();
    if (m_port.isOpen())
        m_port.clear(QSerialPort::Input);
}

std::optional<quint8> SerialLink::ReadByte()
{
    if (networkOpen())
        return m_network->readByte();
    char byte;
    if (!m_port.isOpen() || m_port.read(&byte, 1) != 1)
        return std::nullopt;
    return static_cast<quint8>(byte);
}

void SerialLink::onReadyRead()
{
    if (m_inHandler) {
        m_moreArrived = true;
        return;
    }
    QPointer<SerialLink> self(this);
    m_inHandler = true;
    do {
        m_moreArrived = false;
        const qsizetype count = m_port.bytesAvailable();
        if (count > 0)
            emit bytesAvailable(count);
        if (!self)
            return;
    } while (m_moreArrived && m_port.isOpen() && m_port.bytesAvailable() > 0);
    m_inHandler = false;
}

void SerialLink::onError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        if (m_port.isOpen())
            failWhileOpen(m_port.errorString());
        break;
    default:
        break;
    }
}

void SerialLink::failWhileOpen(const QString &reason)
{
    // A vanished device keeps reporting errors as fast as the event loop
    // turns; the first one is enough. Queued, since the port is in the middle
    // of its own notification.
    if (!m_failure.isEmpty())
        return;
    m_failure = explained(portGone(), reason);
    QTimer::singleShot(0, this, [this] {
        // A Close() in progress sees the failure and reports it itself.
        if (!m_port.isOpen() || m_closing)
            return;
        m_port.close();
        m_port.clearError();
        m_error = failureText();
        emit failed(m_error);
    });
}
