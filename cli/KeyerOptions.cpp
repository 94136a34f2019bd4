#include "KeyerOptions.h"

#include "Commands.h"
#include "Context.h"
#include "Limits.h"

namespace KeyerOptions {

namespace {

std::optional<int> number(const Context &context, const Invocation &invocation,
                          const QString &option, const Limits::Range &range)
{
    if (!invocation.isSet(option))
        return range.initial;
    return context.take(CliValues::wholeNumber(option, invocation.value(option), range));
}

} // namespace

std::optional<QByteArray> messageBlock(const Context &context, const Invocation &invocation)
{
    const QString option = QStringLiteral("message");
    const std::optional<QString> text =
        context.take(CliValues::message(option, invocation.value(option)));
    if (!text)
        return std::nullopt;
    return Keyer::PadMessage(*text);
}

std::optional<Keyer::Timing> timing(const Context &context, const Invocation &invocation)
{
    const std::optional<int> tone =
        number(context, invocation, QStringLiteral("tone"), Limits::ToneHz);
    if (!tone)
        return std::nullopt;
    const std::optional<int> wpm =
        number(context, invocation, QStringLiteral("wpm"), Limits::WordsPerMinute);
    if (!wpm)
        return std::nullopt;
    CliValues::Interval interval{Limits::IntervalHours.initial, Limits::IntervalMinutes.initial};
    const QString option = QStringLiteral("interval");
    if (invocation.isSet(option)) {
        const auto given = context.take(CliValues::interval(option, invocation.value(option)));
        if (!given)
            return std::nullopt;
        interval = *given;
    }
    return Keyer::Timing{*tone, *wpm, interval.hours, interval.minutes};
}

} // namespace KeyerOptions
