/*
 * Measures the peak and the mean power of a stream over its recent past and turns the peak into a
 * level and a French sentence of advice. feed() gathers samples into blocks of 10 ms and puts each
 * full block into a ring of 30, where it replaces the oldest. The readings are worked out from
 * that ring on each call and change nothing. There is no lock, so feeding and reading must not
 * overlap on two threads.
 */
#include "LevelMeter.h"

#include "NumberText.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

// This unit's texts, translated in the "LevelMeter" context.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(LevelMeter)
};

constexpr double BlockSeconds = 0.010;
constexpr double WindowSeconds = 0.300;
constexpr double SilentDb = -70; // peak under this: nothing plugged in
// Peak under this: too low to decode well (a 16-bit card's own noise is
// some 90 dB further down; the decoder still reads a clean tone at -45 dB).
constexpr double TooLowDb = -45;
constexpr double ClippingPeak = 0.99;

// The limit keeps log10 away from 0; 1e-7 is -140 dB, and anything at or below it reads -150.
double decibels(double amplitude)
{
    return amplitude > 1e-7 ? 20 * std::log10(amplitude) : -150;
}

} // namespace

LevelMeter::LevelMeter(int sampleRate)
{
    // 48000 samples a second give blocks of 480. Rates under 1000 count as 1000, so a block has at
    // least 10 samples.
    m_blockLength = std::max(1, int(std::lround(std::max(sampleRate, 1000) * BlockSeconds)));
    m_blockCount = int(std::lround(WindowSeconds / BlockSeconds));
    m_blockPeaks.assign(size_t(m_blockCount), 0.0f);
    m_blockEnergy.assign(size_t(m_blockCount), 0.0);
}

void LevelMeter::feed(const float *samples, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        const float v = std::abs(samples[i]);
        m_peak = std::max(m_peak, v);
        m_energy += double(v) * v;
        // An unfinished block stays in m_peak and m_energy until a later call fills it.
        if (++m_inBlock < m_blockLength)
            continue;
        m_blockPeaks[size_t(m_next)] = m_peak;
        m_blockEnergy[size_t(m_next)] = m_energy / m_blockLength;
        m_next = (m_next + 1) % m_blockCount;
        m_filled = std::min<qsizetype>(m_filled + 1, m_blockCount);
        m_inBlock = 0;
        m_peak = 0;
        m_energy = 0;
    }
}

double LevelMeter::peakDb() const
{
    if (m_filled == 0)
        return decibels(m_peak);
    // The unfinished block counts too, so a loud sample shows at once, and it then stays until its
    // block is overwritten 30 blocks later.
    float peak = m_peak;
    for (qsizetype i = 0; i < m_filled; ++i)
        peak = std::max(peak, m_blockPeaks[size_t(i)]);
    return decibels(peak);
}

double LevelMeter::rmsDb() const
{
    // Before the first full block, the samples so far are averaged; with none, there is nothing to
    // divide by.
    if (m_filled == 0)
        return m_inBlock ? decibels(std::sqrt(m_energy / m_inBlock)) : -150;
    double sum = 0;
    for (qsizetype i = 0; i < m_filled; ++i)
        sum += m_blockEnergy[size_t(i)];
    // The blocks are equally long, so the mean of their means is the mean over all their samples.
    // The unfinished block is left out.
    return decibels(std::sqrt(sum / double(m_filled)));
}

LevelMeter::Level LevelMeter::level() const
{
    const double peak = peakDb();
    // 0.99 of full scale is about -0.09 dB, so clipping is reported just before the limit itself.
    if (peak >= decibels(ClippingPeak))
        return Level::Clipping;
    if (peak < SilentDb)
        return Level::Silent;
    if (peak < TooLowDb)
        return Level::TooLow;
    return Level::Good;
}

QString LevelMeter::text(Level level)
{
    switch (level) {
    case Level::Silent:
        return Text::tr("silence");
    case Level::TooLow:
        return Text::tr("trop faible");
    case Level::Good:
        return Text::tr("bon");
    case Level::Clipping:
        return Text::tr("saturé");
    }
    return {};
}

QString LevelMeter::advice(Level level, double peakDb, bool betweenMessages)
{
    const QString target =
        Text::tr("visez une crête de %1 à %2 dB")
            .arg(NumberText::whole(TargetLowDb), NumberText::whole(TargetHighDb));
    // Keeps the -150 that stands for nothing out of the text: it would show as -99.
    const QString peak = NumberText::whole(std::max(peakDb, -99.0));
    switch (level) {
    case Level::Silent:
        return betweenMessages
                   ? Text::tr("silence entre deux messages (normal)")
                   : Text::tr("silence : aucun son n'arrive ; vérifiez le câblage et l'entrée "
                              "choisie, ou attendez que le module émette");
    case Level::TooLow:
        return Text::tr("trop faible (crête %1 dB) : montez le niveau, %2").arg(peak, target);
    case Level::Good:
        // Good starts at -45 dB but the target at -20: a peak of -30 dB is good with a hint to go
        // louder. Above -6 dB no hint is given until it clips.
        if (peakDb < TargetLowDb)
            return Text::tr("bon (crête %1 dB) ; un peu plus fort serait mieux, %2")
                .arg(peak, target);
        return Text::tr("bon (crête %1 dB)").arg(peak);
    case Level::Clipping:
        return Text::tr("saturé (crête %1 dB) : baissez le niveau, %2").arg(peak, target);
    }
    return {};
}
