#pragma once

#include <QByteArray>
#include <QString>
#include <array>

// The KESTA15 programmable 8-channel sequencer's requests. Every request opens
// with 0xFD; every reply opens with the start byte 0xFF (see ReplyState).
//
//   identify   0xFD 0xFC     reply: the identification text, ended by 0xFF
//   read       0xFD 0xFD     reply: channel count, then Tempo 1 to Tempo 7
//   write      0xFD 0xFB, then after a pause the 9-byte frame 'P', channel
//              count, Tempo 1 to Tempo 7; reply: the 8 stored bytes, laid out
//              as the read reply
namespace Sequencer {

inline constexpr char RequestByte = char(0xFD);
inline constexpr char IdentifyCommand = char(0xFC);
inline constexpr char ReadCommand = char(0xFD);
inline constexpr char WriteCommand = char(0xFB);
inline constexpr char SettingsCommand = 0x50; // 'P'

inline constexpr int TempoCount = 7;
// Bytes collected after the start byte that complete each reply.
inline constexpr int IdentifyReplyLength = 50;
inline constexpr int SettingsReplyLength = 1 + TempoCount;
// The module needs this long after the write announce before the settings.
inline constexpr int WriteAnnounceMs = 800;

// The settings as the page holds them: channel count and seven delays.
struct Settings
{
    int channels = 0;
    std::array<int, TempoCount> tempos{};

    // Each value held within its field's bounds (Limits::Channels,
    // Limits::Tempo), as the page's fields show a reply.
    Settings clamped() const;
};

QByteArray identifyRequest();
QByteArray readRequest();
QByteArray writeAnnounce();
// 'P', then each value's low 8 bits.
QByteArray settingsFrame(const Settings &settings);

// The settings in a read or write reply (at least SettingsReplyLength bytes
// after the start byte); each value is the byte as it came.
Settings parseSettings(const QByteArray &reply);

// Whether the bytes of a settings answer (SettingsReplyLength bytes after the
// start byte) can be the module's settings. They cannot when every one of them
// is a printable character: that is text (a piece of the identification that
// came late), and a channel count of 32 or more, on a module of 8 channels.
// Any other value is settings as the module holds them, however odd; the
// page's fields hold them within their bounds.
bool couldBeSettings(const QByteArray &reply);

// The module's identification bytes as text: the module speaks the Windows-1252
// code page, one character per byte.
QString decodeText(const QByteArray &bytes);

} // namespace Sequencer
