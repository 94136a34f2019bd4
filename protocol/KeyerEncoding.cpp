/*
 * Turns a keyer's message and settings into the bytes of its frames. PadMessage() filters, trims,
 * cuts and zero-fills the text into one block, which ChunkFrame() then slices into text frames.
 * Both parameter frames start from parameterHead() and append their own flags and last bytes.
 * Speed, interval and beep duration are masked to their width without a range check, so callers
 * must pass values within bounds.
 */
#include "KeyerEncoding.h"

#include "ExtendedPrecision.h"

#include <cmath>

namespace Keyer {

namespace {

constexpr char ParameterMarker = char(0xC0);
constexpr char WakeUpCommand = char(0xAA);
constexpr int MicrosecondsPerSecond = 1000000;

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
    // Filtering runs without a limit and the cut comes last, so that leading spaces do not use up
    // the length: 10 spaces and 192 letters keep all 192 letters, where filterMessage() would keep
    // 182.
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
    // Stopping at first gives a blank text the length 0 instead of a negative one.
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
    // keyedText() has already capped the length, so the count is 0 at the least.
    block.append(MaxMessageLength - block.size(), '\0');
    return block;
}

QByteArray ChunkFrame(const QByteArray &block, int k)
{
    Q_ASSERT(k >= 1 && k <= TextFrameCount);
    QByteArray frame(1, FrameStart);
    // For k = 2 this takes bytes 64 to 127, counted from 0. Past the end of a short block mid()
    // returns what is left, and the zeros below still fill the frame.
    frame += block.mid(qsizetype(ChunkLength) * (k - 1), ChunkLength);
    frame.append(TextFrameLength - frame.size(), '\0');
    return frame;
}

quint16 ToneHalfPeriod(int f)
{
    if (f <= 0)
        return 0;
    using namespace ExtendedPrecision;
    // The result fits 16 bits from 8 Hz up (62500); 7 Hz would need about 71428.
    return quint16(truncated(halved(times(reciprocal(quint32(f)), MicrosecondsPerSecond))));
}

double emittedToneHz(int pageHz)
{
    if (pageHz <= 0)
        return 0;
    const quint16 halfPeriod = ToneHalfPeriod(pageHz);
    // Above 500 000 Hz the half period truncates to 0, which must not become a divisor.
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
    // Low byte first, like the half period: 99 h 59 min is 5999, or 0x176F, sent as 6F 17.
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
    // The cap comes before the conversion, so the result fits its byte: 30 s would be 300 tenths
    // and gives 255.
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
    // Fills the place where the ID keyer's frame has its beep duration, so that the squelch delay
    // lands in the tenth byte.
    frame.append('\0');
    frame.append(char(squelchTenths(settings.squelchSeconds)));
    return frame;
}

} // namespace Keyer
