#pragma once

#include "Profile.h"

#include <QWidget>

class ModuleMemory;
class QLabel;
class QPushButton;
class SerialLink;
class PortCatalog;
struct JournalRecord;

// One module's page in the main window. The page owns its serial link and tells
// the window whenever it holds it open, so that the window can keep the user
// from switching page or quitting in the middle of an exchange.
//
// Every page gives its fields as a profile and takes one: the window saves,
// opens and restores profiles through these alone.
class ModulePage : public QWidget
{
    Q_OBJECT
public:
    ModulePage(const QString &objectName, QWidget *parent = nullptr);

    // The page's link; every page has exactly one.
    virtual SerialLink *link() const = 0;
    // Points the page's link at another set of devices (tests, tools).
    void setPortCatalog(const PortCatalog &catalog);

    virtual Module module() const = 0;
    // The fields as they are now.
    virtual Profile profile() const = 0;
    // Shows a profile of this page's module in the fields, every one of them
    // (a profile is checked whole when it is read); sends nothing.
    virtual void applyProfile(const Profile &profile) = 0;

    // Where confirmed exchanges are kept (journal, port that worked). A page
    // without one keeps nothing.
    void setMemory(ModuleMemory *memory) { m_memory = memory; }
    ModuleMemory *memory() const { return m_memory; }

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
    // The module confirmed what the page sent (or answered what it read).
    void sentToModule();

protected:
    friend class UploadSequence;
    void setHoldsLink(bool held);
    // A confirmed exchange with the module on the page's link: remembers its
    // port and keeps a journal entry of `profile` and `record`, with the
    // link's notices.
    void keepExchange(const Profile &profile, JournalRecord record);
    // The module answered on the page's link.
    void portWorked();

    // Controls placed at the page layout's pixel positions.
    QLabel *addTitle(const QString &text);
    QLabel *addLabel(const QString &text, int x, int y, QWidget *parent = nullptr);
    QPushButton *addButton(const QString &name, const QString &text, int x, int y, int w = 73,
                           int h = 25, QWidget *parent = nullptr);
    // « Vérifier à l'écoute… » (<prefix>_btnVerifier), left of « Envoyer »:
    // opens the page's verification by ear.
    QPushButton *addListenButton(const QString &prefix);

private:
    bool m_holdsLink = false;
    ModuleMemory *m_memory = nullptr;
};
