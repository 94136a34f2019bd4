#include "MorseDecoder.h"

#include "Dsp.h"
#include "Morse.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

// How it works, by stages: search, mix, detect, decide.
//
// Search. The input is brought to a working rate of 8 to 11 kHz and a
// Butterworth high-pass (220 Hz, 6th order, started on the first sample)
// takes out DC, mains hum and sub-audible tones; those are measured apart,
// before it, by an FFT of about a second at 1 kHz (a peak that stays in one
// bin at one power is a steady tone; mains hum at 50 or 60 Hz is not one). Until a keyed tone is
// found, an FFT of 512 or 1024 points looks at 300 to 3650 Hz every half block, and one four times
// as long beside it (finer bins: slow keying far under the noise stands out there; a tone found
// there alone is keyed at 26 WPM at most), and the working samples are kept (a few seconds). A bin
// counts by the spread of its power from block to block, so that a keyed tone wins over a steady
// carrier (which is reported as a steady tone instead); the band's median has a floor of about one
// least significant bit, and the first blocks (the filters' start) are left out. The expected tone,
// when given, is looked for first: another tone is taken only once it has been keyed alone for
// seconds. The tone's frequency comes from the phase turning from block to block.
//
// Mix. The samples kept and the ones that follow are mixed to baseband with
// that tone, low-passed (±60 Hz, stopped from ±120 Hz: a station 150 Hz away
// is gone) and brought to about 500 samples a second.
//
// Detect. The speed is found on the baseband once all that was kept is
// there, from a little before the keying's start (the first blocks of 10 ms
// standing well over the quiet ones: seconds of receiver noise ahead of a
// message are left out): for each candidate dit length from 50 down to 5 WPM
// (and the expected one), a detector runs over them and the unit that its
// marks and gaps give is compared with the dit length it used. The candidate
// that agrees with itself and explains its durations best wins; one that
// sees the marks weaker than the others has smeared dits into longer marks;
// the expected speed decides what the rhythm alone cannot ("TTT", or "S" at
// a third of the speed). From then on, the detector's envelope is the
// magnitude of a moving sum of one dit over the complex baseband (the filter
// matched to a dit), compared with a threshold halfway between the tracked
// mark and noise levels, with hysteresis. Each mark with the gap after it
// updates the unit (their sum is free of the threshold's bias) and the tone
// (the phase turning during the mark, applied to the baseband so that its
// phase runs on without a jump).
//
// Decide. Marks of 2 units or more are dahs; gaps of 2 units or more end a
// character, 5 or more a word, 14 (and a second) the message: the tone and
// the speed are then searched afresh for the next one. A key-down of more
// than two seconds is a carrier, not a character. At the end of the input, a
// character that may have gone on (key down at the end, or less than a unit
// and a half of quiet after its last mark, unless the input ends with that
// mark's fall) is not named.
namespace {

constexpr double SearchLowHz = 300;
constexpr double SearchHighHz = 3650;
constexpr double WorkRateTarget = 8000;
constexpr double EnvelopeRateTarget = 500;
constexpr double ChannelPassHz = 60;
constexpr double ChannelStopHz = 120;
constexpr double SearchThreshold = 8.0; // peak score over the band's median
constexpr int SearchMinimumBlocks = 8;
constexpr double SearchAverage = 0.1;  // weight of a new block in the average, at least
constexpr int SearchConfirmations = 3; // checks in a row that find the same bin
constexpr double KeyedSpread = 0.35;   // spread of a keyed tone's power over its mean, at least
constexpr double AcquireSeconds = 6.0; // working samples kept while searching
constexpr double BootstrapMaxSeconds = 12.0;
constexpr double BootstrapEverySeconds = 1.0;
constexpr int BootstrapPairs = 8;
// A rhythm whose marks are all dahs loses this much against one with dits
// (text without dits is rare; the ladder of lengths reads a slow unit worse
// than a three times faster one by up to about 0.2).
constexpr double AllDahsPenalty = 0.25;
constexpr double FastestWpm = 50, SlowestWpm = 5;
constexpr double SlowKeyingFastestWpm = 26; // found on the long search blocks: at most this
// Marks shorter than half a unit are noise; a dit's rise and fall (and the
// channel's) take a fixed time off it, which counts at the fastest speeds:
// down to 0.3 units there.
constexpr double MinimumMarkUnits = 0.5;
constexpr double MinimumMarkFloorUnits = 0.3;
constexpr double EdgeSeconds = 0.010;
constexpr double MinimumGapUnits = 0.35;      // shorter gaps are dropouts
constexpr double DahUnits = 2.0;              // marks from 2 units on are dahs
constexpr double CharacterGapUnits = 2.0;     // gaps from 2 units end a character
constexpr double WordGapUnits = 5.0;          // ...from 5 units, a word
constexpr int SpeedPairs = 48;                // mark + gap pairs the speed is taken from
constexpr int SpeedDitPairs = 8;              // ...from dits only, when there are this many
constexpr double HandDahDisagreement = 0.04;  // ...and the dahs' unit is this far off
constexpr int SpacingGaps = 16;               // gaps between characters the spacing is taken from
constexpr int SpacingGapsSure = 5;            // ...enough to decide a word gap as it lasts
constexpr double UnsureWordGapUnits = 12;     // ...or a gap this long
constexpr double StretchedSpacingUnits = 3.9; // over this, the spacing is stretched (Farnsworth)
constexpr double ToneLoopGain = 0.5;
constexpr double HighPassHz = 220; // DC, mains hum and sub-audible tones are below
constexpr int HighPassOrder = 6;
constexpr double SettleSeconds = 0.15;      // the search ignores the filters' start
constexpr double SteadySeconds = 2.0;       // key down longer than this: a carrier
constexpr double SteadyOverMedian = 100;    // a steady tone's power over the band's median
constexpr double SteadySpread = 0.2;        // ...and its spread over its mean, at most
constexpr double MessageGapUnits = 14;      // two word gaps of quiet end a message
constexpr double MessageGapSeconds = 1.0;   // ...and at least this
constexpr double ExpectedToneWindowHz = 60; // the expected tone is looked for this near
// ...and taken first when its keying swings at least this share of the
// strongest keying in the band (a station 6 dB weaker than another: 0.25).
constexpr double ExpectedShareOfBest = 0.1;
constexpr double OtherToneSeconds = 3.0;   // keyed alone this long, another tone is taken
constexpr double QuietSearchSeconds = 1.5; // searched after the input, when nothing was found
constexpr double OnsetBlockSeconds = 0.010;
constexpr double OnsetContrast = 30; // the keying's power over the quiet, at least
constexpr double OnsetMarginSeconds = 0.3;
constexpr double EndSeconds = 0.064;       // working samples kept to tell a cut mark
constexpr double EndWindowSeconds = 0.003; // ...by the power of its last milliseconds
constexpr double EndGapUnits = 1.5;        // heard after the last mark: the character is over
constexpr double EndFallUnits = 0.25;      // ...or less: the input ends with the mark's fall
constexpr double LowRateTarget = 1000;     // the sub-audible measure's rate
constexpr double LowBandHz = 300;
constexpr double LowToneFromHz = 62; // mains hum (50, 60 Hz) is no tone to report
constexpr int LowFftSize = 1024;
constexpr int LowSteadyBlocks = 3;       // half-overlapped FFTs in a row
constexpr qsizetype MaximumMarks = 1024; // the latest marks, for the strip
constexpr qsizetype MaximumText = 20000;
constexpr qsizetype MaximumPending = 4000;

// The shortest mark that is not noise, for a unit of `unit` envelope samples.
double shortestMark(double unit, double envelopeRate)
{
    return std::max(MinimumMarkFloorUnits * unit,
                    MinimumMarkUnits * unit - EdgeSeconds * envelopeRate);
}

// The reverse of Morse::code(): codes as bits behind a leading 1 (dit 0, dah 1).
const std::array<QChar, 512> &codeTable()
{
    static const std::array<QChar, 512> table = [] {
        std::array<QChar, 512> t{};
        for (char16_t u = 0x21; u < 0x7F; ++u) {
            const QChar c(u);
            if (c.isLower())
                continue;
            const QString code = Morse::code(c);
            if (code.isEmpty() || code.size() > 8)
                continue;
            int key = 1;
            for (QChar e : code)
                key = key << 1 | (e == QLatin1Char('-') ? 1 : 0);
            if (t[size_t(key)].isNull())
                t[size_t(key)] = c;
        }
        return t;
    }();
    return table;
}

// The power in one bin of a Hann-windowed FFT of `size` for a tone of about
// a least significant bit: what counts as nothing.
double powerFloor(int size)
{
    const double a = 1e-5 * size / 4;
    return a * a;
}

struct Span
{
    double start = 0; // envelope samples
    double end = 0;
};

// Marks and gaps into a unit: mark + following gap pairs, their units from
// the rounding of each to 1 or 3.
struct UnitFit
{
    double unit = 0; // envelope samples
    int pairs = 0;
    double fitted = 0; // share of the durations within 35 % of 1, 3 or 7 units
    double dits = 0;   // share of the marks that are dits
};

UnitFit fitUnit(const std::vector<Span> &marks, double guess)
{
    UnitFit fit;
    double unit = guess;
    for (int round = 0; round < 4; ++round) {
        double sum = 0, units = 0;
        int pairs = 0, good = 0, total = 0, ditCount = 0;
        for (size_t i = 0; i < marks.size(); ++i) {
            const double len = marks[i].end - marks[i].start;
            const double markUnits = len >= DahUnits * unit ? 3 : 1;
            ditCount += markUnits == 1 ? 1 : 0;
            ++total;
            if (std::abs(len / unit - markUnits) < 0.35 * markUnits)
                ++good;
            if (i + 1 >= marks.size())
                continue;
            const double gap = marks[i + 1].start - marks[i].end;
            const double g = gap / unit;
            ++total;
            const double gapUnits = g < CharacterGapUnits ? 1 : g < WordGapUnits ? 3 : 7;
            if (std::abs(g - gapUnits) < 0.35 * gapUnits)
                ++good;
            if (gapUnits > 3)
                continue;
            sum += len + gap;
            units += markUnits + gapUnits;
            ++pairs;
        }
        if (pairs == 0 || units == 0) {
            // Marks alone: the shortest cluster is a unit.
            if (!marks.empty()) {
                double shortest = 1e300;
                for (const Span &m : marks)
                    shortest = std::min(shortest, m.end - m.start);
                fit.unit = shortest;
            }
            fit.pairs = 0;
            fit.fitted = total ? double(good) / total : 0;
            return fit;
        }
        unit = sum / units;
        fit.unit = unit;
        fit.pairs = pairs;
        fit.fitted = total ? double(good) / total : 0;
        fit.dits = marks.empty() ? 0 : double(ditCount) / double(marks.size());
    }
    return fit;
}

// Two levels of the envelope: the means of its low and high clusters.
void twoLevels(std::vector<float> values, double *low, double *high)
{
    if (values.empty()) {
        *low = 0;
        *high = 1;
        return;
    }
    const auto at = [&](size_t n) {
        std::nth_element(values.begin(), values.begin() + qsizetype(n), values.end());
        return double(values[n]);
    };
    // From the loudest: keying may be a small share of what is kept (after
    // seconds of noise), and must not be split off as part of the noise.
    double lo = at(values.size() / 10), hi = at(values.size() - 1 - values.size() / 200);
    for (int round = 0; round < 5; ++round) {
        const double middle = (lo + hi) / 2;
        double sl = 0, sh = 0;
        size_t nl = 0, nh = 0;
        for (float v : values) {
            if (v < middle) {
                sl += v;
                ++nl;
            } else {
                sh += v;
                ++nh;
            }
        }
        if (nl)
            lo = sl / nl;
        if (nh)
            hi = sh / nh;
    }
    *low = lo;
    *high = std::max(hi, lo * 1.5 + 1e-12);
}

// The key-down detector on the matched envelope. The envelope sums one
// element length of baseband: coherently over at most CoherentSeconds (so
// that a tone a few hertz off does not cancel itself), then the power of
// those sums over the rest of the length. It is compared with a threshold
// halfway between the mark and noise levels, with hysteresis.
class Detector
{
public:
    Detector(int length, double noise, double mark, double envelopeRate)
        : m_noise(noise), m_mark(mark),
          m_coherentMax(std::max(1, int(std::lround(CoherentSeconds * envelopeRate))))
    {
        setLength(length);
    }

