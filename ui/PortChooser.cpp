/*
 * Runs a modal dialog that yields either a local COM port number or a remote address.
 * chooseWhere() builds it, centres it, runs it and turns the outcome into a PortChoice. While the
 * dialog is visible, a timer compares the present device nodes with the last snapshot and rebuilds
 * the list when they differ, so plugging in an adapter selects it. The list and the address field
 * compete for the answer: a non-empty address wins on OK, and picking a port or plugging in a new
 * one clears the address. Port number 0 stands for "no port" throughout.
 */
#include "PortChooser.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#ifndef Q_OS_UNIX
#include <QSerialPortInfo>
#endif

PortChooser::PortChooser(const PortCatalog &catalog, QWidget *parent, int remembered)
    : QDialog(parent), m_catalog(catalog), m_remembered(remembered)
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

    auto *addressLabel = new QLabel(
        tr("Ou un port &distant (ser2net) : rfc2217://HÔTE:PORT, où kesta règle la ligne à "
           "2400 8N1, ou tcp://HÔTE:PORT, où la ligne doit être réglée sur le site (kesta ne "
           "peut pas la régler)."),
        this);
    addressLabel->setObjectName(QStringLiteral("lblAdresse"));
    addressLabel->setWordWrap(true);
    layout->addWidget(addressLabel);
    m_addressEdit = new QLineEdit(this);
    m_addressEdit->setObjectName(QStringLiteral("edtAdresse"));
    m_addressEdit->setAccessibleName(tr("Port distant"));
    m_addressEdit->setPlaceholderText(QStringLiteral("rfc2217://site:2217"));
    addressLabel->setBuddy(m_addressEdit);
    layout->addWidget(m_addressEdit);
    m_addressError = new QLabel(this);
    m_addressError->setObjectName(QStringLiteral("lblAdresseErreur"));
    m_addressError->setTextFormat(Qt::PlainText);
    m_addressError->setWordWrap(true);
    m_addressError->hide();
    layout->addWidget(m_addressError);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &PortChooser::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PortChooser::reject);
    layout->addWidget(buttons);
    // The dialog keeps to its size hint, so it grows when the hidden error label appears and the
    // user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_watch = new QTimer(this);
    m_watch->setInterval(WatchIntervalMs);
    connect(m_watch, &QTimer::timeout, this, &PortChooser::checkNodes);

    // The snapshot comes before the list is filled. A device appearing between the two calls then
    // differs from the snapshot at the next tick and causes a refill; in the reverse order it
    // could stay unlisted until some other change.
    m_nodes = nodeStates();
    fill(m_catalog.existingPorts());
    m_list->setCurrentIndex(m_list->findData(preselection(m_shown, m_remembered)));
    // A port picked in the list is the one meant, not the remote site's
    // address remembered in the field.
    connect(m_list, &QComboBox::activated, this, &PortChooser::clearAddress);
}

// Reached from the list's activated signal, which only a user's choice emits. The
// setCurrentIndex() calls made here in code therefore leave a remembered address alone.
void PortChooser::clearAddress()
{
    m_addressEdit->clear();
    m_addressError->hide();
}

// Tries the remembered port, then the first listed port in the adapter range, then the simulator,
// then whatever comes first. A remembered port that is no longer listed is skipped, and an empty
// list gives 0.
int PortChooser::preselection(const QList<int> &ports, int remembered)
{
    if (ports.isEmpty())
        return 0;
    if (remembered != 0 && ports.contains(remembered))
        return remembered;
    for (const int n : ports) {
        if (n >= PortCatalog::FirstAdapterPort && n <= PortCatalog::LastAdapterPort)
            return n;
    }
    if (ports.contains(PortCatalog::SimulatorPort))
        return PortCatalog::SimulatorPort;
    return ports.first();
}

QString PortChooser::entryText(const PortEntry &entry)
{
    QString text = QStringLiteral("COM%1").arg(entry.number);
#ifdef Q_OS_WIN
    // The device is the port itself: "COM7  USB Serial Port (A1B2C3)".
    if (entry.devicePath.compare(text, Qt::CaseInsensitive) != 0)
#endif
        text += QStringLiteral("  ") + entry.devicePath;
    if (!entry.description.isEmpty())
        text += QStringLiteral("  ") + entry.description;
    if (!entry.serialNumber.isEmpty())
        text += QStringLiteral(" (%1)").arg(entry.serialNumber);
    if (entry.permissionDenied)
        text += QStringLiteral("  ") + tr("[accès refusé]");
    return text;
}

