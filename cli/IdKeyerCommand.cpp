#include "Commands.h"

#include "Context.h"
#include "DryRun.h"
#include "ExitCode.h"
#include "KeyerOptions.h"
#include "PortTarget.h"
#include "Sending.h"

// kesta-cli idkeyer: the KESTA26's message and parameters, in the page's four
// frames. The identification's place in the message and the beacon beep's
// duration cannot be changed on the page either: they keep its values.
int Commands::idKeyer(Context &context, const Invocation &invocation)
{
    std::optional<Profile> profile = KeyerOptions::read(context, invocation, Module::Kesta26);
    if (!profile)
        return ExitCode::Usage;
    profile->idOnDemand = invocation.isSet(QStringLiteral("on-demand"));
    profile->beaconBeep = invocation.isSet(QStringLiteral("beacon-beep"));
    const std::optional<PortTarget> port = PortTarget::fromOption(context, invocation);
    if (!port)
        return ExitCode::Usage;
    if (invocation.isSet(QStringLiteral("dry-run")))
        return DryRun::print(context, *port, profile->module, profile->uploadPlan());
    return sendProfile(context, *port, *profile);
}
