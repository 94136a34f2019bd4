#include "Commands.h"

#include "Context.h"
#include "CtcssFrame.h"
#include "ExitCode.h"
#include "Output.h"
#include "Profile.h"
#include "Values.h"

#include <QJsonArray>

// kesta-cli ctcss --port P --tone T: the KESTA23's tone, named as the page
// lists it or by its frequency.
int Commands::ctcss(Context &context, const Invocation &invocation)
{
    const QString option = QStringLiteral("tone");
    const std::optional<int> tone =
        context.take(CliValues::ctcssTone(option, invocation.value(option)));
    if (!tone)
        return ExitCode::Usage;
    Profile profile = Profile::defaults(Module::Kesta23);
    profile.tonePosition = *tone;
    return sendOrShowPlan(context, invocation, profile);
}

// kesta-cli ctcss --list: the module's table, "9<TAB>88.5" a line.
int Commands::ctcssList(Context &context, const Invocation &)
{
    QString lines;
    QJsonArray tones;
    const QStringList &table = Ctcss::CtcssTable();
    for (int i = 0; i < table.size(); ++i) {
        lines += QStringLiteral("%1\t%2\n").arg(i).arg(table.at(i));
        tones.append(QJsonObject{{QStringLiteral("position"), i},
                                 {QStringLiteral("tone"), table.at(i)},
                                 {QStringLiteral("hz"), Ctcss::toneHz(i)}});
    }
    Output::result(context, lines, tones, Output::Kind::Data);
    return ExitCode::Done;
}
