/*
 * Rounds numbers before formatting them, for people through a locale chosen by the translation and
 * for files through QString::number().
 */
#include "NumberText.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// `value` rounded to `decimals`, with a value that rounds to zero made +0.
double rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double r = std::round(value * scale) / scale;
    // A negative zero equals 0 too: -0.04 at one decimal rounds to -0.0, which would print its
    // sign, and leaves here as 0.0.
    return r == 0 ? 0.0 : r;
}

} // namespace

namespace NumberText {

QLocale locale()
{
    QLocale numbers(
        QCoreApplication::translate("NumberText", "fr_FR", "locale of the numbers in these texts"));
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    return numbers;
}

QString decimal(double value, int decimals)
{
    return locale().toString(rounded(value, decimals), 'f', decimals);
}

QString whole(double value)
{
    return decimal(value, 0);
}

QString plain(double value, int decimals)
{
    return QString::number(rounded(value, decimals), 'f', decimals);
}

} // namespace NumberText
