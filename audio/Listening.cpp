/*
 * Sound blocks take one of two paths, fixed at construction: keyed Morse goes through a decoder
 * and a splitter that groups its symbols into identifications, a steady tone through a meter and
 * ToneSettling. Whether m_decoder is set tells the later methods which path they are on. Each
 * decoder counts time from its own zero, so its symbols and marks are shifted by m_decoderStart to
 * seconds since the first sample fed. Both paths queue their results in m_judged until
 * takeJudged() empties it, and finish() settles what is pending, after which feed() does nothing.
 */
#include "Listening.h"

#include "FreshDecoder.h"
#include "KeyerEncoding.h"
#include "Morse.h"

#include <algorithm>

namespace {

// A mark is taken as the message's when it ends this little before its first
// character's start.
constexpr double MarkSlackSeconds = 0.05;

} // namespace

Listening::Listening(const Profile &expected, int sampleRate, bool live)
    : m_expected(expected), m_sampleRate(sampleRate), m_level(sampleRate)
{
    if (isKeyer()) {
        m_replay = std::make_unique<RecentSound>(sampleRate);
        m_splitter = std::make_unique<IdentificationSplitter>(m_expected.timing.wordsPerMinute);
        if (live)
            m_splitter->listenFrom(0);
        // Comes after m_replay is made but while m_decoder is still null, so this decoder starts
        // at time 0 with nothing to replay.
        newDecoder();
    } else {
        m_toneMeter = std::make_unique<ToneMeter>(sampleRate);
    }
}

// Defined here because the header only forward-declares RecentSound, and unique_ptr needs the
// complete type to delete it.
Listening::~Listening() = default;

bool Listening::isKeyer(Module module)
{
    return module == Module::Kesta26 || module == Module::Kesta37;
}

void Listening::setExpected(const Profile &expected)
{
    // The meter or the decoder was chosen for the first module, so a profile of another module is
    // ignored.
    if (expected.module != m_expected.module)
        return;
    m_expected = expected;
    if (m_decoder && m_expected.timing.toneHz > 0)
        tellExpected(*m_decoder, m_expected.timing.wordsPerMinute, m_expected.timing.toneHz);
}

void Listening::newDecoder()
{
    // The first one has nothing to hear again.
    const RecentSound *replay = m_decoder ? m_replay.get() : nullptr;
    // The decoder's time 0 lies where the replayed sound begins: with 30 s fed and 2 s kept for
    // replay, it is 28 s.
    m_decoderStart = seconds() - (replay ? replay->seconds() : 0.0);
    m_decoder = freshDecoder(m_sampleRate, m_expected.timing.wordsPerMinute,
                             m_expected.timing.toneHz, replay);
}

void Listening::feed(const float *samples, qsizetype count)
{
    if (count <= 0 || m_finished)
        return;
    m_level.feed(samples, count);
    // Counted before the splitter runs, so that seconds() below is the time at the end of this
    // block.
    m_samples += count;
    if (m_decoder) {
        m_decoder->feed(samples, count);
        m_replay->add(samples, count);
        takeSymbols();
        const QList<MorseDecoder::Interval> marks = m_decoder->marks();
        // Read after the new symbols are added and before advance(), so that a change to empty
        // below means advance() closed the message.
        const bool hearing = !m_splitter->current().isEmpty();
        m_splitter->advance(seconds(),
                            marks.isEmpty() ? -1 : marks.constLast().end + m_decoderStart);
        if (hearing && m_splitter->current().isEmpty()) {
            // The message is over: the next one is searched afresh, its tone
            // and speed as the module sends them then.
            m_lastMarks = heardMarks();
            // Must follow heardMarks(), which reads the old decoder's marks with the old
            // m_decoderStart; both are replaced here. The replay already holds the current block.
            newDecoder();
        }
        judgeCompleted();
    } else {
        m_toneMeter->feed(samples, count);
        checkTone();
    }
}

void Listening::finish()
{
    if (m_finished)
        return;
    if (m_decoder) {
        // The order matters: the decoder's last symbols must reach the splitter before it closes
        // the pending message, and only then is there something to judge.
        m_decoder->finish();
        takeSymbols();
        m_splitter->finish(m_decoder->endedInCharacter());
        judgeCompleted();
    } else {
        const ToneMeter::Reading reading = tone();
        // The recording ended before the tone settled: judged as it is.
        if (m_settling.settlesAtEnd(reading))
            judgeTone(reading);
    }
    m_finished = true;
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
    QList<MorseDecoder::Symbol> symbols = m_decoder->takeNew();
    for (MorseDecoder::Symbol &symbol : symbols) {
        symbol.start += m_decoderStart;
        symbol.end += m_decoderStart;
    }
    m_splitter->add(symbols);
}

void Listening::judgeCompleted()
{
    for (const Identification &heard : m_splitter->takeCompleted()) {
        if (unjudged(heard))
            continue;
        const Verdict judged = judge(heard);
        // A verdict that is neither heard nor cut is dropped without being counted, so it does not
        // make settled() true.
        if (!judged.heard && !judged.cut)
            continue;
        JournalRecord::Hearing h = hearingOf(judged);
        h.text = heard.text();
        h.wordsPerMinute = heard.wordsPerMinute();
        h.toneHz = heard.toneHz();
        m_judged.append(h);
        ++m_judgedCount;
    }
}

void Listening::checkTone()
{
    const ToneMeter::Reading reading = tone();
    if (m_settling.settles(seconds(), reading))
        judgeTone(reading);
}

