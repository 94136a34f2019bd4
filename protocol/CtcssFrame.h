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

// The frame selecting the tone at `position` (0 to 63).
QByteArray Frame(int position);

} // namespace Ctcss
