#pragma once

#include "ProfileFile.h"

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
        Read, // a KESTA15 read
        Heard // a KESTA23/26/37 listened to (no frames: see `hearing`)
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
    // What the link told along the way that did not stop it (a remote
    // site's server that did not confirm the control lines); may be empty.
    QStringList notes;

    // Heard only: what was listened to and what came out of it. The entry's
    // profile holds what was expected (the page, or the profile checked).
    struct Hearing
    {
        QString input; // the audio input's description, or the WAV file's path
        bool fromFile = false;
        QString text;              // decoded (keyers)
        double wordsPerMinute = 0; // measured (keyers); 0 when unknown
        double toneHz = 0;         // measured; 0 when none
        // KESTA23: the nearest table entry and how far the tone is from it.
        double nearestHz = 0;
        double deviationHz = 0;
        bool heard = false;    // anything usable heard at all
        bool conforms = false; // what was heard matches the profile
        QString verdict;       // the verdict line as shown
        QStringList differences;
        // The profile's values that were not expected, so not compared:
        // "message", "wpm", "toneHz" (kesta-cli's JSON names). Empty: all of
        // them were. The profile must hold some value for each; this says
        // which of them mean nothing.
        QStringList unchecked;

        bool operator==(const Hearing &) const = default;
    };
    Hearing hearing;

    // The record of an exchange that ends now, on COM`port` (0 for a device
    // that has none) at `device`: the frames exactly as written and (KESTA15)
    // the replies from their start byte.
    static JournalRecord exchange(Kind kind, int port, const QString &device,
                                  const QByteArrayList &written,
                                  const QByteArrayList &received = {});
    // The record of a verification by ear settled now.
    static JournalRecord heard(const Hearing &hearing);
};

struct JournalEntry
{
    QString path;
    Profile profile;
    JournalRecord record;

    // « DE N0CALL QRV · 800 Hz · 20 WPM · 0:15 »; a read is marked as one; a
    // hearing is its verdict: « Écoute · Conforme : … ».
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
//       "notes": [...]               (only when the link told something)
//   }
//
// or, for what was heard from a module's audio output (the profile is then
// what was expected):
//
//   "heard": {
//       "time": "...", "kestaVersion": "...",
//       "input": "LineIn", "fromFile": false,
//       "text": "N0CALL/B", "wpm": 20.1, "toneHz": 800.4,
//       "nearestHz": 0.0, "deviationHz": 0.0,        (KESTA23: the table entry)
//       "heardAnything": true, "conforms": true,
//       "verdict": "Conforme : ...", "differences": [...],
//       "unchecked": ["message", "toneHz"]   (only when some were not expected)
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
    // The newest upload or read of one module, if any (hearings are left
    // out: they say what was expected, not what went to the module).
    std::optional<JournalEntry> newest(Module module) const;
    // Removes the entries older than KeepDays before `now`, keeping each
    // module's newest upload or read and its newest hearing whatever their
    // age; files that are not entries are never touched. Returns the paths
    // removed.
    QStringList prune(const QDateTime &now = QDateTime::currentDateTime()) const;

    // Reads one entry file.
    static std::optional<JournalEntry> readEntry(const QString &path);
    // The values a hearing's profile holds without having been expected (its
    // "unchecked" list), from the document of a profile file: empty for a
    // profile or an entry that has none; nothing when the list is not a
    // list of those fields.
    static std::optional<QStringList> uncheckedIn(const QJsonObject &document);
    // The file name of an entry: time, module and, from the second entry in
    // the same second, a suffix (2, 3, ...).
    static QString entryName(const QDateTime &time, Module module, int suffix = 1);

private:
    QList<JournalEntry> read(const QString &nameFilter) const;
    // Whether any entry's name allows it to be older than `limit`.
    bool mayHoldOldEntries(const QDateTime &limit) const;

    QString m_folder;
};
