#pragma once

#include <QByteArray>
#include <QString>

// What the KESTA26 Morse ID keyer and the KESTA37 mini repeater share: the
// Morse message, carried as a 192-byte block in three 65-byte text frames, and
// the timing head (tone, speed, interval) that opens both parameter frames.
namespace Keyer {

inline constexpr char FrameStart = 0x7C; // '|', first byte of every keyer frame
inline constexpr int MaxMessageLength = 192;
inline constexpr int TextFrameCount = 3;
inline constexpr int ChunkLength = MaxMessageLength / TextFrameCount; // 64
inline constexpr int TextFrameLength = 1 + ChunkLength;               // 65
inline constexpr int HeadLength = 7;
inline constexpr int IdKeyerFrameLength = 9;
inline constexpr int RepeaterFrameLength = 10;

// The characters the modules can key: space, letters, digits and
// " ' ( ) , - . / : ? (backspace is an editing key, not part of the text).
bool isAllowedCharacter(QChar c);
// Those characters as the user is told them, the space aside.
inline constexpr char AllowedCharactersText[] = "A-Z a-z 0-9 ' ( ) : , - / . ? \"";
// The part of a message that counts: without the characters up to 0x20
// (spaces, tabs, line breaks) at either end.
struct Span
{
    qsizetype start = 0;
    qsizetype length = 0;
};
Span trimmedSpan(QStringView text);
// The text with every character the modules cannot key removed, cut at
// MaxMessageLength characters. Whatever reaches a frame has passed here.
QString filterMessage(const QString &text);

// The message as the modules receive it: the allowed characters of the text,
// without the leading and trailing characters up to 0x20, at most
// MaxMessageLength of them. Empty when nothing is left.
QString keyedText(const QString &fieldText);
// The 192-byte message block: KeyedText padded with 0x00. Empty when
// KeyedText is.
QByteArray PadMessage(const QString &fieldText);
// Text frame k (1 to 3): 0x7C followed by bytes 64(k-1)+1 to 64k of the block.
QByteArray ChunkFrame(const QByteArray &block, int k);

// The tone's half period in microseconds, as the modules expect it: the
// quotient ((1 / f) * 1 000 000) / 2 with every step rounded to a 64-bit
// significand (round half to even), then truncated. This is not quite
// 500 000 / f: 1000 Hz gives 499 and 2000 Hz gives 249.
quint16 ToneHalfPeriod(int f);
// The tone the modules really key for `pageHz` on the page: 500 000 divided by
// the half period they are given (3000 Hz gives 3012.0 Hz). 0 when `pageHz`
// gives no half period.
double emittedToneHz(int pageHz);
// Hours and minutes of the repetition interval as minutes (0 to 5999).
int intervalMinutes(int hours, int minutes);

// The values of the fields the timing head carries.
struct Timing
{
    int toneHz = 800;
    int wordsPerMinute = 20;
    int hours = 0;
    int minutes = 15;
};

// The common head: 0x7C, half period (low, high), 0xC0, speed, interval in
// minutes (low, high).
QByteArray parameterHead(const Timing &timing);

struct IdKeyerSettings
{
    Timing timing;
    bool kBeep = false;        // "K" beep after the message
    bool idOnDemand = false;   // identification on demand
    bool idAtStart = false;    // identification at the start of the message
    bool beaconBeep = false;   // beacon synchronisation beep
    int beaconBeepSeconds = 5; // 1 to 10
};

// The ID keyer's 9-byte parameter frame: the head, the flags byte
// (bit 0 K beep, bit 1 on demand, bit 2 at start, bit 3 beacon beep) and the
// beacon beep duration.
QByteArray idKeyerParameterFrame(const IdKeyerSettings &settings);

// The flags' bits, shared by both parameter frames.
inline constexpr quint8 FlagKBeep = 0x01;
inline constexpr quint8 FlagIdOnDemand = 0x02;
inline constexpr quint8 FlagIdAtStart = 0x04;
inline constexpr quint8 FlagBeaconBeep = 0x08;

struct RepeaterSettings
{
    Timing timing;
    bool kBeep = false;
    double squelchSeconds = 3.0; // 0.5 to 10, one decimal
};

// The squelch delay in tenths of a second, rounded to the nearest tenth
// (a typed 2.3 is 23, although 2.3 * 10 is 22.999... in binary).
int squelchTenths(double seconds);

// The mini repeater's wake-up frame, sent before its text frames.
QByteArray wakeUpFrame();
// The mini repeater's 10-byte parameter frame: the head, the flags byte (its
// K beep, identification on demand and at the start always on), 0x00 and the
// squelch delay in tenths of a second.
QByteArray repeaterParameterFrame(const RepeaterSettings &settings);

} // namespace Keyer
