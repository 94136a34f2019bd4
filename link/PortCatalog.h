#pragma once

#include <QList>
#include <QMap>
#include <QString>

// What probing a device finds.
enum class DeviceState { Absent, Available, Busy, PermissionDenied };

// What the program knows of one serial port it can offer to the user.
struct PortEntry
{
    int number = 0;                // the n of COMn, 1 to 50
    QString devicePath;            // /dev/ttyUSB0, COM3, ...
    QString description;           // the adapter's description, when the system knows it
    QString serialNumber;          // the adapter's serial number, when the system knows it
    bool permissionDenied = false; // present, but this user may not open it
};

// Maps the port numbers COM1 to COM50 the modules' pages use onto devices.
//
// On Windows the number is the COM port itself. Elsewhere a fixed table keeps a
// number meaning the same device from one run to the next:
//   COM1-8    /dev/ttyS0-7        built-in UARTs
//   COM9-24   /dev/ttyUSB0-15     USB serial adapters (FTDI, CP210x, CH340, PL2303)
//   COM25-40  /dev/ttyACM0-15     USB CDC-ACM devices
//   COM41-45  /dev/ttyAMA0-4      on-board UARTs of ARM boards
//   COM46-49  /dev/rfcomm0-3      Bluetooth serial links
//   COM50     $XDG_RUNTIME_DIR/kesta-sim, the module simulator's port (see
//             simulatorLinkPath() and checkOpened())
//
// The catalog is a value: tests build one over pseudo-terminals so that nothing
// touches the machine's real ports.
class PortCatalog
{
public:
    static constexpr int FirstPort = 1;
    static constexpr int LastPort = 50;
    static constexpr int SimulatorPort = 50;
    static constexpr const char *SimulatorLinkName = "kesta-sim";
    // The USB serial and CDC-ACM adapters of the table (ttyUSB, ttyACM): the
    // ports a module is most likely plugged into.
    static constexpr int FirstAdapterPort = 9;
    static constexpr int LastAdapterPort = 40;

    // The platform's table described above.
    static PortCatalog system();
    // A catalog holding exactly the given numbers (used by tests and tools).
    explicit PortCatalog(QMap<int, QString> table);

    // The device path of COMn, or an empty string when n is outside the table.
    QString devicePath(int number) const;
    // The path to open for COMn: devicePath(n), except for the simulator's port
    // of the system table, whose link is read once here and must be a symbolic
    // link of this user's in the private folder. Empty when there is none.
    QString pathToOpen(int number) const;

    // What a device opened for COMn turned out to be, checked on its open
    // descriptor: only a terminal is a port, and the simulator's port must
    // also be a device of this user's (another account must not be able to
    // slip its own terminal in between the listing and the opening).
    // `handle` is the port's native handle: a descriptor, or a Windows HANDLE.
    enum class Opened { Usable, NotATerminal, NotThisUsers };
    Opened checkOpened(int number, qintptr handle) const;

    // The ports that exist now, in increasing number: a device that can be
    // opened, that another program holds, or that this user may not open.
    QList<PortEntry> existingPorts() const;
    // What probing COMn finds now (see probeDevice).
    DeviceState state(int number) const;
    // The n of the COMn whose device is the same device node as `path`,
    // whatever path leads to it (/dev/ttyUSB0 or a symlink to it is COM9);
    // 0 when the table has none.
    int numberOfDevice(const QString &path) const;

    // Where the simulator links its port for this user, or empty when the
    // user has no private runtime folder: $XDG_RUNTIME_DIR must be a folder of
    // this user's that neither the group nor others may write to, and a link
    // already there must be this user's.
    static QString simulatorLinkPath();

private:
    bool isSimulatorPort(int number) const { return m_system && number == SimulatorPort; }

    PortCatalog() = default;
    bool m_system = false;
    QMap<int, QString> m_table;
};

// Probes one device path: a terminal that can be opened, that another program
// holds, or that this user may not open; anything else is absent. With
// `mustBeThisUsers`, a terminal of another account's counts as absent too.
// Exposed for the catalog's tests.
DeviceState probeDevice(const QString &path, bool mustBeThisUsers = false);
