#include "ToneMeter.h"

#include "CtcssFrame.h"
#include "Dsp.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

// How it works. The input is brought to a working rate of 8 to 11 kHz (the
// whole table, up to 3650 Hz) and, through a low-pass that passes 300 Hz and
// stops from 700 Hz with 90 dB, to about 1 kHz for the sub-audible tones.
// Every 100 ms, once half a second is there, each path takes its last second
// (or what it has), windows it (Blackman-Harris: its side lobes are 92 dB
// down, so voice 45 Hz away from a 255 Hz tone does not leak into it),
// zero-pads it eight times and finds the highest peak of its band (60-300 Hz
// and 250-3600 Hz: they overlap, so that no tone falls between them),
// interpolated on the logarithm of its power. A peak on the edge of its band
// is a tone beyond it: it is looked for a little further (down to 40 Hz, up
// to 3800 Hz), measured there, and said to lie outside the range, or left to
// the other path. A path is steady when its last three estimates agree and
// its peak stands well above the band's median. A steady sub-audible tone is
// preferred (it comes mixed with voice), unless a steady tone above is 30 dB
// stronger. A second peak that stays beside the first (not one of its
// harmonics) is a second tone. A second tone nearer than that makes one peak
// with the first, so the level is watched too: every hop, the newest hop's
// sound taken at the tone's frequency gives the tone's amplitude, and a level
// that dips and comes back, deeper than the noise under the peak would make
// it, is two tones beating.
namespace {

constexpr double WorkRateTarget = 8000;
constexpr double SubRateTarget = 1000;
constexpr double HighHz = 3650;    // the working rate's low-pass passes up to here
constexpr double SubHighHz = 300;  // the sub-audible low-pass passes up to here
constexpr double FullLowHz = 250;  // the upper path's band starts below SubHighHz
constexpr double BeyondLowHz = 40; // how far beyond the range a tone is still measured
constexpr double BeyondHighHz = 3800;
constexpr double BeyondInnerHz = 20; // and beyond the edges between the paths
constexpr double EdgeMarginHz = 0.5; // a tone this far past an edge lies beyond it
constexpr double WindowSeconds = 1.0;
constexpr double MinimumSeconds = 0.5;
constexpr double HopSeconds = 0.1;
constexpr int Padding = 8;
constexpr double SteadyHz = 0.4;            // three estimates in a row within this
constexpr double SteadyPeakOverMedian = 30; // 15 dB in power
constexpr int SteadyCount = 3;
constexpr double SubAudibleMarginDb = 30;
constexpr double MinimumPower = 1e-20; // of an FFT bin: below, silence
// A second tone: a peak no more than 20 dB under the first, away from its
// main lobe (4 bins of the unpadded window for Blackman-Harris) and from its
// harmonics, in the same place over three estimates.
constexpr double SecondToneRatio = 0.01;
constexpr double MainLobeBins = 6;
constexpr double HarmonicHz = 2;
constexpr int MaximumHarmonic = 5;
constexpr double SecondSteadyHz = 1.0;
// The beat: the level of each hop over the last BeatHops (at least
// MinimumBeatHops while steady); a dip counts once the level is back above
// RecoveredFraction of its highest. The noise moves the level by about
// NoiseLevelFactor / sqrt(peak over median) (hop and window lengths, the
// window's noise bandwidth and the median of noise powers); a beat is
// NoiseSigmas times that at least.
constexpr int BeatHops = 30;
constexpr int MinimumBeatHops = 10;
constexpr double BeatTrackHz = 2; // the same tone from one hop to the next
constexpr int SettlingHops = 2;
constexpr double RecoveredFraction = 0.8;
constexpr double NoiseLevelFactor = 1.9;
constexpr double NoiseSigmas = 5;

int nextPowerOfTwo(int n)
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

struct Estimate
{
    double hz = 0;
    double levelDb = -150;
    double peakOverMedian = 0;
    double secondHz = 0; // a second tone beside it; 0: none
    double hopLevel = 0; // the tone's amplitude over the newest hop
};

// What a path searches, and whether a tone past each edge of its band lies
// outside the measured range (true) or belongs to the other path (false).
struct Band
{
    double low, high;
    bool lowIsRangeEdge, highIsRangeEdge;
};

// Whether `hz` is a harmonic of `of`, or `of` one of `hz`.
bool harmonic(double hz, double of)
{
    for (int n = 2; n <= MaximumHarmonic; ++n) {
        if (std::abs(hz - n * of) <= HarmonicHz || std::abs(of - n * hz) <= HarmonicHz)
            return true;
    }
    return false;
}

class Path
{
public:
    Path(double rate, Band band) : m_rate(rate), m_band(band)
    {
        m_capacity = size_t(std::lround(WindowSeconds * rate));
        m_ring.assign(m_capacity, 0.0f);
        m_fft = std::make_unique<Dsp::RealFft>(nextPowerOfTwo(int(m_capacity)) * Padding);
    }

