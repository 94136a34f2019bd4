#pragma once

#include <QtGlobal>

#include <memory>

// Measures one steady tone from 60 to 3600 Hz to a hundredth of a hertz or so
// and names the nearest entry of the KESTA23 tone table. For the sub-audible
// tones (under 300 Hz) it listens through a low-pass filter, so that voice
// from a receiver above 300 Hz does not disturb it. It says when the tone
// lies outside that range (down to 40 Hz and up to 3800 Hz it still measures
// it), when a second tone is heard with it (a few hertz away at least: two
// tones nearer than that merge into one peak, which never reads steady when
// they are about as loud), and when the tone lies so near the middle between
// two table entries that it names neither for sure.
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
        // The tone lies outside RangeLowHz .. RangeHighHz (a steady reading
        // all the same; its nearest entry means little).
        bool outsideRange = false;
        // A second steady tone heard with it, and its frequency.
        bool secondTone = false;
        double secondHz = 0;
        // Within AmbiguousHz of the middle between two entries: the other
        // one, else -1.
        int otherPosition = -1;
        // The tone's level beats: a second tone so near it (a few hertz or
        // less, 254.1 with 255 Hz) that both make one peak, which alone reads
        // steady when one is some decibels weaker. How deep the level dips
        // (0 to 1); 0 when it does not beat, or not yet measurably.
        double beatDepth = 0;
        // The level has been watched long enough for beatDepth to tell.
        bool levelWatched = false;

        // A tone to judge: steady and within the range measured. A tone
        // outside it (mains hum at 50 Hz, a whistle) is no KESTA23's: nothing
        // usable was heard, never a difference nor « Conforme ».
        bool usable() const { return steady && hz > 0 && !outsideRange; }
    };
    Reading reading() const;
    void reset();

    // A tone weaker than this (dB full scale) is taken for silence: a muted
    // input or a null device leaves only rounding dust, whose strongest bin is
    // no tone, however steady it looks.
    static constexpr double MinimumToneDb = -70.0;

    // A level that dips this deep (the second tone 20 dB under the first or
    // louder), well beyond what the noise heard makes it do, is a beat.
    static constexpr double BeatDepth = 0.1;

    // The range measured (the documented one); a tone outside is said so.
    static constexpr double RangeLowHz = 60;
    static constexpr double RangeHighHz = 3600;
    // Nearer than this to the middle between two entries, a reading names
    // neither for sure: a few times what the meter can tell.
    static constexpr double AmbiguousHz = 0.05;

    // The frequency of the table entry at `position` (0 .. Ctcss::ToneCount - 1),
    // read from its text ("1Khz" is 1000, "1750 Eu Tone" 1750).
    static double tableHz(int position);
    // The table entry nearest to `hz` (-1 when `hz` <= 0).
    static int nearestPosition(double hz);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
