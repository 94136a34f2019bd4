#pragma once

#include "Profile.h"

#include <optional>

struct Context;
struct Invocation;

// The options the keyer commands share, read and checked into a profile of
// `module`; nothing once the refusal is on the context's `err`. An option left
// out keeps the value the page starts with.
namespace KeyerOptions {

// --message (trimmed as the page trims it), --tone, --wpm, and --interval
// and --k-beep for the modules that take them.
std::optional<Profile> read(const Context &context, const Invocation &invocation, Module module);

} // namespace KeyerOptions
