#include "NumericField.h"

#include <QLocale>

#include <optional>

namespace {

constexpr int FieldHeight = 21;

// What the text of a number field says.
struct Reading
{
    // Invalid: not a number; Intermediate: not finished ("", "2,");
    // Acceptable: a number.
    QValidator::State state = QValidator::Invalid;
    // The number written so far, if any.
    std::optional<double> number;
};

bool isDecimalSeparator(QChar c, const QLocale &locale)
{
    return c == QLatin1Char('.') || c == QLatin1Char(',') || QString(c) == locale.decimalPoint();
}

// Reads `text` without its prefix and suffix: ASCII digits, with at most
// `decimals` digits after a decimal comma or point, and a leading minus sign
// only when `negative` is allowed.
Reading readText(const QString &text, const QString &prefix, const QString &suffix, int decimals,
                 bool negative, const QLocale &locale)
{
    QString core = text;
    if (!prefix.isEmpty() && core.startsWith(prefix))
        core.remove(0, prefix.size());
    if (!suffix.isEmpty() && core.endsWith(suffix))
        core.chop(suffix.size());
    core = core.trimmed();

    qsizetype i = 0;
    const bool minus = negative && core.startsWith(QLatin1Char('-'));
    if (minus)
        i = 1;
    QString whole;
    QString fraction;
    bool separator = false;
    for (; i < core.size(); ++i) {
        const QChar c = core[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            (separator ? fraction : whole).append(c);
        else if (decimals > 0 && !separator && isDecimalSeparator(c, locale))
            separator = true;
        else
            return {};
    }
    if (fraction.size() > decimals)
        return {};
    if (whole.isEmpty() && fraction.isEmpty())
        return {QValidator::Intermediate, std::nullopt};
    // Digits only from here: the C locale reads them whatever their length.
    const QString digits = (whole.isEmpty() ? QStringLiteral("0") : whole) + QLatin1Char('.') +
                           (fraction.isEmpty() ? QStringLiteral("0") : fraction);
    const double number = digits.toDouble();
    return {separator && fraction.isEmpty() ? QValidator::Intermediate : QValidator::Acceptable,
            minus ? -number : number};
}

// The number the text stands for, held within the bounds; the minimum when
// the text holds no number.
double boundedValue(const Reading &reading, double minimum, double maximum)
{
    return reading.number ? qBound(minimum, *reading.number, maximum) : minimum;
}

// The validator's answer: a number above the maximum is replaced by the
// maximum at once; text that may still become a value is accepted for now.
QValidator::State settle(const Reading &reading, double minimum, double maximum,
                         const QString &maximumText, QString &input, int &pos)
{
    if (reading.state == QValidator::Invalid)
        return QValidator::Invalid;
    if (!reading.number)
        return QValidator::Intermediate;
    if (*reading.number > maximum) {
        input = maximumText;
        pos = int(input.size());
        return QValidator::Acceptable;
    }
    if (*reading.number < minimum)
        return QValidator::Intermediate;
    return reading.state;
}

} // namespace

NumericField *NumericField::place(QWidget *parent, const QString &name, int x, int y, int width,
                                  const Limits::Range &range)
{
    auto *field = new NumericField(parent);
    field->setObjectName(name);
    field->setGeometry(x, y, width, FieldHeight);
    field->setRange(range.minimum, range.maximum);
    field->setSingleStep(range.step);
    field->setValue(range.initial);
    return field;
}

// What both kinds of field do with their text, written once. A friend of
// both, since the spin boxes keep these steps protected.
class FieldText
{
public:
    // Decimals shown: none for a whole-number field.
    static int decimals(const NumericField &) { return 0; }
    static int decimals(const DecimalField &field) { return field.decimals(); }

    template <typename Field> static Reading read(const Field &field, const QString &text)
    {
        return readText(text, field.prefix(), field.suffix(), decimals(field), field.minimum() < 0,
                        field.locale());
    }

    template <typename Field>
    static QValidator::State validate(const Field &field, QString &input, int &pos)
    {
        return settle(read(field, input), field.minimum(), field.maximum(),
                      field.prefix() + field.textFromValue(field.maximum()) + field.suffix(), input,
                      pos);
    }

    template <typename Field> static void fixup(const Field &field, QString &input)
    {
        input = field.prefix() + field.textFromValue(field.valueFromText(input)) + field.suffix();
    }

    // Reads what is shown, holds it within the bounds and shows it. A settled
    // text is already the value held: it stays as the user wrote it.
    template <typename Field> static auto committed(const Field &constField)
    {
        // Committing changes what is shown, never what the field stands for.
        Field &field = const_cast<Field &>(constField);
        QString shown = field.text();
        int pos = int(shown.size());
        const bool settled =
            field.validate(shown, pos) == QValidator::Acceptable && shown == field.text();
        const auto value = field.valueFromText(field.text());
        if (!settled || value != field.Field::Base::value())
            field.setValue(value);
        return field.Field::Base::value();
    }
};

int NumericField::value() const
{
    return FieldText::committed(*this);
}

QValidator::State NumericField::validate(QString &input, int &pos) const
{
    return FieldText::validate(*this, input, pos);
}

int NumericField::valueFromText(const QString &text) const
{
    return int(boundedValue(FieldText::read(*this, text), minimum(), maximum()));
}

void NumericField::fixup(QString &input) const
{
    FieldText::fixup(*this, input);
}

double DecimalField::value() const
{
    return FieldText::committed(*this);
}

QValidator::State DecimalField::validate(QString &input, int &pos) const
{
    // Either separator is understood; the field shows its locale's.
    const QString point = locale().decimalPoint();
    if (point.size() == 1) {
        for (QChar &c : input) {
            if (c == QLatin1Char('.') || c == QLatin1Char(','))
                c = point.front();
        }
    }
    return FieldText::validate(*this, input, pos);
}

double DecimalField::valueFromText(const QString &text) const
{
    return boundedValue(FieldText::read(*this, text), minimum(), maximum());
}

void DecimalField::fixup(QString &input) const
{
    FieldText::fixup(*this, input);
}
