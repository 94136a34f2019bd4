#pragma once

#include "ToneMeter.h"

#include <QList>
#include <QString>
#include <QStringList>

// Does what was heard match what the page (or the profile) says?
struct Verdict
{
    bool conforms = false;
    bool heard = false;      // false: nothing usable was heard
    QStringList differences; // one French sentence each
    QString text;            // the verdict line shown or printed
};

// The expected values are the page's: the tone the keyers really emit is
// Keyer::emittedToneHz(expectedPageToneHz) (3000 Hz on the page is 3012.0 Hz
// from the module); the heard tone is compared with that and both are shown.
// `expectedWpm` or `expectedPageToneHz` <= 0 and an empty `expectedText` are
// not checked.
Verdict compareMorse(const QString &expectedText, int expectedWpm, int expectedPageToneHz,
                     const QString &heardText, double heardWpm, double heardToneHz,
                     bool heardAnything);
// `expectedPosition` is a position in the KESTA23 table.
Verdict compareTone(int expectedPosition, const ToneMeter::Reading &reading);

// Indices in `heard` of the characters that differ from `expected` (by the
// alignment of the least edit distance, case ignored), for marking them.
QList<int> differingCharacters(const QString &expected, const QString &heard);

// The edit distance between two texts (insertions, deletions, substitutions).
int editDistance(const QString &a, const QString &b);

// How far a heard speed or tone may be from the expected one and still conform:
// the modules key with their own firmware's timing and clock.
namespace VerdictTolerance {
inline constexpr double WpmFraction = 0.10;    // 10 % of the set speed...
inline constexpr double MinimumWpm = 1.0;      // ...and at least 1 WPM
inline constexpr double ToneFraction = 0.01;   // Morse tone: 1 % of the emitted tone...
inline constexpr double MinimumToneHz = 5.0;   // ...and at least 5 Hz
inline constexpr double CtcssFraction = 0.005; // CTCSS: 0.5 % of the table entry...
inline constexpr double CtcssMinimumHz = 0.5;  // ...and at least 0.5 Hz (and nearest to it)
} // namespace VerdictTolerance
