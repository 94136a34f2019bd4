/*
 * Shows a modal dialog around a combo box whose entries carry their port number as item data, so
 * the displayed text never has to be parsed back. The constructor asks the catalog for its ports
 * once, so a device plugged in while the dialog is up does not appear. choose() runs the dialog
 * and reads the result through selectedPort(), where 0 stands for no choice.
 */
#include "PortChooser.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

PortChooser::PortChooser(const PortCatalog &catalog, QWidget *parent)
    : QDialog(parent), m_catalog(catalog)
{
    setObjectName(QStringLiteral("PortChooser"));
    setWindowTitle(QStringLiteral("Select Port"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("The configured serial port is not valid."), this));
    layout->addWidget(new QLabel(QStringLiteral("Please choose another port."), this));

    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("cboPorts"));
    m_list->setEditable(false);
    m_list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    layout->addWidget(m_list);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &PortChooser::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PortChooser::reject);
    layout->addWidget(buttons);
    // Ties the dialog's size to its layout's size hint: it follows the widest entry that fill()
    // adds below, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    fill(m_catalog.existingPorts());
}

QString PortChooser::entryText(const PortEntry &entry)
{
    QString text = QStringLiteral("COM%1  %2").arg(entry.number).arg(entry.devicePath);
    if (!entry.description.isEmpty())
        text += QStringLiteral("  ") + entry.description;
    if (!entry.serialNumber.isEmpty())
        text += QStringLiteral(" (%1)").arg(entry.serialNumber);
    // A port this user may not open stays in the list and can be chosen; only its text differs. A
    // busy port gets no mark, since PortEntry has no field for it.
    if (entry.permissionDenied)
        text += QStringLiteral("  [accès refusé]");
    return text;
}

void PortChooser::fill(const QList<PortEntry> &ports)
{
    m_list->clear();
    for (const PortEntry &entry : ports)
        m_list->addItem(entryText(entry), entry.number);
    if (m_list->count() > 0)
        m_list->setCurrentIndex(0);
}

int PortChooser::selectedPort() const
{
    // An empty combo box has index -1. Returning 0 is unambiguous because port numbers start at 1.
    if (m_list->currentIndex() < 0)
        return 0;
    return m_list->currentData().toInt();
}

void PortChooser::accept()
{
    // "OK" on an empty list chooses nothing, exactly like "Cancel".
    if (selectedPort() == 0) {
        reject();
        return;
    }
    QDialog::accept();
}

int PortChooser::choose(const PortCatalog &catalog, QWidget *parent)
{
    PortChooser dialog(catalog, parent ? parent : QApplication::activeWindow());
    dialog.adjustSize();
    if (const QScreen *screen = dialog.screen()) {
        QRect frame = dialog.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        dialog.move(frame.topLeft());
    }
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return dialog.selectedPort();
}
