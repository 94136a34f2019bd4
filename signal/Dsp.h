#pragma once

// Small building blocks shared by the decoder and the meter: low-pass FIR
// design (Kaiser window), a decimating FIR, a high-pass IIR, and FFTW plans
// made safely.

#include <QtGlobal>

#include <complex>
#include <vector>

namespace Dsp {

// A linear-phase low-pass FIR for `rate`: passes up to `passHz`, stops from
// `stopHz` with `attenuationDb` (Kaiser window design). Unit gain at 0 Hz.
std::vector<float> lowPass(double rate, double passHz, double stopHz, double attenuationDb);

// Real input, real output, one output every `factor` inputs.
class Decimator
{
public:
    Decimator() = default;
    Decimator(std::vector<float> taps, int factor);
    int factor() const { return m_factor; }
    // Group delay in input samples.
    double delay() const { return (double(m_taps.size()) - 1) / 2; }
    // Appends the outputs of `count` inputs to `out`.
    void process(const float *in, qsizetype count, std::vector<float> &out);
    // Fills the history with `value`, as if it had always been the input: a
    // DC offset at the start then gives no step.
    void prime(float value);

private:
    std::vector<float> m_taps;
    std::vector<float> m_history; // twice the taps, for contiguous dot products
    size_t m_position = 0;
    int m_factor = 1;
    int m_phase = 0;
};

// Complex input, complex output, one output every `factor` inputs.
class ComplexDecimator
{
public:
    ComplexDecimator() = default;
    ComplexDecimator(std::vector<float> taps, int factor);
    double delay() const { return (double(m_taps.size()) - 1) / 2; }
    // One input; true with `out` set when an output is due.
    bool push(float re, float im, std::complex<float> *out);

private:
    std::vector<float> m_taps;
    std::vector<float> m_re, m_im;
    size_t m_position = 0;
    int m_factor = 1;
    int m_phase = 0;
};

// A Butterworth high-pass of an even `order` (second-order sections) at
// `cornerHz`, for `rate`: removes DC and mains hum before a search.
class HighPass
{
public:
    HighPass() = default;
    HighPass(double rate, double cornerHz, int order);
    // Starts as if `value` had always been the input (no step from a DC offset).
    void prime(double value);
    // Filters `count` samples in place.
    void process(float *samples, qsizetype count);

private:
    struct Section
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double s1 = 0, s2 = 0;
    };
    std::vector<Section> m_sections;
};

// A real-to-complex FFT of a fixed size through FFTW (single precision). Plans
// are made and destroyed under a lock, as FFTW requires.
class RealFft
{
public:
    explicit RealFft(int size);
    ~RealFft();
    RealFft(const RealFft &) = delete;
    RealFft &operator=(const RealFft &) = delete;
    int size() const { return m_size; }
    float *input() { return m_in; }
    // Runs the FFT of input(); returns size() / 2 + 1 bins.
    const std::complex<float> *run();

private:
    int m_size = 0;
    float *m_in = nullptr;
    std::complex<float> *m_out = nullptr;
    void *m_plan = nullptr;
};

// The Blackman-Harris (4 terms) window of `size` points.
std::vector<float> blackmanHarris(int size);
// The Hann window of `size` points.
std::vector<float> hann(int size);

// The frequency, in bins (fractional), of a tone found in bin `bin` of two
// FFTs of the same window `hop` = size / 2 apart, from `turn`, the product of
// the later bin with the conjugate of the earlier one (summed over pairs).
double binFromTurn(int bin, std::complex<double> turn);

// The vertex of the parabola through (-1, a), (0, b), (1, c): an offset in
// -0.5 .. 0.5.
double parabolicOffset(double a, double b, double c);

} // namespace Dsp
