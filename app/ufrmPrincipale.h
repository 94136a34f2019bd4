#pragma once

#include <QList>
#include <QWidget>

class ModulePage;
class PortCatalog;
class QFrame;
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
// chosen module on the right, and "Quitter".
class TfrmPrincipale : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 892;
    static constexpr int ClientHeight = 471;

    // `executable` is the file whose version block goes in the caption; by
    // default the running program itself.
    explicit TfrmPrincipale(const QString &executable = {}, QWidget *parent = nullptr);
    ~TfrmPrincipale() override;

    // Points every module's link at another set of devices (tests, tools).
    void setPortCatalog(const PortCatalog &catalog);
    QString versionText() const { return m_versionText; }
    // Opens a mail or web address; replaceable so tests see what would open.
    void setUrlOpener(std::function<void(const QUrl &)> opener);

    static QFont windowFont();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate(const QString &executable);
    void tvListeChange(QTreeWidgetItem *node);
    void btnQuitterClick();
    void btnMiseAJourClick();
    void lblEmailClick();
    void lblSiteClick();
    QWidget *createWelcomePage();
    void onLinkHeld();

    QTreeWidget *m_tvListe = nullptr;
    QStackedWidget *m_pltKESTA = nullptr;
    QPushButton *m_btnMiseAJour = nullptr;
    QPushButton *m_btnQuitter = nullptr;
    QList<ModulePage *> m_pages;
    QString m_versionText;
    std::function<void(const QUrl &)> m_openUrl;
};
