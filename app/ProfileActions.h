#pragma once

#include "Profile.h"

#include <QObject>
#include <QString>

#include <functional>

class ModuleMemory;
class ModulePage;
class QMimeData;
class QWidget;

// What the main window does with profile files: « Ouvrir… », « Enregistrer… »,
// « Dernier envoi » and a .kesta file dropped on any part of the window. The
// dialogs start in the folder of the last profile opened or saved (the user's
// documents at first). Opening never sends anything; a refused file is
// explained over the window and changes nothing; while a page holds its link
// nothing is opened.
class ProfileActions : public QObject
{
    Q_OBJECT
public:
    // Asks for a profile file to open (save false) or to save to (save
    // true), starting from `suggestion`; empty when the user cancelled.
    using FileChooser = std::function<QString(bool save, const QString &suggestion)>;

    // What the actions need of the window.
    struct Window
    {
        // Whether a page holds its link.
        std::function<bool()> linkHeld;
        // The module page shown, or none on the welcome page.
        std::function<ModulePage *()> currentPage;
        // Switches to the profile's page and fills it.
        std::function<void(const Profile &)> showProfile;
    };

    // `window` is the parent of the dialogs and message boxes; `memory` holds
    // the journal « Dernier envoi » reads.
    ProfileActions(QWidget *window, ModuleMemory &memory, Window hooks);

    // Replaces the file dialogs (tests).
    void setFileChooser(FileChooser chooser);

    // Reads a profile file and shows it in its module's page; a refused file
    // is explained and changes nothing. Returns whether it was shown.
    bool open(const QString &path);
    // « Ouvrir… »: asks for a profile and opens it.
    void openChosen();
    // « Enregistrer… »: asks where to save the page shown, suggesting the
    // module's name, and saves it.
    void saveChosen();
    // « Dernier envoi »: fills the page shown with its module's newest
    // journal entry, or says there is none.
    void showLastSent();

    // Lets a profile dropped on any part of `root` that takes drops open.
    void acceptDrops(QWidget *root);
    // Handles a drag or drop event of any part of the window; whether it
    // carried a profile.
    bool handleDrop(QEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Where the file dialogs start.
    QString startFolder() const;
    // The profile file a drag carries, if it carries exactly one.
    static QString draggedProfile(const QMimeData *data);

    QWidget *m_window;
    ModuleMemory &m_memory;
    Window m_hooks;
    FileChooser m_chooseFile;
    QString m_profileFolder; // of the last profile opened or saved
};
