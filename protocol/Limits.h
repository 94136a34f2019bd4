#pragma once

#include <QChar>
#include <QString>

#include <optional>

// The bounds, steps and factory values of every setting the modules take, as
// the pages' fields hold them. The window's fields, the profile files and the
// command line all check against these.
namespace Limits {

struct Range
{
    int minimum;
    int maximum;
    int step;
    int initial; // the value a page shows at start-up

    constexpr bool contains(int value) const { return value >= minimum && value <= maximum; }
};

// KESTA15 sequencer.
inline constexpr Range Channels{2, 8, 1, 2};
inline constexpr Range Tempo{0, 250, 1, 0};

// KESTA26 ID keyer and KESTA37 mini repeater.
inline constexpr Range ToneHz{800, 3000, 100, 800};
inline constexpr Range WordsPerMinute{5, 50, 1, 20};
inline constexpr Range IntervalHours{0, 99, 1, 0};
inline constexpr Range IntervalMinutes{0, 59, 1, 15};
inline constexpr Range BeaconBeepSeconds{1, 10, 1, 5};
// The repeater's squelch delay, in tenths of a second (0.5 to 10 s by 0.5 s).
inline constexpr Range SquelchTenths{5, 100, 5, 30};
inline constexpr int TenthsPerSecond = 10;

// "de 800 à 3000": the range as the user is told it.
QString describe(const Range &range);

// The first character of a message that the keyers cannot send, with its
// position (1 for the first character), or nothing when every one can go.
struct RefusedCharacter
{
    QChar character;
    int position;
};
std::optional<RefusedCharacter> firstRefusedCharacter(const QString &message);

} // namespace Limits
