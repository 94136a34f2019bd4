/*
 * Turns what was heard on the air into a verdict a person can read: a decoded Morse message is
 * compared character by character with the expected one, then its speed and tone are compared
 * within tolerances, and a measured CTCSS tone is compared with its table entry. Message
 * comparison runs through an edit-distance table, a walk back through it, and the grouping of
 * neighbouring edits into one difference with its context. The judging functions first return
 * early when there is nothing to judge, then gather differences and unchecked items, and derive
 * the conforming flag and the text from those lists at the end. No state is kept between calls.
 */
#include "Verdict.h"

#include "CtcssFrame.h"
#include "KeyerEncoding.h"
#include "MorseDecoder.h"
#include "NumberText.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// This unit's texts, translated in the "Verdict" context.
struct Text
{
    // Gives this plain struct a static tr(), which the free functions below need because they
    // belong to no QObject.
    Q_DECLARE_TR_FUNCTIONS(Verdict)
};

// Characters of the heard message shown either side of a difference.
constexpr qsizetype ContextCharacters = 12;
// Differences named in the verdict line (all are in the list).
constexpr qsizetype ListedDifferences = 3;

QString number(double value, int decimals)
{
    return NumberText::decimal(value, decimals);
}

QString whole(double value)
{
    return NumberText::whole(value);
}

// The text as compared: upper case, single spaces, trimmed.
QString comparable(const QString &text)
{
    // Both sides of a comparison must pass through here, since reported positions count characters
    // of this form: two spaces or a line break inside the message become one space and shift what
    // follows.
    return text.toUpper().simplified();
}

// The least-edit alignment of a and b: for each cell, the distance.
std::vector<std::vector<int>> distances(const QString &a, const QString &b)
{
    // One row and one column more than the texts have characters: d[i][j] is the cost of turning
    // the first i characters of a into the first j of b. The whole table is kept because
    // alignment() walks back through it.
    std::vector<std::vector<int>> d(size_t(a.size() + 1), std::vector<int>(size_t(b.size() + 1)));
    for (qsizetype i = 0; i <= a.size(); ++i)
        d[size_t(i)][0] = int(i);
    for (qsizetype j = 0; j <= b.size(); ++j)
        d[0][size_t(j)] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i)
        for (qsizetype j = 1; j <= b.size(); ++j) {
            // Case is folded here exactly as in alignment(). The two tests must agree, or the walk
            // back would look for a predecessor cell that did not produce the value.
            const int same = a.at(i - 1).toUpper() == b.at(j - 1).toUpper() ? 0 : 1;
            // The cheapest of dropping a character of a, adding one of b, or pairing the two,
            // which is free when they are equal. "12" against "2" gives 1: the "1" is dropped and
            // the "2" pairs for nothing.
            d[size_t(i)][size_t(j)] =
                std::min({d[size_t(i - 1)][size_t(j)] + 1, d[size_t(i)][size_t(j - 1)] + 1,
                          d[size_t(i - 1)][size_t(j - 1)] + same});
        }
    return d;
}

// One step of the alignment: indices before the step in `expected` and
// `heard`, and which of them it moves along.
struct Step
{
    qsizetype i = 0;
    qsizetype j = 0;
    // Both flags are set for a match or a substitution. With this one alone the character is
    // missing from what was heard, with takesHeard alone it is an extra one.
    bool takesExpected = false;
    bool takesHeard = false;
    bool same = false;
};

