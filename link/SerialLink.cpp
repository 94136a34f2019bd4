#include "SerialLink.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Waits until the device has put every byte handed to it on the line.
bool drainOutput(QSerialPort &port, QString *reason)
{
#if defined(Q_OS_UNIX)
    int rc;
    do {
        rc = ::tcdrain(port.handle());
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
#elif defined(Q_OS_WIN)
    if (!::FlushFileBuffers(port.handle())) {
        *reason = QStringLiteral("FlushFileBuffers: erreur %1").arg(::GetLastError());
        return false;
    }
    return true;
#else
    Q_UNUSED(port);
    Q_UNUSED(reason);
    return true;
#endif
}

#ifdef Q_OS_UNIX
#ifdef Q_OS_LINUX
// Whether the kernel lists character-device major `major` under `name`.
bool majorIsNamed(unsigned major, const QByteArray &name)
{
    QFile devices(QStringLiteral("/proc/devices"));
    if (!devices.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wanted = QByteArray::number(major) + ' ' + name;
    for (QByteArray line = devices.readLine(); !line.isEmpty(); line = devices.readLine()) {
        line = line.trimmed();
        if (line.startsWith("Block"))
            break;
        if (line == wanted)
            return true;
    }
    return false;
}
#endif

// Whether `st` describes a terminal device, found without opening it: opening
// another kind of device can act on it (a watchdog starts counting).
bool isTerminalDevice(const struct stat &st)
{
    if (!S_ISCHR(st.st_mode))
        return false;
#ifdef Q_OS_LINUX
    // Serial adapters, UARTs and consoles belong to the tty class; the slaves
    // of pseudo-terminals have no entry there, only their major's name.
    const unsigned maj = major(st.st_rdev);
    const QString subsystem =
        QFileInfo(QStringLiteral("/sys/dev/char/%1:%2/subsystem").arg(maj).arg(minor(st.st_rdev)))
            .canonicalFilePath();
    return subsystem == QLatin1String("/sys/class/tty") || majorIsNamed(maj, "pts");
#else
    return true;
#endif
}

// The group that owns a device, as the user has to join it.
QString owningGroup(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    if (const group *g = ::getgrgid(st.st_gid))
        return QString::fromLocal8Bit(g->gr_name);
    return QString::number(st.st_gid);
}
#endif

} // namespace

SerialLink::SerialLink(const QString &name, ControlLines lines, QObject *parent)
    : QObject(parent), m_catalog(PortCatalog::system()), m_lines(lines)
{
    setObjectName(name);
    connect(&m_port, &QSerialPort::readyRead, this, &SerialLink::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialLink::onError);
}

SerialLink::~SerialLink()
{
    Close();
}

void SerialLink::SetCatalog(const PortCatalog &catalog)
{
    m_catalog = catalog;
}

void SerialLink::SetPortPrompt(PortPrompt prompt)
{
    m_prompt = std::move(prompt);
}

bool SerialLink::Open()
{
    if (IsOpen())
        return true;
    m_error.clear();
    m_failure.clear();

    if (m_portNumber == 0) {
        const int chosen = m_prompt ? m_prompt(m_catalog) : 0;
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
    return openPath(path, tr("COM%1 (%2)").arg(m_portNumber).arg(path));
}

bool SerialLink::OpenDevice(const QString &path)
{
    if (IsOpen())
        return true;
    m_error.clear();
    m_failure.clear();
#ifdef Q_OS_UNIX
    struct stat before;
    if (::stat(QFile::encodeName(path).constData(), &before) != 0) {
        const int error = errno;
        const QString reason = QString::fromLocal8Bit(std::strerror(error));
        m_error = error == ENOENT ? tr("%1 : ce port n'existe pas ou plus (%2).").arg(path, reason)
                                  : tr("%1 : %2").arg(path, reason);
        return false;
    }
    if (!isTerminalDevice(before)) {
        m_error = tr("%1 : ce n'est pas un terminal série ; rien n'a été ouvert.").arg(path);
        return false;
    }
    if (!openPath(path, path))
        return false;
    // The path may have been pointed elsewhere between the check and the
    // opening: what was opened must be the terminal that was checked.
    struct stat opened;
    if (::fstat(m_port.handle(), &opened) != 0 || opened.st_rdev != before.st_rdev ||
        !::isatty(m_port.handle())) {
        m_port.close();
        m_port.clearError();
        m_error = tr("%1 : le périphérique a changé pendant l'ouverture ; port refermé.").arg(path);
        return false;
    }
    return true;
#else
    return openPath(path, path);
#endif
}

bool SerialLink::openPath(const QString &path, const QString &label)
{
    m_label = label;
    m_port.setPortName(path);
    m_port.setBaudRate(BaudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    m_port.setReadBufferSize(QueueSize);
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_error = describeOpenError(path);
        m_port.clearError();
        return false;
    }
    m_devicePath = path;

    // A line without modem-control lines (a pseudo-terminal, some Bluetooth
    // links) cannot set them; that is no reason to refuse the port.
    const bool level = m_lines == ControlLines::Asserted;
    for (const bool ok : {m_port.setDataTerminalReady(level), m_port.setRequestToSend(level)}) {
        if (!ok && m_port.error() != QSerialPort::UnsupportedOperationError) {
            m_error = tr("%1 : %2").arg(m_label, m_port.errorString());
            m_port.close();
            m_port.clearError();
            return false;
        }
    }
    m_port.clearError();
    return true;
}

QString SerialLink::describeOpenError(const QString &path) const
{
    // The catalog's path, not the port's name: Qt shortens /dev/ttyUSB0 to
    // ttyUSB0, which names no file.
    QString reason = tr("%1 : %2").arg(m_label, m_port.errorString());
#ifdef Q_OS_UNIX
    if (m_port.error() == QSerialPort::PermissionError) {
        // Qt gives the same error for a device we may not open and for a
        // device another program holds; only the first needs the user's help.
        if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0) {
            const QString groupName = owningGroup(path);
            reason += QLatin1Char('\n') +
                      tr("Votre compte n'a pas le droit d'ouvrir %1. Le port appartient au groupe "
                         "« %2 » : ajoutez votre compte à ce groupe (par exemple « sudo usermod "
                         "-aG %2 $USER »), puis fermez la session et reconnectez-vous.")
                          .arg(path, groupName.isEmpty() ? QStringLiteral("dialout") : groupName);
        } else {
            reason += QLatin1Char('\n') + tr("Le port est déjà utilisé par un autre programme.");
        }
    }
#endif
    return reason;
}

bool SerialLink::Close()
{
    if (!m_port.isOpen())
        return m_failure.isEmpty();

    bool delivered = m_failure.isEmpty();
    while (delivered && m_port.bytesToWrite() > 0) {
        if (!m_port.waitForBytesWritten(WriteTimeoutMs)) {
            m_failure = m_port.errorString();
            delivered = false;
        }
    }
    if (delivered) {
        QString reason;
        if (!drainOutput(m_port, &reason)) {
            m_failure = reason;
            delivered = false;
        }
    }
    m_port.clear(QSerialPort::Input);
    m_port.close();
    m_port.clearError();
    if (!delivered)
        m_error = tr("%1 : %2").arg(m_label, m_failure);
    return delivered;
}

bool SerialLink::Write(const QByteArray &bytes)
{
    if (!m_port.isOpen() || !m_failure.isEmpty()) {
        m_error = m_failure.isEmpty() ? tr("Le port n'est pas ouvert.")
                                      : tr("%1 : %2").arg(m_label, m_failure);
        return false;
    }
    if (bytes.isEmpty())
        return true;
    if (m_port.bytesToWrite() + bytes.size() > QueueSize) {
        m_error = tr("La file d'émission est pleine.");
        return false;
    }
    if (m_port.write(bytes) != bytes.size()) {
        m_error = m_port.errorString();
        return false;
    }
    return true;
}

void SerialLink::Flush()
{
    if (m_port.isOpen())
        m_port.flush();
}

void SerialLink::DiscardInput()
{
    if (m_port.isOpen())
        m_port.clear(QSerialPort::Input);
}

std::optional<quint8> SerialLink::ReadByte()
{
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
    m_failure = reason.isEmpty() ? tr("Le périphérique ne répond plus.") : reason;
    QTimer::singleShot(0, this, [this] {
        if (!m_port.isOpen())
            return;
        m_port.close();
        m_port.clearError();
        m_error = tr("%1 : %2").arg(m_label, m_failure);
        emit failed(m_error);
    });
}
