#include "ToneMeter.h"

#include "CtcssFrame.h"
#include "Dsp.h"

#include <algorithm>
#include <cmath>
#include <vector>

// How it works. The input is brought to a working rate of 8 to 11 kHz (the
// whole table, up to 3650 Hz) and, through a low-pass that passes 300 Hz and
// stops from 700 Hz with 90 dB, to about 1 kHz for the sub-audible tones.
// Every 100 ms, once half a second is there, each path takes its last second
// (or what it has), windows it (Blackman-Harris: its side lobes are 92 dB
// down, so voice 45 Hz away from a 255 Hz tone does not leak into it),
// zero-pads it eight times and finds the highest peak of its band (60-262 Hz,
// 300-3650 Hz), interpolated on the logarithm of its power. A path is steady
// when its last three estimates agree and its peak stands well above the
// band's median. A steady sub-audible tone is preferred (it comes mixed with
// voice), unless a steady tone above is 30 dB stronger.
namespace {

constexpr double WorkRateTarget = 8000;
constexpr double SubRateTarget = 1000;
constexpr double HighHz = 3650;
constexpr double SubLowHz = 60;
constexpr double SubHighHz = 300;   // the low-pass passes up to here
constexpr double SubSearchHz = 262; // the highest sub-audible tone is 255 Hz
constexpr double WindowSeconds = 1.0;
constexpr double MinimumSeconds = 0.5;
constexpr double HopSeconds = 0.1;
constexpr int Padding = 8;
constexpr double SteadyHz = 0.4;            // three estimates in a row within this
constexpr double SteadyPeakOverMedian = 30; // 15 dB in power
constexpr int SteadyCount = 3;
constexpr double SubAudibleMarginDb = 30;
constexpr double MinimumPower = 1e-20; // of an FFT bin: below, silence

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
};

class Path
{
public:
    Path(double rate, double low, double high) : m_rate(rate), m_low(low), m_high(high)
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
        const int low = std::max(1, int(std::ceil(m_low * size / m_rate)));
        const int high = std::min(int(m_high * size / m_rate), size / 2 - 1);
        if (high <= low + 2)
            return e;
        const int count = high - low + 1;
        m_power.resize(size_t(count));
        for (int k = low; k <= high; ++k)
            m_power[size_t(k - low)] = std::norm(bins[k]);
        const auto best = std::max_element(m_power.begin(), m_power.end());
        if (!(*best > MinimumPower))
            return e; // silence
        const int k = low + int(best - m_power.begin());
        std::vector<double> sorted = m_power;
        std::nth_element(sorted.begin(), sorted.begin() + qsizetype(sorted.size() / 2),
                         sorted.end());
        const double median = sorted[sorted.size() / 2];
        const double a = std::log(std::norm(bins[k - 1]) + 1e-30);
        const double b = std::log(std::norm(bins[k]) + 1e-30);
        const double c = std::log(std::norm(bins[k + 1]) + 1e-30);
        const double offset = Dsp::parabolicOffset(a, b, c);
        e.hz = (k + offset) * m_rate / size;
        // The peak's height at the interpolated vertex.
        const double peakLog = b - 0.25 * (a - c) * offset;
        const double amplitude = 2 * std::sqrt(std::exp(peakLog)) / std::max(windowSum, 1e-12);
        e.levelDb = amplitude > 1e-7 ? 20 * std::log10(amplitude) : -150;
        e.peakOverMedian = median > 0 ? std::exp(peakLog) / median : 1e12;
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
    double m_low, m_high;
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
    void add(const Estimate &e)
    {
        last.push_back(e);
        if (last.size() > size_t(SteadyCount))
            last.erase(last.begin());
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
    full = std::make_unique<Path>(workRate, SubHighHz, HighHz);
    low = std::make_unique<Path>(subRate, SubLowHz, SubSearchHz);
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
        const bool fullSteady = d->fullTrack.steady();
        const bool lowSteady = d->lowTrack.steady();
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
        } else {
            const Estimate &louder = f.levelDb >= l.levelDb ? f : l;
            r.hz = louder.hz;
            r.levelDb = louder.levelDb;
        }
        r.nearestPosition = nearestPosition(r.hz);
        r.nearestHz = r.nearestPosition >= 0 ? tableHz(r.nearestPosition) : 0;
        r.deviationHz = r.nearestPosition >= 0 ? r.hz - r.nearestHz : 0;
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
