/*
 * Tells terminal devices from other files by their stat() data and, on Linux, by what the kernel
 * publishes under /sys and /proc. A path can be judged before it is opened, with nodeAt() and
 * isTerminal(), and a descriptor afterwards, with openedTerminal(). Both ways give a Node, so a
 * caller can compare the two. Outside Unix the lookups find nothing.
 */
#include "TerminalDevice.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace TerminalDevice {

namespace {

#ifdef Q_OS_UNIX
Node nodeOf(const struct stat &st)
{
    return {quint64(st.st_rdev), quint64(st.st_ino), quint32(st.st_mode), quint32(st.st_uid),
            quint32(st.st_gid)};
}
#endif

#ifdef Q_OS_LINUX
// Whether the kernel lists character-device major `major` under `name`.
bool majorIsNamed(unsigned major, const QByteArray &name)
{
    QFile devices(QStringLiteral("/proc/devices"));
    if (!devices.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wanted = QByteArray::number(major) + ' ' + name;
    // A blank line still holds its newline here, so an empty one means the end of the file.
    for (QByteArray line = devices.readLine(); !line.isEmpty(); line = devices.readLine()) {
        line = line.trimmed();
        // Block devices have their own major numbers: a match past this heading would be another
        // device.
        if (line.startsWith("Block"))
            break;
        if (line == wanted)
            return true;
    }
    return false;
}
#endif

} // namespace

bool Node::isCharacterDevice() const
{
#ifdef Q_OS_UNIX
    return S_ISCHR(mode);
#else
    return false;
#endif
}

std::optional<Node> nodeAt(const QString &path, int *error)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    return nodeOf(st);
#else
    Q_UNUSED(path);
    if (error)
        *error = 0;
    return std::nullopt;
#endif
}

std::optional<Node> characterDeviceAt(const QString &path)
{
    const std::optional<Node> node = nodeAt(path);
    if (!node || !node->isCharacterDevice())
        return std::nullopt;
    return node;
}

std::optional<Node> openedTerminal(int fd)
{
#ifdef Q_OS_UNIX
    struct stat st;
    // fstat() describes what was really opened, even if the path has since come to name something
    // else.
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !::isatty(fd))
        return std::nullopt;
    return nodeOf(st);
#else
    Q_UNUSED(fd);
    return std::nullopt;
#endif
}

bool isTerminal(const Node &node)
{
    if (!node.isCharacterDevice())
        return false;
#ifdef Q_OS_LINUX
    // Serial adapters, UARTs and consoles belong to the tty class; the slaves
    // of pseudo-terminals have no entry there, only their major's name.
    const auto device = dev_t(node.device);
    const unsigned maj = major(device);
    // Device 4:64 is looked up at /sys/dev/char/4:64/subsystem. Without such an entry the
    // canonical path is empty, the comparison fails and the major's name decides.
    const QString subsystem =
        QFileInfo(QStringLiteral("/sys/dev/char/%1:%2/subsystem").arg(maj).arg(minor(device)))
            .canonicalFilePath();
    return subsystem == QLatin1String("/sys/class/tty") || majorIsNamed(maj, "pts");
#else
    return true;
#endif
}

} // namespace TerminalDevice
