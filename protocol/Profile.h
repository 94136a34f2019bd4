#pragma once

#include "KeyerEncoding.h"
#include "Limits.h"
#include "SequencerProtocol.h"
#include "UploadPlan.h"

#include <QString>

#include <optional>

// One module's settings, as a page holds them and as a profile file carries
// them (see ProfileFile.h for the file):
//
//   KESTA15  channels (2 to 8), tempo (7 whole numbers, 0 to 250)
//   KESTA23  the tone's position in the module's table
//   KESTA26  message, tone (800 to 3000), wpm (5 to 50), interval (0:00 to
//            99:59), kBeep, idOnDemand, beaconBeep
//   KESTA37  message, tone, wpm, interval, kBeep, squelch (0.5 to 10.0 s,
//            one decimal)

enum class Module { Kesta15, Kesta23, Kesta26, Kesta37 };
inline constexpr Module AllModules[] = {Module::Kesta15, Module::Kesta23, Module::Kesta26,
                                        Module::Kesta37};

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

// "H:MM" of an interval, as a profile and the lists write it.
QString intervalText(int hours, int minutes);
