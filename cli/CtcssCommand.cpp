#include "Commands.h"

#include "Context.h"
#include "ExitCode.h"
#include "PortTarget.h"
#include "Profile.h"
#include "Sending.h"

// kesta-cli ctcss --port P --tone T: the KESTA23's tone, named as the page
// lists it.
int Commands::ctcss(Context &context, const Invocation &invocation)
{
    const QString option = QStringLiteral("tone");
    const std::optional<int> tone =
        context.take(CliValues::ctcssTone(option, invocation.value(option)));
    if (!tone)
        return ExitCode::Usage;
    const std::optional<PortTarget> port = PortTarget::fromOption(context, invocation);
    if (!port)
        return ExitCode::Usage;
    Profile profile = Profile::defaults(Module::Kesta23);
    profile.tonePosition = *tone;
    return sendProfile(context, *port, profile);
}