void Listening::judgeTone(const ToneMeter::Reading &reading)
{
    // Kept so that verdict() still has a reading to compare once the tone has stopped.
    m_lastJudgedTone = reading;
    ++m_judgedCount;
    JournalRecord::Hearing h = hearingOf(compareTone(m_expected.tonePosition, reading));
    h.toneHz = reading.hz;
    h.nearestHz = reading.nearestHz;
    h.deviationHz = reading.deviationHz;
    m_judged.append(h);
}

const Identification &Listening::message() const
{
    // Lets callers use the result without a null test when there is no splitter; it stays empty.
    static const Identification none;
    if (!m_splitter)
        return none;
    return m_splitter->current().isEmpty() ? m_splitter->last() : m_splitter->current();
}

QList<MorseDecoder::Interval> Listening::heardMarks() const
{
    QList<MorseDecoder::Interval> marks;
    const Identification &shown = message();
    if (!m_decoder || shown.isEmpty())
        return marks;
    // With a message starting at 10.00 s, a mark ending at 9.96 s is kept and one ending at 9.90 s
    // is left out.
    const double from = shown.start() - MarkSlackSeconds;
    // A message still being heard has no end yet, so its window stays open.
    const double to = shown.complete ? shown.end() + MarkSlackSeconds : 1e300;
    QList<MorseDecoder::Interval> all = m_lastMarks;
    for (MorseDecoder::Interval mark : m_decoder->marks()) {
        mark.start += m_decoderStart;
        mark.end += m_decoderStart;
        // A new decoder hears the replayed sound again, so its marks can repeat those in
        // m_lastMarks. If the last one kept ends at 12.40 s, a mark starting at 12.30 s is skipped
        // and one starting at 12.60 s is added.
        if (all.isEmpty() || mark.start > all.constLast().end)
            all.append(mark);
    }
    for (const MorseDecoder::Interval &mark : std::as_const(all)) {
        if (mark.end >= from && mark.start <= to)
            marks.append(mark);
    }
    return marks;
}

double Listening::messageStart() const
{
    return message().isEmpty() ? -1 : message().start();
}

double Listening::wordsPerMinute() const
{
    return message().wordsPerMinute();
}

double Listening::toneHz() const
{
    if (m_decoder)
        return message().toneHz();
    const ToneMeter::Reading reading = tone();
    return reading.steady ? reading.hz : 0;
}

QList<int> Listening::differingCharacters() const
{
    if (unjudged(message()) || Keyer::keyedText(m_expected.message).trimmed().isEmpty())
        return {};
    // The leading :: is needed: inside the class, the plain name finds this method instead of the
    // free function.
    return ::differingCharacters(expectedText(), heardText());
}

bool Listening::unjudged(const Identification &heard) const
{
    return !heard.judgedAgainst(m_expected.message);
}

Verdict Listening::judge(const Identification &shown) const
{
    // judgeCompleted() has already left these out, but verdict() passes whatever message is shown,
    // which may be a partial one.
    if (unjudged(shown))
        return partialMessage(shown.text());
    MorseHearing hearing;
    hearing.text = shown.text();
    hearing.wordsPerMinute = shown.wordsPerMinute();
    hearing.toneHz = shown.toneHz();
    hearing.anything = !shown.isEmpty();
    hearing.unnamedCodes = shown.unnamedCodes();
    hearing.cut = shown.cut;
    return judgeMorse({m_expected.message, m_expected.timing.wordsPerMinute,
                       m_expected.timing.toneHz, ExpectedBy::Page},
                      hearing);
}

Verdict Listening::verdict() const
{
    if (!m_decoder) {
        const ToneMeter::Reading reading = tone();
        // The kept reading is compared with the profile as it is now, so setExpected() also
        // changes the verdict on a tone that has stopped.
        if (!reading.usable() && m_judgedCount > 0)
            return compareTone(m_expected.tonePosition, m_lastJudgedTone);
        return compareTone(m_expected.tonePosition, reading);
    }
    // An unbroken tone takes precedence over any message shown, and is judged from its frequency
    // alone, without the expected message or timing.
    if (m_decoder->steadyToneHz() > 0) {
        MorseHearing steady;
        steady.steadyToneHz = m_decoder->steadyToneHz();
        return judgeMorse({}, steady);
    }
    return judge(message());
}

bool Listening::provisional() const
{
    if (!m_decoder)
        return tone().usable() && !m_settling.judged();
    return !message().isEmpty() && !message().complete;
}

bool Listening::waitingForNext() const
{
    if (!m_decoder)
        return !tone().usable() && m_judgedCount > 0;
    return m_splitter->current().isEmpty() && !m_splitter->last().isEmpty();
}

QList<JournalRecord::Hearing> Listening::takeJudged()
{
    QList<JournalRecord::Hearing> out;
    // Leaves m_judged empty, while m_judgedCount keeps its value so that settled() and
    // waitingForNext() still know of earlier judgements.
    out.swap(m_judged);
    return out;
}

JournalRecord::Hearing Listening::hearingOf(const Verdict &v) const
{
    JournalRecord::Hearing h;
    // A cut message is recorded as heard too, in line with judgeCompleted(), which keeps it.
    h.heard = v.heard || v.cut;
    h.conforms = v.conforms;
    h.verdict = v.text;
    h.differences = v.differences;
    h.unchecked = v.uncheckedFields;
    return h;
}
