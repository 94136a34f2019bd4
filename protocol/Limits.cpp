#include "Limits.h"

#include "KeyerEncoding.h"

namespace Limits {

QString describe(const Range &range)
{
    return QStringLiteral("de %1 à %2").arg(range.minimum).arg(range.maximum);
}

std::optional<RefusedCharacter> firstRefusedCharacter(const QString &message)
{
    for (qsizetype i = 0; i < message.size(); ++i) {
        if (!Keyer::IsAllowedCharacter(message.at(i)))
            return RefusedCharacter{message.at(i), int(i + 1)};
    }
    return std::nullopt;
}

} // namespace Limits
