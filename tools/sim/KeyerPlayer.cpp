/*
 * Turns the frames sent to a keyer into readable lines, followed by "malformed" lines for whatever
 * breaks the format. describe() picks the handler by frame size alone: 2 bytes are a wake-up, 65 a
 * piece of text, 9 or 10 the parameters. The text pieces gather in m_block, which the handlers
 * share, and the parameter frame expects to find it full. An upload therefore has to arrive in
 * order, three text frames and then the parameters. A wake-up, a frame of unknown size or a long
 * gap empties the block and starts the count afresh.
 */
#include "KeyerPlayer.h"

#include <cmath>

namespace {

constexpr quint8 Start = 0x7C;
constexpr quint8 WakeUp = 0xAA;
constexpr quint8 Marker = 0xC0;
// One start byte and 64 bytes of text; three such frames fill the block of 192.
constexpr int TextFrameSize = 65;
constexpr int TextFrames = 3;
constexpr int BlockSize = 192;
constexpr int IdKeyerSize = 9;
constexpr int RepeaterSize = 10;

// Half periods in microseconds of the tones 3000 Hz and 800 Hz, truncated.
constexpr int MinHalfPeriod = 500000 / 3000;
// The limits come to 166 and 625 µs. Truncation widens the upper end slightly: 166 µs is 3012 Hz
// and still passes.
constexpr int MaxHalfPeriod = 500000 / 800;

// Bits of the flags byte, index 7 of a parameter frame. Bits 4 to 7 have to be clear.
constexpr quint8 KBeepBit = 0x01;
constexpr quint8 OnDemandBit = 0x02;
constexpr quint8 AtStartBit = 0x04;
constexpr quint8 BeaconBit = 0x08;

// Goes through quint8 because a plain char may be signed, and 0xC0 would then compare as -64. The
// index is not checked, so callers settle the frame's size first.
quint8 at(const QByteArray &frame, int index)
{
    return quint8(frame.at(index));
}

// The characters the keyers can send in Morse.
bool keyable(quint8 c)
{
    static const QByteArray set = " \"'(),-./0123456789:?ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                  "abcdefghijklmnopqrstuvwxyz";
    return c != 0 && set.contains(char(c));
}

// Bytes as readable text: keyable characters as they are, others as \xNN.
QString shown(const QByteArray &bytes)
{
    QString out;
    for (const char ch : bytes) {
        const quint8 c = quint8(ch);
        if (keyable(c))
            out += QLatin1Char(ch);
        else
            out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

QString malformed(const QString &module, const QString &why)
{
    return QStringLiteral("%1: malformed frame (%2)").arg(module, why);
}

} // namespace

// The start byte is tested only here; describe() does not look at it again.
bool KeyerPlayer::accepts(const QByteArray &frame) const
{
    return !frame.isEmpty() && at(frame, 0) == Start;
}

QStringList KeyerPlayer::describe(const QByteArray &frame, QByteArray *reply)
{
    Q_UNUSED(reply); // the keyers never answer
    // The timer restarts with each frame, so this measures the pause between two frames, not the
    // length of the upload. Text from an upload broken off earlier must not count towards the next
    // one. Before the first frame the timer is invalid and nothing is cleared.
    if (m_sinceLast.isValid() && m_sinceLast.elapsed() > UploadGapMs)
        m_block.clear();
    m_sinceLast.start();

    switch (frame.size()) {
    case 2:
        m_block.clear();
        if (at(frame, 1) != WakeUp)
            return {malformed(QStringLiteral("KESTA37"),
                              QStringLiteral("2 bytes, but 0x%1 is not the wake-up 0xAA")
                                  .arg(at(frame, 1), 2, 16, QLatin1Char('0')))};
        return {QStringLiteral("KESTA37: wake-up")};
    case TextFrameSize:
        return describeText(frame);
    case IdKeyerSize:
    case RepeaterSize:
        return describeParameters(frame);
    default:
        m_block.clear();
        return {malformed(
            QStringLiteral("keyer"),
            QStringLiteral("%1 bytes; a keyer frame has 2, 9, 10 or 65").arg(frame.size()))};
    }
}

bool KeyerPlayer::messageComplete() const
{
    return m_block.size() == BlockSize;
}

QStringList KeyerPlayer::describeText(const QByteArray &frame)
{
    // The extra frame's text is not kept, and the whole message goes too, so parameters arriving
    // next are reported as following 0 of 3 text frames.
    if (messageComplete()) {
        m_block.clear();
        return {malformed(QStringLiteral("keyer"),
                          QStringLiteral("a fourth text frame after a whole message"))};
    }
    const QByteArray chunk = frame.mid(1);
    m_block += chunk;
    // Counts the piece just added: after the second frame, 128 / 64 = 2.
    const int k = int(m_block.size() / (TextFrameSize - 1));
    // Zero bytes are left out of the display, or the padding of a short message would fill the
    // line with escapes.
    QStringList lines = {QStringLiteral("keyer: text frame %1 of %2: \"%3\"")
                             .arg(k)
                             .arg(TextFrames)
                             .arg(shown(QByteArray(chunk).replace('\0', QByteArray())))};
    if (!messageComplete())
        return lines;

    // The message ends at the first 0x00; without one it fills all 192 bytes.
    const qsizetype end = m_block.indexOf('\0');
    const QByteArray message = end < 0 ? m_block : m_block.left(end);
    lines << QStringLiteral("keyer: message (%1 characters): \"%2\"")
                 .arg(message.size())
                 .arg(shown(message));
    if (message.isEmpty())
        lines << malformed(QStringLiteral("keyer"), QStringLiteral("the message is empty"));
    // From the end mark on, only zeros may follow. A message of 12 characters leaves 180 bytes, so
    // fewer than 180 zeros means stray data.
    if (end >= 0 && m_block.mid(end).count('\0') != m_block.size() - end)
        lines << malformed(QStringLiteral("keyer"),
                           QStringLiteral("bytes after the 0x00 that ends the message"));
    // Only the first bad byte is reported, with its position counted from 1.
    for (qsizetype i = 0; i < message.size(); ++i) {
        if (!keyable(quint8(message.at(i)))) {
            lines << malformed(QStringLiteral("keyer"),
                               QStringLiteral("byte 0x%1 at position %2 cannot be keyed")
                                   .arg(quint8(message.at(i)), 2, 16, QLatin1Char('0'))
                                   .arg(i + 1));
            break;
        }
    }
    if (message.startsWith(' ') || message.endsWith(' '))
        lines << malformed(QStringLiteral("keyer"),
                           QStringLiteral("the message starts or ends with a space"));
    return lines;
}

// Decodes the values even when some are wrong. Problems are collected apart and appended last, so
// the readings come first and the complaints after them.
QStringList KeyerPlayer::describeParameters(const QByteArray &frame)
{
    const bool repeater = frame.size() == RepeaterSize;
    const QString module = repeater ? QStringLiteral("KESTA37") : QStringLiteral("KESTA26");
    QStringList problems;
    if (!messageComplete())
        problems << QStringLiteral("parameters after %1 of the %2 text frames")
                        .arg(m_block.size() / (TextFrameSize - 1))
                        .arg(TextFrames);
    // Cleared only after the check above has used its size; the next upload then starts empty.
    m_block.clear();

    if (at(frame, 3) != Marker)
        problems << QStringLiteral("byte 4 is 0x%1, not 0xC0")
                        .arg(at(frame, 3), 2, 16, QLatin1Char('0'));
    // Two-byte values come low byte first: 0xF4 0x01 is 500 µs, which is shown as 1000 Hz.
    const int halfPeriod = at(frame, 1) | (at(frame, 2) << 8);
    const int wpm = at(frame, 4);
    const int minutes = at(frame, 5) | (at(frame, 6) << 8);
    const quint8 flags = at(frame, 7);

    QStringList lines;
    // Zero is caught first because the frequency is found by dividing by it.
    if (halfPeriod == 0) {
        problems << QStringLiteral("tone half period 0");
    } else {
        // The module toggles its output every half period.
        const int hz = int(std::lround(500000.0 / halfPeriod));
        lines << QStringLiteral("%1: tone %2 Hz (half period %3 µs)")
                     .arg(module)
                     .arg(hz)
                     .arg(halfPeriod);
        if (halfPeriod < MinHalfPeriod || halfPeriod > MaxHalfPeriod)
            problems << QStringLiteral("half period %1 µs: the tone is outside 800 to 3000 Hz")
                            .arg(halfPeriod);
    }
    lines << QStringLiteral("%1: speed %2 WPM").arg(module).arg(wpm);
    if (wpm < 5 || wpm > 50)
        problems << QStringLiteral("speed %1 outside 5 to 50").arg(wpm);
    // 90 minutes reads as 1:30.
    lines << QStringLiteral("%1: interval %2:%3 (%4 min)")
                 .arg(module)
                 .arg(minutes / 60)
                 .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                 .arg(minutes);
    if (minutes > 99 * 60 + 59)
        problems << QStringLiteral("interval %1 min beyond 99:59").arg(minutes);
    lines << QStringLiteral("%1: K beep %2, ID on demand %3, ID at start of message %4, "
                            "beacon beep %5")
                 .arg(module, onOff(flags & KBeepBit), onOff(flags & OnDemandBit),
                      onOff(flags & AtStartBit), onOff(flags & BeaconBit));
    if (flags & 0xF0)
        problems
            << QStringLiteral("flags 0x%1 set bits 4 to 7").arg(flags, 2, 16, QLatin1Char('0'));

    if (repeater) {
        const quint8 reserved = at(frame, 8);
        const int tenths = at(frame, 9);
        lines << QStringLiteral("%1: squelch %2 s").arg(module).arg(tenths / 10.0, 0, 'f', 1);
        // ID on demand and ID at start have to be set and the beacon bit clear. The K beep bit is
        // free, which leaves 0x06 and 0x07.
        if ((flags & (OnDemandBit | AtStartBit)) != (OnDemandBit | AtStartBit) ||
            (flags & BeaconBit))
            problems << QStringLiteral("the repeater's flags must be 0x06 or 0x07, not 0x%1")
                            .arg(flags, 2, 16, QLatin1Char('0'));
        if (reserved != 0)
            problems << QStringLiteral("byte 9 is 0x%1, not 0x00")
                            .arg(reserved, 2, 16, QLatin1Char('0'));
        if (tenths < 5 || tenths > 100)
            problems << QStringLiteral("squelch %1 tenths outside 5 to 100").arg(tenths);
    } else {
        // The same index holds the beacon time here but a reserved zero in the 10-byte frame.
        const int seconds = at(frame, 8);
        lines << QStringLiteral("%1: beacon beep %2 s").arg(module).arg(seconds);
        if (seconds < 1 || seconds > 10)
            problems << QStringLiteral("beacon beep %1 s outside 1 to 10").arg(seconds);
    }
    for (const QString &problem : std::as_const(problems))
        lines << malformed(module, problem);
    return lines;
}
