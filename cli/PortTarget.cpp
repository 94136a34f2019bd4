/*
 * Turns the text of --port into a target and later opens a SerialLink on it. parse() tries the
 * network form first, then COMn, then a path, and the fields it fills steer the other methods: a
 * set `address` wins, then a positive `number`, and failing both the path alone counts.
 * fromOption() passes the outcome of parse() through the context, so a command gets either a
 * usable target or nothing.
 */
#include "PortTarget.h"

#include "Commands.h"
#include "Context.h"
#include "OutsideText.h"
#include "PortCatalog.h"
#include "SerialLink.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QString PortTarget::describe() const
{
    if (address)
        return address->toString();
    if (number > 0) {
        const QString port = QStringLiteral("COM%1").arg(number);
#ifdef Q_OS_WIN
        // The device is the port itself.
        if (devicePath.compare(port, Qt::CaseInsensitive) == 0)
            return port;
#endif
        return QStringLiteral("%1 (%2)").arg(port, OutsideText::shown(devicePath));
    }
    // canonicalFilePath() follows symlinks and is empty when nothing exists at the path. In that
    // case, or when the path is already canonical, the typed text stands alone rather than being
    // shown twice.
    const QString canonical = QFileInfo(devicePath).canonicalFilePath();
    if (canonical.isEmpty() || canonical == given)
        return OutsideText::shown(given);
    return QStringLiteral("%1 (%2)").arg(OutsideText::shown(given), OutsideText::shown(canonical));
}

int PortTarget::comNumber(const PortCatalog &catalog) const
{
    // A remote port has no COM number, and its `devicePath` holds the address text, which is no
    // device to look up in the catalog.
    if (address)
        return 0;
    return number > 0 ? number : catalog.numberOfDevice(devicePath);
}

CliValues::Checked<PortTarget> PortTarget::parse(const QString &option, const QString &text,
                                                 const PortCatalog &catalog)
{
    using Result = CliValues::Checked<PortTarget>;
    const QString allowed =
        QStringLiteral("port attendu : COM%1 à COM%2 (COM%3 : le simulateur "
                       "kesta-sim) ou chemin d'un terminal série, par exemple "
                       "/dev/ttyUSB0, ou port distant rfc2217://HÔTE:PORT ou tcp://HÔTE:PORT")
            .arg(PortCatalog::FirstPort)
            .arg(PortCatalog::LastPort)
            .arg(PortCatalog::SimulatorPort);
    const auto refused = [&](const QString &why) {
        return Result::refused(
            QStringLiteral("--%1 « %2 » : %3").arg(option, OutsideText::shown(text), why));
    };

    if (PortAddress::looksLikeAddress(text)) {
        const PortAddress::Parsed parsed = PortAddress::parse(text);
        if (!parsed.address)
            return refused(parsed.error);
        PortTarget target;
        target.given = text;
        target.address = parsed.address;
        target.devicePath = parsed.address->toString();
        return {target, {}};
    }

    // The digits may be missing so that a bare "COM" is settled here: toInt() fails on the empty
    // capture, as it does on a number too large for an int. Case is ignored, so "com9" gives 9.
    static const QRegularExpression com(QStringLiteral("^COM([0-9]*)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = com.match(text);
    if (match.hasMatch()) {
        bool ok = false;
        const int number = match.captured(1).toInt(&ok);
        if (!ok || number < PortCatalog::FirstPort || number > PortCatalog::LastPort)
            return refused(allowed);
        PortTarget target;
        target.given = text;
        target.number = number;
        target.devicePath = catalog.devicePath(number);
        return {target, {}};
    }
    // A path names its folder: a bare word is more likely a mistyped port
    // (ttyUSB0, COM 9) than a device in the current folder.
    if (!text.contains(QLatin1Char('/')))
        return refused(allowed);
    PortTarget target;
    target.given = text;
    target.devicePath = text;
    return {target, {}};
}

std::optional<PortTarget> PortTarget::fromOption(const Context &context,
                                                 const Invocation &invocation)
{
    const QString option = QStringLiteral("port");
    return context.take(parse(option, invocation.value(option), context.catalog));
}

bool PortTarget::open(SerialLink &link, const PortCatalog &catalog) const
{
    if (address)
        return link.openAddress(*address);
    if (number == 0)
        return link.openDevice(devicePath);
    // A COMn is opened by its number through the catalog given here, not by the `devicePath` found
    // while parsing.
    link.setCatalog(catalog);
    link.SetPortNumber(number);
    return link.Open();
}