// Walks from the last cell of the table back to the first, choosing at each cell a neighbour that
// explains its cost, and prepends each step so that the list reads from left to right. The indices
// are decremented before they are stored, so a step holds the position of the characters it
// consumes.
QList<Step> alignment(const QString &expected, const QString &heard)
{
    const auto d = distances(expected, heard);
    QList<Step> steps;
    qsizetype i = expected.size(), j = heard.size();
    while (i > 0 || j > 0) {
        // Pairing is tried first, so among equally cheap alignments a substitution wins over a
        // drop plus an insertion. As the walk starts at the end, a lost repeated letter is placed
        // early: "AAB" heard as "AB" reports the first A missing.
        if (i > 0 && j > 0) {
            const bool same = expected.at(i - 1).toUpper() == heard.at(j - 1).toUpper();
            if (d[size_t(i)][size_t(j)] == d[size_t(i - 1)][size_t(j - 1)] + (same ? 0 : 1)) {
                --i;
                --j;
                steps.prepend({i, j, true, true, same});
                continue;
            }
        }
        if (j > 0 && d[size_t(i)][size_t(j)] == d[size_t(i)][size_t(j - 1)] + 1) {
            --j; // heard but not expected
            steps.prepend({i, j, false, true, false});
        } else {
            // Reached with i above zero: when i is 0 every cell of the first row is one more than
            // its left neighbour, so the branch above takes it. That keeps i from going negative
            // and ends the loop.
            --i; // expected but not heard
            steps.prepend({i, j, true, false, false});
        }
    }
    return steps;
}

// Characters i..end of `heard` as shown, an unnamed code as its marks.
QString shownHeard(const QString &heard, qsizetype from, qsizetype to,
                   const QStringList &unnamedCodes)
{
    QString out;
    qsizetype unnamed = 0;
    // Starts at 0 and not at `from`, because the codes are matched by rank: the second unnamed
    // character of the whole text takes the second code, even when the part shown begins after the
    // first. A rank without a code shows as <?>.
    for (qsizetype k = 0; k < std::min(to, heard.size()); ++k) {
        const bool isUnnamed = heard.at(k) == QChar(MorseDecoder::UnnamedCharacter);
        if (k >= from) {
            if (isUnnamed)
                out += QStringLiteral("<%1>").arg(unnamedCodes.value(unnamed, QStringLiteral("?")));
            else
                out += heard.at(k);
        }
        if (isUnnamed)
            ++unnamed;
    }
    return out;
}

QString ordinalPosition(int position)
{
    return position == 1 ? Text::tr("1er caractère") : Text::tr("%1e caractère").arg(position);
}

// « 52e caractère : « 2 » entendu au lieu de « 1 » (… 144.850 MHZ [2]0W HB9CV …) »
QString sentence(const TextDifference &difference, const QString &context)
{
    QString what;
    if (difference.expected.isEmpty())
        what = Text::tr("« %1 » en trop").arg(difference.heard);
    else if (difference.heard.isEmpty())
        what = Text::tr("« %1 » manque").arg(difference.expected);
    else
        what =
            Text::tr("« %1 » entendu au lieu de « %2 »").arg(difference.heard, difference.expected);
    // The parts go in through one arg() call, which fills the markers in a single pass, so a
    // percent sign and digit inside the message text is not mistaken for a marker.
    return Text::tr("%1 : %2 (%3)").arg(ordinalPosition(difference.position), what, context);
}

QString toneName(int position)
{
    // Tones under 300 Hz keep their tenth of a hertz, such as 254.1, while the higher ones are
    // named in whole hertz, such as 1750.
    const double hz = ToneMeter::tableHz(position);
    return Text::tr("%1 Hz").arg(number(hz, hz < 300 ? 1 : 0));
}

} // namespace

// Characters are compared exactly, case included, unlike in alignment(). A caller for whom case
// does not matter has to fold both texts first.
int editDistance(const QString &a, const QString &b)
{
    // Two rows are enough for the distance alone.
    std::vector<int> previous(size_t(b.size() + 1)), current(size_t(b.size() + 1));
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[size_t(j)] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        // The first column: an empty b is reached from i characters of a by i removals.
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int same = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            current[size_t(j)] = std::min({previous[size_t(j)] + 1, current[size_t(j - 1)] + 1,
                                           previous[size_t(j - 1)] + same});
        }
        // After the swap `previous` holds the row just finished, which is why the result is read
        // from it. With an empty a the loop never runs and the initial row gives the length of b.
        std::swap(previous, current);
    }
    return previous[size_t(b.size())];
}

