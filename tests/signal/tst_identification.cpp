#include "Identification.h"

#include <QTest>

namespace {

// A character as a decoder gives it: `start` and `end` in seconds.
MorseDecoder::Symbol symbol(QChar c, double start, double end, double wpm = 20, double hz = 800)
{
    MorseDecoder::Symbol s;
    s.character = c;
    s.start = start;
    s.end = end;
    s.code = c == QLatin1Char(' ') ? QString() : QStringLiteral(".-");
    s.wordsPerMinute = c == QLatin1Char(' ') ? 0 : wpm;
    s.toneHz = c == QLatin1Char(' ') ? 0 : hz;
    return s;
}

// `text` keyed from `start`, one character every `step` seconds.
QList<MorseDecoder::Symbol> message(const QString &text, double start, double wpm, double hz,
                                    double step = 0.3)
{
    QList<MorseDecoder::Symbol> symbols;
    double t = start;
    for (const QChar c : text) {
        symbols << symbol(c, t, t + step * 0.7, wpm, hz);
        t += step;
    }
    return symbols;
}

} // namespace

// The messages of a keyer told apart, each measured on its own.
class tst_Identification : public QObject
{
    Q_OBJECT

private slots:
    // Two messages at two speeds and tones: each has its own, never a mean
    // of both; the pause between them splits them.
    void eachMessageOnItsOwn()
    {
        IdentificationSplitter splitter(20);
        splitter.add(message(QStringLiteral("F4ABC"), 1.0, 18, 2907));
        splitter.add(message(QStringLiteral("F4ABC"), 5.0, 25, 2500));
        QList<Identification> done = splitter.takeCompleted();
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().text(), QStringLiteral("F4ABC"));
        QCOMPARE(done.first().wordsPerMinute(), 18.0);
        QCOMPARE(done.first().toneHz(), 2907.0);
        QVERIFY(splitter.takeCompleted().isEmpty());
        // Still heard: not complete until its pause has lasted.
        QCOMPARE(splitter.current().text(), QStringLiteral("F4ABC"));
        splitter.advance(6.6, 6.4);
        QVERIFY(splitter.takeCompleted().isEmpty());
        splitter.advance(8.5, 6.4);
        done = splitter.takeCompleted();
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().wordsPerMinute(), 25.0);
        QCOMPARE(done.first().toneHz(), 2500.0);
        QVERIFY(splitter.current().isEmpty());
        QCOMPARE(splitter.last().toneHz(), 2500.0);
    }

    // Two word gaps (14 units) split; a word gap does not: a 1 s pause at
    // 20 WPM (16.7 units) is two messages.
    void gapsSplit_data()
    {
        QTest::addColumn<double>("wpm");
        QTest::addColumn<double>("pause");
        QTest::addColumn<int>("messages");
        QTest::newRow("word gap at 20") << 20.0 << 0.42 << 1;
        QTest::newRow("1 s at 20") << 20.0 << 1.0 << 2;
        QTest::newRow("word gap at 5") << 5.0 << 1.68 << 1;
        QTest::newRow("2 s at 5") << 5.0 << 2.0 << 1;
        QTest::newRow("4 s at 5") << 5.0 << 4.0 << 2;
    }
    void gapsSplit()
    {
        QFETCH(double, wpm);
        QFETCH(double, pause);
        QFETCH(int, messages);
        IdentificationSplitter splitter;
        QList<MorseDecoder::Symbol> first = message(QStringLiteral("AB"), 1.0, wpm, 800);
        const double end = first.constLast().end;
        // The decoder's word gap after the message's last character.
        first << symbol(QLatin1Char(' '), end, end + 0.3, wpm, 800);
        splitter.add(first);
        splitter.add(message(QStringLiteral("CD"), end + pause, wpm, 800));
        splitter.finish(false);
        QCOMPARE(splitter.takeCompleted().size(), messages);
    }

    // A live listening that begins in the middle of a message: that message
    // is partial (not judged), the next one is whole. Word gaps are never
    // leading, trailing or doubled.
    void partialAndGaps()
    {
        IdentificationSplitter splitter(20);
        splitter.setPartialBefore(0.42);
        QList<MorseDecoder::Symbol> symbols = message(QStringLiteral("LL/B"), 0.1, 20, 800);
        splitter.add(symbols);
        splitter.add(QList<MorseDecoder::Symbol>{symbol(QLatin1Char(' '), 1.4, 1.8),
                                                 symbol(QLatin1Char(' '), 1.8, 2.0)});
        splitter.add(message(QStringLiteral("N0CALL"), 6.0, 20, 800));
        splitter.add(QList<MorseDecoder::Symbol>{symbol(QLatin1Char(' '), 8.0, 8.4)});
        splitter.finish(false);
        const QList<Identification> done = splitter.takeCompleted();
        QCOMPARE(done.size(), 2);
        QVERIFY(done.at(0).partial);
        QCOMPARE(done.at(0).text(), QStringLiteral("LL/B"));
        QVERIFY(!done.at(1).partial);
        QCOMPARE(done.at(1).text(), QStringLiteral("N0CALL"));
    }

    // The rules the window, kesta-cli and the watch share: how long a live
    // listening must have heard before a message's first mark to know it
    // heard it from its start (a word gap at the expected speed, else at the
    // slowest), and when a partial message is judged after all.
    void partialRules_data()
    {
        QTest::addColumn<double>("expectedWpm");
        QTest::addColumn<double>("firstMark"); // seconds after the listening began at 10 s
        QTest::addColumn<QString>("heard");
        QTest::addColumn<QString>("expected"); // as typed
        QTest::addColumn<bool>("partial");
        QTest::addColumn<bool>("judged");
        // A word gap: 0.42 s at 20 WPM, 1.68 s at 5 WPM (the speed unknown).
        QTest::newRow("20 WPM, within a word gap") << 20.0 << 0.3 << "TEST"
                                                   << "N0CALL" << true << false;
        QTest::newRow("20 WPM, after a word gap") << 20.0 << 0.5 << "TEST"
                                                  << "N0CALL" << false << true;
        QTest::newRow("unknown speed, within 1.68 s") << 0.0 << 1.5 << "TEST"
                                                      << "N0CALL" << true << false;
        QTest::newRow("unknown speed, after 1.68 s") << 0.0 << 1.8 << "TEST"
                                                     << "N0CALL" << false << true;
        QTest::newRow("partial, the whole message expected") << 20.0 << 0.1 << "N0CALL/B"
                                                             << "  n0call/b " << true << true;
        QTest::newRow("partial, nothing expected") << 20.0 << 0.1 << "N0CALL"
                                                   << "" << true << false;
    }
    void partialRules()
    {
        QFETCH(double, expectedWpm);
        QFETCH(double, firstMark);
        QFETCH(QString, heard);
        QFETCH(QString, expected);
        QFETCH(bool, partial);
        QFETCH(bool, judged);
        IdentificationSplitter splitter(expectedWpm);
        splitter.listenFrom(10);
        splitter.add(message(heard, 10 + firstMark, 20, 800));
        splitter.finish(false);
        const QList<Identification> done = splitter.takeCompleted();
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().partial, partial);
        QCOMPARE(done.first().judgedAgainst(expected), judged);
    }

    // The end of a recording inside a character marks the message cut; an
    // unnamed code keeps its marks.
    void cutAndUnnamed()
    {
        IdentificationSplitter splitter;
        QList<MorseDecoder::Symbol> symbols = message(QStringLiteral("DE"), 1.0, 20, 800);
        MorseDecoder::Symbol sk = symbol(QChar(MorseDecoder::UnnamedCharacter), 2.0, 2.5);
        sk.code = QStringLiteral("...-.-");
        symbols << sk;
        splitter.add(symbols);
        splitter.finish(true);
        const QList<Identification> done = splitter.takeCompleted();
        QCOMPARE(done.size(), 1);
        QVERIFY(done.first().cut);
        QCOMPARE(done.first().unnamedCodes(), QStringList{QStringLiteral("...-.-")});
    }
};

QTEST_APPLESS_MAIN(tst_Identification)
#include "tst_identification.moc"
