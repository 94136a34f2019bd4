#pragma once

#include <QString>

#include <optional>

// What a serial port is to the system: a terminal device. The checks that
// decide whether a path or an open descriptor is one, looked at with stat()
// and fstat() (never by opening anything but what the caller opened), for the
// port catalog, the links and the port chooser alike. Unix only: on Windows a
// COM port is whatever the system lists, and every check here finds nothing.
namespace TerminalDevice {

// A device node as stat() describes it.
struct Node
{
    quint64 device = 0; // the device it stands for (st_rdev)
    quint64 inode = 0;
    quint32 mode = 0; // type and permission bits
    quint32 owner = 0;
    quint32 group = 0;

    bool isCharacterDevice() const;
    bool operator==(const Node &) const = default;
};

// The node at `path`, links followed, without opening it. Nothing when there
// is none; `error` then holds the system's error number (errno).
std::optional<Node> nodeAt(const QString &path, int *error = nullptr);
// The character device at `path`, links followed, without opening it; nothing
// for anything else.
std::optional<Node> characterDeviceAt(const QString &path);
// The node behind the open descriptor `fd` when it is a terminal (a character
// device the system takes for a terminal); nothing otherwise.
std::optional<Node> openedTerminal(int fd);
// Whether `node` is a terminal device, found without opening it: opening
// another kind of device can act on it (a watchdog starts counting). On
// Linux: a node of the tty class, or a pseudo-terminal's slave.
bool isTerminal(const Node &node);

} // namespace TerminalDevice
