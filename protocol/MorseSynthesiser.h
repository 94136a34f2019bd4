#pragma once

#include "Morse.h"

#include <QList>

namespace Morse {

inline constexpr int SampleRate = 48000; // samples a second, mono
inline constexpr int RampMs = 5;         // rise and fall of every mark
inline constexpr int Amplitude = 16384;  // peak of the tone, half of full scale

// The sound of a keyed message as 16-bit mono samples at SampleRate, made on
// demand: read() hands out the next samples, so that a message of many
// minutes never sits in memory. Memory use depends only on the number of
// marks (at most a few per character).
//
// Marks are a sine at the tone, starting at phase 0, shaped inside the mark by
// a raised-cosine rise and fall of RampMs (shorter for marks under twice that)
// whose first and last samples are 0; everything between marks is exactly 0.
// The sound runs from the first sample of the first mark to the last sample of
// the last mark: sampleCount() is sampleAt(units, wordsPerMinute, SampleRate),
// round(duration * SampleRate).
class Synthesiser
{
public:
    // `toneHz` > 0 (not always whole: the keyers emit 500000 / half-period),
    // `wordsPerMinute` > 0.
    Synthesiser(const Keying &keying, double toneHz, int wordsPerMinute);

    qint64 sampleCount() const { return m_sampleCount; }
    // The next sample read() hands out.
    qint64 position() const { return m_position; }
    bool atEnd() const { return m_position >= m_sampleCount; }
    // Moves to `sample` (clamped to 0 .. sampleCount()).
    void seek(qint64 sample);

    // Writes the next samples to `samples`, at most `maximum` of them, and
    // returns how many were written: 0 only at the end.
    qint64 read(qint16 *samples, qint64 maximum);

    // The unit of the keying heard at `sample`.
    double unitAt(qint64 sample) const;

private:
    struct Span
    {
        qint64 start; // first sample
        qint64 end;   // one past the last
    };

    void fillMark(const Span &mark, qint64 from, qint16 *out, qint64 count) const;

    QList<Span> m_marks;
    double m_phaseStep = 0; // radians a sample
    int m_rampSamples = 0;
    int m_wordsPerMinute = 1;
    qint64 m_sampleCount = 0;
    qint64 m_position = 0;
    qsizetype m_nextMark = 0; // the first mark not wholly before m_position
};

} // namespace Morse
