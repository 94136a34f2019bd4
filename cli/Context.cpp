#include "Context.h"

void Context::error(const QString &text) const
{
    err << "kesta-cli : " << text << '\n';
    err.flush();
}
