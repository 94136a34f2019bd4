#include "Listening.h"

#include "KeyerEncoding.h"
#include "Morse.h"

#include <QDateTime>

Listening::Listening(const Profile &expected, int sampleRate)
    : m_expected(expected), m_sampleRate(sampleRate), m_level(sampleRate)
{
    if (isKeyer())
        m_decoder = std::make_unique<MorseDecoder>(sampleRate);
    else
        m_toneMeter = std::make_unique<ToneMeter>(sampleRate);
}

Listening::~Listening() = default;

bool Listening::isKeyer(Module module)
{
    return module == Module::Kesta26 || module == Module::Kesta37;
}

void Listening::feed(const float *samples, qsizetype count)
{
    if (count <= 0 || m_finished)
        return;
    m_level.feed(samples, count);
    m_samples += count;
    if (m_decoder) {
        m_decoder->feed(samples, count);
        takeSymbols();
    } else {
        m_toneMeter->feed(samples, count);
    }
    checkSettled();
}

void Listening::finish()
{
    if (m_finished)
        return;
    if (m_decoder) {
        m_decoder->finish();
        takeSymbols();
    }
    m_finished = true;
    m_settled = true;
}

double Listening::seconds() const
{
    return double(m_samples) / m_sampleRate;
}

QString Listening::expectedText() const
{
    return Morse::Keying(m_expected.message).text().toUpper();
}

ToneMeter::Reading Listening::tone() const
{
    if (!m_toneMeter)
        return {};
    return m_toneMeter->reading();
}

void Listening::takeSymbols()
{
    const QList<MorseDecoder::Symbol> symbols = m_decoder->takeNew();
    for (const MorseDecoder::Symbol &symbol : symbols) {
        const bool space = symbol.character == QLatin1Char(' ');
        if (!space && m_messageStart >= 0 && !m_symbols.isEmpty() &&
            symbol.start - m_symbols.constLast().end >= MessageEndSeconds) {
            // The module's next message: the verdict is about the newest.
            m_symbols.clear();
            m_messageStart = -1;
        }
        // No leading or doubled spaces: heardText() and the symbols share indices.
        if (space && (m_symbols.isEmpty() || m_symbols.constLast().character == QLatin1Char(' ')))
            continue;
        if (m_messageStart < 0)
            m_messageStart = symbol.start;
        m_symbols.append(symbol);
    }
}

QString Listening::heardText() const
{
    QString text;
    for (const MorseDecoder::Symbol &symbol : m_symbols)
        text += symbol.character.toUpper();
    if (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

QList<MorseDecoder::Interval> Listening::heardMarks() const
{
    QList<MorseDecoder::Interval> marks;
    if (!m_decoder || m_messageStart < 0)
        return marks;
    // A little before the first character's start: its first mark.
    const double from = m_messageStart - 0.05;
    for (const MorseDecoder::Interval &mark : m_decoder->marks()) {
        if (mark.end >= from)
            marks.append(mark);
    }
    return marks;
}

double Listening::wordsPerMinute() const
{
    return m_decoder ? m_decoder->wordsPerMinute() : 0;
}

double Listening::toneHz() const
{
    if (m_decoder)
        return m_decoder->toneHz();
    const ToneMeter::Reading reading = tone();
    return reading.steady ? reading.hz : 0;
}

QList<int> Listening::differingCharacters() const
{
    return ::differingCharacters(expectedText(), heardText());
}

Verdict Listening::verdict() const
{
    if (!m_decoder)
        return compareTone(m_expected.tonePosition, tone());
    return compareMorse(expectedText(), m_expected.timing.wordsPerMinute, m_expected.timing.toneHz,
                        heardText(), wordsPerMinute(), toneHz(), !m_symbols.isEmpty());
}

void Listening::checkSettled()
{
    if (m_settled)
        return;
    const double now = seconds();
    if (m_toneMeter) {
        if (!tone().steady) {
            m_steadySince = -1;
            return;
        }
        if (m_steadySince < 0)
            m_steadySince = now;
        m_settled = now - m_steadySince >= ToneSettleSeconds;
        return;
    }
    if (m_symbols.isEmpty())
        return;
    const QList<MorseDecoder::Interval> marks = m_decoder->marks();
    const double lastMarkEnd = marks.isEmpty() ? m_symbols.constLast().end : marks.constLast().end;
    m_settled = now - lastMarkEnd >= MessageEndSeconds;
}

JournalRecord Listening::record(const QString &input, bool fromFile) const
{
    JournalRecord::Hearing h;
    h.input = input;
    h.fromFile = fromFile;
    const Verdict v = verdict();
    h.heard = v.heard;
    h.conforms = v.conforms;
    h.verdict = v.text;
    h.differences = v.differences;
    h.toneHz = toneHz();
    if (m_decoder) {
        h.text = heardText();
        h.wordsPerMinute = wordsPerMinute();
    } else {
        const ToneMeter::Reading reading = tone();
        if (reading.steady) {
            h.nearestHz = reading.nearestHz;
            h.deviationHz = reading.deviationHz;
        }
    }
    return JournalRecord::heard(h);
}