    void push(const float *samples, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            m_ring[m_next] = samples[i];
            m_next = m_next + 1 == m_capacity ? 0 : m_next + 1;
        }
        m_filled = std::min(m_capacity, m_filled + count);
    }

    bool ready() const { return m_filled >= size_t(MinimumSeconds * m_rate); }

    Estimate estimate()
    {
        Estimate e;
        const size_t n = m_filled;
        if (m_window.size() != n)
            m_window = Dsp::blackmanHarris(int(n));
        float *in = m_fft->input();
        const int size = m_fft->size();
        std::fill(in, in + size, 0.0f);
        double windowSum = 0;
        for (size_t i = 0; i < n; ++i) {
            const size_t at = (m_next + m_capacity - n + i) % m_capacity;
            in[i] = m_ring[at] * m_window[i];
            windowSum += m_window[i];
        }
        const std::complex<float> *bins = m_fft->run();
        const auto bin = [&](double hz) { return hz * size / m_rate; };
        const double beyondLow = m_band.lowIsRangeEdge ? BeyondLowHz : m_band.low - BeyondInnerHz;
        const double beyondHigh =
            m_band.highIsRangeEdge ? BeyondHighHz : m_band.high + BeyondInnerHz;
        // The powers from beyond the low edge to beyond the high one; the
        // band itself within them.
        const int first = std::max(1, int(std::ceil(bin(beyondLow))));
        const int last = std::min(int(bin(beyondHigh)), size / 2 - 2);
        const int low = std::max(first, int(std::ceil(bin(m_band.low))));
        const int high = std::min(last, int(bin(m_band.high)));
        if (high <= low + 2)
            return e;
        const int count = last - first + 1;
        m_power.resize(size_t(count));
        for (int k = first; k <= last; ++k)
            m_power[size_t(k - first)] = std::norm(bins[k]);
        const auto power = [&](int k) { return m_power[size_t(k - first)]; };
        const auto highest = [&](int from, int to) {
            int best = from;
            for (int k = from + 1; k <= to; ++k) {
                if (power(k) > power(best))
                    best = k;
            }
            return best;
        };
        std::vector<double> sorted(m_power.begin() + (low - first),
                                   m_power.begin() + (high - first) + 1);
        std::nth_element(sorted.begin(), sorted.begin() + qsizetype(sorted.size() / 2),
                         sorted.end());
        const double median = sorted[sorted.size() / 2];
        int k = highest(low, high);
        // On an edge, or no tone within the band: a tone beyond it, if any,
        // is the one measured. A tone within the band always is (mains hum
        // below 60 Hz does not hide a sub-audible tone).
        if (k == low || k == high || !(power(k) >= SteadyPeakOverMedian * median)) {
            const int below = highest(first, low);
            const int above = highest(high, last);
            const int beyond = power(below) >= power(above) ? below : above;
            if (power(beyond) > power(k))
                k = beyond;
        }
        if (!(power(k) > MinimumPower))
            return e; // silence
        const auto vertex = [&](int at, double *peakLog) {
            const double a = std::log(std::norm(bins[at - 1]) + 1e-30);
            const double b = std::log(std::norm(bins[at]) + 1e-30);
            const double c = std::log(std::norm(bins[at + 1]) + 1e-30);
            const double offset = Dsp::parabolicOffset(a, b, c);
            // The peak's height at the interpolated vertex.
            *peakLog = b - 0.25 * (a - c) * offset;
            return (at + offset) * m_rate / size;
        };
        double peakLog = 0;
        e.hz = vertex(k, &peakLog);
        // Past an edge between the paths: the other path's tone.
        if ((!m_band.lowIsRangeEdge && e.hz < m_band.low - EdgeMarginHz) ||
            (!m_band.highIsRangeEdge && e.hz > m_band.high + EdgeMarginHz)) {
            e.hz = 0;
            return e;
        }
        // The tone's amplitude over the newest hop alone.
        const size_t hop = std::min(n, size_t(std::lround(HopSeconds * m_rate)));
        std::complex<double> z = 0;
        for (size_t i = n - hop; i < n; ++i) {
            const size_t at = (m_next + m_capacity - n + i) % m_capacity;
            z += double(m_ring[at]) *
                 std::polar(1.0, -2 * std::numbers::pi * e.hz * double(i) / m_rate);
        }
        e.hopLevel = 2 * std::abs(z) / double(std::max<size_t>(hop, 1));
        const double amplitude = 2 * std::sqrt(std::exp(peakLog)) / std::max(windowSum, 1e-12);
        e.levelDb = amplitude > 1e-7 ? 20 * std::log10(amplitude) : -150;
        e.peakOverMedian = median > 0 ? std::exp(peakLog) / median : 1e12;

        // The highest other peak of the band, away from the first's main lobe.
        const int lobe = int(std::ceil(MainLobeBins * size / double(n)));
        int second = -1;
        for (int j = low + 1; j < high; ++j) {
            if (std::abs(j - k) <= lobe || power(j) < power(j - 1) || power(j) < power(j + 1))
                continue;
            if (second < 0 || power(j) > power(second))
                second = j;
        }
        if (second >= 0 && power(second) >= SecondToneRatio * power(k) && median > 0 &&
            power(second) / median >= SteadyPeakOverMedian) {
            double secondLog = 0;
            const double hz = vertex(second, &secondLog);
            if (!harmonic(hz, e.hz))
                e.secondHz = hz;
        }
        return e;
    }

