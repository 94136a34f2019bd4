/*
 * Shows the journal's entries in a modal dialog and hands back the one the user picks. The
 * constructor adds one row per entry in list order, so a row number is also an index into
 * m_entries, and openSelected depends on that. The open button and a double click both end there:
 * it stores the entry, then accepts. Leaving the dialog by the close button stores nothing, so
 * chosen() stays empty.
 */
#include "JournalWindow.h"

#include "OutsideText.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The order must match the header labels and the texts given to each row; ColumnCount stays last
// so that it equals the number of columns.
enum Column { DateColumn, ModuleColumn, PortColumn, SummaryColumn, ColumnCount };
constexpr QSize StartSize(720, 420);

} // namespace

JournalWindow::JournalWindow(const Journal &journal, std::function<void()> showFolder,
                             QWidget *parent)
    : QDialog(parent), m_entries(journal.entries())
{
    setObjectName(QStringLiteral("frmJournal"));
    setWindowTitle(tr("Journal"));
    setModal(true);
    resize(StartSize);

    auto *layout = new QVBoxLayout(this);
    auto *caption =
        new QLabel(m_entries.isEmpty() ? tr("Le &journal est vide : chaque envoi confirmé, chaque "
                                            "lecture du KESTA15 et chaque vérification à l'écoute "
                                            "y seront gardés.")
                                       : tr("Entrées du &journal, la plus récente en premier :"),
                   this);
    caption->setWordWrap(true);
    layout->addWidget(caption);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("tvJournal"));
    m_list->setAccessibleName(tr("Entrées du journal"));
    m_list->setColumnCount(ColumnCount);
    m_list->setHeaderLabels({tr("Date"), tr("Module"), tr("Port"), tr("Résumé")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);
    // Rows are gathered first and added in one call, so the tree is not updated once per entry.
    QList<QTreeWidgetItem *> items;
    items.reserve(m_entries.size());
    for (const JournalEntry &entry : std::as_const(m_entries)) {
        // Text from the file is shown as plain text: a tree item never reads
        // markup. Control and direction characters are shown escaped, and a
        // long value cut, so that no entry can garble or push away the others.
        auto *item = new QTreeWidgetItem({dateText(entry.record), moduleName(entry.profile.module),
                                          OutsideText::shown(sourceText(entry.record)),
                                          OutsideText::shown(entry.summary())});
        // The tooltip tells what the column leaves out: the whole input path where only a
        // recording's file name is shown, or the device behind a COM number.
        item->setToolTip(PortColumn,
                         OutsideText::shown(entry.record.kind == JournalRecord::Kind::Heard
                                                ? entry.record.hearing.input
                                                : entry.record.device));
        item->setToolTip(SummaryColumn, OutsideText::shown(entry.path));
        items.append(item);
    }
    // The tree takes ownership of the items here; the local list is only used afterwards to reach
    // the first one.
    m_list->addTopLevelItems(items);
    // Columns sized to the rows in view, not to every row of a long journal.
    m_list->header()->setResizeContentsPrecision(0);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(true);
    // Starts on the first row, so that the open button has an entry to act on without a click in
    // the list.
    if (!items.isEmpty())
        m_list->setCurrentItem(items.first());
    // The caption was made before the list, so the link is set here; it lets the mnemonic in the
    // caption's text move the focus to the list.
    caption->setBuddy(m_list);
    layout->addWidget(m_list);

    auto *buttons = new QDialogButtonBox(this);
    m_open = buttons->addButton(tr("&Ouvrir"), QDialogButtonBox::AcceptRole);
    m_open->setObjectName(QStringLiteral("btnOuvrirEntree"));
    m_open->setAccessibleName(tr("Ouvrir l'entrée choisie dans sa page"));
    m_open->setDefault(true);
    // With an empty journal there is no row to open; the folder and close buttons stay usable.
    m_open->setEnabled(!items.isEmpty());
    QPushButton *folder =
        buttons->addButton(tr("Afficher le &dossier"), QDialogButtonBox::ActionRole);
    folder->setObjectName(QStringLiteral("btnAfficherDossier"));
    folder->setAccessibleName(tr("Afficher le dossier du journal"));
    QPushButton *close = buttons->addButton(tr("&Fermer"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnFermer"));
    layout->addWidget(buttons);

    connect(m_open, &QPushButton::clicked, this, &JournalWindow::openSelected);
    // The callback moves into the connection, which keeps it as long as the dialog lives. An empty
    // one is accepted and does nothing, and the dialog stays open after the call.
    connect(folder, &QPushButton::clicked, this, [showFolder = std::move(showFolder)] {
        if (showFolder)
            showFolder();
    });
    connect(close, &QPushButton::clicked, this, &JournalWindow::reject);
    // The item and column sent by the signal are dropped: openSelected looks at the current item,
    // which the click has already set.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &JournalWindow::openSelected);
    m_list->setFocus();
}

QString JournalWindow::dateText(const JournalRecord &record)
{
    return record.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Port 3 gives "COM3" and port 0 gives the device text; a hearing from "/tmp/a.wav" gives "a.wav".
// The text is returned raw, so whoever displays it must escape it, as the constructor does.
QString JournalWindow::sourceText(const JournalRecord &record)
{
    if (record.kind == JournalRecord::Kind::Heard) {
        const JournalRecord::Hearing &h = record.hearing;
        return h.fromFile ? QFileInfo(h.input).fileName() : h.input;
    }
    // A device named by its path alone has no COM number.
    return record.port > 0 ? QStringLiteral("COM%1").arg(record.port) : record.device;
}

void JournalWindow::openSelected()
{
    // Without a current item the index is -1, and the dialog then stays open.
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (row < 0 || row >= m_entries.size())
        return;
    // Stored before accept(), which ends exec(): the caller reads chosen() right after.
    m_chosen = m_entries.at(row);
    accept();
}
