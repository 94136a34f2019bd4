#include "Commands.h"

#include "Context.h"
#include "ExitCode.h"

// kesta-cli ports: the ports that exist now, as the port chooser lists them,
// one a line: COMn, the device and what the system knows of the adapter.
int Commands::ports(Context &context, const Invocation &)
{
    const QList<PortEntry> ports = context.catalog.existingPorts();
    for (const PortEntry &port : ports) {
        QStringList about;
        if (!port.description.isEmpty())
            about << port.description;
        if (!port.serialNumber.isEmpty())
            about << port.serialNumber;
        if (port.permissionDenied)
            about << QStringLiteral("[accès refusé]");
        context.out << QStringLiteral("COM%1\t%2\t%3")
                           .arg(port.number)
                           .arg(port.devicePath, about.join(QLatin1Char(' ')))
                    << '\n';
    }
    context.out.flush();
    return ExitCode::Done;
}
