/*
 * Gives every module page its shared behaviour: tracking whether the link is held, reporting
 * confirmed exchanges, and placing controls at fixed pixel positions. The link itself comes from
 * the derived page through link(). An exchange marks the link held with setHoldsLink(), then
 * reports through keepExchange() or portWorked(), which pass the result to the ModuleMemory if the
 * page has one. The add helpers fill in the page as default parent and leave the work to the
 * static place functions.
 */
#include "ModulePage.h"

#include "ListenWindow.h"
#include "ModuleMemory.h"
#include "SerialLink.h"

#include <QLabel>
#include <QPushButton>

namespace {
constexpr int TitlePixelSize = 16;
// Free on the KESTA23, KESTA26 and KESTA37 pages: left of « Envoyer ».
constexpr int ListenButtonX = 368;
constexpr int ListenButtonY = 328;
constexpr int ListenButtonWidth = 129;
} // namespace

ModulePage::ModulePage(const QString &objectName, QWidget *parent) : QWidget(parent)
{
    setObjectName(objectName);
}

void ModulePage::setPortCatalog(const PortCatalog &catalog)
{
    link()->setCatalog(catalog);
}

void ModulePage::setHoldsLink(bool held)
{
    // Holds are not counted: after two holds in a row a single release frees the page, and
    // linkHeld is emitted only on a real change.
    if (m_holdsLink == held)
        return;
    m_holdsLink = held;
    emit linkHeld(held);
}

void ModulePage::keepExchange(const Profile &profile, JournalRecord record)
{
    // What the link told along the way (a remote site's server that did not
    // confirm the control lines) goes with every exchange.
    record.notes = link()->notices();
    if (m_memory)
        m_memory->keep(this, profile, record);
    // Emitted even without a memory, and after the journal entry has been handed over.
    emit sentToModule();
}

void ModulePage::portWorked()
{
    if (!m_memory)
        return;
    // Read from the link as it is now, so this must run before the port number is reset to 0.
    if (const std::optional<PortAddress> address = link()->address())
        m_memory->addressWorked(module(), *address);
    else
        m_memory->portWorked(module(), link()->PortNumber());
}

QLabel *ModulePage::addTitle(const QString &text)
{
    QLabel *title = addLabel(text, 8, 8);
    QFont font = title->font();
    font.setBold(true);
    font.setPixelSize(TitlePixelSize);
    title->setFont(font);
    // placeLabel() sized the label for the normal font; without a second adjustment the larger
    // bold text could be cut off.
    title->adjustSize();
    return title;
}

QLabel *ModulePage::placeLabel(const QString &text, QWidget *parent, int x, int y)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QLabel *ModulePage::addLabel(const QString &text, int x, int y, QWidget *parent)
{
    return placeLabel(text, parent ? parent : this, x, y);
}

QPushButton *ModulePage::placeButton(QWidget *parent, const QString &name, const QString &text,
                                     const QRect &geometry)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    // The window's buttons never take the keyboard focus.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QPushButton *ModulePage::addButton(const QString &name, const QString &text, int x, int y, int w,
                                   int h, QWidget *parent)
{
    return placeButton(parent ? parent : this, name, text, QRect(x, y, w, h));
}

QPushButton *ModulePage::addListenButton(const QString &prefix)
{
    QPushButton *button =
        addButton(prefix + QStringLiteral("_btnVerifier"), tr("&Vérifier à l'écoute…"),
                  ListenButtonX, ListenButtonY, ListenButtonWidth);
    button->setAccessibleName(tr("Vérifier à l'écoute ce que le module émet"));
    button->setToolTip(tr("Écouter la sortie audio du module (ou un enregistrement) et la "
                          "comparer avec cette page."));
    connect(button, &QPushButton::clicked, this, [this] { ListenWindow::open(this); });
    return button;
}