    int length() const { return m_length; }
    double noise() const { return m_noise; }
    double markLevel() const { return m_mark; }
    bool isOn() const { return m_on; }
    // The (centre) time of the last sample fed, in envelope samples.
    double now() const { return double(m_index) - (m_length - 1) / 2.0; }
    double lastUp() const { return m_lastUp; }
    double lastDown() const { return m_lastDown; }
    // How the phase turned during the last mark, over turnLag() samples.
    const std::complex<double> &turn() const { return m_turn; }
    int turnLag() const { return m_coherent; }
    double envelope() const { return m_previous; }
    void setNoiseGain(double gain) { m_noiseGain = gain; }
    // The share of the hysteresis a mark must pass the middle by to start.
    void setOnShare(double share) { m_onShare = share; }

    // Changes the element length, rebuilding the sums from the samples kept.
    void setLength(int length)
    {
        m_length = std::clamp(length, 1, RingLength / 2);
        m_coherent = std::min(m_length, m_coherentMax);
        m_powerLength = m_length - m_coherent + 1;
        const qint64 have = m_index + 1;
        m_sum = 0;
        for (qint64 k = std::max<qint64>(0, have - m_coherent); k < have; ++k)
            m_sum += std::complex<double>(m_z[size_t(k % RingLength)]);
        // The power sums of the past are rebuilt from the samples as well.
        m_powerSum = 0;
        for (qint64 k = std::max<qint64>(0, have - m_powerLength); k < have; ++k) {
            std::complex<double> c = 0;
            for (qint64 j = std::max<qint64>(0, k - m_coherent + 1); j <= k; ++j)
                c += std::complex<double>(m_z[size_t(j % RingLength)]);
            const double p = std::norm(c) / (double(m_coherent) * m_coherent);
            m_power[size_t(k % RingLength)] = p;
            m_powerSum += p;
        }
    }

