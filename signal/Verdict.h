#pragma once

#include "ToneMeter.h"

#include <QList>
#include <QString>
#include <QStringList>

// Where the message heard differs from the one expected: a run of characters
// heard in place of others, heard in excess, or missing.
struct TextDifference
{
    // 1-based position in the expected message of the first character
    // concerned; for characters in excess, of the character they come before
    // (the message's length + 1 at its end).
    int position = 0;
    QString expected; // what was expected there; empty: characters in excess
    QString heard;    // what was heard there; empty: characters missing. A code
                      // that names no character is written as its marks, <...-.->
};

// A measured value that differs from the one expected.
struct ValueDifference
{
    QString field;       // "wpm" or "toneHz", as in kesta-cli's JSON
    double expected = 0; // the tone the module emits, for a tone
    double heard = 0;
};

// Does what was heard match what the page (or the profile) says?
struct Verdict
{
    // Something was heard, whole, and nothing of what was compared differs.
    // The text says « Conforme » alone only when everything was compared.
    bool conforms = false;
    bool heard = false; // false: nothing usable was heard
    bool cut = false;   // the message ended inside a character (the recording stopped)
    QList<TextDifference> textDifferences;
    QList<ValueDifference> valueDifferences;
    QStringList differences; // one French sentence each
    QStringList unchecked;   // what could not be compared, in words
    // The same as field names: "message", "wpm", "toneHz".
    QStringList uncheckedFields;
    QString text; // the verdict line shown or printed
};

// Who tells what is expected: the module's page (the window) or the values
// given to kesta-cli.
enum class ExpectedBy { Page, Values };

struct MorseExpectation
{
    QString text;           // the message as typed; empty: not checked
    int wordsPerMinute = 0; // 0: not checked
    int pageToneHz = 0;     // the tone set on the page; 0: not checked
    ExpectedBy by = ExpectedBy::Page;
};

struct MorseHearing
{
    QString text; // upper case or not; UnnamedCharacter for an unnamed code
    double wordsPerMinute = 0;
    double toneHz = 0;
    bool anything = false; // a character was decoded
    // The marks of each unnamed code of `text`, in order.
    QStringList unnamedCodes;
    bool cut = false;        // it ended inside a character
    double steadyToneHz = 0; // a steady tone, not keyed, was heard instead
};

// The expected values are the page's: the tone the keyers really emit is
// Keyer::emittedToneHz(pageToneHz) (3000 Hz on the page is 3012.0 Hz from the
// module); the heard tone is compared with that and both are shown. What is
// not given is said not to be checked. A code that names no character is
// always a difference.
Verdict judgeMorse(const MorseExpectation &expected, const MorseHearing &heard);

// A message heard in part only (the listening began during it): not judged.
Verdict partialMessage(const QString &heard);

// The same, with the page's wording.
Verdict compareMorse(const QString &expectedText, int expectedWpm, int expectedPageToneHz,
                     const QString &heardText, double heardWpm, double heardToneHz,
                     bool heardAnything);
// `expectedPosition` is a position in the KESTA23 table. A reading that is not
// usable (no steady tone, or one outside the range measured) is nothing heard.
Verdict compareTone(int expectedPosition, const ToneMeter::Reading &reading,
                    ExpectedBy by = ExpectedBy::Page);

// Indices in `heard` of the characters that differ from `expected` (by the
// alignment of the least edit distance, case ignored), for marking them.
QList<int> differingCharacters(const QString &expected, const QString &heard);

// The runs that differ, by the same alignment; `unnamedCodes` as in
// MorseHearing.
QList<TextDifference> textDifferences(const QString &expected, const QString &heard,
                                      const QStringList &unnamedCodes = {});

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
