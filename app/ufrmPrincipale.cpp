#include "ufrmPrincipale.h"

#include "Accessibility.h"
#include "Fonctions_Diverses_01.h"
#include "JournalWindow.h"
#include "Kesta15Page.h"
#include "Kesta23Page.h"
#include "Kesta26Page.h"
#include "Kesta37Page.h"
#include "LinkLabel.h"
#include "Look.h"
#include "MakerContact.h"
#include "Messages.h"
#include "ModuleMemory.h"
#include "PortCatalog.h"
#include "PortChooser.h"
#include "SerialLink.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>

namespace {

constexpr int ListWidth = 305;
constexpr int PageListHeight = 425;
constexpr int ListIndent = 19;
constexpr int WindowFontPixels = 11;

// The bottom bar: a sunken line over the buttons, « Mise à jour » on the
// left, « Quitter » on the right.
constexpr int BarLeft = 8;
constexpr int BarTop = 440;
constexpr int BarButtonWidth = 73;
constexpr int BarButtonHeight = 25;
constexpr int QuitterLeft = 504;
constexpr int BevelTop = 432;
constexpr int BevelWidth = 577;
constexpr int BevelHeight = 2;

constexpr QSize WelcomePictureSize(348, 272);
constexpr QSize BannerSize(533, 98);

} // namespace

QFont TfrmPrincipale::windowFont()
{
    // Tahoma where the system has it, else the closest sans-serif at the
    // same pixel size (Liberation Sans has Arial's narrow metrics).
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(WindowFontPixels);
    return font;
}

TfrmPrincipale::TfrmPrincipale(const QString &executable, QWidget *parent, PageBuilding building)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_building(building)
{
    // Told to screen readers as a window, so that its title is announced.
    Accessibility::markWindow(this);
    setObjectName(QStringLiteral("frmPrincipale"));
    setWindowTitle(QStringLiteral("Tamsel"));
    setFont(windowFont());
    setFixedSize(ClientWidth, ClientHeight);
    m_openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };

    m_tvListe = new QTreeWidget(this);
    m_tvListe->setObjectName(QStringLiteral("tvListe"));
    m_tvListe->setGeometry(0, 0, ListWidth, ClientHeight);
    m_tvListe->setHeaderHidden(true);
    m_tvListe->setRootIsDecorated(false);
    m_tvListe->setItemsExpandable(false);
    m_tvListe->setIndentation(ListIndent);
    m_tvListe->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tvListe->setSelectionMode(QAbstractItemView::SingleSelection);
    // Keep the selection's colour when the list does not have the focus.
    QPalette listPalette = m_tvListe->palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        listPalette.setColor(QPalette::Inactive, role, listPalette.color(QPalette::Active, role));
    m_tvListe->setPalette(listPalette);
    Accessibility::name(m_tvListe, tr("Modules"));

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel2"));
    panel->setGeometry(ListWidth, 0, ClientWidth - ListWidth, ClientHeight);

    m_pltKESTA = new QStackedWidget(panel);
    m_pltKESTA->setObjectName(QStringLiteral("pltKESTA"));
    m_pltKESTA->setGeometry(0, 0, panel->width(), PageListHeight);

    auto *bevel = new QFrame(panel);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(BarLeft, BevelTop, BevelWidth, BevelHeight);

    m_btnMiseAJour = new QPushButton(tr("&Mise à jour"), panel);
    m_btnMiseAJour->setObjectName(QStringLiteral("btnMiseAJour"));
    m_btnMiseAJour->setGeometry(BarLeft, BarTop, BarButtonWidth, BarButtonHeight);
    m_btnMiseAJour->setFocusPolicy(Qt::NoFocus);
    connect(m_btnMiseAJour, &QPushButton::clicked, this, &TfrmPrincipale::btnMiseAJourClick);

    m_btnQuitter = new QPushButton(tr("&Quitter"), panel);
    m_btnQuitter->setObjectName(QStringLiteral("btnQuitter"));
    m_btnQuitter->setGeometry(QuitterLeft, BarTop, BarButtonWidth, BarButtonHeight);
    m_btnQuitter->setFocusPolicy(Qt::NoFocus);
    connect(m_btnQuitter, &QPushButton::clicked, this, &TfrmPrincipale::btnQuitterClick);
    // The window has no close box: Ctrl+Q quits too, when « Quitter » may (a
    // disabled button ignores click()).
    Accessibility::describe(m_btnQuitter, tr("Quitter kesta (Ctrl+Q)"));
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this), &QShortcut::activated,
            m_btnQuitter, &QPushButton::click);

    m_memory = std::make_unique<ModuleMemory>();
    createProfileButtons(panel);
    m_profiles = std::make_unique<ProfileActions>(
        this, *m_memory,
        ProfileActions::Window{[this] { return linkHeld(); }, [this] { return currentPage(); },
                               [this](const Profile &profile) { showProfile(profile); }});

    FormCreate(executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable);
    m_memory->setVersion(m_versionText.isEmpty() ? QCoreApplication::applicationVersion()
                                                 : m_versionText);

    // A profile dropped anywhere on the window opens, even over a field that
    // takes dropped text.
    setAcceptDrops(true);
    m_profiles->acceptDrops(this);
    updateBottomBar();

    // Centre on the screen's available area; a window larger than that area
    // (a high scale factor on a small screen) starts at its top left corner,
    // so that its title bar and its left side stay on the screen.
    if (const QScreen *s = screen()) {
        const QRect available = s->availableGeometry();
        QRect frame = frameGeometry();
        frame.moveCenter(available.center());
        frame.moveLeft(std::max(frame.left(), available.left()));
        frame.moveTop(std::max(frame.top(), available.top()));
        move(frame.topLeft());
    }
}