    // One baseband sample. Returns +1 when a mark was confirmed to start, -1
    // when one ended.
    int push(std::complex<float> z)
    {
        ++m_index;
        const size_t slot = size_t(m_index % RingLength);
        m_z[slot] = z;
        m_sum += std::complex<double>(z);
        if (m_index >= m_coherent)
            m_sum -= std::complex<double>(m_z[size_t((m_index - m_coherent) % RingLength)]);
        const std::complex<double> y = m_sum / double(m_coherent);
        const double p = std::norm(y);
        m_power[slot] = p;
        m_powerSum += p;
        if (m_index >= m_powerLength)
            m_powerSum -= m_power[size_t((m_index - m_powerLength) % RingLength)];
        const double a = std::sqrt(std::max(0.0, m_powerSum / m_powerLength));

        const double middle = m_noise + 0.5 * (m_mark - m_noise);
        const double hysteresis = 0.1 * (m_mark - m_noise);
        const double t = now();
        // Where the envelope crossed the middle, interpolated.
        const auto crossing = [&] {
            const double d = a - m_previous;
            const double f = d != 0 ? (middle - m_previous) / d : 1.0;
            return t - 1 + std::clamp(f, 0.0, 1.0);
        };
        if (m_previous <= middle && a > middle)
            m_lastUp = crossing();
        if (m_previous >= middle && a < middle)
            m_lastDown = crossing();
        m_previous = a;
        m_recent[slot] = float(a);

        int event = 0;
        if (!m_on) {
            if (a > middle + m_onShare * hysteresis) {
                m_on = true;
                m_markSum = 0;
                m_markCount = 0;
                m_turn = 0;
                event = +1;
            } else if (t - m_lastDown > 1.5 * m_length && m_index >= m_length) {
                // The envelope one length ago: its window has left the last
                // mark, and a mark starting in it would have been seen by now.
                const float old = m_recent[size_t((m_index - m_length) % RingLength)];
                m_noise += m_noiseGain * (old - m_noise);
            }
        } else {
            m_markSum += a;
            ++m_markCount;
            // Over one coherent length: the turn is measured on sums that do
            // not share samples, and the noise of a short lag is avoided.
            if (m_markCount > m_coherent)
                m_turn += y * std::conj(m_y[size_t((m_index - m_coherent) % RingLength)]);
            if (a < middle - hysteresis) {
                m_on = false;
                // Only marks of a plausible length teach the mark level: a
                // noise spike would pull it down and let more noise through.
                if (m_markCount > 0 && m_lastDown - m_lastUp >= 0.7 * m_length)
                    m_mark += 0.25 * (m_markSum / m_markCount - m_mark);
                m_mark = std::max(m_mark, m_noise * 1.3 + 1e-12);
                event = -1;
            }
        }
        m_y[slot] = y;
        return event;
    }

private:
    static constexpr int RingLength = 1024;
    static constexpr double CoherentSeconds = 0.040;
    std::vector<std::complex<float>> m_z = std::vector<std::complex<float>>(RingLength);
    std::vector<double> m_power = std::vector<double>(RingLength, 0.0);
    std::vector<float> m_recent = std::vector<float>(RingLength, 0.0f);
    int m_length = 1;
    int m_coherent = 1;
    int m_powerLength = 1;
    std::complex<double> m_sum = 0;
    double m_powerSum = 0;
    std::vector<std::complex<double>> m_y = std::vector<std::complex<double>>(RingLength);
    std::complex<double> m_turn = 0;
    double m_noise = 0;
    double m_mark = 1;
    double m_noiseGain = 1.0 / 150;
    double m_onShare = 1;
    int m_coherentMax = 20;
    double m_previous = 0;
    double m_lastUp = -1e9;
    double m_lastDown = -1e9;
    double m_markSum = 0;
    int m_markCount = 0;
    bool m_on = false;
    qint64 m_index = -1;
};

// Runs a detector of `length` over `z` and returns its marks; `openSince`,
// when given, is where a mark still on at the end started (-1: none).
std::vector<Span> detectAll(const std::vector<std::complex<float>> &z, int length, double noise,
                            double mark, double envelopeRate, double *openSince = nullptr)
{
    Detector detector(length, noise, mark, envelopeRate);
    detector.setNoiseGain(1.0 / (0.3 * envelopeRate));
    std::vector<Span> marks;
    double start = 0;
    for (size_t i = 0; i < z.size(); ++i) {
        const int event = detector.push(z[i]);
        if (event > 0)
            start = detector.lastUp();
        else if (event < 0)
            marks.push_back({start, detector.lastDown()});
    }
    if (openSince)
        *openSince = detector.isOn() ? start : -1;
    // Short marks are noise, short gaps dropouts.
    std::vector<Span> clean;
    const double shortest = MinimumMarkUnits * length;
    for (const Span &m : marks) {
        if (!clean.empty() && m.start - clean.back().end < MinimumGapUnits * length) {
            clean.back().end = m.end;
            continue;
        }
        clean.push_back(m);
    }
    std::erase_if(clean, [&](const Span &m) { return m.end - m.start < shortest; });
    return clean;
}

// The detector's envelope over `z`, for the levels.
std::vector<float> magnitudes(const std::vector<std::complex<float>> &z, int length,
                              double envelopeRate)
{
    Detector detector(length, 0, 1, envelopeRate);
    std::vector<float> out;
    out.reserve(z.size());
    for (size_t i = 0; i < z.size(); ++i) {
        detector.push(z[i]);
        if (i + 1 >= size_t(length))
            out.push_back(float(detector.envelope()));
    }
    return out;
}

} // namespace

struct MorseDecoder::Private
{
    struct Scale
    {
        std::unique_ptr<Dsp::RealFft> fft;
        std::vector<float> window;
        std::vector<float> ring;
        qsizetype fill = 0;
        std::vector<double> meanPower, meanSquare;
        std::vector<std::complex<double>> binTurn; // each bin's turn from block to block
        std::vector<std::complex<float>> previousBins;
        int blocks = 0;
        int settle = 0;
        int candidateBin = -10;
        int confirmations = 0;
        int size() const { return fft->size(); }
    };

    explicit Private(int requestedRate);

    void run(float *samples, qsizetype count);
    void decode(const float *samples, qsizetype count, qint64 index);
    void measureLow(const float *samples, qsizetype count);
    void searchQuiet();
    double search(const float *samples, qsizetype count, qsizetype *used);
    double searchBlock(Scale &s, bool first);
    void searchSteady(const Scale &s, int low, int high);
    double refine(const Scale &s, int bin) const;
    void dropLeadingQuiet();
    void lock(double hz);
    void unlock();
    qsizetype mix(const float *samples, qsizetype count);
    void envelope(std::complex<float> z);
    bool bootstrap(bool final);
    void live(std::complex<float> z);
    void onMarkEnd(double start, double end);
    void checkGap();
    void completeCharacter();
    void deliver(QChar c, double start, double end, const QString &code = {});
    double seconds(double envelopeSample) const;
    double unitSeconds() const { return unit / envelopeRate; }
    // The units decoded with, envelope samples: 5 WPM / 1.3 to 50 WPM x 1.3.
    double minimumUnit() const { return 1.2 / (FastestWpm * 1.3) * envelopeRate; }
    double maximumUnit() const { return 1.2 / (SlowestWpm / 1.3) * envelopeRate; }
    bool keyIsDown() const;
    void noteGap(double units);
    double spacingUnits() const;
    double expectedUnit() const { return expectedWpm > 0 ? 1.2 / expectedWpm * envelopeRate : 0; }

    int rate = 48000;
    int d1 = 1;
    double workRate = 8000;
    Dsp::Decimator stage1;
    bool primed = false;
    std::vector<float> workBuffer;
    Dsp::HighPass highPass;
    qint64 inputSamples = 0; // fed, at the input rate

    // The steady tones under the search band (sub-audible), at about 1 kHz.
    Dsp::Decimator lowStage;
    double lowRate = 1000;
    std::unique_ptr<Dsp::RealFft> lowFft;
    std::vector<float> lowWindow, lowRing, lowBuffer;
    qsizetype lowFill = 0;
    std::vector<std::complex<float>> lowPrevious;
    int lowBin = -10, lowRun = 0;
    double lowPower = 0;
    std::complex<double> lowTurn = 0;

    // Search, on two scales: blocks of about 60 ms, and four times as long
    // (four times finer bins, 6 dB more of a slow keying's tone over the
    // noise in its bin) for slow keying far under the noise.
    std::array<Scale, 2> scales;
    bool slowKeying = false; // the tone was found on the long blocks only
    int steadyBin = -10, steadyRun = 0;
    std::vector<float> acquired; // working samples while searching
    qint64 acquiredStart = 0;    // working index of acquired[0]
    qint64 workIndex = 0;        // working samples so far

    // Baseband.
    bool locked = false;
    double toneHz = 0;     // of the message being decoded
    double lastToneHz = 0; // of the last message, until another tone is found
    std::complex<double> oscillator = 1, step = 1;
    int d2 = 16;
    double envelopeRate = 500;
    std::vector<float> channelTaps;
    Dsp::ComplexDecimator channel;
    qint64 baseStart = 0;                     // working index of the first sample mixed
    qint64 envelopeIndex = 0;                 // baseband samples since baseStart
    std::vector<std::complex<float>> pending; // baseband before the speed is known
    qint64 pendingStart = 0;                  // envelope index of pending[0]
    double nextBootstrap = 0;
    bool replaying = false;
    double replayHz = 0;
    std::complex<double> replayTurn = 1;
    qint64 replayCount = 0;

    // Decoding.
    std::unique_ptr<Detector> detector;
    qint64 detectorStart = 0; // envelope index the detector's sample 0 is
    double unit = 0;          // envelope samples; 0 while unknown
    double foundUnit = 0;     // ...as the speed search found it
    double lastUnitSeconds = 0;
    double markStart = 0;
    std::vector<Span> character; // marks of the character being received
    bool characterOpen = false;
    bool wordOpen = false; // a character was given since the last space
    double lastEnd = -1e9;
    struct Pair
    {
        double length = 0; // mark + gap, envelope samples
        double units = 0;
        bool dit = false;
    };
    std::vector<Pair> pairs;       // newest last
    std::vector<Span> recentMarks; // for the speed, newest last
    std::vector<double> spaces;    // the latest gaps between characters, units
    int known = 0, unknown = 0;

