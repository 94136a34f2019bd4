#include "Kesta37Page.h"

#include "SerialLink.h"

Kesta37Page::Kesta37Page(QWidget *parent) : ModulePage(QStringLiteral("jspKESTA37"), parent)
{
    m_link = new SerialLink(QStringLiteral("kesta37_com"), SerialLink::ControlLines::Asserted, this);
    addTitle(QStringLiteral("KESTA37 - Mini répéteur"));
}
