#include "Verdict.h"

Verdict compareMorse(const QString &, int, int, const QString &, double, double, bool)
{
    return {};
}
Verdict compareTone(int, const ToneMeter::Reading &)
{
    return {};
}
QList<int> differingCharacters(const QString &, const QString &)
{
    return {};
}
int editDistance(const QString &, const QString &)
{
    return 0;
}