TfrmPrincipale::~TfrmPrincipale() = default;

void TfrmPrincipale::FormCreate(const QString &executable)
{
    m_pltKESTA->addWidget(createWelcomePage());
    if (m_building == PageBuilding::Now)
        ensurePages();

    const QStringList entries = {
        QStringLiteral("Tamsel"),
        tr("KESTA15 - Séquenceur programmables 8 voies"),
        tr("KESTA23 - Micro générateur CTCSS"),
        tr("KESTA26 - ID Keyer"),
        tr("KESTA37 - Mini répéteur"),
    };
    for (const QString &text : entries)
        m_tvListe->addTopLevelItem(new QTreeWidgetItem(QStringList{text}));
    m_pltKESTA->setCurrentIndex(0);
    connect(m_tvListe, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { tvListeChange(current); });

    m_versionText = FileVersionString(executable);
    m_tvListe->setFocus();
}

void TfrmPrincipale::ensurePages()
{
    if (pagesBuilt())
        return;
    m_pages = {new Kesta15Page(m_pltKESTA), new Kesta23Page(m_pltKESTA),
               new Kesta26Page(m_pltKESTA), new Kesta37Page(m_pltKESTA)};
    for (ModulePage *page : std::as_const(m_pages)) {
        m_pltKESTA->addWidget(page);
        connect(page, &ModulePage::linkHeld, this, &TfrmPrincipale::onLinkHeld);
        page->setMemory(m_memory.get());
        if (m_catalog)
            page->setPortCatalog(*m_catalog);
        // Opening a link without a port number asks the user in "Select Port",
        // with the port that last worked for this module preselected (and the
        // remote site's address that last worked, if any, in its field).
        page->link()->setPortChoicePrompt([this, page](const PortCatalog &catalog) {
            return PortChooser::chooseWhere(catalog, nullptr,
                                            m_memory->rememberedPort(page->module()),
                                            m_memory->rememberedAddress(page->module()));
        });
        m_profiles->acceptDrops(page);
    }
}

bool TfrmPrincipale::event(QEvent *event)
{
    // The first frame is on its way to the screen: build the pages from the
    // next turn of the event loop, before the user can pick one.
    if (event->type() == QEvent::Paint && m_building == PageBuilding::AfterFirstFrame &&
        !pagesBuilt())
        QMetaObject::invokeMethod(this, &TfrmPrincipale::ensurePages, Qt::QueuedConnection);
    return QWidget::event(event);
}

