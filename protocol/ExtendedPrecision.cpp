#include "ExtendedPrecision.h"

#include <QtAlgorithms>

namespace ExtendedPrecision {

namespace {

// Just enough of a 128-bit unsigned integer for exact products and quotients.
struct Wide
{
    quint64 hi = 0;
    quint64 lo = 0;

    int bitLength() const
    {
        if (hi)
            return 128 - int(qCountLeadingZeroBits(hi));
        return lo ? 64 - int(qCountLeadingZeroBits(lo)) : 0;
    }
    bool bit(int i) const { return i >= 64 ? (hi >> (i - 64)) & 1 : (lo >> i) & 1; }
    void setBit(int i)
    {
        if (i >= 64)
            hi |= quint64(1) << (i - 64);
        else
            lo |= quint64(1) << i;
    }
    // Whether any of the bits below bit n is set.
    bool anyBelow(int n) const
    {
        if (n <= 0)
            return false;
        if (n >= 128)
            return hi || lo;
        if (n > 64)
            return lo || (hi & ((quint64(1) << (n - 64)) - 1));
        if (n == 64)
            return lo != 0;
        return (lo & ((quint64(1) << n) - 1)) != 0;
    }
    Wide shiftedRight(int n) const
    {
        if (n <= 0)
            return *this;
        if (n >= 128)
            return {};
        if (n >= 64)
            return {0, hi >> (n - 64)};
        return {hi >> n, (lo >> n) | (hi << (64 - n))};
    }
};

// The exact product of a 64-bit and a 32-bit number.
Wide multiply(quint64 a, quint32 b)
{
    const quint64 low = (a & 0xFFFFFFFFu) * b;
    const quint64 high = (a >> 32) * b;
    Wide r;
    r.lo = low + (high << 32);
    r.hi = (high >> 32) + (r.lo < low ? 1 : 0);
    return r;
}

// Rounds v * 2^e to the nearest Extended, ties to even; `inexact` says that
// the exact value lies a little above v * 2^e (a division's remainder).
Extended roundToExtended(const Wide &v, int e, bool inexact)
{
    const int length = v.bitLength();
    if (length == 0)
        return {};
    if (length <= 64) {
        // Every caller hands over more than 64 bits whenever the value is inexact.
        const int up = 64 - length;
        return {v.lo << up, e - up};
    }
    const int drop = length - 64;
    quint64 m = v.shiftedRight(drop).lo;
    const bool half = v.bit(drop - 1);
    const bool aboveHalf = v.anyBelow(drop - 1) || inexact;
    e += drop;
    if (half && (aboveHalf || (m & 1))) {
        if (++m == 0) {
            m = quint64(1) << 63;
            ++e;
        }
    }
    return {m, e};
}

} // namespace

// 1 / d, rounded.
Extended reciprocal(quint32 d)
{
    // Long division of 2^127 by d: far more quotient bits than the
    // significand keeps, and the remainder tells whether anything was left.
    constexpr int Scale = 127;
    Wide q;
    quint64 r = 0;
    for (int i = Scale; i >= 0; --i) {
        r = (r << 1) | (i == Scale ? 1 : 0);
        if (r >= d) {
            r -= d;
            q.setBit(i);
        }
    }
    return roundToExtended(q, -Scale, r != 0);
}

// x * k, rounded.
Extended times(const Extended &x, quint32 k)
{
    return roundToExtended(multiply(x.m, k), x.e, false);
}

Extended halved(const Extended &x)
{
    // Exact: only the exponent changes.
    return {x.m, x.e - 1};
}

// The integer part of x (x >= 0).
quint64 truncated(const Extended &x)
{
    if (x.e >= 0)
        return x.e >= 64 ? 0 : x.m << x.e; // far beyond any half period
    return x.e <= -64 ? 0 : x.m >> -x.e;
}

} // namespace ExtendedPrecision
