/*
 * Turns a stream of samples into entries about each identification heard, missed or hidden by a
 * gap. feed passes sound to a decoder, its symbols go to a splitter that groups them into
 * messages, and heard judges each completed message for content and timing. Everything shares one
 * clock, m_now, in seconds from the start, and m_nextDue, the time the next message should start.
 * settleDue reports the due times that passed in silence, and must run before a new message is
 * timed. Entries pile up until takeEntries hands them over.
 */
#include "Watch.h"

#include "FreshDecoder.h"
#include "KeyerEncoding.h"
#include "Morse.h"
#include "NumberText.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

// This unit's texts, translated in the "Watch" context.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(Watch)
};

constexpr int SecondsPerMinute = 60;
constexpr int SecondsPerHour = 3600;

// The sign is dropped because the sentences using this already say late or early.
QString secondsText(double value)
{
    return NumberText::decimal(std::abs(value), 1);
}

// A message's text with each code that names no character written as its marks.
QString shownText(const Identification &message)
{
    QString text;
    for (const MorseDecoder::Symbol &symbol : message.symbols)
        text += symbol.character == QChar(MorseDecoder::UnnamedCharacter)
                    ? QStringLiteral("<%1>").arg(symbol.code)
                    : QString(symbol.character.toUpper());
    return text;
}

} // namespace

Watch::Watch(const WatchExpectation &expected, int sampleRate, bool live)
    : m_expected(expected), m_sampleRate(sampleRate), m_live(live),
      m_replay(std::make_unique<RecentSound>(sampleRate))
{
    newDecoder();
}

// Defined here because the header only forward-declares RecentSound, and destroying the unique_ptr
// needs the complete type.
Watch::~Watch() = default;

void Watch::setExpected(const WatchExpectation &expected)
{
    // Compared before m_expected is overwritten. Only speed and tone concern the running decoder;
    // the text and the interval are read when a message is judged or a due time settled.
    const bool toneOrSpeed = expected.morse.wordsPerMinute != m_expected.morse.wordsPerMinute ||
                             expected.morse.pageToneHz != m_expected.morse.pageToneHz;
    m_expected = expected;
    if (toneOrSpeed && m_decoder)
        tellExpected(*m_decoder, m_expected.morse.wordsPerMinute, m_expected.morse.pageToneHz);
}

QString Watch::timeText(double at) const
{
    if (m_startedAt.isValid())
        return m_startedAt.addMSecs(qint64(std::llround(at * 1000)))
            .toLocalTime()
            .toString(QStringLiteral("HH:mm:ss"));
    // Without a start date, 3725.4 s rounds to 3725 and gives +1:02:05. Negative times show as
    // zero.
    const qint64 whole = std::max<qint64>(0, std::llround(at));
    return QStringLiteral("+%1:%2:%3")
        .arg(whole / SecondsPerHour)
        .arg(whole / SecondsPerMinute % SecondsPerMinute, 2, 10, QLatin1Char('0'))
        .arg(whole % SecondsPerMinute, 2, 10, QLatin1Char('0'));
}

// Replaces the decoder but keeps the splitter, unless there is none, as at the start and after a
// gap.
void Watch::newDecoder()
{
    // The first one has nothing to hear again.
    const RecentSound *replay = m_decoder ? m_replay.get() : nullptr;
    const MorseExpectation &e = m_expected.morse;
    m_decoder = freshDecoder(m_sampleRate, e.wordsPerMinute, e.pageToneHz, replay);
    m_fedSamples = replay ? qint64(replay->samples().size()) : 0;
    // The decoder counts time from its first sample, replayed sound included, so its zero lies
    // before m_now. At 100 s with 16000 replayed samples at 8000 Hz, m_fedStart is 98 s; the next
    // 8000 samples then bring the clock to 98 + 24000 / 8000 = 101 s.
    m_fedStart = m_now - double(m_fedSamples) / m_sampleRate;
    if (!m_splitter) {
        m_splitter = std::make_unique<IdentificationSplitter>(e.wordsPerMinute);
        if (m_live)
            m_splitter->listenFrom(m_now);
    }
}

const Identification &Watch::current() const
{
    return m_splitter->current();
}

