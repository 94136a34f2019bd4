/*
 * Translates between tone names, frequencies and the position number that the frame carries.
 * findTypedTone() tries typed text as a name first and as a frequency second; for text it cannot
 * place, nearestTones() ranks the closest entries, and frame() turns a position into bytes. All of
 * this rests on the order of the table, and ToneCount must not exceed its length, because the
 * loops index it up to that count.
 */
#include "CtcssFrame.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Ctcss {

// An entry's index is the number frame() sends, so "88.5" is 9; inserting or moving an entry
// changes what the positions after it mean.
const QStringList &CtcssTable()
{
    static const QStringList table = {
        QStringLiteral("1Khz"),         QStringLiteral("67.0"),
        QStringLiteral("69.4*"),        QStringLiteral("71.9"),
        QStringLiteral("74.4"),         QStringLiteral("77.0"),
        QStringLiteral("79.7"),         QStringLiteral("82.5"),
        QStringLiteral("85.4"),         QStringLiteral("88.5"),
        QStringLiteral("91.5"),         QStringLiteral("94.8"),
        QStringLiteral("97.4"),         QStringLiteral("100.0"),
        QStringLiteral("103.5"),        QStringLiteral("107.2"),
        QStringLiteral("110.9"),        QStringLiteral("114.8"),
        QStringLiteral("118.8"),        QStringLiteral("123.0"),
        QStringLiteral("127.3"),        QStringLiteral("131.8"),
        QStringLiteral("136.5"),        QStringLiteral("141.3"),
        QStringLiteral("146.2"),        QStringLiteral("151.4"),
        QStringLiteral("156.7"),        QStringLiteral("159.8*"),
        QStringLiteral("162.2"),        QStringLiteral("165.5*"),
        QStringLiteral("167.9"),        QStringLiteral("171.3*"),
        QStringLiteral("173.8"),        QStringLiteral("177.3"),
        QStringLiteral("179.9"),        QStringLiteral("183.5"),
        QStringLiteral("186.2"),        QStringLiteral("189.9"),
        QStringLiteral("192.8"),        QStringLiteral("196.6*"),
        QStringLiteral("199.5"),        QStringLiteral("203.5"),
        QStringLiteral("206.5"),        QStringLiteral("210.7"),
        QStringLiteral("218.1"),        QStringLiteral("225.7"),
        QStringLiteral("229.1*"),       QStringLiteral("233.6"),
        QStringLiteral("241.8"),        QStringLiteral("250.3"),
        QStringLiteral("254.1*"),       QStringLiteral("255*"),
        QStringLiteral("1750 Eu Tone"), QStringLiteral("1800 Eu Tone"),
        QStringLiteral("1200 Packet"),  QStringLiteral("2200 Packet"),
        QStringLiteral("800*"),         QStringLiteral("900*"),
        QStringLiteral("1100*"),        QStringLiteral("1300*"),
        QStringLiteral("1500*"),        QStringLiteral("2000*"),
        QStringLiteral("2500*"),        QStringLiteral("3500*"),
    };
    return table;
}

// Ignores outer spaces, one trailing star and letter case: "69.4" gives 2 and "1khz" gives 0. The
// whole name must match, so "1750" does not find "1750 Eu Tone" here.
int findTone(const QString &name)
{
    const auto bare = [](QString text) {
        text = text.trimmed();
        if (text.endsWith(QLatin1Char('*')))
            text.chop(1);
        return text;
    };
    const QString wanted = bare(name);
    if (wanted.isEmpty())
        return -1;
    const QStringList &table = CtcssTable();
    for (int i = 0; i < table.size(); ++i) {
        if (bare(table.at(i)).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

namespace {

// Two frequencies of the table are never this close.
constexpr double SameHz = 0.001;
constexpr double HzPerKhz = 1000.0;

// The frequency a typed number gives, or nothing when it is not a number.
std::optional<double> typedHz(const QString &typed)
{
    // One to six digits, then optionally a comma or point with one to three decimals; a sign, a
    // unit or a bare final point is refused.
    static const QRegularExpression number(
        QStringLiteral("^\\s*([0-9]{1,6})(?:[.,]([0-9]{1,3}))?\\s*$"));
    const QRegularExpressionMatch match = number.match(typed);
    if (!match.hasMatch())
        return std::nullopt;
    QString text = match.captured(1);
    if (match.hasCaptured(2))
        text += QLatin1Char('.') + match.captured(2);
    return text.toDouble();
}

// Levenshtein distance between two short texts, letter case aside.
int spellingDistance(const QString &a, const QString &b)
{
    // A single row is enough: before step i it holds the distances from the first i - 1 letters of
    // a to each prefix of b, and diagonal saves the value about to be overwritten. For "ab"
    // against "b" the row goes 0 1, then 1 1, then 2 1, so the distance is 1.
    QList<int> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            const bool same = a.at(i - 1).toCaseFolded() == b.at(j - 1).toCaseFolded();
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

// Takes the number that starts the name, times 1000 when a k follows: "1Khz" gives 1000 and "1750
// Eu Tone" gives 1750. A position outside the table reads as an empty name and gives 0.
double toneHz(int position)
{
    static const QRegularExpression lead(QStringLiteral("^([0-9.]+)\\s*(k?)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = lead.match(CtcssTable().value(position));
    const double value = match.captured(1).toDouble();
    return match.captured(2).isEmpty() ? value : value * HzPerKhz;
}

int findTypedTone(const QString &typed)
{
    const int named = findTone(typed);
    if (named >= 0)
        return named;
    const std::optional<double> hz = typedHz(typed);
    if (!hz)
        return -1;
    // "1750" is settled here and gives 52; "1000" gives 0, the position of "1Khz".
    for (int i = 0; i < ToneCount; ++i) {
        if (std::fabs(toneHz(i) - *hz) < SameHz)
            return i;
    }
    return -1;
}

QList<int> nearestTones(const QString &typed, int count)
{
    const std::optional<double> hz = typedHz(typed);
    QList<std::pair<double, int>> scored;
    for (int i = 0; i < ToneCount; ++i) {
        QString text = CtcssTable().at(i);
        if (text.endsWith(QLatin1Char('*')))
            text.chop(1);
        // Hertz when a number was typed, letter edits otherwise; one call never mixes the two.
        const double score =
            hz ? std::fabs(toneHz(i) - *hz) : spellingDistance(typed.trimmed(), text);
        scored.append({score, i});
    }
    // A stable sort keeps ties in table order: "90" is 1.5 Hz from both 88.5 and 91.5, so a count
    // of 2 gives 9, then 10.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<int> nearest;
    for (qsizetype k = 0; k < scored.size() && k < count; ++k)
        nearest << scored.at(k).second;
    return nearest;
}

QByteArray frame(int position)
{
    // The finders answer -1 when nothing matches; callers must handle that before asking for a
    // frame.
    Q_ASSERT(position >= 0 && position < ToneCount);
    QByteArray frame;
    frame.append(FrameCommand);
    frame.append(static_cast<char>(position & 0xFF));
    return frame;
}

} // namespace Ctcss
