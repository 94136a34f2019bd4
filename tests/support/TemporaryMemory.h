#pragma once

#include <QTemporaryDir>

// A temporary folder for what a window keeps between runs (the journal and
// the remembered ports), so that a test never reads or writes the user's own.
// Works with any window that has memory() (TfrmPrincipale).
class TemporaryMemory
{
public:
    QString journalFolder() const { return m_dir.filePath(QStringLiteral("journal")); }
    QString settingsFile() const { return m_dir.filePath(QStringLiteral("kesta.conf")); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    template <typename Window> void attach(Window &window) const
    {
        window.memory().setJournalFolder(journalFolder());
        window.memory().setSettingsFile(settingsFile());
    }

private:
    QTemporaryDir m_dir;
};
