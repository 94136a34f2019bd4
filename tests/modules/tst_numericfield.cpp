#include "NumericField.h"

#include <QLineEdit>
#include <QTest>

// The pages' buttons never take the focus, so a number field is read while the
// user may still be editing it: what it holds then is what gets sent.
class tst_NumericField : public QObject
{
    Q_OBJECT

private slots:
    void typedText_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        QTest::newRow("emptied counts as the minimum") << 2 << 8 << 5 << "" << 2;
        QTest::newRow("emptied tempo") << 0 << 250 << 120 << "" << 0;
        QTest::newRow("whole number") << 0 << 250 << 0 << "42" << 42;
        QTest::newRow("above the maximum is refused") << 0 << 250 << 0 << "300" << 30;
        QTest::newRow("letters are refused: empty, so the minimum") << 0 << 99 << 7 << "ab" << 0;
    }
    void typedText()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, start);
        QFETCH(QString, typed);
        QFETCH(int, value);
        QWidget page;
        NumericField *field = NumericField::place(&page, QStringLiteral("edtT1"), 0, 0, 49,
                                                  {minimum, maximum, 1, start});
        page.show();
        field->setFocus();
        field->findChild<QLineEdit *>()->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, typed);
        QCOMPARE(field->value(), value);
    }

    void programValuesAreClamped_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("shown");
        QTest::newRow("0 gives 2") << 0 << 2;
        QTest::newRow("1 gives 2") << 1 << 2;
        QTest::newRow("4 stays") << 4 << 4;
        QTest::newRow("9 gives 8") << 9 << 8;
        QTest::newRow("255 gives 8") << 255 << 8;
    }
    void programValuesAreClamped()
    {
        QFETCH(int, given);
        QFETCH(int, shown);
        NumericField field;
        field.setRange(2, 8);
        field.setValue(given);
        QCOMPARE(field.value(), shown);
    }

    void emptiedDecimalCountsAsMinimum()
    {
        DecimalField field;
        field.setDecimals(1);
        field.setRange(0.5, 10);
        field.setValue(3);
        field.show();
        field.setFocus();
        field.findChild<QLineEdit *>()->selectAll();
        QTest::keyClick(&field, Qt::Key_Backspace);
        QCOMPARE(field.value(), 0.5);
    }
};

QTEST_MAIN(tst_NumericField)
#include "tst_numericfield.moc"
