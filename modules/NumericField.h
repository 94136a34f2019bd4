#pragma once

#include "Limits.h"

#include <QDoubleSpinBox>
#include <QSpinBox>

// The pages' number fields. What a reader gets is what the field shows, held
// within its bounds:
// - a number typed above the maximum becomes the maximum at once;
// - while the user types, the field accepts text that is not a value yet (an
//   empty field, "25" on the way to "2500" in a field from 800 to 3000, "2,"
//   on the way to "2,5");
// - value() commits that text before answering: it is read (text that is
//   empty or not a number counts as the minimum), held within the bounds and
//   shown, so the reader and the field agree. Leaving the field or pressing
//   Enter commits it too.
// The pages' buttons never take the focus, so a field is often read while the
// user is still in it. Read it through NumericField or DecimalField: the
// value() of the Qt base class answers what the field held at its last commit.
class FieldText;

class NumericField : public QSpinBox
{
    Q_OBJECT
public:
    using Base = QSpinBox;
    using QSpinBox::QSpinBox;

    // A whole-number field at its place on the page, 21 pixels high, holding
    // `range` and showing its start-up value.
    static NumericField *place(QWidget *parent, const QString &name, int x, int y, int width,
                               const Limits::Range &range);

    // Commits the text typed so far, then returns the value the field shows.
    int value() const;

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    int valueFromText(const QString &text) const override;
    void fixup(QString &input) const override;

private:
    friend class FieldText;
};

// The same, with one decimal or more, shown with the field's locale's decimal
// separator; a decimal comma and a decimal point are both understood.
class DecimalField : public QDoubleSpinBox
{
    Q_OBJECT
public:
    using Base = QDoubleSpinBox;
    using QDoubleSpinBox::QDoubleSpinBox;

    // Commits the text typed so far, then returns the value the field shows.
    double value() const;

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    double valueFromText(const QString &text) const override;
    void fixup(QString &input) const override;

private:
    friend class FieldText;
};
