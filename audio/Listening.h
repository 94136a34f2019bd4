#pragma once

#include "Identification.h"
#include "Journal.h"
#include "LevelMeter.h"
#include "MorseDecoder.h"
#include "Profile.h"
#include "ToneMeter.h"
#include "ToneSettling.h"
#include "Verdict.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

// A verification by ear, without any widget: blocks of samples go in (from an
// audio input or a recording), and out come what the verification window (or
// kesta-cli) shows: the level in words, the measured tone (KESTA23) or the
// decoded keying (KESTA26/37), and the verdict against the expected profile.
//
// A keyer repeats its message after a pause: each message heard (each
// identification) is judged on its own, with its own speed and tone, and
// once complete is handed out as a judgement (takeJudged()). After each one
// the tone and the speed are searched afresh, so that a module that changed
// them is heard as it is now. A KESTA23 tone is judged once it settles
// (ToneSettling); a new steady tone is judged again.
class RecentSound;

class Listening
{
public:
    // `expected` is a KESTA23, KESTA26 or KESTA37 profile; `sampleRate` from
    // 8000 to 96000. `live`: the listening may begin in the middle of a
    // message (an audio input), which is then not judged.
    Listening(const Profile &expected, int sampleRate, bool live = false);
    ~Listening();
    Listening(const Listening &) = delete;
    Listening &operator=(const Listening &) = delete;

    // Whether the module's sound is keyed Morse (KESTA26/37) rather than a
    // steady tone (KESTA23).
    static bool isKeyer(Module module);
    bool isKeyer() const { return isKeyer(m_expected.module); }

    // Compares with `expected` from now on (the page changed); the message
    // shown is judged again, the judgements handed out stay as they were.
    void setExpected(const Profile &expected);

    void feed(const float *samples, qsizetype count);
    // The end of a recording: decides what is pending and judges it.
    void finish();

    const Profile &expected() const { return m_expected; }
    // Keyers: the text the module keys (trimmed and filtered as sent), upper case.
    QString expectedText() const;
    int sampleRate() const { return m_sampleRate; }
    double seconds() const; // of sound fed so far

    const LevelMeter &level() const { return m_level; }
    // KESTA23: the reading now.
    ToneMeter::Reading tone() const;
    // Keyers: the message shown: the one being heard, or else the last one.
    const Identification &message() const;
    // Its text, upper case, single spaces; character i of it is heardSymbols()[i].
    QString heardText() const { return message().text(); }
    QList<MorseDecoder::Symbol> heardSymbols() const { return message().symbols; }
    // Its key-down intervals, in seconds from the first sample fed.
    QList<MorseDecoder::Interval> heardMarks() const;
    // When that message started (its first mark), in seconds; -1 before any.
    double messageStart() const;
    double wordsPerMinute() const; // of the message shown
    double toneHz() const;         // of the message shown (KESTA23: the steady tone)
    // Indices in heardText() of the characters that differ from expectedText().
    QList<int> differingCharacters() const;

    // The verdict on the message shown (KESTA23: on the tone now, or on the
    // last one judged once it stopped).
    Verdict verdict() const;
    // The verdict may still change: a message is being heard, or a tone is
    // being measured and not yet steady long enough.
    bool provisional() const;
    // Something was judged and nothing new is being heard: between two
    // identifications, the verdict shown is the last one's.
    bool waitingForNext() const;
    // The message shown was under way when the listening began: not judged.
    bool partial() const { return isKeyer() && unjudged(message()); }
    // Something was judged since the listening began.
    bool settled() const { return m_judgedCount > 0; }

    // The judgements reached since the last call, in order: one for each
    // identification heard whole (not a partial one, not silence), one for
    // each steady KESTA23 tone. The input is left for the caller to fill.
    QList<JournalRecord::Hearing> takeJudged();

private:
    void newDecoder();
    void takeSymbols();
    void judgeCompleted();
    void checkTone();
    // A steady tone judged now, kept with its measure.
    void judgeTone(const ToneMeter::Reading &reading);
    JournalRecord::Hearing hearingOf(const Verdict &verdict) const;
    Verdict judge(const Identification &message) const;
    // A message under way when the listening began, unless it is the whole
    // message expected (then it was heard from its start after all).
    bool unjudged(const Identification &heard) const;

    Profile m_expected;
    int m_sampleRate;
    qint64 m_samples = 0;
    LevelMeter m_level;
    std::unique_ptr<ToneMeter> m_toneMeter;
    std::unique_ptr<MorseDecoder> m_decoder;
    double m_decoderStart = 0;                 // seconds: the decoder's time 0
    std::unique_ptr<RecentSound> m_replay;     // to feed a new decoder again
    QList<MorseDecoder::Interval> m_lastMarks; // of the last message, kept across a new decoder
    std::unique_ptr<IdentificationSplitter> m_splitter;
    QList<JournalRecord::Hearing> m_judged;
    int m_judgedCount = 0;
    ToneSettling m_settling;
    ToneMeter::Reading m_lastJudgedTone;
    bool m_finished = false;
};
