/*
 * Designs filters and windows and runs them over streams of samples: FIR low-passes that also thin
 * the stream out, a recursive high-pass, and a real FFT through FFTW. lowPass() gives taps of the
 * kind a Decimator or ComplexDecimator takes. The filters keep their history between calls, so a
 * stream may come in pieces of any length, but each stream needs its own object. Where there is a
 * prime(), it belongs before the first sample.
 */
#include "Dsp.h"

#include <fftw3.h>

#include <cmath>
#include <mutex>
#include <numbers>

namespace Dsp {

namespace {

// Sums the power series of the modified Bessel function I0, each term being the one before times
// (x / 2k) squared. It stops once a term adds less than 1e-12 of the sum, or after 49 terms.
double besselI0(double x)
{
    double sum = 1, term = 1;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < sum * 1e-12)
            break;
    }
    return sum;
}

std::mutex &planLock()
{
    // Shared by all RealFft objects: FFTW's planner works on global state, so plans may not be
    // made or destroyed on two threads at once.
    static std::mutex lock;
    return lock;
}

} // namespace

std::vector<float> lowPass(double rate, double passHz, double stopHz, double attenuationDb)
{
    const double pi = std::numbers::pi;
    const double transition = 2 * pi * (stopHz - passHz) / rate;
    // Kaiser's estimate of the length. For 60 to 120 Hz at 8000 samples a second and 60 dB, the
    // transition is 0.0471 radians, which gives 483 + 1 = 484 taps, made 485 below.
    int length = int(std::ceil((attenuationDb - 8) / (2.285 * transition))) + 1;
    length |= 1; // odd: a whole-sample delay
    const double beta = attenuationDb > 50   ? 0.1102 * (attenuationDb - 8.7)
                        : attenuationDb > 21 ? 0.5842 * std::pow(attenuationDb - 21, 0.4) +
                                                   0.07886 * (attenuationDb - 21)
                                             : 0.0;
    const double cutoff = (passHz + stopHz) / 2 / rate; // cycles a sample
    const double middle = (length - 1) / 2.0;
    std::vector<double> taps(static_cast<size_t>(length));
    double sum = 0;
    for (int i = 0; i < length; ++i) {
        const double t = i - middle;
        const double sinc = t == 0 ? 2 * cutoff : std::sin(2 * pi * cutoff * t) / (pi * t);
        const double r = t / middle;
        // At the ends, rounding could bring 1 - r * r just under 0, whose root is NaN.
        const double window = besselI0(beta * std::sqrt(std::max(0.0, 1 - r * r))) / besselI0(beta);
        taps[size_t(i)] = sinc * window;
        sum += taps[size_t(i)];
    }
    std::vector<float> result(taps.size());
    // The taps then add up to 1, which is the gain at 0 Hz.
    for (size_t i = 0; i < taps.size(); ++i)
        result[i] = float(taps[i] / sum);
    return result;
}

Decimator::Decimator(std::vector<float> taps, int factor)
    : m_taps(std::move(taps)), m_history(2 * m_taps.size(), 0.0f), m_factor(factor)
{}

void Decimator::process(const float *in, qsizetype count, std::vector<float> &out)
{
    const size_t n = m_taps.size();
    for (qsizetype i = 0; i < count; ++i) {
        // Each sample is stored twice, n apart, so that the last n always lie in one run from
        // m_position. With 3 taps and slot 0 just written, the run is slots 1, 2, 3, and slot 3
        // holds the newest.
        m_history[m_position] = in[i];
        m_history[m_position + n] = in[i];
        m_position = m_position + 1 == n ? 0 : m_position + 1;
        // The phase carries over between calls: the first output comes with input number m_factor,
        // wherever the pieces are split.
        if (++m_phase < m_factor)
            continue;
        m_phase = 0;
        // Oldest first from m_position; taps are symmetric.
        const float *h = m_history.data() + m_position;
        float acc = 0;
        for (size_t k = 0; k < n; ++k)
            acc += h[k] * m_taps[k];
        out.push_back(acc);
    }
}

void Decimator::prime(float value)
{
    std::fill(m_history.begin(), m_history.end(), value);
}

HighPass::HighPass(double rate, double cornerHz, int order)
{
    // Butterworth: the poles' angles from the axis are (2k - 1) pi / 2n.
    const double pi = std::numbers::pi;
    const double w = 2 * pi * cornerHz / rate;
    const double c = std::cos(w);
    for (int k = 1; k <= order / 2; ++k) {
        // Each pole pair gets its own Q. For order 6 they are 0.518, 0.707 and 1.93, and only
        // together do they give the flat Butterworth response.
        const double q = 1 / (2 * std::cos((2 * k - 1) * pi / (2 * order)));
        const double alpha = std::sin(w) / (2 * q);
        const double a0 = 1 + alpha;
        Section s;
        s.b0 = (1 + c) / 2 / a0;
        s.b1 = -(1 + c) / a0;
        s.b2 = s.b0;
        s.a1 = -2 * c / a0;
        s.a2 = (1 - alpha) / a0;
        m_sections.push_back(s);
    }
}

