#include "Commands.h"

#include "Context.h"
#include "ExitCode.h"
#include "Output.h"

#include <QJsonArray>

// kesta-cli ports: the ports that exist now, as the port chooser lists them,
// one a line: COMn, the device and what the system knows of the adapter.
int Commands::ports(Context &context, const Invocation &)
{
    const QList<PortEntry> ports = context.catalog.existingPorts();
    QString lines;
    QJsonArray array;
    for (const PortEntry &port : ports) {
        QStringList about;
        if (!port.description.isEmpty())
            about << port.description;
        if (!port.serialNumber.isEmpty())
            about << port.serialNumber;
        if (port.permissionDenied)
            about << QStringLiteral("[accès refusé]");
        lines += QStringLiteral("COM%1\t%2\t%3\n")
                     .arg(port.number)
                     .arg(port.devicePath, about.join(QLatin1Char(' ')));
        array.append(QJsonObject{
            {QStringLiteral("port"), QStringLiteral("COM%1").arg(port.number)},
            {QStringLiteral("number"), port.number},
            {QStringLiteral("device"), port.devicePath},
            {QStringLiteral("description"), port.description},
            {QStringLiteral("serialNumber"), port.serialNumber},
            {QStringLiteral("permissionDenied"), port.permissionDenied},
        });
    }
    Output::result(context, lines, array, Output::Kind::Data);
    return ExitCode::Done;
}
