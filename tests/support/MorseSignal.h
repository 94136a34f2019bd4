#pragma once

// Generated test sound for the listening units: a keyed Morse message or a
// steady tone, with exact or jittered timing, a drifting tone, white noise at
// a given signal-to-noise ratio, a second carrier or a second station keying
// its own message, a DC offset and mains hum. Deterministic for a given seed.

#include "Morse.h"

#include <QString>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace TestSignal {

// The bandwidth the signal-to-noise ratio is measured in: the power of the
// key-down tone over the power of the white noise inside this bandwidth.
inline constexpr double NoiseBandwidthHz = 2500;

struct Keyed
{
    QString text;
    double wpm = 20;
    double toneHz = 800;
    int rate = 48000;
    double amplitude = 0.5; // peak of the tone
    double snrDb = qInf();  // in NoiseBandwidthHz; infinite: no noise
    double noiseBandwidthHz = NoiseBandwidthHz;
    double jitter = 0;         // each mark and gap lengthened by a uniform +-jitter share
    double driftHz = 0;        // tone from -drift to +drift over the message
    double secondDb = -qInf(); // a steady second carrier, relative to the tone
    double secondOffsetHz = 300;
    double leadSeconds = 0.5; // silence (noise) before
    double tailSeconds = 1.5; // and after
    quint32 seed = 1;
    QString trailingCode; // marks ('.', '-') keyed as one more character (a prosign)
    // A second station keying `otherText` at `otherWpm`, `otherDb` relative
    // to this one and `otherOffsetHz` away, starting `otherLeadSeconds` in.
    QString otherText;
    double otherWpm = 20;
    double otherDb = -qInf();
    double otherOffsetHz = 150;
    double otherLeadSeconds = 0.3;
    double dcOffset = 0;     // added to every sample
    double humAmplitude = 0; // mains hum: a sine of this peak at humHz
    double humHz = 50;
    // Slow fading: the tone's amplitude times 0.55 + 0.45 sin(2 pi fadeHz t)
    // (the SNR is that of the unfaded tone); 0: none.
    double fadeHz = 0;
    // Hand-sent dahs: each one from dahMinUnits to dahMaxUnits (uniform)
    // instead of 3 units; with `jitter` for the marks and gaps.
    double dahMinUnits = 3, dahMaxUnits = 3;
    // Farnsworth spacing: the gaps between characters and words at this
    // (slower) speed, the characters at `wpm`; 0: none.
    double farnsworthWpm = 0;
    double rampSeconds = 0.005; // rise and fall of each mark; 0: key clicks
    // A receiver's AGC: between marks the noise rises towards this many dB
    // over its level under a mark, with the time constant agcSeconds.
    double agcRiseDb = 0;
    double agcSeconds = 0.15;
};

// The tone's amplitude at `time` relative to `amplitude` (slow fading).
inline double fadeGain(const Keyed &k, double time)
{
    return k.fadeHz > 0 ? 0.55 + 0.45 * std::sin(2 * std::numbers::pi * k.fadeHz * time) : 1.0;
}

struct Sound
{
    std::vector<float> samples;
    std::vector<std::pair<double, double>> marks; // key-down intervals, seconds
};

inline double noiseSigma(double amplitude, double snrDb, double bandwidthHz, int rate)
{
    if (std::isinf(snrDb))
        return 0;
    // Tone power A^2/2; white noise of variance s^2 spreads over rate/2.
    const double tonePower = amplitude * amplitude / 2;
    const double noiseInBand = tonePower / std::pow(10.0, snrDb / 10);
    return std::sqrt(noiseInBand * (rate / 2.0) / bandwidthHz);
}

