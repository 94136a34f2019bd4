#include "Context.h"

void Context::error(const QString &text) const
{
    // One line per message: a reason in several lines (a sentence, then the
    // system's message) is joined.
    err << "kesta-cli : " << text.trimmed().replace(QLatin1Char('\n'), QStringLiteral(" ; "))
        << '\n';
    err.flush();
}
