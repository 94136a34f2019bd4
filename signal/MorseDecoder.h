#pragma once

#include <QList>
#include <QString>

#include <memory>

// A streaming decoder of keyed Morse (CW) tones. It finds the keyed tone by
// itself (300 to 3600 Hz; DC, hum and sub-audible tones are filtered out
// first), follows it when it drifts, estimates the speed by itself (5 to 50
// WPM) from the keying (not from noise ahead of it) and decodes with an
// envelope filter matched to the estimated dit length and decision levels
// that follow the signal and the noise. Characters are looked up in the
// International code of Morse::code().
//
// Each message is decoded on its own: after two word gaps of quiet (and at
// least a second) the tone and the speed are searched again, so that the
// next message may come at another tone or speed.
//
// Feed it blocks of any size; memory use and the work per second of input
// stay bounded however long it runs. A character is available at most about
// a second after its last mark ends (a short message's: once it is over).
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
    // the tone and the speed (0: unknown). A keyed tone within 60 Hz of the
    // expected one is taken before any other; another is taken only once it
    // has been keyed alone for seconds. The expected speed is tried with the
    // others and decides where the rhythm alone cannot.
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

    // Measured (PARIS) on the message being decoded, else on the last one
    // decoded; 0 while none was.
    double wordsPerMinute() const;
    // Likewise: the tone of the message being decoded, else of the last one
    // (a new message's tone replaces it as soon as it is decoded).
    double toneHz() const;
    double confidence() const; // 0 .. 1
    bool heardKeying() const;  // at least one character decoded
    // A steady tone that is not keyed (a carrier, a CTCSS tone),
    // heard since the last character decoded: its frequency (62 Hz up), 0
    // when there is none. A steady tone is never decoded as characters.
    double steadyToneHz() const;
    // After finish(): the input ended inside a character, whose marks are
    // not given (the message was cut).
    bool endedInCharacter() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
