/*
 * Turns keyed marks into 16-bit samples as they are asked for. The constructor converts each mark
 * from keying units to a span of samples; read() then walks those spans from m_position, writes
 * zeros between them and leaves the inside of a mark to fillMark(). m_nextMark must match
 * m_position: seek() finds it again by binary search and read() moves both forward, so a read may
 * stop inside a mark and the next one carries on there.
 */
#include "MorseSynthesiser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Morse {

namespace {
constexpr int MsPerSecond = 1000;
} // namespace

Synthesiser::Synthesiser(const Keying &keying, double toneHz, int wordsPerMinute)
    : m_phaseStep(2 * std::numbers::pi * toneHz / SampleRate),
      m_rampSamples(SampleRate * RampMs / MsPerSecond), m_wordsPerMinute(wordsPerMinute),
      m_sampleCount(sampleAt(keying.units(), wordsPerMinute, SampleRate))
{
    m_marks.reserve(keying.marks().size());
    for (const Mark &mark : keying.marks()) {
        m_marks.append({sampleAt(mark.start, wordsPerMinute, SampleRate),
                        sampleAt(mark.start + mark.length, wordsPerMinute, SampleRate)});
    }
}

void Synthesiser::seek(qint64 sample)
{
    m_position = std::clamp<qint64>(sample, 0, m_sampleCount);
    // The search needs the spans in order. A span whose end is 100 is already past for position
    // 100.
    m_nextMark = std::partition_point(m_marks.cbegin(), m_marks.cend(),
                                      [this](const Span &s) { return s.end <= m_position; }) -
                 m_marks.cbegin();
}

qint64 Synthesiser::read(qint16 *samples, qint64 maximum)
{
    const qint64 count = std::min(maximum, m_sampleCount - m_position);
    if (count <= 0)
        return 0;
    const qint64 end = m_position + count;
    qint64 at = m_position;
    while (at < end) {
        if (m_nextMark == m_marks.size() || at < m_marks[m_nextMark].start) {
            // Silence up to the next mark.
            const qint64 until =
                m_nextMark == m_marks.size() ? end : std::min(end, m_marks[m_nextMark].start);
            std::fill(samples + (at - m_position), samples + (until - m_position), qint16(0));
            at = until;
            continue;
        }
        const Span &mark = m_marks[m_nextMark];
        const qint64 until = std::min(end, mark.end);
        fillMark(mark, at, samples + (at - m_position), until - at);
        at = until;
        if (at == mark.end)
            ++m_nextMark;
    }
    m_position = end;
    return count;
}

void Synthesiser::fillMark(const Span &mark, qint64 from, qint16 *out, qint64 count) const
{
    const qint64 length = mark.end - mark.start;
    // A full ramp is 48000 * 5 / 1000 = 240 samples; a mark of 300 samples gets 150 on each side.
    // For a one-sample mark the ramp is 0, and the test on edge then skips the division by it.
    const qint64 ramp = std::min<qint64>(m_rampSamples, length / 2);
    for (qint64 i = 0; i < count; ++i) {
        // Phase and gain both come from n, so the samples are the same however the reads are
        // split.
        const qint64 n = from - mark.start + i; // from the mark's first sample
        const qint64 fromEnd = length - 1 - n;  // to its last sample
        const qint64 edge = std::min(n, fromEnd);
        double gain = 1.0;
        if (edge < ramp)
            gain = 0.5 * (1.0 - std::cos(std::numbers::pi * double(edge) / double(ramp)));
        const double value = Amplitude * gain * std::sin(m_phaseStep * double(n));
        out[i] = qint16(std::lround(value));
    }
}

double Synthesiser::unitAt(qint64 sample) const
{
    return double(sample) * MsPerSecond / SampleRate / durationMs(1, m_wordsPerMinute);
}

} // namespace Morse
