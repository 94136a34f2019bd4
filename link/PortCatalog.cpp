#include "PortCatalog.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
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

QString PortCatalog::simulatorLinkPath()
{
#ifdef Q_OS_UNIX
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return {};
    const QString path =
        QDir(QString::fromLocal8Bit(runtime)).filePath(QLatin1String(SimulatorLinkName));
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

DeviceState probeDevice(const QString &path)
{
    if (path.isEmpty())
        return DeviceState::Absent;
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::stat(native.constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return DeviceState::Absent;
    const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EBUSY)
            return DeviceState::Busy;
        if (errno == EACCES || errno == EPERM)
            return DeviceState::PermissionDenied;
        return DeviceState::Absent;
    }
    DeviceState state = DeviceState::Available;
#ifdef Q_OS_LINUX
    // Every /dev/ttySn node exists whether or not a UART stands behind it.
    serial_struct serial{};
    if (::ioctl(fd, TIOCGSERIAL, &serial) == 0 && serial.type == PORT_UNKNOWN)
        state = DeviceState::Absent;
#endif
    ::close(fd);
    return state;
#else
    // Windows: a COM port exists when the system lists it.
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        if (info.portName().compare(path, Qt::CaseInsensitive) == 0)
            return info.isNull() ? DeviceState::Absent : DeviceState::Available;
    }
    return DeviceState::Absent;
#endif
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
        const DeviceState state = probeDevice(path);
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
