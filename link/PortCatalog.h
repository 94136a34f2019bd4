#pragma once

#include <QList>
#include <QMap>
#include <QString>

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
//   COM50     $XDG_RUNTIME_DIR/kesta-sim, the module simulator's port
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

    // The ports that exist now, in increasing number: a device that can be
    // opened, that another program holds, or that this user may not open.
    QList<PortEntry> existingPorts() const;

    // Where the simulator links its port for this user, or empty when the
    // user has no private runtime folder.
    static QString simulatorLinkPath();

private:
    PortCatalog() = default;
    bool m_system = false;
    QMap<int, QString> m_table;
};

// Probes one device path. Exposed for the catalog's tests.
enum class DeviceState { Absent, Available, Busy, PermissionDenied };
DeviceState probeDevice(const QString &path);