    void clear()
    {
        std::fill(m_ring.begin(), m_ring.end(), 0.0f);
        m_filled = 0;
        m_next = 0;
    }

private:
    double m_rate;
    Band m_band;
    size_t m_capacity = 0;
    std::vector<float> m_ring;
    size_t m_next = 0;
    size_t m_filled = 0;
    std::vector<float> m_window;
    std::vector<double> m_power;
    std::unique_ptr<Dsp::RealFft> m_fft;
};

// The last estimates of one path and whether they agree.
struct Track
{
    std::vector<Estimate> last;
    // The hop levels of the same tone, oldest first: two tones that beat
    // make the estimates wander enough for the track to be steady only at
    // times, so they are kept while the tone stays in place.
    std::vector<double> levels;
    int settling = 0; // hops left before the levels are kept
    void add(const Estimate &e)
    {
        const bool sameTone = !last.empty() && e.hz > 0 &&
                              e.peakOverMedian >= SteadyPeakOverMedian &&
                              std::abs(e.hz - last.back().hz) <= BeatTrackHz;
        last.push_back(e);
        if (last.size() > size_t(SteadyCount))
            last.erase(last.begin());
        if (!sameTone) {
            // The first hops of a tone may hold its start.
            levels.clear();
            settling = SettlingHops;
        } else if (settling > 0) {
            --settling;
        } else {
            levels.push_back(e.hopLevel);
            if (levels.size() > size_t(BeatHops))
                levels.erase(levels.begin());
        }
    }
    // How deep the level dipped between highs (a tone that ends only falls),
    // when deeper than the noise can make it; 0 otherwise.
    double beatDepth() const
    {
        if (levels.size() < size_t(MinimumBeatHops) || last.empty())
            return 0;
        const double highest = *std::max_element(levels.begin(), levels.end());
        size_t recovered = 0; // just after the last level back near the highest
        for (size_t i = 0; i < levels.size(); ++i) {
            if (levels[i] >= RecoveredFraction * highest)
                recovered = i + 1;
        }
        const double lowest =
            *std::min_element(levels.begin(), levels.begin() + qsizetype(recovered));
        if (!(highest + lowest > 0))
            return 0;
        const double depth = (highest - lowest) / (highest + lowest);
        const double noise =
            NoiseLevelFactor / std::sqrt(std::max(last.back().peakOverMedian, 1.0));
        return depth >= ToneMeter::BeatDepth && depth >= NoiseSigmas * noise ? depth : 0;
    }
    bool steady() const
    {
        if (last.size() < size_t(SteadyCount))
            return false;
        double lo = 1e300, hi = -1e300;
        for (const Estimate &e : last) {
            if (e.peakOverMedian < SteadyPeakOverMedian || e.hz <= 0)
                return false;
            lo = std::min(lo, e.hz);
            hi = std::max(hi, e.hz);
        }
        return hi - lo <= SteadyHz;
    }
    // The second tone beside the steady one, when it stayed in place.
    double secondHz() const
    {
        if (last.size() < size_t(SteadyCount))
            return 0;
        double lo = 1e300, hi = -1e300;
        for (const Estimate &e : last) {
            if (e.secondHz <= 0)
                return 0;
            lo = std::min(lo, e.secondHz);
            hi = std::max(hi, e.secondHz);
        }
        return hi - lo <= SecondSteadyHz ? last.back().secondHz : 0;
    }
};

} // namespace