    double expectedWpm = 0, expectedToneHz = 0;
    double steadyHz = 0;
    double levelRatio = 0; // mark over noise of the last character
    bool release = false;  // the message is over: search again
    bool finishing = false, finished = false;
    double inputEndSeconds = 0;
    bool keyDownAtEnd = false;
    std::vector<float> lastSamples; // the latest input samples, a ring
    size_t lastPosition = 0;
    bool cut = false;

    QString text;
    QList<Symbol> fresh;
    QList<Interval> marks;
    double delaySeconds = 0;
};

MorseDecoder::Private::Private(int requestedRate)
    : rate(std::clamp(requestedRate, MinimumRate, MaximumRate))
{
    d1 = std::max(1, int(rate / WorkRateTarget));
    workRate = double(rate) / d1;
    if (d1 > 1)
        stage1 = Dsp::Decimator(Dsp::lowPass(rate, SearchHighHz, workRate - SearchHighHz, 60), d1);
    highPass = Dsp::HighPass(workRate, HighPassHz, HighPassOrder);
    for (size_t n = 0; n < scales.size(); ++n) {
        Scale &s = scales[n];
        const int size = (workRate < 10000 ? 512 : 1024) << (2 * n);
        s.fft = std::make_unique<Dsp::RealFft>(size);
        s.window = Dsp::hann(size);
        s.ring.assign(size_t(size), 0.0f);
        s.meanPower.assign(size_t(size) / 2 + 1, 0.0);
        s.meanSquare.assign(size_t(size) / 2 + 1, 0.0);
        s.binTurn.assign(size_t(size) / 2 + 1, 0.0);
        s.previousBins.assign(size_t(size) / 2 + 1, 0.0f);
        s.settle = int(std::ceil(SettleSeconds * workRate / (size / 2.0)));
    }
    d2 = std::max(1, int(std::lround(workRate / EnvelopeRateTarget)));
    envelopeRate = workRate / d2;
    channelTaps = Dsp::lowPass(workRate, ChannelPassHz, ChannelStopHz, 60);
    channel = Dsp::ComplexDecimator(channelTaps, d2);
    delaySeconds = (d1 > 1 ? stage1.delay() / rate : 0.0) + channel.delay() / workRate;

    const int d3 = std::max(1, int(std::lround(workRate / LowRateTarget)));
    lowRate = workRate / d3;
    lowStage = Dsp::Decimator(Dsp::lowPass(workRate, LowBandHz, 1.5 * LowBandHz, 60), d3);
    lowFft = std::make_unique<Dsp::RealFft>(LowFftSize);
    lowWindow = Dsp::hann(LowFftSize);
    lowRing.assign(size_t(LowFftSize), 0.0f);
    lowPrevious.assign(size_t(LowFftSize) / 2 + 1, 0.0f);
    lastSamples.assign(size_t(EndSeconds * rate), 0.0f);
}

// Whether the tone was still keyed at the end of the input: its power in the
// last few milliseconds against the loudest stretch just before (a mark that
// ended there has fallen to nothing; one that was cut has not).
bool MorseDecoder::Private::keyIsDown() const
{
    const size_t stretch = std::max<size_t>(8, size_t(EndWindowSeconds * rate));
    const size_t count = lastSamples.size() / stretch;
    const size_t size = lastSamples.size();
    const std::complex<double> turn = std::polar(1.0, -2 * std::numbers::pi * toneHz / rate);
    double loudest = 0, last = 0;
    std::complex<double> w = 1;
    for (size_t b = 0; b < count; ++b) {
        std::complex<double> sum = 0;
        for (size_t i = 0; i < stretch; ++i) {
            const size_t at = (lastPosition + size - count * stretch + b * stretch + i) % size;
            sum += double(lastSamples[at]) * w;
            w *= turn;
        }
        last = std::norm(sum);
        loudest = std::max(loudest, last);
    }
    return loudest > 0 && last >= 0.5 * loudest;
}

// The time of envelope sample `k` (possibly fractional), in seconds of input.
double MorseDecoder::Private::seconds(double k) const
{
    const double work = double(baseStart) + (k + 1) * d2 - 1;
    return ((work + 1) * d1 - 1) / rate - delaySeconds;
}

// Working samples in: the sub-audible measure, the high-pass, then the search
// or the decoding.
void MorseDecoder::Private::run(float *samples, qsizetype count)
{
    if (count <= 0)
        return;
    if (workIndex == 0) {
        // As if the first value had always been there: a DC offset gives no
        // step for the filters to ring with.
        highPass.prime(samples[0]);
        lowStage.prime(samples[0]);
    }
    if (!finishing)
        measureLow(samples, count);
    // DC, hum and sub-audible tones out before the search and the mixer.
    highPass.process(samples, count);

    const qint64 index = workIndex;
    workIndex += count;
    decode(samples, count, index);
}

// `index`: the working index of samples[0].
void MorseDecoder::Private::decode(const float *samples, qsizetype count, qint64 index)
{
    while (count > 0) {
        if (locked) {
            const qsizetype used = mix(samples, count);
            samples += used;
            count -= used;
            index += used;
            if (!locked)
                acquiredStart = index; // the search starts from here
            continue;
        }
        if (finishing)
            return;
        qsizetype used = 0;
        const double hz = search(samples, count, &used);
        samples += used;
        count -= used;
        index += used;
        if (hz <= 0)
            continue;
        lock(hz);
        baseStart = acquiredStart;
        const std::vector<float> all = std::move(acquired);
        acquired = {};
        // The speed is looked for once all that was kept is at baseband,
        // where the keying's start can be seen.
        nextBootstrap = std::max(BootstrapEverySeconds, double(all.size()) / d2 / envelopeRate);
        decode(all.data(), qsizetype(all.size()), baseStart);
    }
}

// The input ended before any keyed tone was found (nor a steady one: a
// carrier that the end cuts is no keying). An identification alone
// (a file of it, key down from its first sample to its last) can be shorter
// than the search looks at while the sound goes on ("EEE" at 33 WPM: 0.33 s):
// the quiet after it, which the air would give, is searched until the tone is
// found, for about as long as a tone is looked for. Nothing is made of the
// quiet itself: it is no keying, and it is not decided on.
void MorseDecoder::Private::searchQuiet()
{
    const qsizetype hop = scales[0].size() / 2;
    std::vector<float> zeros(size_t(hop), 0.0f);
    const double limit = (expectedToneHz > 0 ? OtherToneSeconds : 0.0) + QuietSearchSeconds;
    for (double searched = 0; searched < limit && !locked; searched += double(hop) / workRate) {
        std::fill(zeros.begin(), zeros.end(), 0.0f);
        highPass.process(zeros.data(), hop);
        const qint64 index = workIndex;
        workIndex += hop;
        decode(zeros.data(), hop, index);
    }
}

