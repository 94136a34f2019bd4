/*
 * Keeps a short tail of the input sound and builds each new decoder from it, so that the sound
 * just before the decoder was made is decoded too.
 */
#include "FreshDecoder.h"

#include "KeyerEncoding.h"

#include <algorithm>

RecentSound::RecentSound(int sampleRate)
    : m_rate(sampleRate), m_keep(qsizetype(ReplaySeconds * sampleRate))
{}

void RecentSound::add(const float *samples, qsizetype count)
{
    if (count <= 0)
        return;
    // A chunk longer than the buffer gives only its end: at 48000 Hz, 24000 samples are kept, so
    // 30000 lose their first 6000 here.
    m_samples.insert(m_samples.end(), samples + std::max<qsizetype>(0, count - m_keep),
                     samples + count);
    if (qsizetype(m_samples.size()) > m_keep)
        m_samples.erase(m_samples.begin(), m_samples.end() - m_keep);
}

void tellExpected(MorseDecoder &decoder, int wordsPerMinute, int pageToneHz)
{
    decoder.setExpected(wordsPerMinute, pageToneHz > 0 ? Keyer::emittedToneHz(pageToneHz) : 0.0);
}

std::unique_ptr<MorseDecoder> freshDecoder(int sampleRate, int wordsPerMinute, int pageToneHz,
                                           const RecentSound *replay)
{
    auto decoder = std::make_unique<MorseDecoder>(sampleRate);
    if (wordsPerMinute > 0 || pageToneHz > 0)
        tellExpected(*decoder, wordsPerMinute, pageToneHz);
    // Fed after the expectations are set, so the replayed sound is searched with them.
    if (replay && !replay->samples().empty())
        decoder->feed(replay->samples().data(), qsizetype(replay->samples().size()));
    return decoder;
}