void Watch::feed(const float *samples, qsizetype count)
{
    if (count <= 0 || m_finished)
        return;
    m_decoder->feed(samples, count);
    m_fedSamples += count;
    // Recomputed from the sample count instead of adding up block lengths, so rounding errors do
    // not accumulate over a long watch.
    m_now = m_fedStart + double(m_fedSamples) / m_sampleRate;
    m_replay->add(samples, count);
    takeSymbols();
    // Remembered before the splitter advances: a message in progress here and gone afterwards has
    // just been completed, which is the moment to change decoders.
    const bool hearing = !m_splitter->current().isEmpty();
    const QList<MorseDecoder::Interval> marks = m_decoder->marks();
    m_splitter->advance(m_now, marks.isEmpty() ? -1 : marks.constLast().end + m_fedStart);
    if (hearing && m_splitter->current().isEmpty())
        newDecoder(); // the next message is searched afresh; what the old one kept goes
    takeCompleted();
    advance(m_now);
}

// Moves symbol times from the decoder's clock to the watch's. It must run before newDecoder, which
// changes m_fedStart and discards the decoder holding the symbols.
void Watch::takeSymbols()
{
    QList<MorseDecoder::Symbol> symbols = m_decoder->takeNew();
    for (MorseDecoder::Symbol &symbol : symbols) {
        symbol.start += m_fedStart;
        symbol.end += m_fedStart;
    }
    m_splitter->add(symbols);
}

void Watch::takeCompleted()
{
    for (const Identification &message : m_splitter->takeCompleted())
        heard(message);
}

// The old decoder and splitter are emptied first, so that a message under way is judged before the
// gap's own entry and with times from before it.
void Watch::gap(double lost)
{
    if (m_finished || lost <= 0)
        return;
    m_decoder->finish();
    takeSymbols();
    m_splitter->finish(!m_splitter->current().isEmpty());
    takeCompleted();
    WatchEntry entry;
    entry.kind = WatchEntry::Kind::Gap;
    // The entry is built while m_now is still the moment the sound stopped: 30 s lost at 100 s
    // gives a gap from 100 to 130.
    entry.start = m_now;
    entry.end = m_now + lost;
    entry.timingText = Text::tr("Trou dans l'écoute de %1 à %2 (%3 s sans son) : reprise")
                           .arg(timeText(entry.start), timeText(entry.end), secondsText(lost));
    ++m_tally.gaps;
    // Recorded before the advance at the end of this method, so that a due time passed during the
    // gap is found unheard and not missing.
    m_gaps.emplace_back(entry.start, entry.end);
    add(entry);
    // The clock moves before newDecoder, which derives both m_fedStart and the splitter's
    // listening start from it.
    m_now += lost;
    // What comes first after the gap may be the end of a message begun during it.
    m_replay->clear();
    m_splitter.reset();
    // newDecoder calls listenFrom only when m_live is set, so it is set for this one call even for
    // a recording, then restored.
    const bool live = m_live;
    m_live = true;
    newDecoder();
    m_live = live;
    advance(m_now);
}

void Watch::finish()
{
    if (m_finished)
        return;
    m_decoder->finish();
    takeSymbols();
    m_splitter->finish(m_decoder->endedInCharacter());
    takeCompleted();
    // Settles the due times more than half an interval old. The one left is held to a shorter
    // limit below, since no more sound will come: due at 1200 s with a 6 s message, it is missing
    // if the watch ends after 1208 s.
    advance(m_now);
    // Nothing started within its slack of the last time due: it is missing.
    if (m_expected.intervalSeconds > 0 && m_nextDue >= 0 &&
        m_now > m_nextDue + messageSeconds() + SlackSeconds) {
        if (hiddenByGap(m_nextDue)) {
            add(unheard(m_nextDue));
        } else {
            WatchEntry entry;
            entry.kind = WatchEntry::Kind::Missing;
            entry.start = entry.end = entry.dueAt = m_nextDue;
            entry.difference = true;
            entry.timingText =
                Text::tr("Identification manquante : attendue à %1, rien entendu jusqu'à la fin "
                         "de l'écoute (%2)")
                    .arg(timeText(m_nextDue), timeText(m_now));
            ++m_tally.missing;
            ++m_tally.differences;
            add(entry);
        }
        // Nothing is awaited any more, so nextDue() gives -1 and overdue() false.
        m_nextDue = -1;
    }
    m_finished = true;
}

// Computed from the expected text and speed when both are given. Otherwise it is the last
// message's length, which is 0 until one is heard, leaving SlackSeconds alone as the tolerance.
double Watch::messageSeconds() const
{
    const MorseExpectation &e = m_expected.morse;
    if (!e.text.trimmed().isEmpty() && e.wordsPerMinute > 0)
        return Morse::durationMs(Morse::Keying(Keyer::keyedText(e.text)).units(),
                                 e.wordsPerMinute) /
               1000;
    return m_lastDuration;
}

