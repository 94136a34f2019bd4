#pragma once

#include "Journal.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <optional>

class QPushButton;
class QTreeWidget;

// « Journal »: every entry of the journal, newest first, with its date,
// module, port (or the audio heard) and a one-line summary. « Ouvrir » (or Return, or a double
// click) closes it with the selected entry for the window to show in its
// page; « Afficher le dossier » shows the journal's folder in the file manager.
class JournalWindow : public QDialog
{
    Q_OBJECT
public:
    // `showFolder` opens the journal's folder on the desktop.
    JournalWindow(const Journal &journal, std::function<void()> showFolder,
                  QWidget *parent = nullptr);

    // The entry opened, once the dialog was accepted.
    std::optional<JournalEntry> chosen() const { return m_chosen; }
    qsizetype entryCount() const { return m_entries.size(); }

    // The date as the list shows it: the local time of the entry.
    static QString dateText(const JournalRecord &record);
    // The « Port » column: COMn or the device for an exchange, the audio
    // input or the recording's file name for a hearing.
    static QString sourceText(const JournalRecord &record);

private:
    void openSelected();

    QList<JournalEntry> m_entries;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_open = nullptr;
    std::optional<JournalEntry> m_chosen;
};
