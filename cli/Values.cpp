/*
 * Turns the text of command-line options into checked values, or into a one-line French refusal.
 * The public functions follow one path: recognise the shape of the text, convert it, compare it
 * with the bounds, then return a value with an empty error or an error without a value. Expected
 * mistakes travel in the result, so a caller has to look at it before using the value. No function
 * changes anything shared, so they can be called in any order.
 */
#include "Values.h"

#include "CtcssFrame.h"
#include "KeyerEncoding.h"
#include "OutsideText.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace CliValues {

namespace {

// More digits than any bound needs; keeps the conversion far from overflow.
constexpr int MaxDigits = 6;
constexpr int TenthsPerSecond = Limits::TenthsPerSecond;
// How many tones a refusal proposes.
constexpr int NearestToneCount = 3;

// "--tone « 3100 » : <why>".
QString refusal(const QString &option, const QString &text, const QString &why)
{
    // The three texts go into a single arg() call, which substitutes in one pass: a "%3" typed by
    // the user stays text and is not taken for a placeholder.
    return QStringLiteral("--%1 « %2 » : %3").arg(option, OutsideText::shown(text), why);
}

// Accepts one to six ASCII digits, leading zeros included ("007" gives 7). A sign, a decimal point
// or an empty text gives nullopt.
std::optional<int> digits(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,%1}$").arg(MaxDigits));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    // Six digits reach 999999 at most, which fits an int, so this conversion needs no check of its
    // own.
    return text.toInt();
}

QString allowed(const Limits::Range &range)
{
    return QStringLiteral("valeurs permises : %1").arg(Limits::describe(range));
}

