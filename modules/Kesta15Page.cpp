#include "Kesta15Page.h"

#include "SerialLink.h"

Kesta15Page::Kesta15Page(QWidget *parent) : ModulePage(QStringLiteral("jspKESTA15"), parent)
{
    m_link = new SerialLink(QStringLiteral("aCom"), SerialLink::ControlLines::Deasserted, this);
    addTitle(QStringLiteral("KESTA15 - Séquenceur programmables 8 voies"));
}
