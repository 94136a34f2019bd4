#pragma once

#include "PortCatalog.h"

#include <QDialog>

class QComboBox;
class QPushButton;

// The modal dialog that asks which port a module is plugged into, shown when a
// link opens without a port number.
class PortChooser : public QDialog
{
    Q_OBJECT
public:
    explicit PortChooser(const PortCatalog &catalog, QWidget *parent = nullptr);

    // Shows the dialog and returns the chosen port number, or 0 when the user
    // cancelled or no port exists.
    static int choose(const PortCatalog &catalog, QWidget *parent);

    // The number of the selected entry, 0 when the list is empty.
    int selectedPort() const;
    // The entry's text: "COM9  /dev/ttyUSB0  FT232R USB UART (A1B2C3)".
    static QString entryText(const PortEntry &entry);

    void accept() override;

private:
    void fill(const QList<PortEntry> &ports);

    PortCatalog m_catalog;
    QComboBox *m_list = nullptr;
};
