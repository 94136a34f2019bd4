#pragma once

#include "KeyerEncoding.h"

#include <QByteArray>

#include <optional>

struct Context;
struct Invocation;

// The options the keyer commands share, read and checked; each returns nothing
// once the refusal is on the context's `err`. An option left out takes the
// value the pages start with.
namespace KeyerOptions {

// --message as the 192-byte block the text frames carry.
std::optional<QByteArray> messageBlock(const Context &context, const Invocation &invocation);
// --tone, --wpm and --interval.
std::optional<Keyer::Timing> timing(const Context &context, const Invocation &invocation);

} // namespace KeyerOptions
