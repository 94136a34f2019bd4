#pragma once

#include "Limits.h"
#include "SequencerProtocol.h"

#include <QString>

#include <array>
#include <optional>

// The values a command line gives, read and checked against the bounds of the
// pages' fields. Nothing is clamped or rounded: a value the page could not
// hold is refused, and the refusal is one French line naming the option, the
// value given and what is allowed, ready to print after "kesta-cli : ".
namespace CliValues {

template <typename T> struct Checked
{
    std::optional<T> value;
    QString error; // set exactly when there is no value

    static Checked refused(const QString &why) { return {std::nullopt, why}; }
};

// A whole number in `range`, written in decimal digits.
Checked<int> wholeNumber(const QString &option, const QString &text, const Limits::Range &range);

struct Interval
{
    int hours = 0;
    int minutes = 0;
};
// "H:MM": hours 0 to 99, minutes 0 to 59.
Checked<Interval> interval(const QString &option, const QString &text);

// The repeater's squelch delay in seconds, 0.5 to 10 with one decimal at most
// ("3", "2.5" or "2,5"), as the tenths the module is sent.
Checked<int> squelchTenths(const QString &option, const QString &text);

// The Morse message as the keyer pages take it: without the characters up to
// 0x20 at either end; not empty; only characters the keyers can send; 192 at
// most. A refused character is named with its position in the text given.
Checked<QString> message(const QString &option, const QString &text);

// The CTCSS tone's position in the module's table, found by its text as the
// page lists it (the trailing '*' and the letter case may be left out) or by
// its frequency ("67", "88,5", "1750"). A refusal proposes the nearest tones.
Checked<int> ctcssTone(const QString &option, const QString &text);

// Tempo 1 to Tempo 7 of the sequencer: seven whole numbers separated by commas.
Checked<std::array<int, Sequencer::TempoCount>> tempos(const QString &option, const QString &text);

} // namespace CliValues
