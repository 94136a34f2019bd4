#include "Commands.h"

#include "Context.h"
#include "ExitCode.h"
#include "KeyerOptions.h"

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
    return sendOrShowPlan(context, invocation, *profile);
}
