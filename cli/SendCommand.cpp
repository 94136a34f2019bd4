#include "Commands.h"

#include "Context.h"
#include "DryRun.h"
#include "ExitCode.h"
#include "OutsideText.h"
#include "PortTarget.h"
#include "ProfileFile.h"
#include "Sending.h"
#include "Sequencing.h"

#include <QFile>

#include <cstdio>

namespace {

// What `send -` reads: the standard input up to its end, with the checks of
// a file (at most ProfileFile::MaxBytes, refused beyond without reading on).
ProfileFile::Read readStandardInput()
{
    const QString name = QStringLiteral("entrée standard");
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return {std::nullopt,
                QStringLiteral("Profil « %1 » illisible : %2")
                    .arg(name, OutsideText::shown(input.errorString())),
                {}};
    QByteArray bytes;
    while (bytes.size() <= ProfileFile::MaxBytes) {
        const QByteArray chunk = input.read(ProfileFile::MaxBytes + 1 - bytes.size());
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    if (bytes.size() > ProfileFile::MaxBytes)
        return {std::nullopt,
                QStringLiteral("Profil « %1 » refusé : plus de %2 Kio")
                    .arg(name)
                    .arg(ProfileFile::MaxBytes / 1024),
                {}};
    return ProfileFile::parse(bytes, name);
}

} // namespace

// kesta-cli send --port P FILE.kesta: a profile, read with the same checks as
// the window's « Ouvrir… », sent as its page sends it. A KESTA15 profile is
// written to the sequencer, which echoes what it stored.
int Commands::send(Context &context, const Invocation &invocation)
{
    const QString path = invocation.arguments.value(0);
    const ProfileFile::Read read =
        path == QLatin1String("-") ? readStandardInput() : ProfileFile::load(path);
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
    if (invocation.isSet(QStringLiteral("dry-run"))) {
        const Upload::Plan plan =
            profile.module == Module::Kesta15
                ? Upload::sequencerWritePlan([settings = profile.sequencer] { return settings; })
                : profile.uploadPlan();
        return DryRun::print(context, *port, profile.module, plan);
    }
    if (profile.module == Module::Kesta15)
        return Sequencing::run(context, *port, Sequencing::Action::Write, profile.sequencer);
    return sendProfile(context, *port, profile);
}

int Commands::sendOrShowPlan(Context &context, const Invocation &invocation, const Profile &profile)
{
    const std::optional<PortTarget> port = PortTarget::fromOption(context, invocation);
    if (!port)
        return ExitCode::Usage;
    if (invocation.isSet(QStringLiteral("dry-run")))
        return DryRun::print(context, *port, profile.module, profile.uploadPlan());
    return sendProfile(context, *port, profile);
}