// Returns what is present now in ascending port order, so that two results can be compared with ==
// to detect a change.
QList<PortChooser::NodeState> PortChooser::nodeStates() const
{
    QList<NodeState> nodes;
#ifdef Q_OS_UNIX
    for (int n = PortCatalog::FirstPort; n <= PortCatalog::LastPort; ++n) {
        const QString path = m_catalog.devicePath(n);
        if (path.isEmpty())
            continue;
        if (const std::optional<TerminalDevice::Node> node =
                TerminalDevice::characterDeviceAt(path))
            nodes.append({n, *node});
    }
#else
    // Windows has no device nodes to look at; its list of COM ports comes
    // from the registry without opening any of them.
    const auto infos = QSerialPortInfo::availablePorts();
    // Port numbers drive the outer loop, so the order in which the system lists its ports cannot
    // look like a change.
    for (int n = PortCatalog::FirstPort; n <= PortCatalog::LastPort; ++n) {
        const QString name = m_catalog.devicePath(n);
        for (const QSerialPortInfo &info : infos) {
            if (!name.isEmpty() && info.portName().compare(name, Qt::CaseInsensitive) == 0)
                nodes.append(NodeState{n, {}});
        }
    }
#endif
    return nodes;
}

// Runs at each timer tick. The port catalogue is asked for full entries only after the node states
// have changed.
void PortChooser::checkNodes()
{
    QList<NodeState> nodes = nodeStates();
    if (nodes == m_nodes)
        return;
    m_nodes = std::move(nodes);

    // Both values must be taken before fill(), which empties m_shown and the combo box.
    const QList<int> before = m_shown;
    const int selected = selectedPort();
    fill(m_catalog.existingPorts());

    // A port that was not there a moment ago is the adapter just plugged in:
    // it wins over the remote site's address too.
    int select = 0;
    // With 1 and 50 shown before and 1, 5 and 50 now, 5 is selected. If several ports are new, the
    // first in list order wins.
    for (const int n : std::as_const(m_shown)) {
        if (!before.contains(n)) {
            select = n;
            clearAddress();
            break;
        }
    }
    // Nothing new: the user's selection survives the rebuild if its port is still there.
    if (select == 0 && m_shown.contains(selected))
        select = selected;
    if (select == 0)
        select = preselection(m_shown, m_remembered);
    // On an empty list select is still 0, findData() gives -1 and the combo box shows no
    // selection.
    m_list->setCurrentIndex(m_list->findData(select));
}

// Keeps m_shown in step with the combo box. The number stored as item data identifies a port, so
// the wording of an entry can change freely.
void PortChooser::fill(const QList<PortEntry> &ports)
{
    m_list->clear();
    m_shown.clear();
    for (const PortEntry &entry : ports) {
        m_list->addItem(entryText(entry), entry.number);
        m_shown.append(entry.number);
    }
}

int PortChooser::selectedPort() const
{
    if (m_list->currentIndex() < 0)
        return 0;
    return m_list->currentData().toInt();
}

// The text is selected so that typing replaces the remembered address at once.
void PortChooser::setAddressText(const QString &text)
{
    m_addressEdit->setText(text);
    m_addressEdit->selectAll();
}

// Decides the result on OK. A typed address is tested first; one that does not parse keeps the
// dialog open with the reason shown, even if a port is selected in the list.
void PortChooser::accept()
{
    // Drops any earlier result, so that chosenAddress() reflects this attempt only.
    m_address.reset();
    if (const QString typed = m_addressEdit->text().trimmed(); !typed.isEmpty()) {
        const PortAddress::Parsed parsed = PortAddress::parse(typed);
        if (!parsed.address) {
            // The reason already shows outside text safely; as plain text.
            m_addressError->setText(parsed.error);
            m_addressError->show();
            m_addressEdit->setFocus();
            return;
        }
        m_address = parsed.address;
        QDialog::accept();
        return;
    }
    // "OK" on an empty list chooses nothing, exactly like "Cancel".
    if (selectedPort() == 0) {
        reject();
        return;
    }
    QDialog::accept();
}

void PortChooser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_watch->start();
}

void PortChooser::hideEvent(QHideEvent *event)
{
    m_watch->stop();
    QDialog::hideEvent(event);
}

// Returns an empty choice on cancel, port 0 with an address for a remote port, or a port number
// with no address for a local one.
PortChoice PortChooser::chooseWhere(const PortCatalog &catalog, QWidget *parent, int remembered,
                                    const std::optional<PortAddress> &rememberedAddress)
{
    PortChooser dialog(catalog, parent ? parent : QApplication::activeWindow(), remembered);
    if (rememberedAddress)
        dialog.setAddressText(rememberedAddress->toString());
    // The size must be settled before centring, since the position is worked out from the frame's
    // width and height.
    dialog.adjustSize();
    if (const QScreen *screen = dialog.screen()) {
        QRect frame = dialog.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        dialog.move(frame.topLeft());
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (dialog.chosenAddress())
        return {0, dialog.chosenAddress()};
    return {dialog.selectedPort(), std::nullopt};
}
