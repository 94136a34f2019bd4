#include "NumericField.h"

namespace {
constexpr int FieldHeight = 21;

bool isBlank(const QString &text, const QString &prefix, const QString &suffix)
{
    QString core = text;
    if (core.startsWith(prefix))
        core.remove(0, prefix.size());
    if (core.endsWith(suffix))
        core.chop(suffix.size());
    return core.trimmed().isEmpty();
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

QValidator::State NumericField::validate(QString &input, int &pos) const
{
    if (isBlank(input, prefix(), suffix()))
        return QValidator::Acceptable;
    return QSpinBox::validate(input, pos);
}

int NumericField::valueFromText(const QString &text) const
{
    if (isBlank(text, prefix(), suffix()))
        return minimum();
    return QSpinBox::valueFromText(text);
}

QValidator::State DecimalField::validate(QString &input, int &pos) const
{
    if (isBlank(input, prefix(), suffix()))
        return QValidator::Acceptable;
    return QDoubleSpinBox::validate(input, pos);
}

double DecimalField::valueFromText(const QString &text) const
{
    if (isBlank(text, prefix(), suffix()))
        return minimum();
    return QDoubleSpinBox::valueFromText(text);
}
