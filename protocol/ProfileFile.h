#pragma once

#include "JsonText.h"
#include "Profile.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The profile file (.kesta): reading one whole and checking every value before
// anything of it is used, and writing one atomically. A file carries one
// module's Profile:
//
//   {
//       "kesta": "profile",
//       "version": 1,
//       "module": "KESTA26",
//       "settings": {
//           "message": "DE N0CALL QRV", "tone": 800, "wpm": 20, "interval": "0:15",
//           "kBeep": false, "idOnDemand": false, "beaconBeep": false
//       }
//   }
//
//   KESTA15  channels (2 to 8), tempo (7 whole numbers, 0 to 250)
//   KESTA23  tone: a tone of the module's list by its text; the trailing '*'
//            and the letter case may be left out
//   KESTA26  message, tone (800 to 3000), wpm (5 to 50), interval ("H:MM",
//            0:00 to 99:59), kBeep, idOnDemand, beaconBeep
//   KESTA37  message, tone, wpm, interval, kBeep, squelch (0.5 to 10.0 s,
//            one decimal)
//
// A missing setting takes the page's start-up value; an unknown key is
// ignored (a journal entry is a profile with one more block). Files are UTF-8
// and at most 64 KiB.

namespace ProfileFile {

inline constexpr int FormatVersion = 1;
inline constexpr qint64 MaxBytes = qint64(64) * 1024;
// The extension, without its dot, and the file dialogs' filter pattern.
inline constexpr char Suffix[] = "kesta";
inline constexpr char Pattern[] = "*.kesta";

// What reading gave: a profile, or the reason it was refused, in French,
// naming the file, the key and what is allowed.
struct Read
{
    std::optional<Profile> profile;
    QString error;
    // The whole document, for readers of the blocks a profile does not hold.
    QJsonObject document;

    bool ok() const { return profile.has_value(); }
};

// Reads a profile from a file's bytes; `fileName` only names it in messages.
Read parse(const QByteArray &bytes, const QString &fileName);
// Reads the file (refusing one over MaxBytes before reading it).
Read load(const QString &path);

// The document as written: kesta, version, module, settings, in that order.
JsonText::Value document(const Profile &profile);
// The file's bytes: the document, then a line break.
QByteArray encode(const Profile &profile);
// Writes atomically: the file is either replaced whole or left as it was.
// On failure returns false and `error` says why, in French.
bool save(const Profile &profile, const QString &path, QString *error);

} // namespace ProfileFile
