#include "Morse.h"

#include "KeyerEncoding.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>

namespace Morse {

namespace {

constexpr double MsPerUnitAt1Wpm = 1200.0;
constexpr int MsPerSecond = 1000;
constexpr int SecondsPerMinute = 60;
constexpr qint64 TenthsPerMinute = qint64(10) * SecondsPerMinute;
// round(unit * 1200 / wpm / 1000 * rate) is round(unit * rate * 6 / (5 * wpm)).
constexpr qint64 SampleNumerator = 6;
constexpr qint64 SampleDenominator = 5;

struct Entry
{
    char character;
    const char *code;
};

// International Morse code of everything the keyers accept but the space.
constexpr Entry Table[] = {
    {'A', ".-"},     {'B', "-..."},    {'C', "-.-."},  {'D', "-.."},    {'E', "."},
    {'F', "..-."},   {'G', "--."},     {'H', "...."},  {'I', ".."},     {'J', ".---"},
    {'K', "-.-"},    {'L', ".-.."},    {'M', "--"},    {'N', "-."},     {'O', "---"},
    {'P', ".--."},   {'Q', "--.-"},    {'R', ".-."},   {'S', "..."},    {'T', "-"},
    {'U', "..-"},    {'V', "...-"},    {'W', ".--"},   {'X', "-..-"},   {'Y', "-.--"},
    {'Z', "--.."},   {'0', "-----"},   {'1', ".----"}, {'2', "..---"},  {'3', "...--"},
    {'4', "....-"},  {'5', "....."},   {'6', "-...."}, {'7', "--..."},  {'8', "---.."},
    {'9', "----."},  {'\'', ".----."}, {'(', "-.--."}, {')', "-.--.-"}, {':', "---..."},
    {',', "--..--"}, {'-', "-....-"},  {'/', "-..-."}, {'.', ".-.-.-"}, {'?', "..--.."},
    {'"', ".-..-."},
};

// This unit's texts, translated in the "Morse" context.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(Morse)
};

// The locale of the language these texts are shown in: its decimal
// separator goes with the words around the number.
QLocale textLocale()
{
    return QLocale(Text::tr("fr_FR", "locale of the numbers in these texts"));
}

// "12,6 s", or "16 min 54,4 s" from one minute on.
QString formatDuration(double ms)
{
    const QLocale locale = textLocale();
    // Round once, to the tenth shown, so that 59.96 s reads 1 min 0,0 s.
    const qint64 tenths = qRound64(ms / (MsPerSecond / 10.0));
    const qint64 minutes = tenths / TenthsPerMinute;
    const double seconds = double(tenths % TenthsPerMinute) / 10;
    const QString secondsText = Text::tr("%1\u00A0s").arg(locale.toString(seconds, 'f', 1));
    if (minutes == 0)
        return secondsText;
    return Text::tr("%1\u00A0min\u00A0%2").arg(minutes).arg(secondsText);
}

} // namespace

QString code(QChar c)
{
    char16_t u = c.unicode();
    if (u >= 'a' && u <= 'z') // the keyers' letters only: no other case mapping
        u -= 'a' - 'A';
    for (const Entry &e : Table) {
        if (u == char16_t(e.character))
            return QString::fromLatin1(e.code);
    }
    return {};
}

Keying::Keying(const QString &fieldText) : m_text(Keyer::keyedText(fieldText))
{
    m_characters.reserve(m_text.size());
    int position = 0; // where the next character's first mark may start
    bool spaceBefore = false;
    for (const QChar c : std::as_const(m_text)) {
        const int index = int(m_characters.size());
        const QString dots = code(c);
        if (dots.isEmpty()) {
            // The keyed text has only keyable characters and inner spaces:
            // a run of spaces is one word gap.
            const int gapStart = m_marks.isEmpty() ? 0 : m_units;
            const int gapEnd = m_marks.isEmpty() ? 0 : m_units + WordGapUnits;
            m_characters.append({c, spaceBefore ? gapEnd : gapStart, gapEnd, {}});
            spaceBefore = true;
            continue;
        }
        if (!m_marks.isEmpty())
            position = m_units + (spaceBefore ? WordGapUnits : CharacterGapUnits);
        spaceBefore = false;
        Character keyed{c, position, position, dots};
        for (const QChar element : dots) {
            if (keyed.end > keyed.start)
                keyed.end += MarkGapUnits;
            const int length = element == QLatin1Char('-') ? DahUnits : DitUnits;
            m_marks.append({keyed.end, length, index});
            keyed.end += length;
        }
        m_units = keyed.end;
        m_characters.append(keyed);
    }
}

int Keying::characterAt(double unit) const
{
    int found = m_characters.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_characters.size(); ++i) {
        if (m_characters[i].start > unit)
            break;
        found = i;
    }
    return found;
}

double durationMs(int units, int wordsPerMinute)
{
    return units * MsPerUnitAt1Wpm / wordsPerMinute;
}

qint64 sampleAt(int unit, int wordsPerMinute, int sampleRate)
{
    // Rounded to the nearest sample in integers: every boundary falls on the
    // same sample whatever the processor.
    const qint64 numerator = qint64(unit) * sampleRate * SampleNumerator;
    const qint64 denominator = SampleDenominator * wordsPerMinute;
    return (2 * numerator + denominator) / (2 * denominator);
}

QString durationText(int units, int wordsPerMinute)
{
    return Text::tr("Durée du message\u00A0: %1\u00A0à\u00A0%2\u00A0WPM")
        .arg(formatDuration(durationMs(units, wordsPerMinute)))
        .arg(wordsPerMinute);
}

QString airTimeText(int units, int wordsPerMinute, int intervalMinutes)
{
    if (intervalMinutes <= 0 || units <= 0)
        return {};
    const double intervalMs = double(intervalMinutes) * SecondsPerMinute * MsPerSecond;
    const double percent = 100.0 * durationMs(units, wordsPerMinute) / intervalMs;
    const QLocale locale = textLocale();
    if (percent < 0.05)
        return Text::tr("soit moins de %1\u00A0% du temps d'émission")
            .arg(locale.toString(0.1, 'f', 1));
    return Text::tr("soit %1\u00A0% du temps d'émission").arg(locale.toString(percent, 'f', 1));
}

QString describe(const Keying &keying, int wordsPerMinute)
{
    if (keying.isEmpty())
        return Text::tr("Aucun texte à manipuler.");
    QStringList parts;
    bool spaceBefore = false;
    for (const Character &c : keying.characters()) {
        if (c.code.isEmpty()) {
            if (!spaceBefore)
                parts << Text::tr("espace");
            spaceBefore = true;
            continue;
        }
        spaceBefore = false;
        parts << Text::tr("%1 : %2").arg(QString(c.character).toUpper(), c.code);
    }
    // No full stop after the list: it would read as one more dot.
    return Text::tr("%1. %2").arg(durationText(keying.units(), wordsPerMinute),
                                  parts.join(QStringLiteral(" ; ")));
}

} // namespace Morse
