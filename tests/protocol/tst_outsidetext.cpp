// Text from files, command lines and modules, made safe to show.
#include "OutsideText.h"

#include <QTest>

// Each row gives a text, a maximum length and the exact text expected back; one slot compares them
// all in the default backslash mode.
class tst_OutsideText : public QObject
{
    Q_OBJECT

private slots:
    void shown_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("shown");
        // The cast matches the int column. It serves the rows that are about escaping and not
        // about cutting.
        const int wide = int(OutsideText::DefaultLength);
        QTest::newRow("plain, accents, emoji") << QStringLiteral("Profil é € \U0001F600") << wide
                                               << QStringLiteral("Profil é € \U0001F600");
        QTest::newRow("escape sequence")
            << QStringLiteral("a\x1b[31mb") << wide << QStringLiteral("a\\x1b[31mb");
        QTest::newRow("line breaks and tab")
            << QStringLiteral("a\nb\r\tc") << wide << QStringLiteral("a\\nb\\r\\tc");
        QTest::newRow("DEL and C1") << QStringLiteral("a\x7f") + QChar(0x85) + QChar(0x9b) << wide
                                    << QStringLiteral("a\\x7f\\x85\\x9b");
        QTest::newRow("direction overrides and isolates")
            << QStringLiteral("COM\u202e1\u2066\u2069\u200e\u200f\u061c") << wide
            << QStringLiteral("COM\\u202e1\\u2066\\u2069\\u200e\\u200f\\u061c");
        QTest::newRow("line separator")
            << QStringLiteral("a\u2028b") << wide << QStringLiteral("a\\u2028b");
        // Half of a surrogate pair is no character and is escaped, while the complete pair of the
        // emoji in the first row passes unchanged.
        QTest::newRow("lone surrogate")
            << QString(QChar(0xD800)) << wide << QStringLiteral("\\ud800");
        QTest::newRow("backslash as it is")
            << QStringLiteral("C:\\dir") << wide << QStringLiteral("C:\\dir");
        // The ellipsis counts in the maximum: nine letters and the ellipsis make 10.
        QTest::newRow("long value")
            << QString(200, QLatin1Char('a')) << 10 << QStringLiteral("aaaaaaaaa…");
        QTest::newRow("exactly the length")
            << QStringLiteral("abcde") << 5 << QStringLiteral("abcde");
        // The escape \x1b takes four places, 7 + 4 = 11, so the text must be cut. Only two places
        // remain before the ellipsis, and the escape is dropped whole.
        QTest::newRow("never cut inside an escape")
            << QStringLiteral("abcdefg\x1b") << 10 << QStringLiteral("abcdefg…");
        // The emoji takes two UTF-16 units. One place is left before the ellipsis, so the pair
        // goes entirely and the result has 9 units, not 10.
        QTest::newRow("never cut inside a surrogate pair")
            << QStringLiteral("abcdefgh\U0001F600xyz") << 10 << QStringLiteral("abcdefgh…");
    }
    void shown()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLength);
        QFETCH(QString, shown);
        const QString out = OutsideText::shown(text, maxLength);
        QCOMPARE(out, shown);
        QVERIFY(out.size() <= maxLength);
    }

    void backslashDoubled()
    {
        // A typed backslash is doubled while a real escape character gives a single one, so the
        // two can be told apart: a\\x1b, then \x1b.
        QCOMPARE(
            OutsideText::shown(QStringLiteral("a\\x1b\x1b"), 50, OutsideText::Backslash::Doubled),
            QStringLiteral("a\\\\x1b\\x1b"));
    }
};

QTEST_GUILESS_MAIN(tst_OutsideText)
#include "tst_outsidetext.moc"
