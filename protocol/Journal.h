#pragma once

#include "Profile.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What happened on the line when a module's settings went to it or came from
// it: written down in a journal entry next to the profile.
struct JournalRecord
{
    enum class Kind {
        Sent, // an upload, or a KESTA15 write the module echoed
        Read  // a KESTA15 read
    };
    Kind kind = Kind::Sent;
    // Local time, kept with its offset from UTC.
    QDateTime time;
    int port = 0;    // the n of COMn; 0 for a device that has none
    QString device;  // the device path behind it
    QString version; // the kesta version that wrote the entry
    // Every frame exactly as written to the module, in order, and (KESTA15)
    // every reply as received from its start byte.
    QByteArrayList written;
    QByteArrayList received;
};

struct JournalEntry
{
    QString path;
    Profile profile;
    JournalRecord record;

    // « DE N0CALL QRV · 800 Hz · 20 WPM · 0:15 »; a read is marked as one.
    QString summary() const;
};

// The journal: one profile file per upload or read, in one folder, named from
// the local time and the module ("20261214-091203-KESTA26.kesta"; no colons,
// so the folder copies to any system). An entry is never overwritten: a
// second entry in the same second gets a suffix ("...-KESTA26-2.kesta").
// Each entry is a profile with one more block, "sent" or "read":
//
//   "sent": {
//       "time": "2026-12-14T09:12:03+01:00",
//       "port": "COM9",
//       "device": "/dev/ttyUSB0",
//       "kestaVersion": "1.0.0.1",
//       "written": ["7C 44 45 ...", ...],
//       "received": [...]            (KESTA15 only)
//   }
//
// so that an entry opens like any profile. Nothing here shows a dialog;
// failures come back as French text for the caller to show.
class Journal
{
public:
    // Entries older than this are pruned, except each module's newest.
    static constexpr int KeepDays = 365;

    // A journal kept in `folder` (made when the first entry is written).
    explicit Journal(const QString &folder = standardFolder());

    // The application's local data folder + "/journal": with the
    // application name "kesta" (set it before calling), on Linux
    // ~/.local/share/kesta/journal, whichever program writes the entry.
    static QString standardFolder();
    QString folder() const { return m_folder; }

    // Writes one entry atomically. On success returns true and, when asked,
    // the entry's path; on failure false and why, in French.
    bool add(const Profile &profile, const JournalRecord &record, QString *error,
             QString *path = nullptr) const;

    // Every readable entry, newest first (by the time it holds, then by name).
    // Files that are not entries are left out.
    QList<JournalEntry> entries() const;
    // The newest entry of one module, if any.
    std::optional<JournalEntry> newest(Module module) const;
    // Removes the entries older than KeepDays before `now`, keeping each
    // module's newest whatever its age; files that are not entries are never
    // touched. Returns the paths removed.
    QStringList prune(const QDateTime &now = QDateTime::currentDateTime()) const;

    // Reads one entry file.
    static std::optional<JournalEntry> readEntry(const QString &path);
    // The file name of an entry: time, module and, from the second entry in
    // the same second, a suffix (2, 3, ...).
    static QString entryName(const QDateTime &time, Module module, int suffix = 1);

private:
    QList<JournalEntry> read(const QString &nameFilter) const;
    // Whether any entry's name allows it to be older than `limit`.
    bool mayHoldOldEntries(const QDateTime &limit) const;

    QString m_folder;
};
