/*
 * Types keys into real NumericField and DecimalField widgets and compares what they show and
 * return with tables of expected results. Each data-driven test has a _data() method that fills
 * the rows, and Qt Test runs the test once per row. A typing test goes in a fixed order: build the
 * field, show its page, type over the text, compare the text, call value(), then compare the text
 * again. That order matters because value() may itself rewrite the text. Last comes the value
 * stored in the Qt base class, which shows whether the read was also committed.
 */
#include "NumericField.h"

#include <QLineEdit>
#include <QTest>

namespace {

// Selects the field's whole text and types over it (or deletes it).
template <typename Field> void typeInto(Field *field, const QString &typed)
{
    // The keys are sent to the spin box, not to its inner line edit, and the selection makes the
    // first accepted key replace the old text. A refused key leaves the selected text alone, which
    // is why the rows with letters only still show the start value.
    field->setFocus();
    // The word template is required here because Field is a template parameter: without it the
    // compiler would read the < as a comparison.
    field->template findChild<QLineEdit *>()->selectAll();
    // keyClicks() with an empty string sends nothing, so an empty `typed` needs one Backspace to
    // delete the selection.
    if (typed.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, typed);
}

// The repeater's squelch field: 0.5 to 10 s by 0.5, one decimal.
std::unique_ptr<DecimalField> squelchField(const QLocale &locale, QWidget *parent)
{
    // The caller owns the returned field even when a parent is given. It must therefore be
    // destroyed before that parent, or both would delete it.
    auto field = std::make_unique<DecimalField>(parent);
    field->setLocale(locale);
    field->setDecimals(1);
    field->setRange(0.5, 10);
    field->setSingleStep(0.5);
    field->setValue(3);
    return field;
}

} // namespace

