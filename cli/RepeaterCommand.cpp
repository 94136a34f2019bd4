#include "Commands.h"

#include "Context.h"
#include "DryRun.h"
#include "ExitCode.h"
#include "KeyerOptions.h"
#include "PortTarget.h"
#include "Sending.h"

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
    const std::optional<PortTarget> port = PortTarget::fromOption(context, invocation);
    if (!port)
        return ExitCode::Usage;
    if (invocation.isSet(QStringLiteral("dry-run")))
        return DryRun::print(context, *port, profile->module, profile->uploadPlan());
    return sendProfile(context, *port, *profile);
}