QWidget *TfrmPrincipale::createWelcomePage()
{
    auto *page = new QWidget(m_pltKESTA);
    page->setObjectName(QStringLiteral("jspAccueil"));

    // The pictures are read meanwhile: the first text of the page waits for
    // the system's fonts.
    Picture welcomePicture(QStringLiteral(":/images/accueil.png"), WelcomePictureSize);
    // The banner has words on it: the translation names its own picture.
    Picture bannerPicture(
        tr(":/images/bandeau.png", "the welcome banner, its words in this language"), BannerSize);

    auto *welcome = new QLabel(page);
    welcome->setObjectName(QStringLiteral("imgAccueil"));
    welcome->setGeometry(QRect(QPoint(120, 8), WelcomePictureSize));

    auto *banner = new QLabel(page);
    banner->setObjectName(QStringLiteral("imgBandeau"));
    banner->setGeometry(QRect(QPoint(24, 296), BannerSize));

    auto *email = new LinkLabel(MakerContact::email(), page);
    email->setObjectName(QStringLiteral("lblEmail"));
    Accessibility::describe(email, tr("Écrire au fabricant"));
    connect(email, &LinkLabel::activated, this, &TfrmPrincipale::lblEmailClick);
    email->move(24, 400);
    email->adjustSize();

    auto *notice = new QLabel(MakerContact::notice(), page);
    notice->setObjectName(QStringLiteral("lblNotice"));
    notice->setTextFormat(Qt::PlainText);
    notice->move(264, 400);
    notice->adjustSize();

    auto *site = new LinkLabel(MakerContact::webHost(), page);
    site->setObjectName(QStringLiteral("lblSite"));
    Accessibility::describe(site, tr("Ouvrir le site du fabricant"));
    connect(site, &LinkLabel::activated, this, &TfrmPrincipale::lblSiteClick);
    site->move(480, 400);
    site->adjustSize();

    welcome->setPixmap(welcomePicture.pixmap());
    banner->setPixmap(bannerPicture.pixmap());
    return page;
}

void TfrmPrincipale::setPortCatalog(const PortCatalog &catalog)
{
    m_catalog = catalog;
    for (ModulePage *page : std::as_const(m_pages))
        page->setPortCatalog(catalog);
}

void TfrmPrincipale::setUrlOpener(std::function<void(const QUrl &)> opener)
{
    m_openUrl = std::move(opener);
}

void TfrmPrincipale::setFileChooser(FileChooser chooser)
{
    m_profiles->setFileChooser(std::move(chooser));
}

void TfrmPrincipale::tvListeChange(QTreeWidgetItem *node)
{
    if (!node)
        return;
    const int index = m_tvListe->indexOfTopLevelItem(node);
    if (index > 0)
        ensurePages();
    m_pltKESTA->setCurrentIndex(index);
    setWindowTitle(node->text(0) + QStringLiteral(" (Version: ") + m_versionText +
                   QStringLiteral(")"));
    updateBottomBar();
}

void TfrmPrincipale::btnQuitterClick()
{
    close();
}

// Kept where the window has always had it, but there is no update service to ask: does nothing.
void TfrmPrincipale::btnMiseAJourClick() {}

void TfrmPrincipale::lblEmailClick()
{
    m_openUrl(QUrl(QStringLiteral("mailto:") + MakerContact::email()));
}

void TfrmPrincipale::lblSiteClick()
{
    // A bare host name opens nothing outside Windows: give it its scheme.
    m_openUrl(QUrl(QStringLiteral("https://") + MakerContact::webHost()));
}

bool TfrmPrincipale::linkHeld() const
{
    for (const ModulePage *page : std::as_const(m_pages)) {
        if (page->holdsLink())
            return true;
    }
    return false;
}

void TfrmPrincipale::onLinkHeld()
{
    const bool held = linkHeld();
    m_tvListe->setEnabled(!held);
    m_btnQuitter->setEnabled(!held);
    updateBottomBar();
}

