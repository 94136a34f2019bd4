#pragma once

#include "ToneMeter.h"

// When a KESTA23 tone is measured well enough to be judged, for the window
// and kesta-cli alike: usable (steady, within the range measured) on one
// table entry for SettleSeconds, its level watched long enough to tell two
// tones that beat. A tone that stops or moves to another entry is measured
// afresh and judged again once settled. At the end of the sound (a recording,
// the time given) a usable tone not judged yet is judged as it is.
class ToneSettling
{
public:
    // « une seconde stable »
    static constexpr double SettleSeconds = 1.0;

    // The meter's reading after `seconds` of sound: true when the tone
    // settles now (once per tone).
    bool settles(double seconds, const ToneMeter::Reading &reading);
    // At the end of the sound, `reading` the last one: whether it is judged.
    bool settlesAtEnd(const ToneMeter::Reading &reading) const;
    // The tone heard now was judged.
    bool judged() const { return m_judged; }

private:
    double m_since = -1; // when the tone heard now became usable
    int m_position = -1;
    bool m_judged = false;
};