// The pages' buttons never take the focus, so a number field is read while the
// user may still be editing it: what a reader gets must be what the field
// shows, within its bounds.
class tst_NumericField : public QObject
{
    Q_OBJECT

private slots:
    // Typed into a whole-number field, then read: `whileTyping` is what the
    // field shows before the read, `value` what the read returns and `shown`
    // what the field shows after it.
    void typedWholeNumber_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("whileTyping");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        // 25 is under 800 but stays visible while typing, since it could still grow into 2500.
        // Only the read raises it to 800.
        QTest::newRow("tone: below the minimum") << 800 << 3000 << 1500 << "25"
                                                 << "25" << 800 << "800";
        QTest::newRow("tone: one digit") << 800 << 3000 << 1500 << "9"
                                         << "9" << 800 << "800";
        // On the way to 2500 the field passes through 2, 25 and 250, which are below 800.
        // Correcting to the minimum at each key would make 2500 impossible to type.
        QTest::newRow("tone: through prefixes below the minimum") << 800 << 3000 << 1500 << "2500"
                                                                  << "2500" << 2500 << "2500";
        // The upper bound acts during typing, unlike the lower one: 400 is accepted, but the last
        // 0 would give 4000, so the field shows 3000 before it is read.
        QTest::newRow("tone: above the maximum") << 800 << 3000 << 1500 << "4000"
                                                 << "3000" << 3000 << "3000";
        QTest::newRow("tempo: above the maximum") << 0 << 250 << 0 << "300"
                                                  << "250" << 250 << "250";
        // Twenty nines do not fit even a 64-bit integer, so this row fails if the clamp relies on
        // a plain conversion of the typed text.
        QTest::newRow("tempo: far above the maximum") << 0 << 250 << 0 << "99999999999999999999"
                                                      << "250" << 250 << "250";
        QTest::newRow("tempo: in range") << 0 << 250 << 0 << "42"
                                         << "42" << 42 << "42";
        QTest::newRow("channels: below the minimum") << 2 << 8 << 5 << "1"
                                                     << "1" << 2 << "2";
        QTest::newRow("channels: zero") << 2 << 8 << 5 << "0"
                                        << "0" << 2 << "2";
        // Empty text counts as the minimum, 2, and not as the start value 5. The next row has a
        // minimum of 0 and a start of 120 for the same reason.
        QTest::newRow("channels: emptied") << 2 << 8 << 5 << ""
                                           << "" << 2 << "2";
        QTest::newRow("tempo: emptied") << 0 << 250 << 120 << ""
                                        << "" << 0 << "0";
        // The letters never reach the text, so the selected 7 survives and is what the read
        // returns.
        QTest::newRow("hours: letters are refused") << 0 << 99 << 7 << "ab"
                                                    << "7" << 7 << "7";
        QTest::newRow("hours: letters among digits") << 0 << 99 << 7 << "4x2"
                                                     << "42" << 42 << "42";
        // Only the point is dropped and the digits around it join: 4, then 45. That is within 0 to
        // 59, so it stands.
        QTest::newRow("minutes: a decimal point is refused") << 0 << 59 << 15 << "4.5"
                                                             << "45" << 45 << "45";
        // The leading zero remains even after the read: "09" already means 9, which is in range,
        // and the text is expected to stay as typed.
        QTest::newRow("beacon beep: a decimal comma is refused") << 1 << 10 << 5 << "0,9"
                                                                 << "09" << 9 << "09";
    }
    void typedWholeNumber()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, start);
        QFETCH(QString, typed);
        QFETCH(QString, whileTyping);
        QFETCH(int, value);
        QFETCH(QString, shown);
        QWidget page;
        // The braces hold the minimum, the maximum, 1 and the start value, in that order.
        NumericField *field = NumericField::place(&page, QStringLiteral("edtT1"), 0, 0, 49,
                                                  {minimum, maximum, 1, start});
        page.show();
        typeInto(field, typed);
        // The text has to be compared before value() is called, because that call turns "25" into
        // "800" in the tone rows.
        QCOMPARE(field->text(), whileTyping);
        QCOMPARE(field->value(), value);
        QCOMPARE(field->text(), shown);
        // Committed: the Qt base class holds the same value now.
        QCOMPARE(static_cast<QSpinBox *>(field)->value(), value);
    }

    // The squelch field with either decimal separator, whatever the user's
    // locale uses.
    void typedDecimal_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("whileTyping");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        const QLocale french(QLocale::French, QLocale::France);
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("comma locale, comma") << french << "2,5"
                                             << "2,5" << 2.5 << "2,5";
        // The point is turned into the locale's comma as it is typed, so the text already reads
        // "2,5" before the read. The English row with a comma is the mirror case.
        QTest::newRow("comma locale, point") << french << "2.5"
                                             << "2,5" << 2.5 << "2,5";
        QTest::newRow("point locale, point") << english << "2.5"
                                             << "2.5" << 2.5 << "2.5";
        QTest::newRow("point locale, comma") << english << "2,5"
                                             << "2.5" << 2.5 << "2.5";
        QTest::newRow("below the minimum") << french << "0,2"
                                           << "0,2" << 0.5 << "0,5";
        // 1 is accepted, then 12 exceeds 10 and is replaced at once by the maximum, written with
        // the field's one decimal.
        QTest::newRow("above the maximum") << french << "12"
                                           << "10,0" << 10.0 << "10,0";
        QTest::newRow("emptied") << english << ""
                                 << "" << 0.5 << "0.5";
        // A trailing separator is accepted as unfinished input. The read takes "2," as 2 and
        // completes the text to "2,0".
        QTest::newRow("partial: separator last") << french << "2,"
                                                 << "2," << 2.0 << "2,0";
        // A separator without digits holds no number, so it gives the minimum 0.5, as an emptied
        // field does.
        QTest::newRow("partial: separator only") << english << "."
                                                 << "." << 0.5 << "0.5";
        QTest::newRow("a second decimal is refused") << french << "2,55"
                                                     << "2,5" << 2.5 << "2,5";
        QTest::newRow("letters are refused") << english << "abc"
                                             << "3.0" << 3.0 << "3.0";
    }
    void typedDecimal()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(QString, whileTyping);
        QFETCH(double, value);
        QFETCH(QString, shown);
        QWidget page;
        // Declared after `page`, so it is destroyed first and takes itself off the page's list of
        // children. In the other order the page would delete a field that the unique_ptr still
        // owns.
        const auto field = squelchField(locale, &page);
        page.show();
        typeInto(field.get(), typed);
        QCOMPARE(field->text(), whileTyping);
        // QCOMPARE compares doubles with a relative tolerance, so the values need not match bit
        // for bit.
        QCOMPARE(field->value(), value);
        QCOMPARE(field->text(), shown);
        QCOMPARE(static_cast<QDoubleSpinBox *>(field.get())->value(), value);
    }

    // Text that is not a number (put in the editor by other means than
    // typing, which refuses it) counts as the minimum, and the field shows it.
    void textThatIsNoNumberCountsAsTheMinimum_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("letters") << QStringLiteral("abc");
        QTest::newRow("digits and letters") << QStringLiteral("12abc");
        // The comma is the decimal separator of the French squelch field, so the second one makes
        // the text unreadable as a number there.
        QTest::newRow("two separators") << QStringLiteral("1,2,3");
    }
    void textThatIsNoNumberCountsAsTheMinimum()
    {
        QFETCH(QString, text);
        NumericField whole;
        whole.setRange(800, 3000);
        whole.setValue(1500);
        // QLineEdit::setText() does not consult the validator, which is how text that the keyboard
        // cannot produce gets into the editor.
        whole.findChild<QLineEdit *>()->setText(text);
        QCOMPARE(whole.value(), 800);
        QCOMPARE(whole.text(), QStringLiteral("800"));

        // No parent is given, so the unique_ptr is the only owner.
        const auto decimal = squelchField(QLocale(QLocale::French, QLocale::France), nullptr);
        decimal->findChild<QLineEdit *>()->setText(text);
        QCOMPARE(decimal->value(), 0.5);
        QCOMPARE(decimal->text(), QStringLiteral("0,5"));
    }

    // Leaving the field or pressing Enter commits the text as a read does,
    // instead of going back to the value held before the typing.
    void leavingCommits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<QString>("shown");
        // The start value is 1500, so a field that fell back to it would show 1500 here instead of
        // 800.
        QTest::newRow("below the minimum, focus leaves") << "25" << false << "800";
        QTest::newRow("below the minimum, Enter") << "25" << true << "800";
        QTest::newRow("emptied, focus leaves") << "" << false << "800";
        QTest::newRow("in range, Enter") << "2500" << true << "2500";
    }
    void leavingCommits()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(QString, shown);
        QWidget page;
        NumericField *field = NumericField::place(&page, QStringLiteral("edtTonalite"), 0, 0, 81,
                                                  {800, 3000, 100, 1500});
        // A second widget that accepts the focus is needed, otherwise the focus would have nowhere
        // to go when it leaves the field. It sits 40 pixels down to stay clear of the field.
        auto *other = new QLineEdit(&page);
        other->move(0, 40);
        page.show();
        page.activateWindow();
        // Focus changes are only delivered in an active window, so the test waits for activation
        // before typing.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        typeInto(field, typed);
        if (enter)
            QTest::keyClick(field, Qt::Key_Return);
        else
            other->setFocus();
        // value() of the field is deliberately not called before these checks: it would commit the
        // text itself and hide a missing commit on Enter or on loss of focus.
        QCOMPARE(field->text(), shown);
        QCOMPARE(static_cast<QSpinBox *>(field)->value(), shown.toInt());
    }

    // Values set by the program are clamped to the nearest bound at once, with no read needed: in
    // the range 2 to 8, 0 becomes 2 and 255 becomes 8.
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
        // The range is set first so that setValue() does the clamping. In the other order
        // setRange() would do it and the test would prove less.
        field.setRange(2, 8);
        field.setValue(given);
        QCOMPARE(field.value(), shown);
        QCOMPARE(field.text(), QString::number(shown));
    }
};

// Widgets need a QApplication, which QTEST_MAIN creates. The .moc include is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_NumericField)
#include "tst_numericfield.moc"
