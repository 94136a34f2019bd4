/*
 * Builds the byte strings sent to the module and turns its replies into settings or text, keeping
 * no state between calls. A write sends writeAnnounce() and later settingsFrame(); its reply goes
 * through parseSettings(), which keeps raw bytes, and Settings::clamped() then brings them within
 * bounds.
 */
#include "SequencerProtocol.h"

#include "Limits.h"

#include <algorithm>

namespace Sequencer {

namespace {

// Windows-1252 differs from Latin-1 only between 0x80 and 0x9F. The five codes
// it leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls
// of the same value, as Windows itself does.
constexpr char16_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 0x98
};

QByteArray bytes(std::initializer_list<char> list)
{
    return QByteArray(list.begin(), qsizetype(list.size()));
}

} // namespace

QByteArray identifyRequest()
{
    return bytes({RequestByte, IdentifyCommand});
}

QByteArray readRequest()
{
    return bytes({RequestByte, ReadCommand});
}

QByteArray writeAnnounce()
{
    return bytes({RequestByte, WriteCommand});
}

QByteArray settingsFrame(const Settings &settings)
{
    QByteArray frame;
    frame.reserve(1 + SettingsReplyLength);
    frame.append(SettingsCommand);
    // The mask wraps instead of limiting: 258 would go out as 2.
    frame.append(char(settings.channels & 0xFF));
    for (const int tempo : settings.tempos)
        frame.append(char(tempo & 0xFF));
    return frame;
}

Settings parseSettings(const QByteArray &reply)
{
    Settings settings;
    // A short reply gives all zeros, never a partly filled result.
    if (reply.size() < SettingsReplyLength)
        return settings;
    // Through quint8 because char may be signed: 0xFA must read as 250, not -6.
    settings.channels = quint8(reply[0]);
    for (int i = 0; i < TempoCount; ++i)
        settings.tempos[size_t(i)] = quint8(reply[i + 1]);
    return settings;
}

bool couldBeSettings(const QByteArray &reply)
{
    constexpr quint8 FirstPrintable = 0x20;
    constexpr quint8 Delete = 0x7F;
    // One byte outside the printable range is enough to accept: a count of 8 passes at once, while
    // the eight characters "KESTA15 " are refused. Bytes from 0x80 up count as printable here, and
    // an empty reply is refused.
    return !std::all_of(reply.begin(), reply.end(), [](char c) {
        const auto byte = quint8(c);
        return byte >= FirstPrintable && byte != Delete;
    });
}

QString decodeText(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = quint8(c);
        // 0x80 takes entry 0, the euro sign; 0xE9 lies outside the table and is already its own
        // code point.
        if (byte >= 0x80 && byte <= 0x9F)
            text.append(QChar(HighControls[byte - 0x80]));
        else
            text.append(QChar(char16_t(byte)));
    }
    return text;
}

Settings Settings::clamped() const
{
    // Works on a copy, so the caller keeps the values as received.
    Settings held;
    held.channels = std::clamp(channels, Limits::Channels.minimum, Limits::Channels.maximum);
    for (size_t i = 0; i < tempos.size(); ++i)
        held.tempos[i] = std::clamp(tempos[i], Limits::Tempo.minimum, Limits::Tempo.maximum);
    return held;
}

} // namespace Sequencer
