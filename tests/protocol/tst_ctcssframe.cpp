/*
 * Checks that a tone's place in the CTCSS table is the number sent to the module, and that a name
 * typed loosely still finds that place. A frame is the byte 0x49 followed by the position, so
 * inserting or moving a table entry would change the tone the module is told to use.
 */
#include "CtcssFrame.h"

#include <QSet>
#include <QTest>

class tst_CtcssFrame : public QObject
{
    Q_OBJECT

private slots:
    void frames_data()
    {
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QByteArray>("frame");
        // The explicit length 2 keeps the second byte: without it the array would end at the zero.
        QTest::newRow("1Khz") << "1Khz" << QByteArray("\x49\x00", 2);
        QTest::newRow("67.0") << "67.0" << QByteArray("\x49\x01", 2);
        QTest::newRow("88.5") << "88.5" << QByteArray("\x49\x09", 2);
        QTest::newRow("159.8*") << "159.8*" << QByteArray("\x49\x1B", 2);
        QTest::newRow("1750 Eu Tone") << "1750 Eu Tone" << QByteArray("\x49\x34", 2);
        QTest::newRow("3500*") << "3500*" << QByteArray("\x49\x3F", 2);
    }
    // The module numbers its tones by their place in its table.
    void frames()
    {
        QFETCH(QString, tone);
        QFETCH(QByteArray, frame);
        const int position = int(Ctcss::CtcssTable().indexOf(tone));
        // indexOf() gives -1 for a name that is not listed, which must not be passed on to
        // frame().
        QVERIFY(position >= 0);
        QCOMPARE(Ctcss::frame(position), frame);
    }

    // Case, outer spaces and a final star are ignored, whether or not the listed name has the
    // star. What remains must be a whole name: "1750" does not match "1750 Eu Tone", and an empty
    // name or a lone star gives -1.
    void findTone_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("position");
        QTest::newRow("as listed") << "88.5" << 9;
        QTest::newRow("star left out") << "69.4" << 2;
        QTest::newRow("star given") << "69.4*" << 2;
        QTest::newRow("another case") << "1750 eu tone" << 52;
        QTest::newRow("1khz") << "1KHZ" << 0;
        QTest::newRow("spaces around") << " 3500 " << 63;
        QTest::newRow("star on a tone without one") << "88.5*" << 9;
        QTest::newRow("unknown") << "88.6" << -1;
        QTest::newRow("a prefix only") << "1750" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("a star alone") << "*" << -1;
    }
    void findTone()
    {
        QFETCH(QString, name);
        QFETCH(int, position);
        QCOMPARE(Ctcss::findTone(name), position);
    }

    void tableHoldsEveryToneOnce()
    {
        const QStringList &table = Ctcss::CtcssTable();
        QCOMPARE(table.size(), Ctcss::ToneCount);
        // A set drops duplicates, so equal sizes mean that no name occurs twice.
        QCOMPARE(QSet<QString>(table.begin(), table.end()).size(), table.size());
    }
};

QTEST_GUILESS_MAIN(tst_CtcssFrame)
#include "tst_ctcssframe.moc"
