#pragma once

#include "MorseDecoder.h"

#include <QtGlobal>

#include <memory>
#include <vector>

// The last ReplaySeconds of sound heard, kept to be fed again to a new
// decoder: a message that begins just as the decoder is replaced (after each
// message, when the next is searched afresh) keeps its first mark.
class RecentSound
{
public:
    static constexpr double ReplaySeconds = 0.5;

    explicit RecentSound(int sampleRate);

    void add(const float *samples, qsizetype count);
    void clear() { m_samples.clear(); }
    const std::vector<float> &samples() const { return m_samples; }
    double seconds() const { return double(m_samples.size()) / m_rate; }

private:
    int m_rate;
    qsizetype m_keep;
    std::vector<float> m_samples;
};

// Tells `decoder` what is known of what the keyer sends: the speed set and
// the tone of the page (0: unknown), as the tone the keyer really emits.
void tellExpected(MorseDecoder &decoder, int wordsPerMinute, int pageToneHz);

// A decoder for the next message, told what is known, and fed `replay`
// again when given: its time 0 is then replay->seconds() before now.
std::unique_ptr<MorseDecoder> freshDecoder(int sampleRate, int wordsPerMinute, int pageToneHz,
                                           const RecentSound *replay = nullptr);
