/*
 * Groups the decoder's symbols into messages by the silence between them, and measures each
 * message over its own symbols. add() appends symbols to the current message and closes it when
 * the next character comes too late; advance() closes it on elapsed quiet, and finish() at the end
 * of the input. These all go through complete(), which queues the message for takeCompleted() and
 * keeps a copy as the last one.
 */
#include "Identification.h"

#include "KeyerEncoding.h"
#include "Limits.h"
#include "Morse.h"

#include <algorithm>
#include <vector>

namespace {

constexpr double SlowestWpm = Limits::WordsPerMinute.minimum;

bool isGap(const MorseDecoder::Symbol &symbol)
{
    return symbol.character == QLatin1Char(' ');
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    // With an even count this is the upper of the two middle values: 18 and 20 give 20.
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + qsizetype(middle), values.end());
    return values[middle];
}

} // namespace

QString Identification::text() const
{
    QString out;
    for (const MorseDecoder::Symbol &symbol : symbols)
        out += symbol.character.toUpper();
    return out;
}

QStringList Identification::unnamedCodes() const
{
    QStringList codes;
    for (const MorseDecoder::Symbol &symbol : symbols) {
        if (symbol.character == QChar(MorseDecoder::UnnamedCharacter))
            codes << symbol.code;
    }
    return codes;
}

double Identification::wordsPerMinute() const
{
    std::vector<double> values;
    for (const MorseDecoder::Symbol &symbol : symbols) {
        if (!isGap(symbol) && symbol.wordsPerMinute > 0)
            values.push_back(symbol.wordsPerMinute);
    }
    return median(values);
}

double Identification::toneHz() const
{
    std::vector<double> values;
    for (const MorseDecoder::Symbol &symbol : symbols) {
        if (!isGap(symbol) && symbol.toneHz > 0)
            values.push_back(symbol.toneHz);
    }
    return median(values);
}

double Identification::start() const
{
    return symbols.isEmpty() ? 0 : symbols.constFirst().start;
}

double Identification::end() const
{
    // While a message is being heard its last symbol may be a word gap, which complete() has not
    // removed yet.
    for (qsizetype i = symbols.size() - 1; i >= 0; --i) {
        if (!isGap(symbols.at(i)))
            return symbols.at(i).end;
    }
    return 0;
}

bool Identification::judgedAgainst(const QString &expectedMessage) const
{
    return !partial ||
           text().simplified() == Keyer::keyedText(expectedMessage).toUpper().simplified();
}

IdentificationSplitter::IdentificationSplitter(double expectedWpm) : m_expectedWpm(expectedWpm) {}

void IdentificationSplitter::listenFrom(double seconds)
{
    const double wpm = std::max(SlowestWpm, m_expectedWpm);
    setPartialBefore(seconds + Morse::WordGapUnits * Morse::UnitSecondsAtOneWpm / wpm);
}

double IdentificationSplitter::gapSeconds(double wordsPerMinute) const
{
    double wpm = m_expectedWpm > 0 ? m_expectedWpm : 0;
    // The slower speed gives the longer silence, so a message is not split too early: 20 WPM
    // expected and 25 heard give 14 units at 20 WPM, 0.84 s.
    if (wordsPerMinute > 0)
        wpm = wpm > 0 ? std::min(wpm, wordsPerMinute) : wordsPerMinute;
    if (wpm <= 0)
        wpm = SlowestWpm;
    return MessageGapUnits * Morse::UnitSecondsAtOneWpm / wpm;
}

void IdentificationSplitter::add(const QList<MorseDecoder::Symbol> &symbols)
{
    for (const MorseDecoder::Symbol &symbol : symbols) {
        const bool gap = isGap(symbol);
        if (!gap && !m_current.isEmpty() &&
            symbol.start - m_current.end() > gapSeconds(m_current.wordsPerMinute()))
            complete(); // the module's next message
        // No leading or doubled word gaps: text() and the symbols share indices.
        if (gap && (m_current.isEmpty() || isGap(m_current.symbols.constLast())))
            continue;
        if (m_current.isEmpty()) {
            // Only the first message can be partial; m_any stays set from then on.
            m_current.partial = !m_any && m_partialBefore > 0 && symbol.start < m_partialBefore;
            m_any = true;
        }
        m_current.symbols.append(symbol);
    }
}

void IdentificationSplitter::advance(double now, double lastMarkEnd)
{
    if (m_current.isEmpty())
        return;
    // The last mark may belong to a character not named yet, so it holds the message open beyond
    // its last symbol.
    const double quietSince = std::max(lastMarkEnd, m_current.end());
    // At 20 WPM the 2 s minimum decides; at 5 WPM the gap does, 3.36 s.
    if (now - quietSince >= std::max(CompleteAfterSeconds, gapSeconds(m_current.wordsPerMinute())))
        complete();
}

void IdentificationSplitter::finish(bool cut)
{
    if (m_current.isEmpty())
        return;
    // Set before complete(), which copies the message and then resets it.
    m_current.cut = cut;
    complete();
}

void IdentificationSplitter::complete()
{
    if (m_current.isEmpty())
        return;
    // One removal is enough, as add() lets no doubled gap in.
    if (isGap(m_current.symbols.constLast()))
        m_current.symbols.removeLast();
    m_current.complete = true;
    m_last = m_current;
    m_completed.append(m_current);
    m_current = Identification();
}

QList<Identification> IdentificationSplitter::takeCompleted()
{
    QList<Identification> out;
    out.swap(m_completed);
    return out;
}
