#pragma once

#include <QCoreApplication>
#include <QString>

// The maker's addresses shown on the welcome page. Placeholders under the
// reserved "example" domain until the maker publishes real ones.
namespace MakerContact {
inline QString email()
{
    return QStringLiteral("contact@kesta.example");
}
// A bare host name, as the welcome page shows it.
inline QString webHost()
{
    return QStringLiteral("www.kesta.example");
}
inline QString notice()
{
    return QCoreApplication::translate("MakerContact", "Configurateur des modules KESTA");
}
} // namespace MakerContact