void HighPass::prime(double value)
{
    // A constant input gives 0 out of the first section, nothing after it.
    for (Section &s : m_sections) {
        // The state that a constant input settles to: b0 * value + s1 is 0, and since b1 = -2 *
        // b0, the next s1 comes out the same.
        s.s1 = -s.b0 * value;
        s.s2 = s.b2 * value;
        value = 0;
    }
}

void HighPass::process(float *samples, qsizetype count)
{
    for (Section &s : m_sections) {
        for (qsizetype i = 0; i < count; ++i) {
            const double x = samples[i];
            const double y = s.b0 * x + s.s1;
            // s1 must be updated before s2, as it needs the s2 of the previous sample.
            s.s1 = s.b1 * x - s.a1 * y + s.s2;
            s.s2 = s.b2 * x - s.a2 * y;
            samples[i] = float(y);
        }
    }
}

ComplexDecimator::ComplexDecimator(std::vector<float> taps, int factor)
    : m_taps(std::move(taps)), m_re(2 * m_taps.size(), 0.0f), m_im(2 * m_taps.size(), 0.0f),
      m_factor(factor)
{}

// Uses the same doubled ring as Decimator, for two parts that share one position. `out` is left
// untouched when the result is false.
bool ComplexDecimator::push(float re, float im, std::complex<float> *out)
{
    const size_t n = m_taps.size();
    m_re[m_position] = m_re[m_position + n] = re;
    m_im[m_position] = m_im[m_position + n] = im;
    m_position = m_position + 1 == n ? 0 : m_position + 1;
    if (++m_phase < m_factor)
        return false;
    m_phase = 0;
    const float *a = m_re.data() + m_position;
    const float *b = m_im.data() + m_position;
    float sr = 0, si = 0;
    for (size_t k = 0; k < n; ++k) {
        sr += a[k] * m_taps[k];
        si += b[k] * m_taps[k];
    }
    *out = {sr, si};
    return true;
}

RealFft::RealFft(int size) : m_size(size)
{
    std::lock_guard guard(planLock());
    m_in = fftwf_alloc_real(size_t(size));
    m_out = reinterpret_cast<std::complex<float> *>(fftwf_alloc_complex(size_t(size) / 2 + 1));
    // FFTW_DESTROY_INPUT lets a run overwrite the input, so it must be filled in whole before each
    // run().
    m_plan = fftwf_plan_dft_r2c_1d(size, m_in, reinterpret_cast<fftwf_complex *>(m_out),
                                   FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    std::fill(m_in, m_in + size, 0.0f);
}

RealFft::~RealFft()
{
    std::lock_guard guard(planLock());
    fftwf_destroy_plan(static_cast<fftwf_plan>(m_plan));
    fftwf_free(m_in);
    fftwf_free(m_out);
}

const std::complex<float> *RealFft::run()
{
    fftwf_execute(static_cast<fftwf_plan>(m_plan));
    // This is the object's own buffer: the next run() overwrites it, and it ends with the object.
    return m_out;
}

std::vector<float> blackmanHarris(int size)
{
    std::vector<float> w(static_cast<size_t>(size));
    const double pi = std::numbers::pi;
    for (int i = 0; i < size; ++i) {
        // Divided by size, not size - 1: the window is periodic, as an FFT takes it.
        const double x = 2 * pi * i / size;
        w[size_t(i)] = float(0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) -
                             0.01168 * std::cos(3 * x));
    }
    return w;
}

std::vector<float> hann(int size)
{
    std::vector<float> w(static_cast<size_t>(size));
    const double pi = std::numbers::pi;
    for (int i = 0; i < size; ++i)
        w[size_t(i)] = float(0.5 - 0.5 * std::cos(2 * pi * i / size));
    return w;
}

double binFromTurn(int bin, std::complex<double> turn)
{
    // Half a window apart, a tone of b bins turns by pi * b.
    const double pi = std::numbers::pi;
    // An odd bin turns by an extra half circle, taken off here. A tone at 5.2 bins seen in bin 5
    // has an arg of -0.8 pi; less pi and wrapped, that is 0.2 pi, so 5.2.
    double d = std::arg(turn) - pi * (bin % 2);
    d = std::remainder(d, 2 * pi);
    return bin + d / pi;
}

double parabolicOffset(double a, double b, double c)
{
    const double d = a - 2 * b + c;
    // No maximum here (flat or a valley), so there is no vertex to move to.
    if (d >= 0)
        return 0;
    return qBound(-0.5, 0.5 * (a - c) / d, 0.5);
}

} // namespace Dsp
