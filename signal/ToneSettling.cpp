#include "ToneSettling.h"

bool ToneSettling::settles(double seconds, const ToneMeter::Reading &reading)
{
    if (!reading.usable()) {
        m_since = -1;
        m_position = -1;
        m_judged = false;
        return false;
    }
    if (m_since < 0 || reading.nearestPosition != m_position) {
        // A new tone, or one that moved to another entry: measured afresh.
        m_since = seconds;
        m_position = reading.nearestPosition;
        m_judged = false;
        return false;
    }
    // Not before its level was watched long enough to tell two tones that beat.
    if (m_judged || seconds - m_since < SettleSeconds || !reading.levelWatched)
        return false;
    m_judged = true;
    return true;
}

bool ToneSettling::settlesAtEnd(const ToneMeter::Reading &reading) const
{
    return reading.usable() && !m_judged;
}
