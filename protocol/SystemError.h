#pragma once

#include <QString>

// What the system says went wrong (an errno value), in French and on one
// line, as kesta's other messages: the system's own text is English on most
// machines, and some are worded for programmers.
namespace SystemError {

// The reason for `error`; for a value without a wording of its own, the
// system's text after « erreur système n° … ».
QString text(int error);

} // namespace SystemError
