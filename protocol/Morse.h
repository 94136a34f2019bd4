#pragma once

#include <QList>
#include <QString>

// A keyer message in International Morse code, timed the standard way (PARIS):
// one unit lasts 1200 / WPM ms; a dit is 1 unit, a dah 3; marks of one
// character are 1 unit apart, characters 3, words 7. The modules key with
// their own firmware's timing; this is the reference the preview, the strip
// and the WAV files use.
namespace Morse {

inline constexpr int DitUnits = 1;
inline constexpr int DahUnits = 3;
inline constexpr int MarkGapUnits = 1;      // between the marks of one character
inline constexpr int CharacterGapUnits = 3; // between two characters of a word
inline constexpr int WordGapUnits = 7;      // between two words, whatever the spaces
// How long one unit lasts at 1 WPM, in seconds: at N WPM it lasts 1.2 / N s.
inline constexpr double UnitSecondsAtOneWpm = 1.2;

// The code of a character as dots and dashes ("-.-." for C, lower case as
// capitals), for every character the keyers accept; empty for the space and
// for anything the keyers cannot send.
QString code(QChar c);

// One mark (key down), in units from the start of the message's first mark.
struct Mark
{
    int start = 0;
    int length = 0;    // DitUnits or DahUnits
    int character = 0; // index in Keying::text()
};

// One character of the keyed text, spaces included, with the units it covers:
// from the start of its first mark to the end of its last one. A space covers
// the word gap it stands in (all the spaces of a run share that gap, the
// first holding it and the others empty at its end).
struct Character
{
    QChar character;
    int start = 0;
    int end = 0;
    QString code; // empty for a space
};

// A message as the modules would key it: the text trimmed and filtered as the
// upload does it (Keyer::KeyedText), every character's marks on one time line.
// Cheap to build (at most 192 characters) and independent of speed and tone.
class Keying
{
public:
    Keying() = default;
    explicit Keying(const QString &fieldText);

    // The text the module receives, as typed (not upper-cased).
    const QString &text() const { return m_text; }
    // One entry per character of text().
    const QList<Character> &characters() const { return m_characters; }
    // Every mark, in time order.
    const QList<Mark> &marks() const { return m_marks; }
    // From the start of the first mark to the end of the last; 0 when empty.
    int units() const { return m_units; }
    bool isEmpty() const { return m_marks.isEmpty(); }

    // The character being keyed at `unit`: the last one whose start is at or
    // before it (a gap belongs to the character before it); -1 when empty.
    int characterAt(double unit) const;

private:
    QString m_text;
    QList<Character> m_characters;
    QList<Mark> m_marks;
    int m_units = 0;
};

// The length of `units` at `wordsPerMinute` (> 0), in milliseconds.
double durationMs(int units, int wordsPerMinute);
// The sample at which unit `unit` starts, at `sampleRate` samples a second:
// round(unit * 1.2 / wordsPerMinute * sampleRate). A message of `units`
// holds exactly sampleAt(units, ...) samples.
qint64 sampleAt(int unit, int wordsPerMinute, int sampleRate);

// "Durée du message : 12,6 s à 20 WPM" (minutes and seconds from one minute
// on: "Durée du message : 16 min 53,0 s à 5 WPM"). No-break spaces (U+00A0)
// tie the colon to its word and hold "16 min 53,0 s à 5 WPM" together, so
// that a narrow label breaks the line only after the colon; in airTimeText()
// they tie each number to its unit, as French typography wants.
QString durationText(int units, int wordsPerMinute);
// "soit 1,4 % du temps d'émission": the share of each interval the message
// keys the transmitter; empty when the interval is 0.
QString airTimeText(int units, int wordsPerMinute, int intervalMinutes);
// The message for a screen reader: its duration, then each character with its
// code ("C : -.-."), words separated by "espace".
QString describe(const Keying &keying, int wordsPerMinute);

} // namespace Morse