// Turns true well before the absence is recorded: with a 6 s message due at 1200 s every 600 s,
// from 1208 s, while settleDue waits until 1500 s.
bool Watch::overdue() const
{
    return m_expected.intervalSeconds > 0 && m_nextDue >= 0 && current().isEmpty() &&
           m_now > m_nextDue + messageSeconds() + SlackSeconds;
}

void Watch::advance(double now)
{
    // The clock never goes back, even if a caller gives an earlier time.
    m_now = std::max(m_now, now);
    // A message being heard is judged when complete.
    settleDue(current().isEmpty() ? m_now : std::min(m_now, current().start()));
}

void Watch::settleDue(double until)
{
    const double interval = m_expected.intervalSeconds;
    if (interval <= 0 || m_nextDue < 0)
        return;
    // One that has not started by half an interval after its time is missing;
    // the one heard next is compared with the time after.
    while (until > m_nextDue + interval / 2) {
        const double slack = messageSeconds() + SlackSeconds;
        const bool hidden =
            std::any_of(m_gaps.begin(), m_gaps.end(), [&](const std::pair<double, double> &g) {
                // True when the gap overlaps the tolerance around the due time. Due at 1200 s with
                // a slack of 8 s, a gap from 1195 to 1230 s overlaps 1192 to 1208 s, so the
                // message may have been lost in it.
                return g.first < m_nextDue + slack && g.second > m_nextDue - slack;
            });
        WatchEntry entry;
        entry.kind = hidden ? WatchEntry::Kind::Unheard : WatchEntry::Kind::Missing;
        entry.start = entry.end = entry.dueAt = m_nextDue;
        entry.difference = !hidden;
        if (hidden) {
            entry.timingText = Text::tr("Identification attendue à %1, pendant un trou dans "
                                        "l'écoute : non vérifiée")
                                   .arg(timeText(m_nextDue));
            ++m_tally.unheard;
        } else {
            entry.timingText = Text::tr("Identification manquante : attendue à %1, rien entendu")
                                   .arg(timeText(m_nextDue));
            ++m_tally.missing;
            ++m_tally.differences;
        }
        add(entry);
        // Steps by whole intervals, so a long silence yields one entry for each time due.
        m_nextDue += interval;
    }
    // Gaps long past can hide nothing any more.
    const double horizon = m_nextDue - interval;
    m_gaps.erase(
        std::remove_if(m_gaps.begin(), m_gaps.end(),
                       [&](const std::pair<double, double> &g) { return g.second < horizon; }),
        m_gaps.end());
}

// The same overlap test as in settleDue, for the last due time in finish; the two must stay alike.
bool Watch::hiddenByGap(double due) const
{
    const double slack = messageSeconds() + SlackSeconds;
    return std::any_of(m_gaps.begin(), m_gaps.end(), [&](const std::pair<double, double> &g) {
        return g.first < due + slack && g.second > due - slack;
    });
}

WatchEntry Watch::unheard(double due)
{
    WatchEntry entry;
    entry.kind = WatchEntry::Kind::Unheard;
    entry.start = entry.end = entry.dueAt = due;
    entry.timingText =
        Text::tr("Identification attendue à %1, pendant un trou dans l'écoute : non vérifiée")
            .arg(timeText(due));
    ++m_tally.unheard;
    return entry;
}

