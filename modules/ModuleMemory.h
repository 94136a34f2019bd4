#pragma once

#include "Journal.h"
#include "PortMemory.h"

#include <QCoreApplication>
#include <QString>

class QWidget;

// What the window keeps of each module between runs: the journal of every
// confirmed upload and KESTA15 exchange, and the last port that worked for
// each page. One per window, shared by its pages.
class ModuleMemory
{
    Q_DECLARE_TR_FUNCTIONS(ModuleMemory)
public:
    // The journal in Journal::standardFolder(), the ports in the user's
    // settings file.
    ModuleMemory();

    void setJournalFolder(const QString &folder) { m_journalFolder = folder; }
    void setSettingsFile(const QString &file) { m_ports = PortMemory(file); }
    // The settings file (the ports, the verification's audio input).
    QString settingsFile() const { return m_ports.settingsFile(); }
    // The kesta version written into journal entries.
    void setVersion(const QString &version) { m_version = version; }

    Journal journal() const { return Journal(m_journalFolder); }
    int rememberedPort(Module module) const;
    std::optional<PortAddress> rememberedAddress(Module module) const;

    // A module answered on `port`: preselect it next time.
    void portWorked(Module module, int port);
    // The same for the address of a remote site.
    void addressWorked(Module module, const PortAddress &address);
    // After a confirmed upload, a KESTA15 write the module echoed or a
    // KESTA15 read: remembers the record's port and keeps a journal entry.
    // A hearing (a verification by ear) is only kept in the journal.
    // An entry that cannot be written never undoes the exchange: the user is
    // told why once per run (the first time), and nothing else happens.
    void keep(QWidget *parent, const Profile &profile, JournalRecord record);

private:
    QString m_journalFolder;
    PortMemory m_ports;
    QString m_version;
    bool m_toldJournalFailure = false;
};
