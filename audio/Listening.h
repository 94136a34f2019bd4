#pragma once

#include "Journal.h"
#include "LevelMeter.h"
#include "MorseDecoder.h"
#include "Profile.h"
#include "ToneMeter.h"
#include "Verdict.h"

#include <QList>
#include <QString>

#include <memory>

// A verification by ear, without any widget: blocks of samples go in (from an
// audio input or a recording), and out come what the verification window (or
// kesta-cli) shows: the level in words, the measured tone (KESTA23) or the
// decoded keying (KESTA26/37), and the verdict against the expected profile.
//
// A keyer repeats its message after a pause: the keying heard after a
// silence of MessageEndSeconds starts a new message, and the verdict is about
// the message being heard (or the last one).
class Listening
{
public:
    // A steady tone measured this long settles the CTCSS verdict.
    static constexpr double ToneSettleSeconds = 1.0;
    // The silence after the last mark that ends a message (a word gap at
    // 5 WPM lasts 1.68 s).
    static constexpr double MessageEndSeconds = 2.5;

    // `expected` is a KESTA23, KESTA26 or KESTA37 profile; `sampleRate` from
    // 8000 to 96000.
    Listening(const Profile &expected, int sampleRate);
    ~Listening();
    Listening(const Listening &) = delete;
    Listening &operator=(const Listening &) = delete;

    // Whether the module's sound is keyed Morse (KESTA26/37) rather than a
    // steady tone (KESTA23).
    static bool isKeyer(Module module);
    bool isKeyer() const { return isKeyer(m_expected.module); }

    void feed(const float *samples, qsizetype count);
    // The end of a recording: decides what is pending and settles the verdict.
    void finish();

    const Profile &expected() const { return m_expected; }
    // Keyers: the text the module keys (trimmed and filtered as sent), upper case.
    QString expectedText() const;
    int sampleRate() const { return m_sampleRate; }
    double seconds() const; // of sound fed so far

    const LevelMeter &level() const { return m_level; }
    // KESTA23.
    ToneMeter::Reading tone() const;
    // Keyers: the message being heard (or the last one), upper case, single
    // spaces; character i of it is heardSymbols()[i].
    QString heardText() const;
    QList<MorseDecoder::Symbol> heardSymbols() const { return m_symbols; }
    // Its key-down intervals, in seconds from the first sample fed.
    QList<MorseDecoder::Interval> heardMarks() const;
    // When that message started (its first mark), in seconds; -1 before any.
    double messageStart() const { return m_messageStart; }
    double wordsPerMinute() const;
    double toneHz() const;
    // Indices in heardText() of the characters that differ from expectedText().
    QList<int> differingCharacters() const;

    Verdict verdict() const;
    // Once true, stays true: a steady tone measured for ToneSettleSeconds, a
    // whole message followed by its pause, or the end of a recording.
    bool settled() const { return m_settled; }

    // The journal's record of this verification, heard from `input` (an
    // audio input's description or a file's path).
    JournalRecord record(const QString &input, bool fromFile) const;

private:
    void takeSymbols();
    void checkSettled();

    Profile m_expected;
    int m_sampleRate;
    qint64 m_samples = 0;
    LevelMeter m_level;
    std::unique_ptr<ToneMeter> m_toneMeter;
    std::unique_ptr<MorseDecoder> m_decoder;
    QList<MorseDecoder::Symbol> m_symbols; // of the current message
    double m_messageStart = -1;
    double m_steadySince = -1;
    bool m_finished = false;
    bool m_settled = false;
};
