/*
 * Gives a module's settings their start-up values, their forms for the keyer frames and uploads, a
 * one-line summary and a comparison. A Profile holds the fields of all four modules at once, and
 * its module field decides which of them count: uploadPlan(), summary() and operator== switch on
 * it and leave the others aside. A setting added to a module therefore has to be added to
 * defaults(), to the comparison and to whichever of the other methods shows or sends it.
 */
#include "Profile.h"

#include "CtcssFrame.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

constexpr double TenthsPerSecond = Limits::TenthsPerSecond;

// This unit's texts, translated in the "Profile" context.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(Profile)
};

} // namespace

QString moduleName(Module module)
{
    switch (module) {
    case Module::Kesta15:
        return QStringLiteral("KESTA15");
    case Module::Kesta23:
        return QStringLiteral("KESTA23");
    case Module::Kesta26:
        return QStringLiteral("KESTA26");
    case Module::Kesta37:
        return QStringLiteral("KESTA37");
    }
    // Reached only by a value outside the enumeration; with no default case, compilers can warn
    // about a module left out of the switch.
    return {};
}

std::optional<Module> moduleFromName(const QString &name)
{
    for (const Module m : AllModules) {
        if (moduleName(m).compare(name, Qt::CaseInsensitive) == 0)
            return m;
    }
    return std::nullopt;
}

Profile Profile::defaults(Module module)
{
    Profile p;
    p.module = module;
    p.sequencer.channels = Limits::Channels.initial;
    p.sequencer.tempos.fill(Limits::Tempo.initial);
    p.tonePosition = 0;
    p.timing = {Limits::ToneHz.initial, Limits::WordsPerMinute.initial,
                Limits::IntervalHours.initial, Limits::IntervalMinutes.initial};
    p.squelchTenths = Limits::SquelchTenths.initial;
    return p;
}

Keyer::IdKeyerSettings Profile::idKeyerSettings() const
{
    Keyer::IdKeyerSettings s;
    s.timing = timing;
    s.kBeep = kBeep;
    s.idOnDemand = idOnDemand;
    s.beaconBeep = beaconBeep;
    s.beaconBeepSeconds = Limits::BeaconBeepSeconds.initial;
    return s;
}

Keyer::RepeaterSettings Profile::repeaterSettings() const
{
    Keyer::RepeaterSettings s;
    s.timing = timing;
    s.kBeep = kBeep;
    // Kept in the profile as whole tenths so that comparisons stay exact: 15 becomes 1.5 seconds
    // here.
    s.squelchSeconds = squelchTenths / TenthsPerSecond;
    return s;
}

Upload::Plan Profile::uploadPlan() const
{
    switch (module) {
    case Module::Kesta15:
        return {};
    case Module::Kesta23:
        return Upload::ctcssPlan(tonePosition);
    case Module::Kesta26: {
        // An empty block means there is nothing to send, and the empty plan says the same to the
        // caller.
        const QByteArray block = Keyer::PadMessage(message);
        if (block.isEmpty())
            return {};
        // The lambda keeps its own copy of the settings, taken now, so later changes to the
        // profile do not reach the plan.
        return Upload::idKeyerPlan(block, [s = idKeyerSettings()] { return s; });
    }
    case Module::Kesta37: {
        const QByteArray block = Keyer::PadMessage(message);
        if (block.isEmpty())
            return {};
        return Upload::repeaterPlan(block, [s = repeaterSettings()] { return s; });
    }
    }
    return {};
}

QString Profile::summary() const
{
    const QString separator = QStringLiteral(" · ");
    switch (module) {
    case Module::Kesta15: {
        QStringList tempos;
        for (const int t : sequencer.tempos)
            tempos << QString::number(t);
        return Text::tr("%1 voies").arg(sequencer.channels) + separator +
               tempos.join(QLatin1Char(' '));
    }
    case Module::Kesta23:
        return Text::tr("Tonalité %1").arg(Ctcss::CtcssTable().value(tonePosition));
    case Module::Kesta26:
    case Module::Kesta37: {
        const QString text = message.trimmed();
        QStringList parts = {text.isEmpty() ? Text::tr("(sans message)") : text,
                             Text::tr("%1 Hz").arg(timing.toneHz),
                             Text::tr("%1 WPM").arg(timing.wordsPerMinute),
                             intervalText(timing.hours, timing.minutes)};
        if (module == Module::Kesta37)
            parts << Text::tr("squelch %1 s").arg(squelchTenths / TenthsPerSecond, 0, 'f', 1);
        return parts.join(separator);
    }
    }
    return {};
}

bool Profile::operator==(const Profile &other) const
{
    if (module != other.module)
        return false;
    // Covers more than the timing: the message and kBeep are compared here too, for both keyer
    // modules. The message is compared untrimmed, so a trailing space makes two profiles differ.
    const auto sameTiming = [&] {
        return timing.toneHz == other.timing.toneHz &&
               timing.wordsPerMinute == other.timing.wordsPerMinute &&
               timing.hours == other.timing.hours && timing.minutes == other.timing.minutes &&
               message == other.message && kBeep == other.kBeep;
    };
    // Settings of the other modules are not looked at: two KESTA23 profiles with the same tone are
    // equal even if their messages differ.
    switch (module) {
    case Module::Kesta15:
        return sequencer.channels == other.sequencer.channels &&
               sequencer.tempos == other.sequencer.tempos;
    case Module::Kesta23:
        return tonePosition == other.tonePosition;
    case Module::Kesta26:
        return sameTiming() && idOnDemand == other.idOnDemand && beaconBeep == other.beaconBeep;
    case Module::Kesta37:
        return sameTiming() && squelchTenths == other.squelchTenths;
    }
    return false;
}

QString intervalText(int hours, int minutes)
{
    // Only the minutes are padded: 0 and 5 give 0:05.
    return QStringLiteral("%1:%2").arg(hours).arg(minutes, 2, 10, QLatin1Char('0'));
}
