#pragma once

#include <QByteArray>
#include <QStringList>

// The KESTA23 CTCSS micro generator takes one 2-byte frame: 'I' followed by the
// position of the tone in the module's own tone table.
namespace Ctcss {

inline constexpr char FrameCommand = 0x49; // 'I'
inline constexpr int ToneCount = 64;

// The 64 tone texts, in the order the module numbers them. Shown as they stand.
const QStringList &CtcssTable();

// The position of the tone a user names: its text as in the table, where the
// trailing '*' and the letter case may be left out ("69.4" finds "69.4*",
// "1750 eu tone" finds "1750 Eu Tone"). -1 when no tone has that name.
int findTone(const QString &name);

// The frequency a tone of the table stands for, in Hz ("1Khz" is 1000,
// "1750 Eu Tone" 1750).
double toneHz(int position);

// The position of a tone as people type it on a command line: its text as
// findTone() takes it, or its frequency written as a number with a point or
// a comma ("67", "67.0", "88,5", "1750", "1000" for "1Khz"). -1 when no
// tone is meant.
int findTypedTone(const QString &typed);

// The positions of the tones closest to what was typed, closest first, at
// most `count`: by frequency when it is a number, by spelling otherwise.
QList<int> nearestTones(const QString &typed, int count);

// The frame selecting the tone at `position` (0 to 63).
QByteArray frame(int position);

} // namespace Ctcss