void TfrmPrincipale::createProfileButtons(QWidget *panel)
{
    struct Spec
    {
        QPushButton *&button;
        const char *name;
        QString text;
        QString accessibleName;
        int x;
        int width;
        void (TfrmPrincipale::*click)();
    };
    const Spec specs[] = {
        {m_btnOuvrir, "btnOuvrir", tr("&Ouvrir…"), tr("Ouvrir un profil"), 88, BarButtonWidth,
         &TfrmPrincipale::btnOuvrirClick},
        {m_btnEnregistrer, "btnEnregistrer", tr("Enregi&strer…"),
         tr("Enregistrer la page dans un profil"), 168, 81, &TfrmPrincipale::btnEnregistrerClick},
        {m_btnDernierEnvoi, "btnDernierEnvoi", tr("De&rnier envoi"),
         tr("Remplir la page avec le dernier envoi du journal"), 256, 81,
         &TfrmPrincipale::btnDernierEnvoiClick},
        {m_btnJournal, "btnJournal", tr("&Journal…"), tr("Ouvrir le journal des envois"), 344,
         BarButtonWidth, &TfrmPrincipale::btnJournalClick},
    };
    for (const Spec &spec : specs) {
        spec.button = new QPushButton(spec.text, panel);
        spec.button->setObjectName(QLatin1String(spec.name));
        spec.button->setGeometry(spec.x, BarTop, spec.width, BarButtonHeight);
        // Like the window's other buttons, they never take the keyboard focus.
        spec.button->setFocusPolicy(Qt::NoFocus);
        spec.button->setAccessibleName(spec.accessibleName);
        spec.button->setToolTip(spec.accessibleName);
        connect(spec.button, &QPushButton::clicked, this, spec.click);
    }
    m_btnOuvrir->setToolTip(m_btnOuvrir->toolTip() + QStringLiteral(" (Ctrl+O)"));
    m_btnEnregistrer->setToolTip(m_btnEnregistrer->toolTip() + QStringLiteral(" (Ctrl+S)"));
    // A disabled button ignores click(): the shortcuts follow the buttons.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this), &QShortcut::activated,
            m_btnOuvrir, &QPushButton::click);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this), &QShortcut::activated,
            m_btnEnregistrer, &QPushButton::click);
}

void TfrmPrincipale::updateBottomBar()
{
    const bool free = !linkHeld();
    const bool onModule = currentPage() != nullptr;
    m_btnOuvrir->setEnabled(free && onModule);
    m_btnEnregistrer->setEnabled(free && onModule);
    m_btnDernierEnvoi->setEnabled(free && onModule);
    m_btnJournal->setEnabled(free);
}

ModulePage *TfrmPrincipale::currentPage() const
{
    return qobject_cast<ModulePage *>(m_pltKESTA->currentWidget());
}

ModulePage *TfrmPrincipale::pageOf(Module module)
{
    ensurePages();
    for (ModulePage *page : std::as_const(m_pages)) {
        if (page->module() == module)
            return page;
    }
    return nullptr;
}

void TfrmPrincipale::showProfile(const Profile &profile)
{
    ModulePage *page = pageOf(profile.module);
    if (!page)
        return;
    if (currentPage() != page)
        m_tvListe->setCurrentItem(m_tvListe->topLevelItem(m_pltKESTA->indexOf(page)));
    page->applyProfile(profile);
}

bool TfrmPrincipale::openProfile(const QString &path)
{
    return m_profiles->open(path);
}

void TfrmPrincipale::btnOuvrirClick()
{
    m_profiles->openChosen();
}

void TfrmPrincipale::btnEnregistrerClick()
{
    m_profiles->saveChosen();
}

void TfrmPrincipale::btnDernierEnvoiClick()
{
    m_profiles->showLastSent();
}

void TfrmPrincipale::btnJournalClick()
{
    const Journal journal = m_memory->journal();
    JournalWindow window(
        journal,
        [this, folder = journal.folder()] {
            QDir().mkpath(folder);
            m_openUrl(QUrl::fromLocalFile(folder));
        },
        this);
    if (window.exec() == QDialog::Accepted && window.chosen())
        showProfile(window.chosen()->profile);
}

void TfrmPrincipale::pruneJournal()
{
    m_memory->journal().prune();
}

void TfrmPrincipale::dragEnterEvent(QDragEnterEvent *event)
{
    if (!m_profiles->handleDrop(event))
        QWidget::dragEnterEvent(event);
}

void TfrmPrincipale::dragMoveEvent(QDragMoveEvent *event)
{
    if (!m_profiles->handleDrop(event))
        QWidget::dragMoveEvent(event);
}

void TfrmPrincipale::dropEvent(QDropEvent *event)
{
    if (!m_profiles->handleDrop(event))
        QWidget::dropEvent(event);
}

void TfrmPrincipale::closeEvent(QCloseEvent *event)
{
    // While a page holds its link "Quitter" is disabled; a close request from
    // the desktop (Alt+F4, logout) is refused as well.
    if (!m_btnQuitter->isEnabled()) {
        event->ignore();
        return;
    }
    event->accept();
}
