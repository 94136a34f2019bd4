#include "Commands.h"

#include "Context.h"
#include "ExitCode.h"
#include "KeyerOptions.h"

// kesta-cli repeater: the KESTA37's wake-up frame, message and parameters, in
// the page's five frames.
int Commands::repeater(Context &context, const Invocation &invocation)
{
    std::optional<Profile> profile = KeyerOptions::read(context, invocation, Module::Kesta37);
    if (!profile)
        return ExitCode::Usage;
    const QString squelch = QStringLiteral("squelch");
    if (invocation.isSet(squelch)) {
        const auto tenths =
            context.take(CliValues::squelchTenths(squelch, invocation.value(squelch)));
        if (!tenths)
            return ExitCode::Usage;
        profile->squelchTenths = *tenths;
    }
    return sendOrShowPlan(context, invocation, *profile);
}
