#include "ufrmPrincipale.h"

#include "Fonctions_Diverses_01.h"
#include "Kesta15Page.h"
#include "Kesta23Page.h"
#include "Kesta26Page.h"
#include "Kesta37Page.h"
#include "MakerContact.h"
#include "PortCatalog.h"
#include "PortChooser.h"
#include "SerialLink.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QUrl>

namespace {

constexpr int ListWidth = 305;
constexpr int PageListHeight = 425;
constexpr int ListIndent = 19;
constexpr int WindowFontPixels = 11;

constexpr QSize WelcomePictureSize(348, 272);
constexpr QSize BannerSize(533, 98);

// A welcome picture at its layout size, taken from its @2x file on a screen
// scaled to 200 % so that it stays sharp.
QPixmap welcomePicture(const QString &path, QSize size)
{
    return QIcon(path).pixmap(size);
}

// A label that acts as a link: blue, underlined, hand cursor.
class LinkLabel : public QLabel
{
public:
    LinkLabel(const QString &text, std::function<void()> onClick, QWidget *parent)
        : QLabel(text, parent), m_onClick(std::move(onClick))
    {
        setTextFormat(Qt::PlainText);
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        setPalette(p);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QLabel::mouseReleaseEvent(event);
        m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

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

TfrmPrincipale::TfrmPrincipale(const QString &executable, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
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
    bevel->setGeometry(8, 432, 577, 2);

    m_btnMiseAJour = new QPushButton(QStringLiteral("Mise à jour"), panel);
    m_btnMiseAJour->setObjectName(QStringLiteral("btnMiseAJour"));
    m_btnMiseAJour->setGeometry(8, 440, 73, 25);
    m_btnMiseAJour->setFocusPolicy(Qt::NoFocus);
    connect(m_btnMiseAJour, &QPushButton::clicked, this, &TfrmPrincipale::btnMiseAJourClick);

    m_btnQuitter = new QPushButton(QStringLiteral("Quitter"), panel);
    m_btnQuitter->setObjectName(QStringLiteral("btnQuitter"));
    m_btnQuitter->setGeometry(504, 440, 73, 25);
    m_btnQuitter->setFocusPolicy(Qt::NoFocus);
    connect(m_btnQuitter, &QPushButton::clicked, this, &TfrmPrincipale::btnQuitterClick);

    FormCreate(executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable);

    // Centre on the screen.
    if (const QScreen *s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

TfrmPrincipale::~TfrmPrincipale() = default;

void TfrmPrincipale::FormCreate(const QString &executable)
{
    m_pltKESTA->addWidget(createWelcomePage());
    m_pages = {new Kesta15Page(m_pltKESTA), new Kesta23Page(m_pltKESTA),
               new Kesta26Page(m_pltKESTA), new Kesta37Page(m_pltKESTA)};
    for (ModulePage *page : std::as_const(m_pages)) {
        m_pltKESTA->addWidget(page);
        connect(page, &ModulePage::linkHeld, this, &TfrmPrincipale::onLinkHeld);
        // Opening a link without a port number asks the user in "Select Port".
        page->link()->SetPortPrompt(
            [](const PortCatalog &catalog) { return PortChooser::choose(catalog, nullptr); });
    }

    const QStringList entries = {
        QStringLiteral("Tamsel"),
        QStringLiteral("KESTA15 - Séquenceur programmables 8 voies"),
        QStringLiteral("KESTA23 - Micro générateur CTCSS"),
        QStringLiteral("KESTA26 - ID Keyer"),
        QStringLiteral("KESTA37 - Mini répéteur"),
    };
    for (const QString &text : entries)
        m_tvListe->addTopLevelItem(new QTreeWidgetItem(QStringList{text}));
    m_pltKESTA->setCurrentIndex(0);
    connect(m_tvListe, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { tvListeChange(current); });

    m_versionText = FileVersionString(executable);
    m_tvListe->setFocus();
}

QWidget *TfrmPrincipale::createWelcomePage()
{
    auto *page = new QWidget(m_pltKESTA);
    page->setObjectName(QStringLiteral("jspAccueil"));

    auto *picture = new QLabel(page);
    picture->setObjectName(QStringLiteral("imgAccueil"));
    picture->setPixmap(welcomePicture(QStringLiteral(":/images/accueil.png"), WelcomePictureSize));
    picture->setGeometry(QRect(QPoint(120, 8), WelcomePictureSize));

    auto *banner = new QLabel(page);
    banner->setObjectName(QStringLiteral("imgBandeau"));
    banner->setPixmap(welcomePicture(QStringLiteral(":/images/bandeau.png"), BannerSize));
    banner->setGeometry(QRect(QPoint(24, 296), BannerSize));

    auto *email = new LinkLabel(
        MakerContact::email(), [this] { lblEmailClick(); }, page);
    email->setObjectName(QStringLiteral("lblEmail"));
    email->move(24, 400);
    email->adjustSize();

    auto *notice = new QLabel(MakerContact::notice(), page);
    notice->setObjectName(QStringLiteral("lblNotice"));
    notice->setTextFormat(Qt::PlainText);
    notice->move(264, 400);
    notice->adjustSize();

    auto *site = new LinkLabel(
        MakerContact::webHost(), [this] { lblSiteClick(); }, page);
    site->setObjectName(QStringLiteral("lblSite"));
    site->move(480, 400);
    site->adjustSize();
    return page;
}

void TfrmPrincipale::setPortCatalog(const PortCatalog &catalog)
{
    for (ModulePage *page : std::as_const(m_pages))
        page->setPortCatalog(catalog);
}

void TfrmPrincipale::setUrlOpener(std::function<void(const QUrl &)> opener)
{
    m_openUrl = std::move(opener);
}

void TfrmPrincipale::tvListeChange(QTreeWidgetItem *node)
{
    if (!node)
        return;
    m_pltKESTA->setCurrentIndex(m_tvListe->indexOfTopLevelItem(node));
    setWindowTitle(node->text(0) + QStringLiteral(" (Version: ") + m_versionText +
                   QStringLiteral(")"));
}

void TfrmPrincipale::btnQuitterClick()
{
    close();
}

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

void TfrmPrincipale::onLinkHeld()
{
    bool held = false;
    for (const ModulePage *page : std::as_const(m_pages))
        held = held || page->holdsLink();
    m_tvListe->setEnabled(!held);
    m_btnQuitter->setEnabled(!held);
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