struct ToneMeter::Private
{
    explicit Private(int requestedRate);

    int rate;
    int d1 = 1;
    double workRate = 8000;
    int d2 = 8;
    double subRate = 1000;
    Dsp::Decimator stage1, stage2;
    std::vector<float> work, sub;
    std::unique_ptr<Path> full, low;
    Track fullTrack, lowTrack;
    qint64 sinceEstimate = 0;
    qint64 hop = 0;
    Reading reading;
};

ToneMeter::Private::Private(int requestedRate)
    : rate(std::clamp(requestedRate, MinimumRate, MaximumRate))
{
    d1 = std::max(1, int(rate / WorkRateTarget));
    workRate = double(rate) / d1;
    if (d1 > 1)
        stage1 = Dsp::Decimator(Dsp::lowPass(rate, HighHz, workRate - HighHz, 80), d1);
    d2 = std::max(1, int(std::lround(workRate / SubRateTarget)));
    subRate = workRate / d2;
    stage2 = Dsp::Decimator(Dsp::lowPass(workRate, SubHighHz, subRate - SubHighHz, 90), d2);
    full = std::make_unique<Path>(workRate, Band{FullLowHz, RangeHighHz, false, true});
    low = std::make_unique<Path>(subRate, Band{RangeLowHz, SubHighHz, true, false});
    hop = qint64(std::lround(HopSeconds * rate));
}

ToneMeter::ToneMeter(int sampleRate) : d(std::make_unique<Private>(sampleRate)) {}

ToneMeter::~ToneMeter() = default;

