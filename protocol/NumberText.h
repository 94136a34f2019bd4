#pragma once

#include <QLocale>
#include <QString>

// Numbers in the texts people read, written one way everywhere: as the
// interface's language writes them (a decimal comma in French, a point in
// English), with no thousands separator (« 1000,0 Hz », never « 1 000,0 Hz »),
// and never « -0 » for a value that rounds to zero.
namespace NumberText {

// The locale of the numbers in the interface's language (its translation
// names it).
QLocale locale();

// `value` with `decimals` decimals.
QString decimal(double value, int decimals);
// `value` rounded to a whole number.
QString whole(double value);

// For files and scripts (kesta-cli's result lines, JSON): a point, no
// grouping, no « -0 ».
QString plain(double value, int decimals);

} // namespace NumberText
