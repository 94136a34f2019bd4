#pragma once

#include "Profile.h"
#include "UploadPlan.h"

struct Context;
struct PortTarget;

// --dry-run: what an upload would write, printed instead of sent. The plan
// is the very one the upload sends (Profile::uploadPlan(),
// Upload::sequencerWritePlan()), so the frames printed are byte for byte the
// frames written; nothing is opened.
//
//   7C AA
//   pause 1000 ms
//   …
//   total : 5 trames, 207 octets, 4,86 s à 2400 bauds
//
// Returns the exit status (always ExitCode::Done: everything was checked
// before).
namespace DryRun {

int print(const Context &context, const PortTarget &port, Module module, const Upload::Plan &plan);

} // namespace DryRun