inline Sound keyed(const Keyed &k)
{
    Sound sound;
    std::mt19937 random(k.seed);
    std::uniform_real_distribution<double> spread(-k.jitter, k.jitter);
    std::uniform_real_distribution<double> dah(k.dahMinUnits, k.dahMaxUnits);
    const Morse::Keying keying(k.text);
    const double unit = 1.2 / k.wpm;
    const double spacing = k.farnsworthWpm > 0 ? 1.2 / k.farnsworthWpm : unit;
    double t = k.leadSeconds;
    int cursor = 0; // units
    QList<Morse::Mark> all = keying.marks();
    int at = keying.units() + (keying.isEmpty() ? 0 : Morse::CharacterGapUnits);
    for (QChar e : k.trailingCode) {
        const int length = e == QLatin1Char('-') ? Morse::DahUnits : Morse::DitUnits;
        all.append({at, length, int(keying.text().size())});
        at += length + Morse::MarkGapUnits;
    }
    for (const Morse::Mark &m : std::as_const(all)) {
        if (m.start > cursor) {
            const int gap = m.start - cursor;
            t += gap * (gap > Morse::MarkGapUnits ? spacing : unit) * (1 + spread(random));
        }
        const double units = m.length == Morse::DahUnits && k.dahMaxUnits != k.dahMinUnits
                                 ? dah(random)
                                 : double(m.length);
        const double length = units * unit * (1 + spread(random));
        sound.marks.emplace_back(t, t + length);
        t += length;
        cursor = m.start + m.length;
    }
    const double total = t + k.tailSeconds;
    const qint64 count = qint64(std::ceil(total * k.rate));
    sound.samples.assign(size_t(count), 0.0f);
    const double ramp = k.rampSeconds;
    const double messageStart = k.leadSeconds, messageEnd = t;
    double phase = 0, phase2 = 0;
    size_t next = 0;
    const double twoPi = 2 * std::numbers::pi;
    for (qint64 i = 0; i < count; ++i) {
        const double time = double(i) / k.rate;
        double f = k.toneHz;
        if (k.driftHz != 0 && messageEnd > messageStart)
            f +=
                k.driftHz *
                (2 * std::clamp((time - messageStart) / (messageEnd - messageStart), 0.0, 1.0) - 1);
        phase += twoPi * f / k.rate;
        if (phase > twoPi)
            phase -= twoPi;
        while (next < sound.marks.size() && sound.marks[next].second <= time)
            ++next;
        double gain = 0;
        if (next < sound.marks.size() && sound.marks[next].first <= time) {
            const double a = time - sound.marks[next].first, b = sound.marks[next].second - time;
            const double edge = std::min({a, b, ramp});
            gain = edge >= ramp ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * edge / ramp);
        }
        double v = gain * fadeGain(k, time) * k.amplitude * std::sin(phase);
        if (!std::isinf(k.secondDb)) {
            phase2 += twoPi * (f + k.secondOffsetHz) / k.rate;
            if (phase2 > twoPi)
                phase2 -= twoPi;
            v += k.amplitude * std::pow(10.0, k.secondDb / 20) * std::sin(phase2);
        }
        sound.samples[size_t(i)] = float(v);
    }
    if (!std::isinf(k.otherDb) && !k.otherText.isEmpty()) {
        Keyed other;
        other.text = k.otherText;
        other.wpm = k.otherWpm;
        other.toneHz = k.toneHz + k.otherOffsetHz;
        other.rate = k.rate;
        other.amplitude = k.amplitude * std::pow(10.0, k.otherDb / 20);
        other.leadSeconds = k.otherLeadSeconds;
        other.tailSeconds = 0;
        other.seed = k.seed + 1;
        const Sound second = keyed(other);
        const size_t n = std::min(second.samples.size(), sound.samples.size());
        for (size_t i = 0; i < n; ++i)
            sound.samples[i] += second.samples[i];
    }
    for (qint64 i = 0; i < count && (k.dcOffset != 0 || k.humAmplitude != 0); ++i)
        sound.samples[size_t(i)] +=
            float(k.dcOffset + k.humAmplitude * std::sin(twoPi * k.humHz * double(i) / k.rate));
    const double sigma = noiseSigma(k.amplitude, k.snrDb, k.noiseBandwidthHz, k.rate);
    if (sigma > 0) {
        std::normal_distribution<double> noise(0, sigma);
        if (k.agcRiseDb == 0) {
            for (float &s : sound.samples)
                s += float(noise(random));
        } else {
            // The gain falls at once under a mark and recovers after it.
            const double rise = std::pow(10.0, k.agcRiseDb / 20) - 1;
            size_t m = 0;
            double lastEnd = -1e9;
            for (qint64 i = 0; i < count; ++i) {
                const double time = double(i) / k.rate;
                while (m < sound.marks.size() && sound.marks[m].second <= time)
                    lastEnd = sound.marks[m++].second;
                const bool down = m < sound.marks.size() && sound.marks[m].first <= time;
                const double since = down ? 0.0 : time - lastEnd;
                const double g = 1 + rise * (1 - std::exp(-since / k.agcSeconds));
                sound.samples[size_t(i)] += float(g * noise(random));
            }
        }
    }
    return sound;
}

// Two sounds one after the other (a second identification, say); the
// marks of the second are moved to its place.
inline Sound joined(const Sound &first, const Sound &second, int rate)
{
    Sound sound = first;
    const double offset = double(first.samples.size()) / rate;
    sound.samples.insert(sound.samples.end(), second.samples.begin(), second.samples.end());
    for (const auto &m : second.marks)
        sound.marks.emplace_back(m.first + offset, m.second + offset);
    return sound;
}

// A steady tone of `seconds` with white noise at `snrDb` in `bandwidthHz`.
inline std::vector<float> tone(double hz, double seconds, int rate, double amplitude, double snrDb,
                               double bandwidthHz, quint32 seed)
{
    std::vector<float> samples(size_t(seconds * rate));
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> start(0, 2 * std::numbers::pi);
    const double phase = start(random);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            float(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / rate + phase));
    const double sigma = noiseSigma(amplitude, snrDb, bandwidthHz, rate);
    if (sigma > 0) {
        std::normal_distribution<double> noise(0, sigma);
        for (float &s : samples)
            s += float(noise(random));
    }
    return samples;
}

} // namespace TestSignal
