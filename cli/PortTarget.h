#pragma once

#include "PortAddress.h"
#include "Values.h"

#include <QString>

class PortCatalog;
class SerialLink;
struct Context;
struct Invocation;

// The port a command line names with --port: COMn, looked up in the same
// table as the window's (COM50 is the simulator), or the path of a terminal
// device, a symlink to one included (/dev/serial/by-id/...), or a port at a
// remote site: rfc2217://HOST:PORT or tcp://HOST:PORT.
struct PortTarget
{
    QString given;                      // as the user wrote it
    int number = 0;                     // the n of COMn; 0 for a device path
    QString devicePath;                 // what is opened
    std::optional<PortAddress> address; // a port at a remote site

    // The n of COMn, also for a device named by its path when the catalog
    // leads to the same device (/dev/ttyUSB0 is COM9); 0 when none does.
    int comNumber(const PortCatalog &catalog) const;

    // "COM9 (/dev/ttyUSB0)", "/dev/ttyUSB0", or for a symlink
    // "/dev/serial/by-id/usb-... (/dev/ttyUSB0)".
    QString describe() const;

    // Reads --port. Only the form is checked here (COM1 to COM50, a path, or
    // a network address, whose form is checked whole);
    // whether the device exists and is a terminal is found out when opening.
    static CliValues::Checked<PortTarget> parse(const QString &option, const QString &text,
                                                const PortCatalog &catalog);

    // The command's --port, or nothing once the refusal is on the context's `err`.
    static std::optional<PortTarget> fromOption(const Context &context,
                                                const Invocation &invocation);

    // Opens `link` on this port. On failure errorString() of the link says why.
    bool open(SerialLink &link, const PortCatalog &catalog) const;
};
