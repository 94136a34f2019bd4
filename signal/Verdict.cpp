#include "Verdict.h"

#include "CtcssFrame.h"
#include "KeyerEncoding.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// This unit's texts, translated in the "Verdict" context.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(Verdict)
};

// Numbers as the French texts write them: a decimal comma, no grouping.
QString number(double value, int decimals)
{
    QLocale locale(QLocale::French, QLocale::France);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

QString whole(double value)
{
    return QString::number(std::lround(value));
}

// The text as compared: upper case, single spaces, trimmed.
QString comparable(const QString &text)
{
    return text.toUpper().simplified();
}

// The least-edit alignment of a and b: for each cell, the distance.
std::vector<std::vector<int>> distances(const QString &a, const QString &b)
{
    std::vector<std::vector<int>> d(size_t(a.size() + 1), std::vector<int>(size_t(b.size() + 1)));
    for (qsizetype i = 0; i <= a.size(); ++i)
        d[size_t(i)][0] = int(i);
    for (qsizetype j = 0; j <= b.size(); ++j)
        d[0][size_t(j)] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i)
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int same = a.at(i - 1).toUpper() == b.at(j - 1).toUpper() ? 0 : 1;
            d[size_t(i)][size_t(j)] =
                std::min({d[size_t(i - 1)][size_t(j)] + 1, d[size_t(i)][size_t(j - 1)] + 1,
                          d[size_t(i - 1)][size_t(j - 1)] + same});
        }
    return d;
}

QString toneName(int position)
{
    const double hz = ToneMeter::tableHz(position);
    return Text::tr("%1 Hz").arg(number(hz, hz < 300 ? 1 : 0));
}

} // namespace

int editDistance(const QString &a, const QString &b)
{
    // Two rows are enough for the distance alone.
    std::vector<int> previous(size_t(b.size() + 1)), current(size_t(b.size() + 1));
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[size_t(j)] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int same = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            current[size_t(j)] = std::min({previous[size_t(j)] + 1, current[size_t(j - 1)] + 1,
                                           previous[size_t(j - 1)] + same});
        }
        std::swap(previous, current);
    }
    return previous[size_t(b.size())];
}

QList<int> differingCharacters(const QString &expected, const QString &heard)
{
    const auto d = distances(expected, heard);
    QList<int> marked;
    qsizetype i = expected.size(), j = heard.size();
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0) {
            const int same = expected.at(i - 1).toUpper() == heard.at(j - 1).toUpper() ? 0 : 1;
            if (d[size_t(i)][size_t(j)] == d[size_t(i - 1)][size_t(j - 1)] + same) {
                if (same)
                    marked.prepend(int(j - 1));
                --i;
                --j;
                continue;
            }
        }
        if (j > 0 && d[size_t(i)][size_t(j)] == d[size_t(i)][size_t(j - 1)] + 1) {
            marked.prepend(int(j - 1)); // heard but not expected
            --j;
        } else {
            --i; // expected but not heard
        }
    }
    return marked;
}

