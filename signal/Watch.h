#pragma once

#include "Identification.h"
#include "MorseDecoder.h"
#include "Verdict.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

// A watch over a keyer for hours or days: it hears continuously, judges each
// identification on its own (text, speed, tone) and checks the repetition
// interval start to start against the programmed one. An identification is
// on time when it starts within its own duration plus SlackSeconds of when it
// was due; one that does not come by half an interval after is missing. The
// capture may have gaps (an input that vanished and came back): they are
// reported, and an identification due during one is said not to be checked.
//
// Pure: samples (or identifications, for tests) go in, entries come out.
// Memory stays bounded however long it runs: the decoder is replaced after
// each message, and entries are handed out, never kept.
class RecentSound;

struct WatchExpectation
{
    MorseExpectation morse;     // by ExpectedBy::Values (kesta-cli) or Page (the window)
    double intervalSeconds = 0; // start to start; 0: not checked
};

struct WatchEntry
{
    enum class Kind {
        Identification, // a message heard
        Missing,        // none came when one was due
        Unheard,        // one was due while the capture had a gap: not checked
        Gap,            // the capture stopped and came back
    };
    // How an identification's start compares with when it was due.
    enum class Timing {
        Unchecked, // no interval expected, or nothing to measure from yet
        OnTime,
        Late,
        Early,
    };

    Kind kind = Kind::Identification;
    // Seconds from the start of the watch: a message's first and last marks;
    // the time one was due (Missing, Unheard); a gap's span.
    double start = 0;
    double end = 0;
    // Identification.
    QString text; // a code that names no character as its marks, <...-.->
    double wordsPerMinute = 0;
    double toneHz = 0;
    Verdict verdict; // on its text, speed and tone
    Timing timing = Timing::Unchecked;
    double dueAt = -1;      // when it was due; -1 when not known
    double lateSeconds = 0; // start - dueAt (negative: early)
    // Not a difference: nothing is wrong with it (a message cut by the end
    // or a gap of the capture is not judged, and not a difference either).
    bool conforms = false;
    bool difference = false;
    // The sentence about its timing (or the missing one, the gap), French.
    QString timingText;
};

class Watch
{
public:
    // On time: within the message's own duration plus this much of when it was due.
    static constexpr double SlackSeconds = 2.0;

    // `sampleRate` from MorseDecoder::MinimumRate to MaximumRate; `live`: the
    // watch may begin in the middle of a message, which is not judged.
    Watch(const WatchExpectation &expected, int sampleRate, bool live);
    ~Watch();
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

    const WatchExpectation &expected() const { return m_expected; }
    // Compares with these values from now on (the page changed).
    void setExpected(const WatchExpectation &expected);

    void feed(const float *samples, qsizetype count);
    // The capture lost `seconds` of sound (the input vanished and came back):
    // the message being heard is cut, and the watch's time moves on.
    void gap(double seconds);
    // The end of the watch: what is pending is decided.
    void finish();

    // For tests and for a caller with its own decoder: a message heard, with
    // times on the watch's clock, then the time now.
    void heard(const Identification &message);
    void advance(double now);

    // The wall-clock time of the watch's start (a live input): times are
    // then written as the time of day; otherwise as the time from the start.
    void setStartedAt(const QDateTime &at) { m_startedAt = at; }
    // « 14:02:31 » (live), « +0:10:00 » (from the start of a recording).
    QString timeText(double seconds) const;

    double seconds() const { return m_now; } // of the watch, gaps included
    // The message being heard (empty when none).
    const Identification &current() const;
    // The entries reached since the last call, in order.
    QList<WatchEntry> takeEntries();
    // When the next identification is due; -1 before the first or without
    // an interval.
    double nextDue() const { return m_nextDue; }
    // The next one is past its time (its slack included) and not yet heard.
    bool overdue() const;

    struct Tally
    {
        int identifications = 0; // heard whole and judged
        int matching = 0;        // of them, matching and on time (or nothing to time)
        int differences = 0;     // entries that are differences, missing ones included
        int missing = 0;
        int late = 0;    // late or early
        int gaps = 0;    // of the capture
        int unheard = 0; // due during a gap
        int intervalsChecked = 0;
        int cut = 0; // cut by a gap or the end: not judged
    };
    const Tally &tally() const { return m_tally; }

private:
    void newDecoder();
    void takeSymbols();
    void takeCompleted();
    // Declares the identifications due before `until` that did not come.
    void settleDue(double until);
    // An identification due then may have come while the capture had a gap.
    bool hiddenByGap(double due) const;
    // The entry for one due during a gap, counted.
    WatchEntry unheard(double due);
    double messageSeconds() const; // the expected message's duration, else the last heard
    void add(WatchEntry entry);

    WatchExpectation m_expected;
    QDateTime m_startedAt;
    int m_sampleRate = 0;
    bool m_live = false;
    double m_now = 0;        // the watch's clock
    double m_fedStart = 0;   // the watch's time of the decoder's time 0
    qint64 m_fedSamples = 0; // fed to the current decoder, replay included
    std::unique_ptr<MorseDecoder> m_decoder;
    std::unique_ptr<RecentSound> m_replay; // to feed a new decoder again
    std::unique_ptr<IdentificationSplitter> m_splitter;
    bool m_finished = false;

    double m_lastDuration = 0; // its duration
    double m_anchor = -1;      // the last one heard on time: the module's schedule
    int m_mistimedInARow = 0;  // late or early ones since
    double m_nextDue = -1;
    std::vector<std::pair<double, double>> m_gaps; // kept while they may hide a due one
    QList<WatchEntry> m_entries;
    Tally m_tally;
};
