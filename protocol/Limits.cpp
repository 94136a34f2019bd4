/*
 * Words a range for the user and finds what a keyer message cannot carry, using the same character
 * test that filters the frames.
 */
#include "Limits.h"

#include "KeyerEncoding.h"

#include <QCoreApplication>

namespace Limits {

namespace {

// This unit's texts, translated in the "Limits" context.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(Limits)
};

} // namespace

QString describe(const Range &range)
{
    return Text::tr("de %1 à %2").arg(range.minimum).arg(range.maximum);
}

std::optional<RefusedCharacter> firstRefusedCharacter(const QString &message)
{
    for (qsizetype i = 0; i < message.size(); ++i) {
        // Positions count from 1: in AB#C the # is reported at 3.
        if (!Keyer::isAllowedCharacter(message.at(i)))
            return RefusedCharacter{message.at(i), int(i + 1)};
    }
    return std::nullopt;
}

} // namespace Limits
