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
};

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
    const Morse::Keying keying(k.text);
    const double unit = 1.2 / k.wpm;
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
            t += (m.start - cursor) * unit * (1 + spread(random));
        }
        const double length = m.length * unit * (1 + spread(random));
        sound.marks.emplace_back(t, t + length);
        t += length;
        cursor = m.start + m.length;
    }
    const double total = t + k.tailSeconds;
    const qint64 count = qint64(std::ceil(total * k.rate));
    sound.samples.assign(size_t(count), 0.0f);
    const double ramp = 0.005;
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
        double v = gain * k.amplitude * std::sin(phase);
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
        for (float &s : sound.samples)
            s += float(noise(random));
    }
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
