#include "Kesta26Page.h"

#include "SerialLink.h"

Kesta26Page::Kesta26Page(QWidget *parent) : ModulePage(QStringLiteral("jspKESTA26"), parent)
{
    m_link = new SerialLink(QStringLiteral("kesta26_com"), SerialLink::ControlLines::Asserted, this);
    addTitle(QStringLiteral("KESTA26 - ID Keyer"));
}
