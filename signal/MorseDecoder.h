#pragma once

#include <QList>
#include <QString>

#include <memory>

// A streaming decoder of keyed Morse (CW) tones. It finds the keyed tone by
// itself (300 to 3600 Hz), follows it when it drifts, estimates the speed by
// itself (5 to 50 WPM) and decodes with an envelope filter matched to the
// estimated dit length and decision levels that follow the signal and the
// noise. Characters are looked up in the International code of Morse::code().
//
// Feed it blocks of any size; memory use stays bounded however long it runs.
// A character is available at most about a second after its last mark ends.
class MorseDecoder
{
public:
    static constexpr int MinimumRate = 8000;
    static constexpr int MaximumRate = 96000;

    explicit MorseDecoder(int sampleRate); // MinimumRate .. MaximumRate
    ~MorseDecoder();
    MorseDecoder(const MorseDecoder &) = delete;
    MorseDecoder &operator=(const MorseDecoder &) = delete;

    int sampleRate() const;

    // What the module should key, when it is known: the first hypothesis for
    // the tone and the speed (0: unknown). Only a clear signal overrides it.
    void setExpected(double wordsPerMinute, double toneHz);

    void feed(const float *samples, qsizetype count);
    // End of the input: decides what is still pending (the last character).
    void finish();

    // What a code with no character (a prosign such as SK, the error sign)
    // is given as: it is kept, so that a check never passes over it.
    static constexpr char16_t UnnamedCharacter = 0xFFFD;

    struct Symbol
    {
        QChar character;  // ' ' for a word gap; UnnamedCharacter for a code
                          // that names no character
        double start = 0; // seconds from the first sample fed
        double end = 0;
        QString code;              // its marks, '.' and '-'; empty for a word gap
        double wordsPerMinute = 0; // the speed it was decided with
        double toneHz = 0;         // the tone it was heard on
    };
    // The characters decoded since the last call.
    QList<Symbol> takeNew();
    // Everything decoded so far: upper case, single spaces, trimmed.
    QString text() const;

    struct Interval
    {
        double start = 0; // seconds from the first sample fed
        double end = 0;
    };
    // The key-down intervals received so far (the most recent ones, bounded).
    QList<Interval> marks() const;

    double wordsPerMinute() const; // measured (PARIS); 0 while unknown
    double toneHz() const;         // measured; 0 while no tone is found
    double confidence() const;     // 0 .. 1
    bool heardKeying() const;      // at least one character decoded
    // A steady tone that is not keyed (a carrier, a CTCSS tone): its
    // frequency, 0 when there is none.
    double steadyToneHz() const;
    // After finish(): the input ended inside a character, whose marks are
    // not given (the message was cut).
    bool endedInCharacter() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