// Returns zero-based indices into `heard` as passed in, in rising order, since the texts are not
// normalised here. Extra and substituted characters are marked: "AB" heard as "AXB" gives 1. A
// missing character leaves nothing in `heard` to mark, so it yields no index.
QList<int> differingCharacters(const QString &expected, const QString &heard)
{
    QList<int> marked;
    for (const Step &step : alignment(expected, heard)) {
        if (step.takesHeard && !step.same)
            marked.append(int(step.j));
    }
    return marked;
}

namespace {

struct Located
{
    // Kept apart from the context so that textDifferences() can hand out the bare difference while
    // judgeMorse() builds a sentence from both.
    TextDifference difference;
    QString context; // « … 144.850 MHZ [2]0W HB9CV … »
};

// Expects both texts already normalised by comparable(). Neighbouring edits are merged into one
// difference, so a garbled word is reported once and not letter by letter.
QList<Located> locate(const QString &expected, const QString &heard,
                      const QStringList &unnamedCodes)
{
    QList<Located> found;
    const QList<Step> steps = alignment(expected, heard);
    for (qsizetype s = 0; s < steps.size();) {
        if (steps.at(s).same) {
            ++s;
            continue;
        }
        const Step &first = steps.at(s);
        qsizetype iEnd = first.i, jEnd = first.j;
        while (s < steps.size() && !steps.at(s).same) {
            // Steps hold the indices before the move, so the end of the run is one past a
            // character that the last step consumed, and unchanged on a side it did not touch. A
            // purely missing part therefore has an empty heard range.
            iEnd = steps.at(s).i + (steps.at(s).takesExpected ? 1 : 0);
            jEnd = steps.at(s).j + (steps.at(s).takesHeard ? 1 : 0);
            ++s;
        }
        Located l;
        // Counted from 1 in the expected text. "100W" heard as "10W" gives position 2, expected
        // "0", heard empty, and the context "1[]0W". For an extra character it is the place where
        // it was inserted, one past the end when it trails the message.
        l.difference.position = int(first.i) + 1;
        l.difference.expected = expected.mid(first.i, iEnd - first.i);
        l.difference.heard = shownHeard(heard, first.j, jEnd, unnamedCodes);
        // The context is cut from the heard text, clamped to its ends; an ellipsis appears on a
        // side where something was left out.
        const qsizetype before = std::max<qsizetype>(0, first.j - ContextCharacters);
        const qsizetype after = std::min(heard.size(), jEnd + ContextCharacters);
        l.context = QStringLiteral("%1%2[%3]%4%5")
                        .arg(before > 0 ? QStringLiteral("… ") : QString(),
                             shownHeard(heard, before, first.j, unnamedCodes), l.difference.heard,
                             shownHeard(heard, jEnd, after, unnamedCodes),
                             after < heard.size() ? QStringLiteral(" …") : QString());
        found.append(l);
    }
    return found;
}

} // namespace

QList<TextDifference> textDifferences(const QString &expected, const QString &heard,
                                      const QStringList &unnamedCodes)
{
    QList<TextDifference> out;
    for (const Located &l : locate(comparable(expected), comparable(heard), unnamedCodes))
        out.append(l.difference);
    return out;
}

