#pragma once

#include <QString>

#include <vector>

// The input level in words, for the window and the command line: it keeps the
// last ~300 ms of what it is fed.
class LevelMeter
{
public:
    enum class Level { Silent, TooLow, Good, Clipping };

    explicit LevelMeter(int sampleRate = 48000);

    void feed(const float *samples, qsizetype count);
    double peakDb() const; // dB full scale, -150 when nothing was fed
    double rmsDb() const;
    Level level() const;
    // « silence », « trop faible », « bon », « saturé »
    static QString text(Level level);
    // The peak to aim for, in dB full scale: loud enough to stand well above
    // the card's own noise, with room below clipping.
    static constexpr double TargetLowDb = -20;
    static constexpr double TargetHighDb = -6;
    // What to do about `level` (whose peak is `peakDb`), with the target
    // range; `betweenMessages`: a keyer was heard and is silent until its
    // next message, as it should be.
    static QString advice(Level level, double peakDb, bool betweenMessages = false);

private:
    std::vector<float> m_blockPeaks; // peak of each 10 ms block, newest last
    std::vector<double> m_blockEnergy;
    int m_blockLength = 480;
    int m_blockCount = 30;
    qsizetype m_next = 0;
    qsizetype m_filled = 0;
    int m_inBlock = 0;
    float m_peak = 0;
    double m_energy = 0;
};
