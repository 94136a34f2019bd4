#pragma once

#include "ModuleMemory.h"
#include "PortCatalog.h"
#include "Profile.h"
#include "ProfileActions.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ModulePage;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFrame;
class QUrl;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class Kesta15Page;
class Kesta23Page;
class Kesta26Page;
class Kesta37Page;

// The program's single window: the module list on the left, the page of the
// chosen module on the right, and the bottom bar: "Mise à jour", the profile
// and journal buttons, "Quitter".
//
// Profiles open into the page of their module (switching to it first), from
// « Ouvrir… », a dropped .kesta file, « Dernier envoi » or the « Journal »
// window; opening never sends anything, and a refused file changes nothing.
// ProfileActions does the work of the files; the window shows the profile.
class TfrmPrincipale : public QWidget
{
    // Kept names: the class, FormCreate and the ...Click handlers. The rest is in Qt's style.
    Q_OBJECT
public:
    static constexpr int ClientWidth = 892;
    static constexpr int ClientHeight = 471;
    // The journal is pruned this long after the window shows, off the
    // start-up path.
    static constexpr int JournalPruneDelayMs = 1000;

    // When the module pages are built. The welcome page, the list and the
    // bottom bar are always built at once; the module pages are hidden until
    // the user picks a module, so the program builds them just after the
    // window's first frame, and sooner when something needs them.
    enum class PageBuilding { Now, AfterFirstFrame };

    using FileChooser = ProfileActions::FileChooser;

    // `executable` is the file whose version block goes in the caption; by
    // default the running program itself.
    explicit TfrmPrincipale(const QString &executable = {}, QWidget *parent = nullptr,
                            PageBuilding building = PageBuilding::Now);
    ~TfrmPrincipale() override;

    // Points every module's link at another set of devices (tests, tools).
    void setPortCatalog(const PortCatalog &catalog);
    QString versionText() const { return m_versionText; }
    // Opens a mail or web address; replaceable so tests see what would open.
    void setUrlOpener(std::function<void(const QUrl &)> opener);
    // Replaces the file dialogs of « Ouvrir… » and « Enregistrer… » (tests).
    void setFileChooser(FileChooser chooser);
    // The journal and the remembered ports (tests point them elsewhere).
    ModuleMemory &memory() const { return *m_memory; }

    // Reads a profile file and shows it in its module's page; a refused file
    // is explained and changes nothing. Returns whether it was shown.
    bool openProfile(const QString &path);
    // Removes the journal's old entries (see Journal::prune).
    void pruneJournal();

    static QFont windowFont();

    // Whether the module pages exist yet (see PageBuilding).
    bool pagesBuilt() const { return !m_pages.isEmpty(); }

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void FormCreate(const QString &executable);
    // Builds the module pages if they do not exist yet.
    void ensurePages();
    void tvListeChange(QTreeWidgetItem *node);
    void btnQuitterClick();
    void btnMiseAJourClick();
    void lblEmailClick();
    void lblSiteClick();
    QWidget *createWelcomePage();
    void createProfileButtons(QWidget *panel);
    void onLinkHeld();
    void updateBottomBar();
    void btnOuvrirClick();
    void btnEnregistrerClick();
    void btnDernierEnvoiClick();
    void btnJournalClick();

    bool linkHeld() const;
    // The module page shown, or none on the welcome page.
    ModulePage *currentPage() const;
    ModulePage *pageOf(Module module);
    // Switches to the profile's page and fills it.
    void showProfile(const Profile &profile);

    QTreeWidget *m_tvListe = nullptr;
    QStackedWidget *m_pltKESTA = nullptr;
    QPushButton *m_btnMiseAJour = nullptr;
    QPushButton *m_btnQuitter = nullptr;
    QPushButton *m_btnOuvrir = nullptr;
    QPushButton *m_btnEnregistrer = nullptr;
    QPushButton *m_btnDernierEnvoi = nullptr;
    QPushButton *m_btnJournal = nullptr;
    QList<ModulePage *> m_pages;
    PageBuilding m_building;
    std::optional<PortCatalog> m_catalog; // set before the pages were built
    QString m_versionText;
    std::function<void(const QUrl &)> m_openUrl;
    std::unique_ptr<ModuleMemory> m_memory;
    std::unique_ptr<ProfileActions> m_profiles; // uses m_memory
};