// Checks message, speed and tone in turn. Each check either compares, adding to `differences` and
// to `lines`, or records itself in both `unchecked` and `uncheckedFields`. The early returns above
// these checks leave `conforms` untouched.
Verdict judgeMorse(const MorseExpectation &expectation, const MorseHearing &hearing)
{
    Verdict verdict;
    const bool page = expectation.by == ExpectedBy::Page;
    // Tested before the text, so characters decoded from a continuous carrier are never compared
    // with the message.
    if (hearing.steadyToneHz > 0) {
        verdict.text = Text::tr("Tonalité continue à %1 Hz : ce n'est pas du Morse")
                           .arg(number(hearing.steadyToneHz, 1));
        return verdict;
    }
    const QString heard = comparable(hearing.text);
    // Both are required: a text of nothing but spaces is empty once normalised and counts as
    // nothing heard.
    verdict.heard = hearing.anything && !heard.isEmpty();
    if (!verdict.heard) {
        verdict.text = Text::tr("Rien d'entendu : aucun caractère Morse reconnu");
        return verdict;
    }
    const QString shown = shownHeard(heard, 0, heard.size(), hearing.unnamedCodes);
    if (hearing.cut) {
        // Whatever the rest, a message heard in part is not judged whole.
        verdict.cut = true;
        verdict.differences << Text::tr("Message coupé : « %1 » entendu, la fin manque "
                                        "(l'écoute s'est arrêtée pendant un caractère)")
                                   .arg(shown);
        verdict.text = verdict.differences.constFirst();
        return verdict;
    }

    QStringList lines; // the verdict line's parts
    // The comparison is made against what keyedText() returns, not the raw text. The test for "no
    // message" is made on the normalised result, so a blank one is unchecked and does not become a
    // list of extra characters.
    const QString expected = comparable(Keyer::keyedText(expectation.text));
    if (expected.isEmpty()) {
        verdict.unchecked << (page ? Text::tr("le message (la page n'en a pas)")
                                   : Text::tr("le message (aucun attendu)"));
        // A fixed key that stays the same in each language, next to the translated wording in
        // `unchecked`. The two lists are filled together and keep the same order.
        verdict.uncheckedFields << QStringLiteral("message");
    } else {
        const QList<Located> located = locate(expected, heard, hearing.unnamedCodes);
        QStringList listed;
        for (const Located &l : located) {
            verdict.textDifferences << l.difference;
            verdict.differences << sentence(l.difference, l.context);
            // All differences are kept, but the verdict line quotes the first three: with five of
            // them it ends by saying that 2 others exist.
            if (listed.size() < ListedDifferences)
                listed << verdict.differences.constLast();
        }
        if (!located.isEmpty()) {
            QString line = located.size() == 1
                               ? Text::tr("1 différence dans le message, %1").arg(listed.first())
                               : Text::tr("%1 différences dans le message : %2")
                                     .arg(located.size())
                                     .arg(listed.join(QStringLiteral(" ; ")));
            if (located.size() > listed.size())
                line += Text::tr(" ; et %1 autres").arg(located.size() - listed.size());
            lines << line;
        }
    }

    QString speed = Text::tr("%1 WPM").arg(whole(hearing.wordsPerMinute));
    const int expectedWpm = expectation.wordsPerMinute;
    if (expectedWpm > 0) {
        speed = Text::tr("%1 WPM (réglé : %2)").arg(whole(hearing.wordsPerMinute)).arg(expectedWpm);
        // The tolerance grows with the expected speed but never falls under a fixed floor, so slow
        // speeds do not get an unreasonably narrow margin.
        const double tolerance =
            std::max(VerdictTolerance::MinimumWpm, VerdictTolerance::WpmFraction * expectedWpm);
        // Written as "not within" rather than "beyond": a measure that is not a number fails each
        // comparison and so counts as a difference.
        if (!(std::abs(hearing.wordsPerMinute - expectedWpm) <= tolerance)) {
            verdict.differences << (page ? Text::tr("%1 WPM mesurés, la page indique %2 WPM")
                                         : Text::tr("%1 WPM mesurés, %2 WPM attendus"))
                                       .arg(number(hearing.wordsPerMinute, 1))
                                       .arg(expectedWpm);
            lines << verdict.differences.constLast();
            verdict.valueDifferences << ValueDifference{QStringLiteral("wpm"), double(expectedWpm),
                                                        hearing.wordsPerMinute};
        }
    } else {
        verdict.unchecked << Text::tr("la vitesse");
        verdict.uncheckedFields << QStringLiteral("wpm");
    }

    const double heardHz = hearing.toneHz;
    QString tone = Text::tr("%1 Hz").arg(whole(heardHz));
    const int pageHz = expectation.pageToneHz;
    if (pageHz > 0) {
        // The heard tone is judged against the frequency the keyer emits for this setting, which
        // may differ from the setting itself. The setting is still quoted in the texts, because
        // that is what the page shows.
        const double emitted = Keyer::emittedToneHz(pageHz);
        // Under 0.05 Hz the shift would vanish in a text with one decimal: 600.04 for a setting of
        // 600 would read as 600.0, so it is not mentioned.
        const bool shifted = std::abs(emitted - pageHz) >= 0.05;
        tone = shifted ? Text::tr("%1 Hz (réglé : %2, émis : %3 Hz)")
                             .arg(whole(heardHz))
                             .arg(pageHz)
                             .arg(number(emitted, 1))
                       : Text::tr("%1 Hz (réglé : %2)").arg(whole(heardHz)).arg(pageHz);
        const double tolerance =
            std::max(VerdictTolerance::MinimumToneHz, VerdictTolerance::ToneFraction * emitted);
        if (!(std::abs(heardHz - emitted) <= tolerance)) {
            QString line;
            if (page)
                line = shifted ? Text::tr("%1 Hz mesurés, la page indique %2 Hz (émis : %3 Hz)")
                                     .arg(number(heardHz, 1))
                                     .arg(pageHz)
                                     .arg(number(emitted, 1))
                               : Text::tr("%1 Hz mesurés, la page indique %2 Hz")
                                     .arg(number(heardHz, 1))
                                     .arg(pageHz);
            else
                line = shifted ? Text::tr("%1 Hz mesurés, %2 Hz attendus (émis : %3 Hz)")
                                     .arg(number(heardHz, 1))
                                     .arg(pageHz)
                                     .arg(number(emitted, 1))
                               : Text::tr("%1 Hz mesurés, %2 Hz attendus")
                                     .arg(number(heardHz, 1))
                                     .arg(pageHz);
            verdict.differences << line;
            lines << line;
            // Records the emitted frequency as the expected value, the one the tolerance was
            // applied to, and not the page's setting.
            verdict.valueDifferences << ValueDifference{QStringLiteral("toneHz"), emitted, heardHz};
        }
    } else {
        verdict.unchecked << Text::tr("la tonalité");
        verdict.uncheckedFields << QStringLiteral("toneHz");
    }

    // Depends on differences alone, so a hearing with nothing to compare conforms as well; the
    // wording below is what tells the cases apart.
    verdict.conforms = verdict.differences.isEmpty();
    if (!verdict.conforms) {
        // Uses `lines` and not `differences`: there the message's differences are condensed into
        // one part, so a badly garbled message does not swamp the speed and the tone.
        verdict.text = lines.join(QStringLiteral(" ; "));
    } else if (verdict.unchecked.isEmpty()) {
        // "Conforme" is reserved for the case where message, speed and tone were all compared and
        // agreed.
        verdict.text = Text::tr("Conforme : %1, %2, %3").arg(shown, speed, tone);
    } else if (verdict.unchecked.size() == 3) {
        verdict.text =
            Text::tr("Entendu : %1, %2, %3 ; rien n'est vérifié").arg(shown, speed, tone);
    } else {
        verdict.text = Text::tr("Aucune différence dans ce qui est vérifié : %1, %2, %3 ; non "
                                "vérifié : %4")
                           .arg(shown, speed, tone, verdict.unchecked.join(QStringLiteral(", ")));
    }
    return verdict;
}

