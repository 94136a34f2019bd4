/*
 * Starts from the module's default profile and replaces its values as each option passes its
 * check. The first refusal ends the reading, so one run reports one error and no half-filled
 * profile gets out.
 */
#include "KeyerOptions.h"

#include "Commands.h"
#include "Context.h"

namespace KeyerOptions {

namespace {

std::optional<int> number(const Context &context, const Invocation &invocation,
                          const QString &option, const Limits::Range &range)
{
    // An option left out takes the range's initial value without going through the check.
    if (!invocation.isSet(option))
        return range.initial;
    return context.take(CliValues::wholeNumber(option, invocation.value(option), range));
}

} // namespace

std::optional<Profile> read(const Context &context, const Invocation &invocation, Module module)
{
    Profile profile = Profile::defaults(module);
    const QString message = QStringLiteral("message");
    // The message is read without asking isSet, so an absent one goes through the same check as a
    // given one.
    const std::optional<QString> text =
        context.take(CliValues::message(message, invocation.value(message)));
    if (!text)
        return std::nullopt;
    profile.message = *text;

    const std::optional<int> tone =
        number(context, invocation, QStringLiteral("tone"), Limits::ToneHz);
    if (!tone)
        return std::nullopt;
    const std::optional<int> wpm =
        number(context, invocation, QStringLiteral("wpm"), Limits::WordsPerMinute);
    if (!wpm)
        return std::nullopt;
    profile.timing.toneHz = *tone;
    profile.timing.wordsPerMinute = *wpm;

    const QString interval = QStringLiteral("interval");
    // Without --interval, the hours and minutes of the default profile stay.
    if (invocation.isSet(interval)) {
        const auto given = context.take(CliValues::interval(interval, invocation.value(interval)));
        if (!given)
            return std::nullopt;
        profile.timing.hours = given->hours;
        profile.timing.minutes = given->minutes;
    }
    profile.kBeep = invocation.isSet(QStringLiteral("k-beep"));
    return profile;
}

} // namespace KeyerOptions
