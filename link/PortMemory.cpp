/*
 * Stores the last port and the last address of each module in two separate groups of an INI file,
 * so remembering one leaves the other in place. The object holds only the file's path: each read
 * or write opens its own QSettings, after usable() has accepted the path.
 */
#include "PortMemory.h"

#include "FileAccess.h"
#include "PortCatalog.h"

#include <QSettings>
#include <QStandardPaths>

namespace {
// QSettings turns the part before the slash into an INI section: "ports/" with KESTA26 is the key
// KESTA26 under [ports].
const QString PortsGroup = QStringLiteral("ports/");
const QString AddressesGroup = QStringLiteral("addresses/");
} // namespace

PortMemory::PortMemory(const QString &settingsFile) : m_file(settingsFile) {}

QString PortMemory::standardFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kesta/kesta.conf");
}

bool PortMemory::usable() const
{
    // QSettings would open a named pipe and wait on it for good, and replace
    // whatever the path holds with a new file.
    return FileAccess::notRegularReason(m_file).isEmpty();
}

int PortMemory::port(const QString &module) const
{
    if (!usable())
        return 0;
    const QSettings settings(m_file, QSettings::IniFormat);
    bool ok = false;
    // A missing key leaves ok false. A stored 51 converts, but fails the range test because
    // LastPort is 50.
    const int number = settings.value(PortsGroup + module).toInt(&ok);
    if (!ok || number < PortCatalog::FirstPort || number > PortCatalog::LastPort)
        return 0;
    return number;
}

std::optional<PortAddress> PortMemory::address(const QString &module) const
{
    if (!usable())
        return std::nullopt;
    const QSettings settings(m_file, QSettings::IniFormat);
    return PortAddress::parse(settings.value(AddressesGroup + module).toString()).address;
}

bool PortMemory::rememberAddress(const QString &module, const PortAddress &address)
{
    if (!usable())
        return false;
    QSettings settings(m_file, QSettings::IniFormat);
    const QString text = address.toString();
    if (settings.value(AddressesGroup + module).toString() == text)
        return true;
    settings.setValue(AddressesGroup + module, text);
    // setValue() only changes the value in memory; sync() writes it out, so status() can then
    // report a failed write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool PortMemory::remember(const QString &module, int port)
{
    if (port < PortCatalog::FirstPort || port > PortCatalog::LastPort)
        return false;
    if (!usable())
        return false;
    QSettings settings(m_file, QSettings::IniFormat);
    // A missing key reads as 0, which the range check above has ruled out for port, so a first
    // value is always written.
    if (settings.value(PortsGroup + module).toInt() == port)
        return true;
    settings.setValue(PortsGroup + module, port);
    settings.sync(); // written through a temporary file, then renamed
    return settings.status() == QSettings::NoError;
}
