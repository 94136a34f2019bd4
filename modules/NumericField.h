#pragma once

#include "Limits.h"

#include <QDoubleSpinBox>
#include <QSpinBox>

// The pages' number fields. Every value put in one, typed or set by the
// program, is held within its bounds; a field the user has emptied counts as
// its minimum (a plain spin box would keep sending the last value it showed,
// since the pages' buttons never take the focus away from it).
class NumericField : public QSpinBox
{
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;

    // A whole-number field at its place on the page, 21 pixels high, holding
    // `range` and showing its start-up value.
    static NumericField *place(QWidget *parent, const QString &name, int x, int y, int width,
                               const Limits::Range &range);

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    int valueFromText(const QString &text) const override;
};

// The same, with one decimal shown with the user's decimal separator.
class DecimalField : public QDoubleSpinBox
{
    Q_OBJECT
public:
    using QDoubleSpinBox::QDoubleSpinBox;

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    double valueFromText(const QString &text) const override;
};
