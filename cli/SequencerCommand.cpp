/*
 * Checks the options of the three sequencer commands and hands the request to Sequencing::run().
 * Identify and read need only the port, so they go straight to exchange(); write first builds its
 * settings from --channels and --tempo. Nothing is opened until the values and the port have been
 * accepted.
 */
#include "Commands.h"

#include "Context.h"
#include "DryRun.h"
#include "ExitCode.h"
#include "PortTarget.h"
#include "Sequencing.h"

// kesta-cli sequencer --port P identify | read | write --channels N --tempo
// a,b,c,d,e,f,g: one request to the KESTA15, its answer printed.
namespace {

int exchange(Context &context, const Invocation &invocation, Sequencing::Action action,
             const Sequencer::Settings &settings = {})
{
    const std::optional<PortTarget> port = PortTarget::fromOption(context, invocation);
    if (!port)
        return ExitCode::Usage;
    return Sequencing::run(context, *port, action, settings);
}

} // namespace

int Commands::sequencerIdentify(Context &context, const Invocation &invocation)
{
    return exchange(context, invocation, Sequencing::Action::Identify);
}

int Commands::sequencerRead(Context &context, const Invocation &invocation)
{
    return exchange(context, invocation, Sequencing::Action::Read);
}

int Commands::sequencerWrite(Context &context, const Invocation &invocation)
{
    const QString channelsOption = QStringLiteral("channels");
    const QString tempoOption = QStringLiteral("tempo");
    // The options are checked one after the other and the first refusal ends the command, so with
    // both values wrong only --channels is reported.
    const std::optional<int> channels = context.take(
        CliValues::wholeNumber(channelsOption, invocation.value(channelsOption), Limits::Channels));
    if (!channels)
        return ExitCode::Usage;
    const auto tempos = context.take(CliValues::tempos(tempoOption, invocation.value(tempoOption)));
    if (!tempos)
        return ExitCode::Usage;
    const Sequencer::Settings settings{*channels, *tempos};
    // A dry run leaves before exchange() and so opens no port, yet --port must still be valid
    // because the plan is printed for it.
    if (invocation.isSet(QStringLiteral("dry-run"))) {
        const std::optional<PortTarget> port = PortTarget::fromOption(context, invocation);
        if (!port)
            return ExitCode::Usage;
        return DryRun::print(context, *port, Module::Kesta15,
                             Upload::sequencerWritePlan([settings] { return settings; }));
    }
    return exchange(context, invocation, Sequencing::Action::Write, settings);
}
