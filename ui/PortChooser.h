#pragma once

#include "PortAddress.h"
#include "PortCatalog.h"
#include "SerialLink.h"
#include "TerminalDevice.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The modal dialog that asks which port a module is plugged into, shown when a
// link opens without a port number.
//
// It opens with the port most likely to reach the module selected (see
// preselection()). While it is open it watches the catalog's device nodes:
// when an adapter is plugged in or removed the list follows, and a port that
// appeared while the dialog was open is selected, so "plug it in now, then
// OK" just works; that port wins over every other, the remembered one too.
//
// Below the list, a field takes the address of a port at a remote site
// (rfc2217://HOST:PORT or tcp://HOST:PORT, see PortAddress). When it holds
// text, "OK" chooses that address, or says what is wrong with it and stays
// open; empty, the list decides as before. A port picked in the list, or an
// adapter plugged in while the dialog is open, empties the field.
class PortChooser : public QDialog
{
    Q_OBJECT
public:
    // How often the device nodes are looked at while the dialog shows. Only
    // their metadata is read (no device is opened); the ports are probed
    // again only when a node came, went or changed.
    static constexpr int WatchIntervalMs = 500;

    // `remembered`: the port that last worked for this module, or 0.
    explicit PortChooser(const PortCatalog &catalog, QWidget *parent = nullptr, int remembered = 0);

    // Shows the dialog, its remote site's field holding `rememberedAddress`
    // when there is one, and returns the chosen port number or address;
    // nothing (0, no address) when the user cancelled or no port exists.
    static PortChoice chooseWhere(const PortCatalog &catalog, QWidget *parent, int remembered,
                                  const std::optional<PortAddress> &rememberedAddress);
    void setAddressText(const QString &text);
    // The address accepted by "OK", if the field held one.
    std::optional<PortAddress> chosenAddress() const { return m_address; }

    // The port selected when the dialog opens, among `ports` (in the list's
    // order): the remembered one when it is there, else the first USB or ACM
    // adapter, else the simulator's COM50, else the first port. A built-in
    // port such as COM1 opens whether or not anything is behind it, so it
    // comes last. 0 for an empty list.
    static int preselection(const QList<int> &ports, int remembered);

    // The number of the selected entry, 0 when the list is empty.
    int selectedPort() const;
    // The entry's text: "COM9  /dev/ttyUSB0  FT232R USB UART (A1B2C3)".
    static QString entryText(const PortEntry &entry);

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // What one device node of the catalog looks like, from its metadata alone.
    // The device and inode numbers tell a node made anew; mode, owner and
    // group change just after a node appears, when udev gives it to the
    // serial group, and decide whether this user may open it.
    struct NodeState
    {
        int number = 0;
        TerminalDevice::Node node;
        bool operator==(const NodeState &) const = default;
    };
    QList<NodeState> nodeStates() const;

    void checkNodes();
    void fill(const QList<PortEntry> &ports);
    // Empties the remote site's field: a port of the list was chosen.
    void clearAddress();

    PortCatalog m_catalog;
    QComboBox *m_list = nullptr;
    QLineEdit *m_addressEdit = nullptr;
    QLabel *m_addressError = nullptr;
    std::optional<PortAddress> m_address;
    QTimer *m_watch = nullptr;
    QList<NodeState> m_nodes;
    QList<int> m_shown; // the numbers in the list, in order
    int m_remembered = 0;
};
