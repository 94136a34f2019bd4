#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class SerialLink;
class PortCatalog;

// One module's page in the main window. The page owns its serial link and tells
// the window whenever it holds it open, so that the window can keep the user
// from switching page or quitting in the middle of an exchange.
class ModulePage : public QWidget
{
    Q_OBJECT
public:
    ModulePage(const QString &objectName, QWidget *parent = nullptr);

    // The page's link; every page has exactly one.
    virtual SerialLink *link() const = 0;
    // Points the page's link at another set of devices (tests, tools).
    void setPortCatalog(const PortCatalog &catalog);

    bool holdsLink() const { return m_holdsLink; }

    // A plain-text label at a pixel position of `parent`, sized to its text.
    static QLabel *placeLabel(const QString &text, QWidget *parent, int x, int y);
    // A button of the page at a pixel position of `parent`; like every button
    // of the window it never takes the keyboard focus (its mnemonic works).
    static QPushButton *placeButton(QWidget *parent, const QString &name, const QString &text,
                                    const QRect &geometry);

signals:
    // The page has started (true) or stopped (false) holding its link.
    void linkHeld(bool held);

protected:
    friend class UploadSequence;
    void setHoldsLink(bool held);

    // Controls placed at the page layout's pixel positions.
    QLabel *addTitle(const QString &text);
    QLabel *addLabel(const QString &text, int x, int y, QWidget *parent = nullptr);
    QPushButton *addButton(const QString &name, const QString &text, int x, int y, int w = 73,
                           int h = 25, QWidget *parent = nullptr);

private:
    bool m_holdsLink = false;
};