// Steady tones from 62 to 300 Hz (CTCSS), which the high-pass takes out
// of the search: one FFT of about a second every half second; a peak far over
// the band that stays in one bin at one power is steady.
void MorseDecoder::Private::measureLow(const float *samples, qsizetype count)
{
    lowBuffer.clear();
    lowStage.process(samples, count, lowBuffer);
    const int hop = LowFftSize / 2;
    for (float v : lowBuffer) {
        lowRing[size_t(lowFill++)] = v;
        if (lowFill < LowFftSize)
            continue;
        float *in = lowFft->input();
        for (int k = 0; k < LowFftSize; ++k)
            in[k] = lowRing[size_t(k)] * lowWindow[size_t(k)];
        std::copy(lowRing.begin() + hop, lowRing.end(), lowRing.begin());
        lowFill = LowFftSize - hop;
        const std::complex<float> *bins = lowFft->run();
        const int low = int(std::ceil(LowToneFromHz * LowFftSize / lowRate));
        const int high = std::min(int(LowBandHz * LowFftSize / lowRate), LowFftSize / 2 - 1);
        std::vector<double> power(size_t(high - low + 1));
        for (int k = low; k <= high; ++k)
            power[size_t(k - low)] = std::norm(bins[k]);
        const int peak = low + int(std::max_element(power.begin(), power.end()) - power.begin());
        const double p = power[size_t(peak - low)];
        std::nth_element(power.begin(), power.begin() + qsizetype(power.size() / 2), power.end());
        const double median = std::max(power[power.size() / 2], powerFloor(LowFftSize));
        const bool standsOut = p > SteadyOverMedian * median;
        if (standsOut && std::abs(peak - lowBin) <= 1 && p < 2 * lowPower && 2 * p > lowPower) {
            ++lowRun;
            lowTurn += std::complex<double>(bins[peak]) *
                       std::conj(std::complex<double>(lowPrevious[size_t(peak)]));
        } else {
            lowRun = 0;
            lowTurn = 0;
        }
        lowBin = standsOut ? peak : -10;
        lowPower = p;
        std::copy(bins, bins + lowPrevious.size(), lowPrevious.begin());
        if (lowRun >= LowSteadyBlocks && !locked)
            steadyHz = Dsp::binFromTurn(peak, lowTurn) * lowRate / LowFftSize;
    }
}

// Looks for a keyed tone in `count` samples, kept for the decoding; stops
// where it is found (`used`: the samples taken).
double MorseDecoder::Private::search(const float *samples, qsizetype count, qsizetype *used)
{
    double found = 0;
    qsizetype i = 0;
    while (i < count && found <= 0) {
        const float v = samples[i++];
        for (Scale &scale : scales) {
            scale.ring[size_t(scale.fill++)] = v;
            if (scale.fill < scale.size())
                continue;
            const double hz = searchBlock(scale, &scale == &scales[0]);
            if (found <= 0 && hz > 0) {
                found = hz;
                slowKeying = &scale != &scales[0];
            }
        }
    }
    *used = i;
    acquired.insert(acquired.end(), samples, samples + i);
    const size_t keep = size_t(AcquireSeconds * workRate);
    if (acquired.size() > 2 * keep) {
        const size_t drop = acquired.size() - keep;
        acquired.erase(acquired.begin(), acquired.begin() + qsizetype(drop));
        acquiredStart += qint64(drop);
    }
    return found;
}

// One block of scale `s` (its ring is full): the tone found, 0 for none yet.
// The first scale also looks for a steady carrier.
double MorseDecoder::Private::searchBlock(Scale &s, bool first)
{
    const int size = s.size();
    const int hop = size / 2;
    float *in = s.fft->input();
    for (int k = 0; k < size; ++k)
        in[k] = s.ring[size_t(k)] * s.window[size_t(k)];
    std::copy(s.ring.begin() + hop, s.ring.end(), s.ring.begin());
    s.fill = size - hop;
    const std::complex<float> *bins = s.fft->run();
    if (s.settle > 0) {
        // The filters' start (a DC step, a tone switched on) is no keying.
        --s.settle;
        std::copy(bins, bins + s.previousBins.size(), s.previousBins.begin());
        return 0;
    }
    const double a = std::max(1.0 / (s.blocks + 1), SearchAverage);
    for (size_t k = 0; k < s.meanPower.size(); ++k) {
        const double p = std::norm(bins[k]);
        s.meanPower[k] += a * (p - s.meanPower[k]);
        s.meanSquare[k] += a * (p * p - s.meanSquare[k]);
        s.binTurn[k] += a * (std::complex<double>(bins[k]) *
                                 std::conj(std::complex<double>(s.previousBins[k])) -
                             s.binTurn[k]);
    }
    std::copy(bins, bins + s.previousBins.size(), s.previousBins.begin());
    ++s.blocks;
    if (s.blocks < SearchMinimumBlocks)
        return 0;
    const int low = int(std::ceil(SearchLowHz * size / workRate));
    const int high = std::min(int(SearchHighHz * size / workRate), size / 2 - 1);
    if (first)
        searchSteady(s, low, high);
    std::vector<double> score(size_t(high - low + 1));
    std::vector<bool> keyed(score.size());
    for (int k = low; k <= high; ++k) {
        // A keyed tone's power swings from block to block; a steady
        // carrier's hardly does, nor does noise of a lower power.
        const double m = s.meanPower[size_t(k)];
        const double spread = std::sqrt(std::max(0.0, s.meanSquare[size_t(k)] - m * m));
        score[size_t(k - low)] = spread;
        keyed[size_t(k - low)] = m > 0 && spread > KeyedSpread * m;
    }
    std::vector<double> sorted = score;
    std::nth_element(sorted.begin(), sorted.begin() + qsizetype(sorted.size() / 2), sorted.end());
    // In near-digital silence the median is next to nothing: a floor of
    // about one least significant bit keeps rounding from looking keyed.
    const double median = std::max(sorted[sorted.size() / 2], powerFloor(size));
    const auto clear = [&](int k) {
        return score[size_t(k - low)] >= SearchThreshold * median && keyed[size_t(k - low)];
    };
    // The expected tone first: a keyed tone near it wins over a stronger
    // one elsewhere (another station).
    int k = -1;
    if (expectedToneHz > 0) {
        const int from = std::max(
            low, int(std::floor((expectedToneHz - ExpectedToneWindowHz) * size / workRate)));
        const int to = std::min(
            high, int(std::ceil((expectedToneHz + ExpectedToneWindowHz) * size / workRate)));
        for (int j = from; j <= to; ++j)
            if (clear(j) && (k < 0 || score[size_t(j - low)] > score[size_t(k - low)]))
                k = j;
        // Noise keyed by chance near the expected tone is no station: the
        // tone there must carry a fair share of the keying heard.
        const double best = *std::max_element(score.begin(), score.end());
        if (k >= 0 && score[size_t(k - low)] < ExpectedShareOfBest * best)
            k = -1;
    }
    int needed = SearchConfirmations;
    if (k < 0) {
        k = low + int(std::max_element(score.begin(), score.end()) - score.begin());
        if (!clear(k)) {
            s.confirmations = 0;
            return 0;
        }
        // Another tone than the one expected is taken only once it has
        // been keyed alone for a while.
        if (expectedToneHz > 0)
            needed = int(std::ceil(OtherToneSeconds * workRate / hop));
    }
    if (std::abs(k - s.candidateBin) > 2)
        s.confirmations = 0;
    s.candidateBin = k;
    if (++s.confirmations < needed)
        return 0;
    return refine(s, k);
}

// The frequency of the tone in bin `k`, from the phase turning from block to
// block (far finer than the bins), the parabola through the powers if that
// disagrees.
double MorseDecoder::Private::refine(const Scale &s, int k) const
{
    const int size = s.size();
    const std::vector<double> &meanPower = s.meanPower;
    const double parabola = k + Dsp::parabolicOffset(std::log(meanPower[size_t(k) - 1] + 1e-30),
                                                     std::log(meanPower[size_t(k)] + 1e-30),
                                                     std::log(meanPower[size_t(k) + 1] + 1e-30));
    const double turned = Dsp::binFromTurn(k, s.binTurn[size_t(k)]);
    const double bin = std::abs(turned - parabola) <= 0.5 ? turned : parabola;
    return bin * workRate / size;
}

// A carrier in the search band: far over the band, not keyed, in one bin.
void MorseDecoder::Private::searchSteady(const Scale &s, int low, int high)
{
    const int size = s.size();
    const std::vector<double> &meanPower = s.meanPower, &meanSquare = s.meanSquare;
    std::vector<double> power(meanPower.begin() + low, meanPower.begin() + high + 1);
    const int k = low + int(std::max_element(power.begin(), power.end()) - power.begin());
    const double m = meanPower[size_t(k)];
    std::nth_element(power.begin(), power.begin() + qsizetype(power.size() / 2), power.end());
    const double median = std::max(power[power.size() / 2], powerFloor(size));
    const double spread = std::sqrt(std::max(0.0, meanSquare[size_t(k)] - m * m));
    if (m > SteadyOverMedian * median && spread < SteadySpread * m && std::abs(k - steadyBin) <= 1)
        ++steadyRun;
    else
        steadyRun = 0;
    steadyBin = k;
    if (steadyRun * (size / 2.0) >= SteadySeconds * workRate)
        steadyHz = Dsp::binFromTurn(k, s.binTurn[size_t(k)]) * workRate / size;
}

