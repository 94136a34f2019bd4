#include "KeyerEncoding.h"

#include <QtAlgorithms>

#include <cmath>

namespace Keyer {

namespace {

constexpr char ParameterMarker = char(0xC0);
constexpr char WakeUpCommand = char(0xAA);
constexpr int MicrosecondsPerSecond = 1000000;

// Binary floating point with a 64-bit significand (the x87 extended format),
// done in integers so that every compiler and processor rounds the same way.
// A value is m * 2^e with the top bit of m set.
struct Extended
{
    quint64 m = 0;
    int e = 0;
};

// Just enough of a 128-bit unsigned integer for exact products and quotients.
struct Wide
{
    quint64 hi = 0;
    quint64 lo = 0;

    int bitLength() const
    {
        if (hi)
            return 128 - qCountLeadingZeroBits(hi);
        return lo ? 64 - qCountLeadingZeroBits(lo) : 0;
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

// The allowed characters of `text`, at most `limit` of them.
QString keepAllowed(const QString &text, qsizetype limit)
{
    QString kept;
    kept.reserve(qMin(text.size(), limit));
    for (const QChar c : text) {
        if (kept.size() == limit)
            break;
        if (isAllowedCharacter(c))
            kept.append(c);
    }
    return kept;
}

// The integer part of x (x >= 0).
quint64 truncated(const Extended &x)
{
    if (x.e >= 0)
        return x.e >= 64 ? 0 : x.m << x.e; // far beyond any half period
    return x.e <= -64 ? 0 : x.m >> -x.e;
}

} // namespace

bool isAllowedCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '"' || u == '\'' || u == '(' || u == ')' ||
           (u >= ',' && u <= ':') || // , - . / 0-9 :
           u == '?' || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

QString filterMessage(const QString &text)
{
    return keepAllowed(text, MaxMessageLength);
}

QString keyedText(const QString &fieldText)
{
    const QString text = keepAllowed(fieldText, fieldText.size());
    const Span kept = trimmedSpan(text);
    return text.mid(kept.start, qMin(kept.length, qsizetype(MaxMessageLength)));
}

Span trimmedSpan(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 0x20)
        --last;
    return {first, last - first};
}

QByteArray PadMessage(const QString &fieldText)
{
    const QString text = keyedText(fieldText);
    if (text.isEmpty())
        return {};
    // Only ASCII characters pass the filter: Latin-1 is the byte itself.
    QByteArray block = text.toLatin1();
    block.append(MaxMessageLength - block.size(), '\0');
    return block;
}

QByteArray ChunkFrame(const QByteArray &block, int k)
{
    Q_ASSERT(k >= 1 && k <= TextFrameCount);
    QByteArray frame(1, FrameStart);
    frame += block.mid(qsizetype(ChunkLength) * (k - 1), ChunkLength);
    frame.append(TextFrameLength - frame.size(), '\0');
    return frame;
}

quint16 ToneHalfPeriod(int f)
{
    if (f <= 0)
        return 0;
    Extended x = reciprocal(quint32(f));
    x = times(x, MicrosecondsPerSecond);
    --x.e; // halving is exact
    return quint16(truncated(x));
}

double emittedToneHz(int pageHz)
{
    if (pageHz <= 0)
        return 0;
    const quint16 halfPeriod = ToneHalfPeriod(pageHz);
    return halfPeriod > 0 ? 500000.0 / halfPeriod : 0;
}

int intervalMinutes(int hours, int minutes)
{
    return hours * 60 + minutes;
}

QByteArray parameterHead(const Timing &timing)
{
    const quint16 halfPeriod = ToneHalfPeriod(timing.toneHz);
    const int interval = intervalMinutes(timing.hours, timing.minutes);
    QByteArray head;
    head.reserve(HeadLength);
    head.append(FrameStart);
    head.append(char(halfPeriod & 0xFF));
    head.append(char(halfPeriod >> 8));
    head.append(ParameterMarker);
    head.append(char(timing.wordsPerMinute & 0xFF));
    head.append(char(interval & 0xFF));
    head.append(char((interval >> 8) & 0xFF));
    return head;
}

QByteArray idKeyerParameterFrame(const IdKeyerSettings &settings)
{
    quint8 flags = 0;
    if (settings.kBeep)
        flags |= FlagKBeep;
    if (settings.idOnDemand)
        flags |= FlagIdOnDemand;
    if (settings.idAtStart)
        flags |= FlagIdAtStart;
    if (settings.beaconBeep)
        flags |= FlagBeaconBeep;
    QByteArray frame = parameterHead(settings.timing);
    frame.append(char(flags));
    frame.append(char(settings.beaconBeepSeconds & 0xFF));
    return frame;
}

int squelchTenths(double seconds)
{
    constexpr double MaxTenths = 255; // one byte
    if (!(seconds > 0))               // also NaN
        return 0;
    return int(std::round(qMin(seconds * 10.0, MaxTenths)));
}

QByteArray wakeUpFrame()
{
    QByteArray frame(1, FrameStart);
    frame.append(WakeUpCommand);
    return frame;
}

QByteArray repeaterParameterFrame(const RepeaterSettings &settings)
{
    // The repeater always identifies on demand and at the start of its message.
    quint8 flags = FlagIdOnDemand | FlagIdAtStart;
    if (settings.kBeep)
        flags |= FlagKBeep;
    QByteArray frame = parameterHead(settings.timing);
    frame.append(char(flags));
    frame.append('\0');
    frame.append(char(squelchTenths(settings.squelchSeconds)));
    return frame;
}

} // namespace Keyer
