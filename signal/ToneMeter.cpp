#include "ToneMeter.h"

struct ToneMeter::Private
{
    int sampleRate = 48000;
};

ToneMeter::ToneMeter(int sampleRate) : d(std::make_unique<Private>())
{
    d->sampleRate = sampleRate;
}
ToneMeter::~ToneMeter() = default;
void ToneMeter::feed(const float *, qsizetype) {}
ToneMeter::Reading ToneMeter::reading() const { return {}; }
void ToneMeter::reset() {}
double ToneMeter::tableHz(int) { return 0; }
int ToneMeter::nearestPosition(double) { return -1; }
