#pragma once

#include "JsonText.h"
#include "KeyerEncoding.h"
#include "Limits.h"
#include "SequencerProtocol.h"
#include "UploadPlan.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// One module's settings, as a page holds them and as a profile file (.kesta)
// carries them:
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

enum class Module { Kesta15, Kesta23, Kesta26, Kesta37 };

// "KESTA15" ... "KESTA37".
QString moduleName(Module module);
// The module of a name as written above (in any letter case), or nothing.
std::optional<Module> moduleFromName(const QString &name);

struct Profile
{
    Module module = Module::Kesta26;

    // KESTA15.
    Sequencer::Settings sequencer;
    // KESTA23: the tone's position in Ctcss::CtcssTable().
    int tonePosition = 0;
    // KESTA26 and KESTA37. The message as the field holds it (sending trims it).
    QString message;
    Keyer::Timing timing;
    bool kBeep = false;
    // KESTA26.
    bool idOnDemand = false;
    bool beaconBeep = false;
    // KESTA37, in tenths of a second.
    int squelchTenths = Limits::SquelchTenths.initial;

    // The module's settings as its page shows them at start-up.
    static Profile defaults(Module module);

    // The parameter frames' settings. The ID keyer's identification at the
    // start of the message and its beacon beep duration are not in a profile:
    // they keep their start-up values.
    Keyer::IdKeyerSettings idKeyerSettings() const;
    Keyer::RepeaterSettings repeaterSettings() const;

    // The upload of a KESTA23, KESTA26 or KESTA37 profile, as its page's
    // « Envoyer » sends it; empty for KESTA15 (a request-and-reply exchange)
    // and for a keyer message that is blank once trimmed.
    Upload::Plan uploadPlan() const;

    // One line for lists: « DE N0CALL QRV · 800 Hz · 20 WPM · 0:15 ».
    QString summary() const;

    // Same module and the same values of the settings that module uses.
    bool operator==(const Profile &other) const;
};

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

// "H:MM" of an interval.
QString intervalText(int hours, int minutes);

} // namespace ProfileFile