void ToneMeter::feed(const float *samples, qsizetype count)
{
    // In hops, so that an estimate is made every HopSeconds of input.
    while (count > 0) {
        const qsizetype n = std::min<qsizetype>(count, d->hop - d->sinceEstimate);
        const float *workSamples = samples;
        size_t workCount = size_t(n);
        if (d->d1 > 1) {
            d->work.clear();
            d->stage1.process(samples, n, d->work);
            workSamples = d->work.data();
            workCount = d->work.size();
        }
        d->full->push(workSamples, workCount);
        d->sub.clear();
        d->stage2.process(workSamples, qsizetype(workCount), d->sub);
        d->low->push(d->sub.data(), d->sub.size());
        samples += n;
        count -= n;
        d->sinceEstimate += n;
        if (d->sinceEstimate < d->hop)
            continue;
        d->sinceEstimate = 0;
        if (!d->full->ready() || !d->low->ready())
            continue;
        d->fullTrack.add(d->full->estimate());
        d->lowTrack.add(d->low->estimate());
        // Two tones that beat make the estimates wander: the tone stays the
        // same all the same, and is steady as long as it beats.
        const bool fullSteady = d->fullTrack.steady() || d->fullTrack.beatDepth() > 0;
        const bool lowSteady = d->lowTrack.steady() || d->lowTrack.beatDepth() > 0;
        const Estimate &f = d->fullTrack.last.back();
        const Estimate &l = d->lowTrack.last.back();
        const Estimate *chosen = nullptr;
        // A steady sub-audible tone is what is measured, even under louder
        // voice, unless it is far weaker than a steady tone above (what is
        // left of a loud high tone through the low-pass, or hum).
        if (fullSteady && !(lowSteady && l.levelDb >= f.levelDb - SubAudibleMarginDb))
            chosen = &f;
        else if (lowSteady)
            chosen = &l;
        if (chosen && chosen->levelDb < MinimumToneDb)
            chosen = nullptr;
        Reading r;
        if (chosen) {
            r.steady = true;
            // The mean of the agreeing estimates.
            const Track &track = chosen == &f ? d->fullTrack : d->lowTrack;
            double sum = 0;
            for (const Estimate &e : track.last)
                sum += e.hz;
            r.hz = sum / double(track.last.size());
            r.levelDb = chosen->levelDb;
            r.outsideRange = r.hz < RangeLowHz - EdgeMarginHz || r.hz > RangeHighHz + EdgeMarginHz;
            r.secondHz = track.secondHz();
            r.secondTone = r.secondHz > 0;
            r.beatDepth = r.secondTone ? 0 : track.beatDepth();
            r.levelWatched = track.levels.size() >= size_t(MinimumBeatHops);
        } else {
            const Estimate &louder = f.levelDb >= l.levelDb ? f : l;
            r.hz = louder.hz;
            r.levelDb = louder.levelDb;
        }
        r.nearestPosition = nearestPosition(r.hz);
        r.nearestHz = r.nearestPosition >= 0 ? tableHz(r.nearestPosition) : 0;
        r.deviationHz = r.nearestPosition >= 0 ? r.hz - r.nearestHz : 0;
        // Another entry as near, give or take what the meter can tell.
        if (r.nearestPosition >= 0) {
            for (int i = 0; i < Ctcss::ToneCount; ++i) {
                if (i != r.nearestPosition && std::abs(std::abs(tableHz(i) - r.hz) -
                                                       std::abs(r.deviationHz)) < 2 * AmbiguousHz)
                    r.otherPosition = i;
            }
        }
        d->reading = r;
    }
}

ToneMeter::Reading ToneMeter::reading() const
{
    return d->reading;
}

void ToneMeter::reset()
{
    const int rate = d->rate;
    d = std::make_unique<Private>(rate);
}

double ToneMeter::tableHz(int position)
{
    const QStringList &table = Ctcss::CtcssTable();
    if (position < 0 || position >= table.size())
        return 0;
    const QString &text = table.at(position);
    qsizetype end = 0;
    while (end < text.size() && (text.at(end).isDigit() || text.at(end) == QLatin1Char('.')))
        ++end;
    double hz = text.left(end).toDouble();
    if (text.mid(end).startsWith(QLatin1String("Khz"), Qt::CaseInsensitive))
        hz *= 1000;
    return hz;
}

int ToneMeter::nearestPosition(double hz)
{
    if (!(hz > 0))
        return -1;
    int best = -1;
    double distance = 0;
    for (int i = 0; i < Ctcss::ToneCount; ++i) {
        const double e = std::abs(tableHz(i) - hz);
        if (best < 0 || e < distance) {
            best = i;
            distance = e;
        }
    }
    return best;
}