// A character as the user can read it in an error: itself when printable,
// its code otherwise.
QString shown(char32_t c)
{
    const QString text = QString::fromUcs4(&c, 1);
    // Qt counts the space as printable, but between quotes it would be hard to notice, so it is
    // written as U+0020 instead.
    if (QChar::isPrint(c) && c != U' ')
        return QStringLiteral("« %1 »").arg(text);
    // Padding applies to short codes only: a tab becomes U+0009, while a five-digit code such as
    // U+1F600 keeps all its digits.
    return QStringLiteral("U+%1").arg(
        QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

} // namespace

Checked<int> wholeNumber(const QString &option, const QString &text, const Limits::Range &range)
{
    const std::optional<int> value = digits(text);
    // A number of more than six digits also ends here: "1000000" is answered as not being a whole
    // number rather than as out of bounds. Both refusals list the permitted values.
    if (!value)
        return Checked<int>::refused(
            refusal(option, text, QStringLiteral("nombre entier attendu ; ") + allowed(range)));
    if (!range.contains(*value))
        return Checked<int>::refused(
            refusal(option, text, QStringLiteral("hors limites ; ") + allowed(range)));
    return {value, {}};
}

Checked<Interval> interval(const QString &option, const QString &text)
{
    // Built before the checks because both refusals below end with it.
    const QString rule = QStringLiteral("heures:minutes attendu, de 0:00 à %1:%2 (heures %3, "
                                        "minutes %4), par exemple 1:30")
                             .arg(Limits::IntervalHours.maximum)
                             .arg(Limits::IntervalMinutes.maximum)
                             .arg(Limits::describe(Limits::IntervalHours),
                                  Limits::describe(Limits::IntervalMinutes));
    // Three digits are let through on purpose of the bounds check: "100:00" is well formed and
    // gets the out-of-bounds message, not the one about the format. A single minute digit is
    // accepted, so "1:5" is 1 hour 5 minutes.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,3}):([0-9]{1,3})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return Checked<Interval>::refused(refusal(option, text, rule));
    const Interval value{match.captured(1).toInt(), match.captured(2).toInt()};
    if (!Limits::IntervalHours.contains(value.hours) ||
        !Limits::IntervalMinutes.contains(value.minutes))
        return Checked<Interval>::refused(
            refusal(option, text, QStringLiteral("hors limites ; ") + rule));
    return {value, {}};
}

Checked<int> squelchTenths(const QString &option, const QString &text)
{
    // The French locale writes the bounds with a decimal comma, such as 0,5, whatever the locale
    // of the system.
    const QLocale french(QLocale::French);
    const QString rule =
        QStringLiteral("secondes attendues, de %1 à %2 avec une décimale au plus, par exemple "
                       "2,5 ou 2.5")
            .arg(french.toString(double(Limits::SquelchTenths.minimum) / TenthsPerSecond),
                 french.toString(double(Limits::SquelchTenths.maximum) / TenthsPerSecond));
    // A separator needs a digit on each side, so "2." and ".5" are refused. A second decimal is
    // refused too: "2.55" is never rounded.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,3})(?:[.,]([0-9]))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return Checked<int>::refused(refusal(option, text, rule));
    // Computed in whole tenths, without floating point: "2,5" gives 2 * 10 + 5 = 25, and "3",
    // which has no second capture, gives 30.
    const int tenths = match.captured(1).toInt() * TenthsPerSecond +
                       (match.hasCaptured(2) ? match.captured(2).toInt() : 0);
    if (!Limits::SquelchTenths.contains(tenths))
        return Checked<int>::refused(
            refusal(option, text, QStringLiteral("hors limites ; ") + rule));
    return {tenths, {}};
}

Checked<QString> message(const QString &option, const QString &text)
{
    // The span is kept, and not just the trimmed text, because its start is needed to give error
    // positions in the text as typed.
    const Keyer::Span kept = Keyer::trimmedSpan(text);
    const qsizetype first = kept.start;
    const QString trimmed = text.mid(kept.start, kept.length);
    if (trimmed.isEmpty())
        return Checked<QString>::refused(
            QStringLiteral("--%1 : le message est vide (les espaces de début et de fin ne "
                           "comptent pas)")
                .arg(option));

    // The position found is counted from 1 within the trimmed text. With two leading spaces and
    // the third kept character refused, index is 2 + 3 - 1 = 4 and the message says position 5.
    if (const auto refused = Limits::firstRefusedCharacter(trimmed)) {
        // Positions count characters as the user sees them, from the start of
        // the text given, leading spaces included.
        const qsizetype index = first + refused->position - 1;
        // Converting to UCS-4 makes a surrogate pair count as one character, where the QString
        // index counts two.
        const QList<uint> before = QStringView(text).left(index).toUcs4();
        // Two UTF-16 units are taken so that a character stored as a surrogate pair is decoded
        // whole. For any other character the second unit is ignored, as only the first code is
        // read.
        const QList<uint> at = QStringView(text).mid(index, 2).toUcs4();
        return Checked<QString>::refused(refusal(
            option, text,
            QStringLiteral("le caractère %1 (position %2) ne peut pas être envoyé ; caractères "
                           "permis : %3 et l'espace")
                .arg(shown(char32_t(at.value(0))))
                .arg(before.size() + 1)
                .arg(QLatin1String(Keyer::AllowedCharactersText))));
    }
    // Measured on the trimmed text, so spaces at either end do not use up the limit.
    if (trimmed.size() > Keyer::MaxMessageLength)
        return Checked<QString>::refused(refusal(option, text,
                                                 QStringLiteral("%1 caractères, %2 au plus")
                                                     .arg(trimmed.size())
                                                     .arg(Keyer::MaxMessageLength)));
    return {trimmed, {}};
}

Checked<int> ctcssTone(const QString &option, const QString &text)
{
    // A negative result means that no tone matches; 0 is a valid position, the first in the table.
    const int position = Ctcss::findTypedTone(text);
    if (position >= 0)
        return {position, {}};
    // The table's start, where to find it whole, and the tones meant most likely.
    const QStringList &table = Ctcss::CtcssTable();
    // The proposals come back as positions in the table and are turned into the table's own text
    // for the message.
    QStringList nearest;
    for (const int near : Ctcss::nearestTones(text, NearestToneCount))
        nearest << table.at(near);
    return Checked<int>::refused(
        refusal(option, text,
                QStringLiteral("tonalité inconnue ; tonalités permises : %1 … %2 (les %3 : "
                               "kesta-cli ctcss --list) ; les plus proches : %4")
                    .arg(table.mid(0, NearestToneCount).join(QStringLiteral(", ")), table.last())
                    .arg(table.size())
                    .arg(nearest.join(QStringLiteral(", ")))));
}

Checked<std::array<int, Sequencer::TempoCount>> tempos(const QString &option, const QString &text)
{
    using Result = Checked<std::array<int, Sequencer::TempoCount>>;
    const QString rule = QStringLiteral("%1 nombres entiers séparés par des virgules, chacun %2")
                             .arg(Sequencer::TempoCount)
                             .arg(Limits::describe(Limits::Tempo));
    // Empty parts are kept by split(), so "1,2,,4,5,6,7" still has seven parts and the refusal can
    // point at the third, while a trailing comma adds an eighth.
    const QStringList parts = text.split(QLatin1Char(','));
    // This count must be checked first: the loop below indexes the parts without looking at their
    // number.
    if (parts.size() != Sequencer::TempoCount)
        return Result::refused(refusal(
            option, text, QStringLiteral("%1 valeurs données ; ").arg(parts.size()) + rule));
    std::array<int, Sequencer::TempoCount> values{};
    for (int i = 0; i < Sequencer::TempoCount; ++i) {
        // Spaces around a number are tolerated, as in a quoted "1, 2, 3"; spaces inside it are
        // not.
        const QString part = parts.at(i).trimmed();
        const std::optional<int> value = digits(part);
        // The first bad value ends the reading, and the message numbers it from 1. No partly
        // filled array is returned.
        if (!value || !Limits::Tempo.contains(*value))
            return Result::refused(refusal(option, text,
                                           QStringLiteral("Tempo %1 « %2 » refusé ; ")
                                                   .arg(i + 1)
                                                   .arg(OutsideText::shown(part)) +
                                               rule));
        values[size_t(i)] = *value;
    }
    return {values, {}};
}

} // namespace CliValues