void Watch::heard(const Identification &message)
{
    if (message.isEmpty())
        return;
    // Under way when the watch (or the capture, after a gap) began: not
    // judged, unless it is the whole message expected after all.
    if (!message.judgedAgainst(m_expected.morse.text))
        return;
    m_now = std::max(m_now, message.end());
    // Reports earlier absences first and brings m_nextDue to the time nearest this message. With
    // 600 s between messages and one due at 1200 s, a start at 1795 s makes 1200 missing and is
    // compared with 1800, 5 s early.
    settleDue(message.start());

    WatchEntry entry;
    entry.kind = WatchEntry::Kind::Identification;
    entry.start = message.start();
    entry.end = message.end();
    entry.text = shownText(message);
    entry.wordsPerMinute = message.wordsPerMinute();
    entry.toneHz = message.toneHz();
    MorseHearing hearing;
    hearing.text = message.text();
    hearing.wordsPerMinute = entry.wordsPerMinute;
    hearing.toneHz = entry.toneHz;
    hearing.anything = true;
    hearing.unnamedCodes = message.unnamedCodes();
    hearing.cut = message.cut;
    entry.verdict = judgeMorse(m_expected.morse, hearing);

    const double interval = m_expected.intervalSeconds;
    // Uses the length actually heard, not messageSeconds(): a 6 s message may start up to 8 s
    // either side of its due time.
    const double slack = (entry.end - entry.start) + SlackSeconds;
    if (interval <= 0) {
        entry.timing = WatchEntry::Timing::Unchecked;
        entry.timingText = Text::tr("Intervalle : non vérifié (aucun attendu)");
    } else if (m_nextDue < 0) {
        entry.timing = WatchEntry::Timing::Unchecked;
        entry.timingText = Text::tr("Intervalle : premier message entendu, la suivante est "
                                    "attendue à %1")
                               .arg(timeText(entry.start + interval));
        // The first message has nothing to be timed against; it only starts the schedule.
        m_anchor = entry.start;
    } else {
        entry.dueAt = m_nextDue;
        entry.lateSeconds = entry.start - m_nextDue;
        ++m_tally.intervalsChecked;
        // Back on the module's schedule after one odd identification (late or
        // early): measured from the last one on time. Only after one: a module
        // whose interval is wrong would otherwise be on time now and then.
        const double sinceAnchor = entry.start - m_anchor;
        // Example with a 600 s interval, an anchor at 1000 s and a slack of 8 s: a message at 1650
        // is late and moves the next due time to 2250. One at 2203 looks 47 s early, but 1203 /
        // 600 rounds to 2, so the grid gives 2200 and it is on time. The minimum of 1 keeps the
        // anchor itself from being taken as the due time.
        const double onGrid =
            m_anchor + std::max(1.0, std::round(sinceAnchor / interval)) * interval;
        const bool backOnSchedule =
            m_mistimedInARow == 1 && std::abs(entry.start - onGrid) <= slack;
        if (std::abs(entry.lateSeconds) <= slack || backOnSchedule) {
            // Only a return to the schedule gets here with a lateness beyond the slack; the entry
            // is rewritten to show the grid time it was matched with.
            if (std::abs(entry.lateSeconds) > slack) {
                entry.dueAt = onGrid;
                entry.lateSeconds = entry.start - onGrid;
            }
            entry.timing = WatchEntry::Timing::OnTime;
            m_mistimedInARow = 0;
            entry.timingText =
                Text::tr("À l'heure : attendue à %1 (écart %2 s)")
                    .arg(timeText(entry.dueAt), NumberText::decimal(entry.lateSeconds, 1));
            m_anchor = entry.start;
        } else if (entry.lateSeconds > 0) {
            entry.timing = WatchEntry::Timing::Late;
            entry.timingText =
                Text::tr("En retard de %1 s : attendue à %2 (tolérance %3 s)")
                    .arg(secondsText(entry.lateSeconds), timeText(entry.dueAt), secondsText(slack));
        } else {
            entry.timing = WatchEntry::Timing::Early;
            entry.timingText =
                Text::tr("En avance de %1 s : attendue à %2 (tolérance %3 s)")
                    .arg(secondsText(entry.lateSeconds), timeText(entry.dueAt), secondsText(slack));
        }
    }
    // Counted from the real start, not from the due time, so a small drift does not add up from
    // one message to the next.
    if (interval > 0)
        m_nextDue = entry.start + interval;
    m_lastDuration = entry.end - entry.start;

    const bool mistimed =
        entry.timing == WatchEntry::Timing::Late || entry.timing == WatchEntry::Timing::Early;
    // A cut message still has a real start, so its timing can count as a difference, but its
    // verdict does not, and conforms stays false.
    if (message.cut) {
        ++m_tally.cut;
        entry.difference = mistimed;
    } else {
        ++m_tally.identifications;
        entry.difference = !entry.verdict.conforms || mistimed;
        entry.conforms = !entry.difference;
        if (entry.conforms)
            ++m_tally.matching;
    }
    if (mistimed) {
        ++m_tally.late;
        // Only a message on time resets this count, so a second mistimed one in a row ends the
        // comparison with the old schedule.
        ++m_mistimedInARow;
    }
    if (entry.difference)
        ++m_tally.differences;
    add(entry);
}

void Watch::add(WatchEntry entry)
{
    m_entries.append(std::move(entry));
}

QList<WatchEntry> Watch::takeEntries()
{
    QList<WatchEntry> out;
    out.swap(m_entries);
    return out;
}