void MorseDecoder::Private::lock(double hz)
{
    locked = true;
    toneHz = hz;
    lastToneHz = hz;
    oscillator = 1;
    step = std::polar(1.0, -2 * std::numbers::pi * hz / workRate);
    channel = Dsp::ComplexDecimator(channelTaps, d2);
    envelopeIndex = 0;
    pending.clear();
    pendingStart = 0;
    nextBootstrap = BootstrapEverySeconds;
    replayHz = hz;
    replayTurn = 1;
    replayCount = 0;
}

// The message is over (or was no keying): the tone and the speed are
// searched again from the next samples, nothing of this one kept.
void MorseDecoder::Private::unlock()
{
    locked = false;
    detector.reset();
    pending.clear();
    character.clear();
    characterOpen = false;
    lastEnd = -1e9;
    pairs.clear();
    spaces.clear();
    recentMarks.clear();
    if (unit > 0)
        lastUnitSeconds = unitSeconds();
    unit = 0;
    acquired.clear();
    for (Scale &s : scales) {
        s.fill = 0;
        s.blocks = 0;
        s.candidateBin = -10;
        s.confirmations = 0;
        std::fill(s.meanPower.begin(), s.meanPower.end(), 0.0);
        std::fill(s.meanSquare.begin(), s.meanSquare.end(), 0.0);
        std::fill(s.binTurn.begin(), s.binTurn.end(), 0.0);
        s.settle = 1;
    }
    steadyRun = 0;
}

// Mixes to baseband until the message is over; returns the samples used.
qsizetype MorseDecoder::Private::mix(const float *samples, qsizetype count)
{
    qsizetype i = 0;
    while (i < count) {
        const std::complex<double> v = double(samples[i++]) * oscillator;
        oscillator *= step;
        std::complex<float> z;
        if (channel.push(float(v.real()), float(v.imag()), &z))
            envelope(z);
        if (release) {
            release = false;
            unlock();
            break;
        }
    }
    // Keeps the oscillator on the unit circle.
    oscillator /= std::abs(oscillator);
    return i;
}

void MorseDecoder::Private::envelope(std::complex<float> z)
{
    ++envelopeIndex;
    if (!detector) {
        pending.push_back(z);
        const size_t keep = size_t(BootstrapMaxSeconds * envelopeRate);
        if (pending.size() > keep + keep / 2) {
            const size_t drop = pending.size() - keep;
            pending.erase(pending.begin(), pending.begin() + qsizetype(drop));
            pendingStart += qint64(drop);
        }
        const double t = double(envelopeIndex) / envelopeRate;
        if (t < nextBootstrap || finishing)
            return;
        nextBootstrap = t + BootstrapEverySeconds;
        bootstrap(false);
        return;
    }
    live(z);
}

// The keying may have started well after the baseband kept (seconds of
// receiver noise ahead of it): the speed is taken from a little before it,
// not from the noise. Its start: the first blocks of 10 ms whose power stands
// well over the quiet ones.
void MorseDecoder::Private::dropLeadingQuiet()
{
    const qsizetype block = std::max<qsizetype>(1, qsizetype(OnsetBlockSeconds * envelopeRate));
    const qsizetype blocks = qsizetype(pending.size()) / block;
    if (blocks < 8)
        return;
    std::vector<float> power(static_cast<size_t>(blocks));
    for (qsizetype b = 0; b < blocks; ++b) {
        double sum = 0;
        for (qsizetype i = b * block; i < (b + 1) * block; ++i)
            sum += std::norm(pending[size_t(i)]);
        power[size_t(b)] = float(sum);
    }
    std::vector<float> sorted = power;
    const size_t q = sorted.size() / 5;
    std::nth_element(sorted.begin(), sorted.begin() + qsizetype(q), sorted.end());
    // The search finds keying within a few marks: the loudest blocks may be
    // a handful.
    const double quiet = sorted[q], loud = *std::max_element(power.begin(), power.end());
    if (loud < OnsetContrast * quiet)
        return;
    const double threshold = std::cbrt(quiet * loud * loud);
    for (qsizetype b = 0; b + 1 < blocks; ++b) {
        if (power[size_t(b)] > threshold && power[size_t(b + 1)] > threshold) {
            const qsizetype drop = b * block - qsizetype(OnsetMarginSeconds * envelopeRate);
            if (drop > 0) {
                pending.erase(pending.begin(), pending.begin() + drop);
                pendingStart += drop;
            }
            return;
        }
    }
}

// Finds the speed on the baseband kept so far; once found, decodes it.
bool MorseDecoder::Private::bootstrap(bool final)
{
    dropLeadingQuiet();
    if (pending.size() < size_t(envelopeRate))
        if (!final || pending.empty())
            return false;
    struct Candidate
    {
        int length;
        UnitFit fit;
        double noise, mark, amplitude;
        // Envelope samples of quiet after the last mark (none while a mark
        // is still on at the end: a dah being keyed is no quiet).
        double quietAfter;
        std::vector<Span> marks;
    };
    std::vector<int> lengths;
    // A tone that only the long blocks found is keyed slowly (faster keying
    // swings within them): its marks are not looked for at fast speeds,
    // where noise alone makes short marks enough to fit a rhythm.
    for (double wpm = FastestWpm; wpm >= SlowestWpm * 0.9; wpm /= 1.4)
        if (!slowKeying || wpm <= SlowKeyingFastestWpm)
            lengths.push_back(std::max(1, int(std::lround(1.2 / wpm * envelopeRate))));
    if (expectedUnit() > 0)
        lengths.push_back(std::max(1, int(std::lround(expectedUnit()))));
    const double steadyLength = SteadySeconds * envelopeRate;
    std::vector<Candidate> candidates;
    for (int length : lengths) {
        if (size_t(length) * 2 > pending.size())
            continue;
        double noise = 0, mark = 1;
        twoLevels(magnitudes(pending, length, envelopeRate), &noise, &mark);
        double openSince = -1;
        std::vector<Span> found = detectAll(pending, length, noise, mark, envelopeRate, &openSince);
        if (length == lengths.front() && openSince >= 0 &&
            double(pending.size()) - openSince > steadyLength) {
            // Key down for longer than any dah: a carrier, not Morse.
            steadyHz = toneHz;
            release = true;
            return false;
        }
        std::erase_if(found, [&](const Span &m) { return m.end - m.start > steadyLength; });
        if (found.empty())
            continue;
        const UnitFit fit = fitUnit(found, length);
        candidates.push_back(
            {length, fit, noise, mark, std::sqrt(std::max(0.0, mark * mark - noise * noise)),
             (openSince >= 0 ? openSince : double(pending.size())) - found.back().end, found});
    }
    // The candidate that agrees with itself and explains its durations best.
    const double agreement = std::log(1.45);
    const double fastest = 1.2 / (FastestWpm * 1.05) * envelopeRate;
    const double slowest = 1.2 / (SlowestWpm * 0.95) * envelopeRate;
    const auto agrees = [&](const Candidate &c) {
        return c.fit.unit >= fastest && c.fit.unit <= slowest &&
               std::abs(std::log(c.fit.unit / c.length)) <= agreement;
    };
    double loudest = 0;
    for (const Candidate &c : candidates)
        if (agrees(c))
            loudest = std::max(loudest, c.amplitude);
    const double expected = expectedUnit();
    const auto score = [&](const Candidate &c) {
        double s = c.fit.fitted - 0.5 * std::abs(std::log(c.fit.unit / c.length));
        // A detector longer than a dit smears the dits: it sees them weaker
        // (and the gaps shorter), so that "EEE" would fit as "S".
        if (loudest > 0)
            s -= 2 * std::max(0.0, 0.8 - c.amplitude / loudest);
        if (expected > 0) {
            // The speed the module is set to decides what the rhythm alone
            // cannot ("TTT" or "S" at a third of the speed).
            s -= 0.5 * std::abs(std::log(c.fit.unit / expected));
        } else if (c.fit.dits < 0.15) {
            // Text without dits is rare: between two units that fit as well,
            // the one that makes every mark a dah has most likely taken dits
            // for dahs (and characters for words). Only a tie-break: "MO" and
            // "OOO" are all dahs.
            s -= AllDahsPenalty;
        }
        return s;
    };
    const Candidate *best = nullptr;
    for (const Candidate &c : candidates) {
        if (!agrees(c))
            continue;
        if (!best || score(c) > score(*best))
            best = &c;
    }
    if (!best && final) {
        for (const Candidate &c : candidates)
            if (c.fit.unit > 0 && (!best || std::abs(std::log(c.fit.unit / c.length)) <
                                                std::abs(std::log(best->fit.unit / best->length))))
                best = &c;
    }
    if (!best) {
        // Nothing like keying in all that is kept: the tone was noise.
        if (!final && pending.size() >= size_t(0.8 * BootstrapMaxSeconds * envelopeRate))
            release = true;
        return false;
    }
    // Enough to decide: many marks, or the message is over (a short
    // identification), or the expected speed fits well.
    const bool over = best->quietAfter >=
                      std::max(MessageGapUnits * best->fit.unit, MessageGapSeconds * envelopeRate);
    const bool asExpected = expected > 0 && best->fit.pairs >= 3 && best->fit.fitted >= 0.9 &&
                            std::abs(std::log(best->fit.unit / expected)) < 0.15;
    const bool enough = best->fit.pairs >= BootstrapPairs || over || asExpected ||
                        pending.size() >= size_t(0.8 * BootstrapMaxSeconds * envelopeRate);
    if (!enough && !final)
        return false;

    // The spacing between characters, from all that was kept: the marks
    // replayed below are then read with it from the first.
    spaces.clear();
    for (size_t i = 1; i < best->marks.size(); ++i)
        noteGap((best->marks[i].start - best->marks[i - 1].end) / best->fit.unit);
    unit = std::clamp(best->fit.unit, minimumUnit(), maximumUnit());
    foundUnit = unit;
    detector =
        std::make_unique<Detector>(int(std::lround(unit)), best->noise, best->mark, envelopeRate);
    detector->setNoiseGain(1.0 / (0.3 * envelopeRate));
    // Once the speed is known, a mark starts as soon as the envelope passes
    // halfway: a fast dit's sum peaks under the mark level (its rise and
    // fall take some of it). The hysteresis is kept for its end.
    detector->setOnShare(0);
    detectorStart = pendingStart;
    const std::vector<std::complex<float>> all = std::move(pending);
    pending = {};
    replaying = true;
    for (const std::complex<float> &z : all) {
        live(z);
        if (release)
            break;
    }
    replaying = false;
    return true;
}

