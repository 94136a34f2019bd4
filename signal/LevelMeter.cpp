#include "LevelMeter.h"

LevelMeter::LevelMeter(int) {}
void LevelMeter::feed(const float *, qsizetype) {}
double LevelMeter::peakDb() const { return -150; }
double LevelMeter::rmsDb() const { return -150; }
LevelMeter::Level LevelMeter::level() const { return Level::Silent; }
QString LevelMeter::text(Level) { return {}; }