// Sets the text alone, with no difference and no unchecked item, so the tail of a message is
// reported without being judged.
Verdict partialMessage(const QString &heard)
{
    Verdict verdict;
    verdict.text = Text::tr("Fin d'un message commencé avant l'écoute (« %1 ») : pas jugée ; "
                            "en attente du message suivant")
                       .arg(heard);
    return verdict;
}

Verdict compareMorse(const QString &expectedText, int expectedWpm, int expectedPageToneHz,
                     const QString &heardText, double heardWpm, double heardToneHz,
                     bool heardAnything)
{
    MorseHearing hearing;
    hearing.text = heardText;
    hearing.wordsPerMinute = heardWpm;
    hearing.toneHz = heardToneHz;
    hearing.anything = heardAnything;
    // Judges as if the page had set the expectations, which selects its wording. A speed or tone
    // of 0 is left unchecked. No codes are passed on, so unnamed characters in the heard text show
    // as <?>.
    return judgeMorse({expectedText, expectedWpm, expectedPageToneHz, ExpectedBy::Page}, hearing);
}

Verdict compareTone(int expectedPosition, const ToneMeter::Reading &reading, ExpectedBy by)
{
    Verdict verdict;
    verdict.heard = reading.usable();
    if (!verdict.heard) {
        // An unusable reading that is steady with a frequency above zero can only be outside the
        // range, by the definition of usable(). Mains hum at 50 Hz is thus named with its
        // frequency instead of being reported as silence.
        verdict.text = reading.steady && reading.hz > 0
                           ? Text::tr("Rien d'utilisable entendu : %1 Hz mesurés, hors de la "
                                      "plage mesurée (%2 à %3 Hz)")
                                 .arg(number(reading.hz, 1))
                                 .arg(ToneMeter::RangeLowHz)
                                 .arg(ToneMeter::RangeHighHz)
                           : Text::tr("Rien d'entendu : aucune tonalité stable");
        return verdict;
    }
    const QString measured = number(reading.hz, 1);
    // A position outside the table means that no tone is expected. The reading conforms with its
    // tone listed as unchecked, and this return comes before the second tone, the beat and the
    // ambiguity are looked at.
    if (expectedPosition < 0 || expectedPosition >= Ctcss::ToneCount) {
        verdict.conforms = true;
        verdict.unchecked << Text::tr("la tonalité");
        verdict.uncheckedFields << QStringLiteral("toneHz");
        verdict.text = Text::tr("%1 Hz mesurés ; rien n'est vérifié").arg(measured);
        return verdict;
    }
    const double expectedHz = ToneMeter::tableHz(expectedPosition);
    const double tolerance =
        std::max(VerdictTolerance::CtcssMinimumHz, VerdictTolerance::CtcssFraction * expectedHz);
    // Both conditions are needed: where entries lie close together the tolerance could reach a
    // neighbour, and where they lie far apart a tone can be nearest to the expected entry and
    // still be well off it.
    const bool same = reading.nearestPosition == expectedPosition &&
                      std::abs(reading.hz - expectedHz) <= tolerance;
    // What the measure cannot vouch for is said, never passed as conforming.
    if (!same) {
        verdict.differences << (by == ExpectedBy::Page
                                    ? Text::tr("%1 Hz mesurés, la page indique %2")
                                    : Text::tr("%1 Hz mesurés, %2 attendus"))
                                   .arg(measured, toneName(expectedPosition));
        verdict.valueDifferences << ValueDifference{QStringLiteral("toneHz"), expectedHz,
                                                    reading.hz};
    }
    // This check and the two below run whether or not the frequency matched, so a tone right on
    // its entry still fails when the reading is doubtful. They add a sentence but no value
    // difference, as the measured value itself may be correct.
    if (reading.secondTone) {
        verdict.differences << Text::tr("deux tonalités entendues : %1 Hz et %2 Hz")
                                   .arg(measured, number(reading.secondHz, 1));
    }
    // The depth runs from 0 to 1 and is 0 for a level that does not beat, so any positive value
    // counts; 0.25 is shown as 25 %.
    if (reading.beatDepth > 0) {
        verdict.differences << Text::tr("le niveau de la tonalité bat (creux de %1 %) : une "
                                        "seconde tonalité à quelques hertz ou moins l'accompagne ; "
                                        "lecture douteuse")
                                   .arg(whole(100 * reading.beatDepth));
    }
    if (reading.otherPosition >= 0) {
        // Two decimals here, because the ambiguous zone reaches just 0.05 Hz either side of the
        // middle. Between entries at 100 and 103 Hz, 101.53 would be inside it, and one decimal
        // would hide how near the middle it is.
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
    // The deviation is signed and taken from the expected entry: 88.47 Hz measured for 88.5 is
    // shown as -0.03.
    verdict.text = Text::tr("Conforme : %1 (mesuré : %2 Hz, écart %3 Hz)")
                       .arg(toneName(expectedPosition), number(reading.hz, 2),
                            number(reading.hz - expectedHz, 2));
    return verdict;
}