void MorseDecoder::Private::live(std::complex<float> z)
{
    // The samples were mixed with the tone found first; the tone's
    // corrections turn them here, so that the phase runs on without a jump
    // between the samples kept and the ones that follow.
    replayTurn *= std::polar(1.0, -2 * std::numbers::pi * (toneHz - replayHz) / envelopeRate);
    z = std::complex<float>(std::complex<double>(z) * replayTurn);
    if ((++replayCount & 255) == 0)
        replayTurn /= std::abs(replayTurn);
    const int event = detector->push(z);
    if (event > 0) {
        markStart = detector->lastUp() > detector->now() - 2 * detector->length()
                        ? detector->lastUp()
                        : detector->now();
    } else if (event < 0) {
        // The tone, from the phase turning during the mark.
        const std::complex<double> turn = detector->turn();
        if (std::abs(turn) > 0) {
            const double offset =
                std::arg(turn) * envelopeRate / (2 * std::numbers::pi * detector->turnLag());
            // A longer mark measures better: a dah counts three times a dit.
            const double length = detector->lastDown() - markStart;
            const double weight = std::clamp(length / (3.0 * detector->length()), 0.2, 1.0);
            toneHz += ToneLoopGain * weight * std::clamp(offset, -8.0, 8.0);
        }
        onMarkEnd(markStart, detector->lastDown());
    }
    if (detector->isOn()) {
        if (!finishing && detector->now() - markStart > SteadySeconds * envelopeRate) {
            // Key down for longer than any dah: a carrier, not Morse. What
            // it interrupted is not a character.
            steadyHz = toneHz;
            character.clear();
            characterOpen = false;
            release = true;
        }
    } else {
        checkGap();
    }
}

void MorseDecoder::Private::onMarkEnd(double start, double end)
{
    const double base = double(detectorStart);
    start += base;
    end += base;
    bool merged = false;
    if (!character.empty() && start - character.back().end < MinimumGapUnits * unit) {
        // A dropout inside a mark.
        character.back().end = end;
        merged = true;
    } else {
        if (end - start < shortestMark(unit, envelopeRate))
            return; // noise
        // The gap before this mark, with the mark before it, gives the unit.
        if (lastEnd > -1e8 && !recentMarks.empty()) {
            const Span &previous = recentMarks.back();
            const double len = previous.end - previous.start;
            const double gap = start - previous.end;
            const double markUnits = len >= DahUnits * unit ? 3 : 1;
            const double g = gap / unit;
            noteGap(g);
            if (wordOpen && g >= WordGapUnits * spacingUnits() / 3) {
                // A word gap that was not sure while it lasted.
                wordOpen = false;
                deliver(QLatin1Char(' '), seconds(previous.end),
                        seconds(previous.end + WordGapUnits * unit));
            }
            // Stretched spacing (Farnsworth) says nothing of the unit: only
            // the gaps inside characters count then.
            const bool stretched = spacingUnits() > StretchedSpacingUnits;
            if (g < (stretched ? CharacterGapUnits : WordGapUnits)) {
                pairs.push_back(
                    {len + gap, markUnits + (g < CharacterGapUnits ? 1 : 3), markUnits == 1});
                if (pairs.size() > size_t(SpeedPairs))
                    pairs.erase(pairs.begin());
                // A hand's dahs are 2.5 to 4 dits long: where the dahs
                // disagree with the dits, and there are dits enough, the
                // unit is theirs (with the gaps after them).
                double sum = 0, units = 0, ditSum = 0, ditUnits = 0;
                int dits = 0;
                for (const Pair &p : pairs) {
                    sum += p.length;
                    units += p.units;
                    if (p.dit) {
                        ditSum += p.length;
                        ditUnits += p.units;
                        ++dits;
                    }
                }
                if (dits >= SpeedDitPairs && units > ditUnits && ditSum > 0) {
                    const double dahUnit = (sum - ditSum) / (units - ditUnits);
                    if (std::abs(dahUnit / (ditSum / ditUnits) - 1) > HandDahDisagreement) {
                        sum = ditSum;
                        units = ditUnits;
                    }
                }
                if (pairs.size() >= 4 && units > 0) {
                    // Within reach of the speed found on the whole start
                    // (and of the range): far under the noise, marks that
                    // noise made would shorten the unit on and on.
                    unit = std::clamp(sum / units, std::max(minimumUnit(), foundUnit / 2),
                                      std::min(maximumUnit(), foundUnit * 2));
                    const int length = int(std::lround(unit));
                    if (std::abs(length - detector->length()) > 0.15 * detector->length())
                        detector->setLength(length);
                }
            }
        }
        character.push_back({start, end});
        characterOpen = true;
    }
    if (merged && !recentMarks.empty())
        recentMarks.back() = character.back();
    else
        recentMarks.push_back(character.back());
    if (recentMarks.size() > 4)
        recentMarks.erase(recentMarks.begin());
    lastEnd = character.back().end;
    if (marks.size() >= MaximumMarks)
        marks.remove(0, MaximumMarks / 4);
    const Interval interval{seconds(character.back().start), seconds(character.back().end)};
    if (merged && !marks.isEmpty())
        marks.last() = interval;
    else
        marks.append(interval);
}

// The gaps between characters (and words) give the spacing the sender
// keys: 3 units, or more with Farnsworth spacing (characters at one speed,
// the gaps between them at a slower one).
void MorseDecoder::Private::noteGap(double units)
{
    if (units < CharacterGapUnits || units >= MessageGapUnits * 3)
        return;
    spaces.push_back(units);
    if (spaces.size() > size_t(SpacingGaps))
        spaces.erase(spaces.begin());
}

