#pragma once

#include "MorseDecoder.h"

#include <QList>
#include <QString>
#include <QStringList>

// One message a keyer sends (its identification), as heard: the characters a
// MorseDecoder gave for it, and what they say about the message alone (its
// speed and tone are measured over its own characters, never over others).
struct Identification
{
    QList<MorseDecoder::Symbol> symbols; // no leading, trailing or doubled word gap
    bool partial = false;                // under way when the listening began: not judged
    bool complete = false;               // followed by its pause, or by the end of a recording
    bool cut = false;                    // the recording ended inside one of its characters

    bool isEmpty() const { return symbols.isEmpty(); }
    // Upper case, single spaces; character i is symbols[i].
    QString text() const;
    // The marks of its codes that name no character, in order.
    QStringList unnamedCodes() const;
    double wordsPerMinute() const; // the median of its characters'; 0 unknown
    double toneHz() const;         // the median of its characters'; 0 unknown
    double start() const;          // its first character's start, in seconds
    double end() const;            // its last character's end (not a word gap's)

    // Whether it is judged against `expectedMessage` (as typed): one heard
    // whole is; a partial one only when it is that whole message after all
    // (then it was heard from its start).
    bool judgedAgainst(const QString &expectedMessage) const;
};

// Splits the characters of a decoder into identifications: a keyer sends its
// message, then stays silent until the next one. The keying that resumes
// after more than two word gaps (MessageGapUnits) starts a new message.
class IdentificationSplitter
{
public:
    // Two word gaps of 7 units.
    static constexpr double MessageGapUnits = 14;
    // After its last mark, a message is complete once the keying has stopped
    // for the message gap and at least this long: the decoder names a
    // character up to about a second after its last mark.
    static constexpr double CompleteAfterSeconds = 2.0;

    // `expectedWpm`: the speed set on the module (0: unknown); the gap is
    // measured in units of the slower of it and of the speed heard.
    explicit IdentificationSplitter(double expectedWpm = 0);

    // A first message that starts before `seconds` was under way when the
    // listening began (a live input): it is marked partial.
    void setPartialBefore(double seconds) { m_partialBefore = seconds; }
    // A live listening (or a capture resumed after a gap) that begins at
    // `seconds`: a message whose first mark comes less than a word gap later
    // (at the expected speed, else the slowest the keyers send) may have begun
    // before, and is marked partial.
    void listenFrom(double seconds);

    void add(const QList<MorseDecoder::Symbol> &symbols);
    // The time now and the end of the last mark heard: completes the message
    // being heard once the keying has stopped long enough.
    void advance(double now, double lastMarkEnd);
    // The end of a recording: completes the message being heard; `cut` when
    // the input ended inside one of its characters.
    void finish(bool cut);

    // The messages completed since the last call, in order.
    QList<Identification> takeCompleted();
    // The message being heard (empty when none).
    const Identification &current() const { return m_current; }
    // The last completed message (empty when none).
    const Identification &last() const { return m_last; }

    // The silence that separates two messages at `wordsPerMinute` heard.
    double gapSeconds(double wordsPerMinute) const;

private:
    void complete();

    double m_expectedWpm = 0;
    double m_partialBefore = -1;
    bool m_any = false; // a message was begun
    Identification m_current;
    Identification m_last;
    QList<Identification> m_completed;
};
