#pragma once

#include <QString>

// Text that comes from outside (a file, a command line, a module) made safe to
// show in a terminal or a window: it can neither send escape sequences, break
// a line, reverse what follows it nor push the rest of a message away.
namespace OutsideText {

// Long enough for any name or message kesta itself would write.
inline constexpr qsizetype DefaultLength = 120;
// The most characters one character of the text may take once written
// (« \x1b »), for a length that never cuts a text of known size.
inline constexpr qsizetype WidestEscape = 6;

enum class Backslash {
    AsItIs, // for texts read by people
    Doubled // « \\ »: every escape can be told from the text it stands for
};

// `text` with its control characters (C0, DEL, C1) written visibly (« \n »,
// « \t », « \x1b »), the bidirectional marks, embeddings, overrides and
// isolates (U+200E, U+200F, U+061C, U+202A to U+202E, U+2066 to U+2069), the
// line and paragraph separators and any lone surrogate as « \u202e », and,
// when longer than `maxLength` once so written, cut to end with « … » within
// `maxLength` characters (never inside an escape or a surrogate pair).
QString shown(const QString &text, qsizetype maxLength = DefaultLength,
              Backslash backslash = Backslash::AsItIs);

} // namespace OutsideText
