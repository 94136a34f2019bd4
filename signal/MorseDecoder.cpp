#include "MorseDecoder.h"

struct MorseDecoder::Private
{
    int sampleRate = 48000;
};

MorseDecoder::MorseDecoder(int sampleRate) : d(std::make_unique<Private>())
{
    d->sampleRate = sampleRate;
}
MorseDecoder::~MorseDecoder() = default;
int MorseDecoder::sampleRate() const { return d->sampleRate; }
void MorseDecoder::feed(const float *, qsizetype) {}
void MorseDecoder::finish() {}
QList<MorseDecoder::Symbol> MorseDecoder::takeNew() { return {}; }
QString MorseDecoder::text() const { return {}; }
QList<MorseDecoder::Interval> MorseDecoder::marks() const { return {}; }
double MorseDecoder::wordsPerMinute() const { return 0; }
double MorseDecoder::toneHz() const { return 0; }
double MorseDecoder::confidence() const { return 0; }
bool MorseDecoder::heardKeying() const { return false; }