// The gap between two characters, in units: the median of the latest ones
// (words are fewer than characters), 3 while there are none or near it.
double MorseDecoder::Private::spacingUnits() const
{
    if (spaces.empty())
        return 3;
    // The lower median: of a character gap and a word gap, the first.
    std::vector<double> sorted = spaces;
    const size_t middle = (sorted.size() - 1) / 2;
    std::nth_element(sorted.begin(), sorted.begin() + qsizetype(middle), sorted.end());
    const double median = sorted[middle];
    return median > StretchedSpacingUnits ? median : 3.0;
}

void MorseDecoder::Private::checkGap()
{
    if (unit <= 0)
        return;
    const double now = double(detectorStart) + detector->now();
    if (lastEnd < -1e8)
        return; // no mark yet
    const double since = lastEnd;
    const double gap = now - since;
    if (characterOpen && gap >= CharacterGapUnits * unit)
        completeCharacter();
    // Until a few gaps between characters have shown the spacing, a gap is
    // taken for a word's only once it is long even for stretched spacing
    // (or when the next mark comes).
    const double stretch = spacingUnits() / 3;
    const bool sure = spaces.size() >= size_t(SpacingGapsSure) || gap >= UnsureWordGapUnits * unit;
    if (wordOpen && sure && gap >= WordGapUnits * stretch * unit) {
        wordOpen = false;
        deliver(QLatin1Char(' '), seconds(lastEnd),
                seconds(lastEnd + WordGapUnits * stretch * unit));
    }
    // Two word gaps of quiet: the message is over. The next one may come at
    // another tone and speed, and is searched afresh.
    if (!finishing &&
        gap >= std::max(MessageGapUnits * stretch * unit, MessageGapSeconds * envelopeRate))
        release = true;
}

void MorseDecoder::Private::completeCharacter()
{
    characterOpen = false;
    if (character.empty())
        return;
    if (finishing) {
        // The input ended after the last mark by `heard` units. A mark would
        // have followed within a unit and a half if the character went on;
        // a recording that ends with the last mark's fall is whole. Key down
        // at the end, or a gap between the two, and more marks may have
        // followed: the character is not named.
        const double heard =
            (inputEndSeconds - seconds(character.back().end)) / std::max(unitSeconds(), 1e-9);
        if (heard < EndGapUnits && (heard >= EndFallUnits || keyDownAtEnd)) {
            cut = true;
            character.clear();
            return;
        }
    }
    int key = 1;
    QString code;
    const bool tooLong = character.size() > 8;
    for (const Span &m : character) {
        const bool dah = m.end - m.start >= DahUnits * unit;
        key = key << 1 | (dah ? 1 : 0);
        code += QLatin1Char(dah ? '-' : '.');
    }
    QChar c = tooLong || key >= 512 ? QChar() : codeTable()[size_t(key)];
    const double start = character.front().start, end = character.back().end;
    character.clear();
    if (c.isNull()) {
        ++unknown;
        c = QChar(UnnamedCharacter);
    } else {
        ++known;
    }
    wordOpen = true;
    deliver(c, seconds(start), seconds(end), code);
}

void MorseDecoder::Private::deliver(QChar c, double start, double end, const QString &code)
{
    if (c == QLatin1Char(' ') && (text.isEmpty() || text.endsWith(QLatin1Char(' '))))
        return;
    text.append(c);
    if (text.size() > MaximumText)
        text.remove(0, text.size() - MaximumText);
    if (fresh.size() >= MaximumPending)
        fresh.remove(0, MaximumPending / 4);
    const double wpm = unit > 0 ? 1.2 / unitSeconds() : 0;
    if (c != QLatin1Char(' ')) {
        // Keying heard: a steady tone before it is no longer what is heard.
        steadyHz = 0;
        lastToneHz = toneHz;
        lastUnitSeconds = unitSeconds();
        if (detector)
            levelRatio = detector->markLevel() / std::max(detector->noise(), 1e-12);
    }
    fresh.append(Symbol{c, start, end, code, wpm, locked ? toneHz : 0});
}

MorseDecoder::MorseDecoder(int sampleRate) : d(std::make_unique<Private>(sampleRate)) {}

MorseDecoder::~MorseDecoder() = default;

int MorseDecoder::sampleRate() const
{
    return d->rate;
}

void MorseDecoder::feed(const float *samples, qsizetype count)
{
    if (!samples || count <= 0 || d->finished)
        return;
    d->inputSamples += count;
    // The last milliseconds as they came, for finish(): the filters would
    // smear them.
    for (qsizetype i = std::max<qsizetype>(0, count - qsizetype(d->lastSamples.size())); i < count;
         ++i) {
        d->lastSamples[d->lastPosition] = samples[i];
        d->lastPosition = (d->lastPosition + 1) % d->lastSamples.size();
    }
    if (d->d1 == 1) {
        d->workBuffer.assign(samples, samples + count);
    } else {
        if (!d->primed)
            d->stage1.prime(samples[0]);
        d->workBuffer.clear();
        d->stage1.process(samples, count, d->workBuffer);
    }
    d->primed = true;
    d->run(d->workBuffer.data(), qsizetype(d->workBuffer.size()));
}

void MorseDecoder::finish()
{
    if (d->finished)
        return;
    d->finished = true;
    d->inputEndSeconds = double(d->inputSamples) / d->rate;
    if (!d->locked && d->workIndex > 0 && d->known + d->unknown == 0 && d->steadyHz == 0)
        d->searchQuiet();
    if (d->locked)
        d->keyDownAtEnd = d->keyIsDown();
    d->finishing = true;
    if (!d->locked)
        return;
    // Quiet through the whole chain, long enough to end the last character
    // and word; what the input did not hold is not decided on.
    const double unitSeconds = d->unit > 0 ? d->unitSeconds() : 1.2 / SlowestWpm;
    const double quiet = (WordGapUnits + 3) * unitSeconds + 0.2 + d->delaySeconds;
    std::vector<float> zeros(size_t(quiet * d->workRate) + 1, 0.0f);
    d->run(zeros.data(), qsizetype(zeros.size()));
    if (d->locked && !d->detector) {
        d->bootstrap(true);
        if (d->detector) {
            // The quiet was replayed with the rest; a little more ends the
            // last character (the decision needs the detector's length).
            for (int i = 0; i < 2 * d->detector->length() + 64; ++i)
                d->live(std::complex<float>(0));
        }
    }
    if (d->detector && d->characterOpen)
        d->completeCharacter();
}

void MorseDecoder::setExpected(double wordsPerMinute, double toneHz)
{
    d->expectedWpm = std::clamp(wordsPerMinute, 0.0, FastestWpm * 1.3);
    d->expectedToneHz = toneHz >= SearchLowHz && toneHz <= SearchHighHz ? toneHz : 0.0;
}

double MorseDecoder::steadyToneHz() const
{
    return d->steadyHz;
}

bool MorseDecoder::endedInCharacter() const
{
    return d->cut;
}

QList<MorseDecoder::Symbol> MorseDecoder::takeNew()
{
    QList<Symbol> result;
    result.swap(d->fresh);
    return result;
}

QString MorseDecoder::text() const
{
    return d->text.trimmed();
}

QList<MorseDecoder::Interval> MorseDecoder::marks() const
{
    return d->marks;
}

double MorseDecoder::wordsPerMinute() const
{
    if (d->detector && d->unit > 0)
        return 1.2 / d->unitSeconds();
    return d->lastUnitSeconds > 0 ? 1.2 / d->lastUnitSeconds : 0;
}

double MorseDecoder::toneHz() const
{
    return d->locked && d->detector ? d->toneHz : d->lastToneHz;
}

double MorseDecoder::confidence() const
{
    if (d->known == 0)
        return 0;
    const double share = double(d->known) / (d->known + d->unknown);
    return share * std::clamp((d->levelRatio - 1.5) / 3.0, 0.0, 1.0);
}

bool MorseDecoder::heardKeying() const
{
    return d->known > 0;
}
