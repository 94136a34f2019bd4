#include "PortCatalog.h"

#include "TerminalDevice.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif
#endif

namespace {

struct Range
{
    int first;
    int count;
    const char *prefix;
};

// The fixed Linux table. Keep it in step with the comment in the header and
// with the README's port table.
constexpr Range LinuxTable[] = {
    {1, 8, "/dev/ttyS"},    {9, 16, "/dev/ttyUSB"}, {25, 16, "/dev/ttyACM"},
    {41, 5, "/dev/ttyAMA"}, {46, 4, "/dev/rfcomm"},
};

QString systemDevicePath(int number)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(number);
#else
    if (number == PortCatalog::SimulatorPort)
        return PortCatalog::simulatorLinkPath();
    for (const Range &r : LinuxTable) {
        if (number >= r.first && number < r.first + r.count)
            return QString::fromLatin1(r.prefix) + QString::number(number - r.first);
    }
    return {};
#endif
}

} // namespace

PortCatalog PortCatalog::system()
{
    PortCatalog catalog;
    catalog.m_system = true;
    return catalog;
}

PortCatalog::PortCatalog(QMap<int, QString> table) : m_table(std::move(table)) {}

QString PortCatalog::devicePath(int number) const
{
    if (number < FirstPort || number > LastPort)
        return {};
    if (m_system)
        return systemDevicePath(number);
    return m_table.value(number);
}

QString PortCatalog::pathToOpen(int number) const
{
    if (!isSimulatorPort(number))
        return devicePath(number);
#ifdef Q_OS_UNIX
    const QString link = simulatorLinkPath();
    if (link.isEmpty())
        return {};
    const QByteArray native = QFile::encodeName(link);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode) || st.st_uid != ::getuid())
        return {};
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlink(native.constData(), target.data(), size_t(target.size()));
    if (n <= 0 || n >= target.size())
        return {};
    target.truncate(n);
    return QDir::cleanPath(
        QDir(QFileInfo(link).absolutePath()).filePath(QFile::decodeName(target)));
#else
    return {};
#endif
}

PortCatalog::Opened PortCatalog::checkOpened(int number, qintptr handle) const
{
#ifdef Q_OS_UNIX
    const std::optional<TerminalDevice::Node> terminal =
        TerminalDevice::openedTerminal(int(handle));
    if (!terminal)
        return Opened::NotATerminal;
    if (isSimulatorPort(number) && terminal->owner != ::getuid())
        return Opened::NotThisUsers;
#else
    Q_UNUSED(number);
    Q_UNUSED(handle);
#endif
    return Opened::Usable;
}

QString PortCatalog::simulatorLinkPath()
{
#ifdef Q_OS_UNIX
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (runtime.isEmpty() || QDir::isRelativePath(runtime))
        return {};
    // Only a private folder counts: in a folder that others may write to,
    // another account could put a link of its own there, or swap ours.
    struct stat dir;
    if (::stat(QFile::encodeName(runtime).constData(), &dir) != 0 || !S_ISDIR(dir.st_mode) ||
        dir.st_uid != ::getuid() || (dir.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {};
    const QString path = QDir(runtime).filePath(QLatin1String(SimulatorLinkName));
    // Only a link this user made counts: another account must not be able to
    // point our COM50 at a device of its choosing.
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && st.st_uid != ::getuid())
        return {};
    return path;
#else
    return {};
#endif
}

DeviceState probeDevice(const QString &path, bool mustBeThisUsers)
{
    if (path.isEmpty())
        return DeviceState::Absent;
#ifdef Q_OS_UNIX
    if (!TerminalDevice::characterDeviceAt(path))
        return DeviceState::Absent;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EBUSY)
            return DeviceState::Busy;
        if (errno == EACCES || errno == EPERM)
            return DeviceState::PermissionDenied;
        return DeviceState::Absent;
    }
    DeviceState state = DeviceState::Available;
    // Only a terminal is a serial port (a link to /dev/null is not); checked
    // on what was opened.
    const std::optional<TerminalDevice::Node> opened = TerminalDevice::openedTerminal(fd);
    if (!opened || (mustBeThisUsers && opened->owner != ::getuid()))
        state = DeviceState::Absent;
#ifdef Q_OS_LINUX
    // Every /dev/ttySn node exists whether or not a UART stands behind it.
    serial_struct serial{};
    if (state == DeviceState::Available && ::ioctl(fd, TIOCGSERIAL, &serial) == 0 &&
        serial.type == PORT_UNKNOWN)
        state = DeviceState::Absent;
#endif
    ::close(fd);
    return state;
#else
    Q_UNUSED(mustBeThisUsers);
    // Windows: a COM port exists when the system lists it.
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        if (info.portName().compare(path, Qt::CaseInsensitive) == 0)
            return info.isNull() ? DeviceState::Absent : DeviceState::Available;
    }
    return DeviceState::Absent;
#endif
}

DeviceState PortCatalog::state(int number) const
{
    return probeDevice(pathToOpen(number), isSimulatorPort(number));
}

QList<PortEntry> PortCatalog::existingPorts() const
{
    // Descriptions and serial numbers come from the system's list of adapters,
    // matched on the device behind each path (symlinks and udev aliases too).
    // Asked only for the system's own table: the query probes the machine's
    // ports, which a catalog built over given paths must never touch.
    QMap<QString, QSerialPortInfo> known;
    if (m_system) {
        const auto infos = QSerialPortInfo::availablePorts();
        for (const QSerialPortInfo &info : infos) {
            const QString canonical = QFileInfo(info.systemLocation()).canonicalFilePath();
            known.insert(canonical.isEmpty() ? info.systemLocation() : canonical, info);
        }
    }

    QList<PortEntry> ports;
    for (int n = FirstPort; n <= LastPort; ++n) {
        const QString path = devicePath(n);
        const DeviceState state = this->state(n);
        if (state == DeviceState::Absent)
            continue;
        PortEntry entry;
        entry.number = n;
        entry.devicePath = path;
        entry.permissionDenied = state == DeviceState::PermissionDenied;
        const QString canonical = QFileInfo(path).canonicalFilePath();
        const auto it = known.constFind(canonical.isEmpty() ? path : canonical);
        if (it != known.constEnd()) {
            entry.description = it->description();
            entry.serialNumber = it->serialNumber();
        }
        ports.append(entry);
    }
    return ports;
}

int PortCatalog::numberOfDevice(const QString &path) const
{
    const std::optional<TerminalDevice::Node> device = TerminalDevice::characterDeviceAt(path);
    if (!device)
        return 0;
    for (int n = FirstPort; n <= LastPort; ++n) {
        const QString candidate = devicePath(n);
        if (candidate.isEmpty())
            continue;
        const std::optional<TerminalDevice::Node> entry =
            TerminalDevice::characterDeviceAt(candidate);
        if (entry && entry->device == device->device)
            return n;
    }
    return 0;
}