Verdict compareMorse(const QString &expectedText, int expectedWpm, int expectedPageToneHz,
                     const QString &heardText, double heardWpm, double heardToneHz,
                     bool heardAnything)
{
    Verdict verdict;
    const QString heard = comparable(heardText);
    verdict.heard = heardAnything && !heard.isEmpty();
    if (!verdict.heard) {
        verdict.text = Text::tr("Rien d'entendu : aucun caractère Morse reconnu");
        return verdict;
    }
    const QString expected = comparable(Keyer::keyedText(expectedText));
    if (!expected.isEmpty() && expected != heard)
        verdict.differences << Text::tr("Le module envoie %1 au lieu de %2").arg(heard, expected);

    QString speed = Text::tr("%1 WPM").arg(whole(heardWpm));
    if (expectedWpm > 0) {
        speed = Text::tr("%1 WPM (réglé : %2)").arg(whole(heardWpm)).arg(expectedWpm);
        const double tolerance =
            std::max(VerdictTolerance::MinimumWpm, VerdictTolerance::WpmFraction * expectedWpm);
        if (!(std::abs(heardWpm - expectedWpm) <= tolerance))
            verdict.differences << Text::tr("%1 WPM mesurés, la page indique %2 WPM")
                                       .arg(number(heardWpm, 1))
                                       .arg(expectedWpm);
    }

    QString tone = Text::tr("%1 Hz").arg(whole(heardToneHz));
    if (expectedPageToneHz > 0) {
        const double emitted = Keyer::emittedToneHz(expectedPageToneHz);
        const bool shifted = std::abs(emitted - expectedPageToneHz) >= 0.05;
        tone = shifted
                   ? Text::tr("%1 Hz (réglé : %2, émis : %3 Hz)")
                         .arg(whole(heardToneHz))
                         .arg(expectedPageToneHz)
                         .arg(number(emitted, 1))
                   : Text::tr("%1 Hz (réglé : %2)").arg(whole(heardToneHz)).arg(expectedPageToneHz);
        const double tolerance =
            std::max(VerdictTolerance::MinimumToneHz, VerdictTolerance::ToneFraction * emitted);
        if (!(std::abs(heardToneHz - emitted) <= tolerance)) {
            verdict.differences << (shifted
                                        ? Text::tr(
                                              "%1 Hz mesurés, la page indique %2 Hz (émis : %3 Hz)")
                                              .arg(number(heardToneHz, 1))
                                              .arg(expectedPageToneHz)
                                              .arg(number(emitted, 1))
                                        : Text::tr("%1 Hz mesurés, la page indique %2 Hz")
                                              .arg(number(heardToneHz, 1))
                                              .arg(expectedPageToneHz));
        }
    }

    verdict.conforms = verdict.differences.isEmpty();
    verdict.text = verdict.conforms ? Text::tr("Conforme : %1, %2, %3").arg(heard, speed, tone)
                                    : verdict.differences.join(QStringLiteral(" ; "));
    return verdict;
}

Verdict compareTone(int expectedPosition, const ToneMeter::Reading &reading)
{
    Verdict verdict;
    verdict.heard = reading.steady && reading.hz > 0;
    if (!verdict.heard) {
        verdict.text = Text::tr("Rien d'entendu : aucune tonalité stable");
        return verdict;
    }
    const QString measured = number(reading.hz, 1);
    if (expectedPosition < 0 || expectedPosition >= Ctcss::ToneCount) {
        verdict.conforms = true;
        verdict.text = Text::tr("%1 Hz mesurés").arg(measured);
        return verdict;
    }
    const double expectedHz = ToneMeter::tableHz(expectedPosition);
    const double tolerance =
        std::max(VerdictTolerance::CtcssMinimumHz, VerdictTolerance::CtcssFraction * expectedHz);
    const bool same = reading.nearestPosition == expectedPosition &&
                      std::abs(reading.hz - expectedHz) <= tolerance;
    // What the measure cannot vouch for is said, never passed as conforming.
    if (reading.outsideRange) {
        verdict.differences << Text::tr("%1 Hz mesurés, hors de la plage mesurée (%2 à %3 Hz)")
                                   .arg(measured)
                                   .arg(ToneMeter::RangeLowHz)
                                   .arg(ToneMeter::RangeHighHz);
    } else if (!same) {
        verdict.differences << Text::tr("%1 Hz mesurés, la page indique %2")
                                   .arg(measured, toneName(expectedPosition));
    }
    if (reading.secondTone) {
        verdict.differences << Text::tr("deux tonalités entendues : %1 Hz et %2 Hz")
                                   .arg(measured, number(reading.secondHz, 1));
    }
    if (reading.otherPosition >= 0 && !reading.outsideRange) {
        verdict.differences << Text::tr("%1 Hz mesurés, à mi-chemin entre %2 et %3 : lecture "
                                        "ambiguë")
                                   .arg(number(reading.hz, 2), toneName(reading.nearestPosition),
                                        toneName(reading.otherPosition));
    }
    if (!verdict.differences.isEmpty()) {
        verdict.text = verdict.differences.join(QStringLiteral(" ; "));
        return verdict;
    }
    verdict.conforms = true;
    verdict.text = Text::tr("Conforme : %1 (mesuré : %2 Hz, écart %3 Hz)")
                       .arg(toneName(expectedPosition), number(reading.hz, 2),
                            number(reading.hz - expectedHz, 2));
    return verdict;
}
