#pragma once

#include <QtGlobal>

#include <memory>

// Measures one steady tone from 60 to 3600 Hz to a hundredth of a hertz or so
// and names the nearest entry of the KESTA23 tone table. For the sub-audible
// tones (under 300 Hz) it listens through a low-pass filter, so that voice
// from a receiver above 300 Hz does not disturb it.
class ToneMeter
{
public:
    static constexpr int MinimumRate = 8000;
    static constexpr int MaximumRate = 96000;

    explicit ToneMeter(int sampleRate); // MinimumRate .. MaximumRate
    ~ToneMeter();
    ToneMeter(const ToneMeter &) = delete;
    ToneMeter &operator=(const ToneMeter &) = delete;

    void feed(const float *samples, qsizetype count);

    struct Reading
    {
        bool steady = false;      // false: no steady tone (yet)
        double hz = 0;            // measured frequency
        double levelDb = -150;    // level of the tone, dB full scale (sine peak 1 = 0 dB)
        int nearestPosition = -1; // position in the KESTA23 table (Ctcss::CtcssTable)
        double nearestHz = 0;     // that entry's frequency
        double deviationHz = 0;   // hz - nearestHz
    };
    Reading reading() const;
    void reset();

    // A tone weaker than this (dB full scale) is taken for silence: a muted
    // input or a null device leaves only rounding dust, whose strongest bin is
    // no tone, however steady it looks.
    static constexpr double MinimumToneDb = -70.0;

    // The frequency of the table entry at `position` (0 .. Ctcss::ToneCount - 1),
    // read from its text ("1Khz" is 1000, "1750 Eu Tone" 1750).
    static double tableHz(int position);
    // The table entry nearest to `hz` (-1 when `hz` <= 0).
    static int nearestPosition(double hz);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
