#include "Commands.h"

#include "Context.h"
#include "ExitCode.h"
#include "KeyerOptions.h"
#include "Limits.h"
#include "PortTarget.h"
#include "Sending.h"

// kesta-cli idkeyer: the KESTA26's message and parameters, in the page's four
// frames. The identification's place in the message and the beacon beep's
// duration cannot be changed on the page either: they keep its values.
int Commands::idKeyer(Context &context, const Invocation &invocation)
{
    const std::optional<QByteArray> block = KeyerOptions::messageBlock(context, invocation);
    if (!block)
        return ExitCode::Usage;
    const std::optional<Keyer::Timing> timing = KeyerOptions::timing(context, invocation);
    if (!timing)
        return ExitCode::Usage;
    const std::optional<PortTarget> port = PortTarget::fromOption(context, invocation);
    if (!port)
        return ExitCode::Usage;

    Keyer::IdKeyerSettings settings;
    settings.timing = *timing;
    settings.kBeep = invocation.isSet(QStringLiteral("k-beep"));
    settings.idOnDemand = invocation.isSet(QStringLiteral("on-demand"));
    settings.idAtStart = false;
    settings.beaconBeep = invocation.isSet(QStringLiteral("beacon-beep"));
    settings.beaconBeepSeconds = Limits::BeaconBeepSeconds.initial;
    return sendPlan(context, *port, QStringLiteral("kesta26_com"),
                    Upload::IdKeyerPlan(*block, [settings] { return settings; }));
}
