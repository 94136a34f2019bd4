#include "Commands.h"

#include "Context.h"
#include "ExitCode.h"
#include "OutsideText.h"
#include "PortTarget.h"
#include "Profile.h"
#include "Sending.h"
#include "Sequencing.h"

// kesta-cli send --port P FILE.kesta: a profile, read with the same checks as
// the window's « Ouvrir… », sent as its page sends it. A KESTA15 profile is
// written to the sequencer, which echoes what it stored.
int Commands::send(Context &context, const Invocation &invocation)
{
    const QString path = invocation.arguments.value(0);
    const ProfileFile::Read read = ProfileFile::load(path);
    if (!read.ok()) {
        context.error(read.error);
        return ExitCode::Usage;
    }
    const Profile &profile = *read.profile;
    if (profile.module != Module::Kesta15 && profile.uploadPlan().isEmpty()) {
        context.error(QStringLiteral("profil « %1 » : le message est vide ; rien n'a été envoyé")
                          .arg(OutsideText::shown(path)));
        return ExitCode::Usage;
    }
    const std::optional<PortTarget> port = PortTarget::fromOption(context, invocation);
    if (!port)
        return ExitCode::Usage;
    if (profile.module == Module::Kesta15)
        return Sequencing::run(context, *port, Sequencing::Action::Write, profile.sequencer);
    return sendProfile(context, *port, profile);
}
