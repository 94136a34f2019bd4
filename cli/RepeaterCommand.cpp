#include "Commands.h"

#include "Context.h"
#include "ExitCode.h"
#include "KeyerOptions.h"
#include "Limits.h"
#include "PortTarget.h"
#include "Sending.h"

namespace {
constexpr double TenthsPerSecond = 10.0;
} // namespace

// kesta-cli repeater: the KESTA37's wake-up frame, message and parameters, in
// the page's five frames.
int Commands::repeater(Context &context, const Invocation &invocation)
{
    const std::optional<QByteArray> block = KeyerOptions::messageBlock(context, invocation);
    if (!block)
        return ExitCode::Usage;
    const std::optional<Keyer::Timing> timing = KeyerOptions::timing(context, invocation);
    if (!timing)
        return ExitCode::Usage;
    int squelchTenths = Limits::SquelchTenths.initial;
    const QString squelch = QStringLiteral("squelch");
    if (invocation.isSet(squelch)) {
        const auto given =
            context.take(CliValues::squelchTenths(squelch, invocation.value(squelch)));
        if (!given)
            return ExitCode::Usage;
        squelchTenths = *given;
    }
    const std::optional<PortTarget> port = PortTarget::fromOption(context, invocation);
    if (!port)
        return ExitCode::Usage;

    Keyer::RepeaterSettings settings;
    settings.timing = *timing;
    settings.kBeep = invocation.isSet(QStringLiteral("k-beep"));
    settings.squelchSeconds = squelchTenths / TenthsPerSecond;
    return sendPlan(context, *port, QStringLiteral("kesta37_com"),
                    Upload::RepeaterPlan(*block, [settings] { return settings; }));
}
