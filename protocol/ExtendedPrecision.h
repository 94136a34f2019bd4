#pragma once

#include <QtGlobal>

// Arithmetic in the x87 80-bit extended format (a 64-bit significand), done
// in integers so that every compiler and processor rounds the same way.
//
// Why it exists: the keyers are given their tone's half period as the
// truncated result of ((1 / f) * 1 000 000) / 2 computed in that format, each
// step rounded to 64 significant bits (half to even). Truncation keeps the
// last rounding visible (1000 Hz gives 499, not 500), so the frames must carry
// exactly that result: it is computed here step by step, not with the
// processor's own floating point, whose precision depends on the compiler and
// the processor.
namespace ExtendedPrecision {

// A value m * 2^e, with the top bit of m set (or 0).
struct Extended
{
    quint64 m = 0;
    int e = 0;
};

// 1 / d, rounded.
Extended reciprocal(quint32 d);
// x * k, rounded.
Extended times(const Extended &x, quint32 k);
// x / 2 (exact).
Extended halved(const Extended &x);
// The integer part of x (x >= 0).
quint64 truncated(const Extended &x);

} // namespace ExtendedPrecision
