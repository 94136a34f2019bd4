#include "MorseSignal.h"
#include "Watch.h"

#include <QTest>

namespace {

constexpr double Interval = 60;
const QString Sent = QStringLiteral("F4ABC");

// `text` keyed from `start` as a decoder gives it, one character every 0.3 s.
Identification message(const QString &text, double start, double wpm = 20, double hz = 800)
{
    Identification heard;
    double t = start;
    for (const QChar c : text) {
        MorseDecoder::Symbol s;
        s.character = c;
        s.start = t;
        s.end = t + 0.2;
        s.code = QStringLiteral(".-");
        s.wordsPerMinute = wpm;
        s.toneHz = hz;
        heard.symbols << s;
        t += 0.3;
    }
    heard.complete = true;
    return heard;
}

WatchExpectation expected(double interval = Interval)
{
    WatchExpectation e;
    e.morse = {Sent, 20, 800, ExpectedBy::Values};
    e.intervalSeconds = interval;
    return e;
}

// The entries as words: an identification by its timing, « ! » after it when
// it is a difference; the others by their kind.
QString words(const QList<WatchEntry> &entries)
{
    QStringList out;
    for (const WatchEntry &e : entries) {
        switch (e.kind) {
        case WatchEntry::Kind::Identification: {
            static const char *const timing[] = {"unchecked", "ontime", "late", "early"};
            out << QString::fromLatin1(timing[int(e.timing)]) +
                       (e.difference ? QStringLiteral("!") : QString());
            break;
        }
        case WatchEntry::Kind::Missing:
            out << QStringLiteral("missing");
            break;
        case WatchEntry::Kind::Unheard:
            out << QStringLiteral("unheard");
            break;
        case WatchEntry::Kind::Gap:
            out << QStringLiteral("gap");
            break;
        }
    }
    return out.join(QLatin1Char(' '));
}

// One step of a watch: a message heard (text, start, speed), or a gap of
// `seconds` beginning at `start` (text empty).
struct Step
{
    QString text;
    double start = 0;
    double wpm = 20;
};

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

// The watch over a keyer: each identification judged, the interval checked
// start to start, missing and late ones named, gaps of the capture survived.
class tst_Watch : public QObject
{
    Q_OBJECT

private slots:
    void schedule_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<double>("end");
        QTest::addColumn<QString>("entries");
        QTest::addColumn<int>("differences");

        QTest::newRow("on time") << QList<Step>{{Sent, 10}, {Sent, 70.8}, {Sent, 129.5}} << 150.0
                                 << "unchecked ontime ontime" << 0;
        QTest::newRow("missing") << QList<Step>{{Sent, 10}, {Sent, 70}, {Sent, 190}} << 200.0
                                 << "unchecked ontime missing ontime" << 1;
        // The module keeps its schedule after a late one: the next is on time.
        QTest::newRow("30 s late") << QList<Step>{{Sent, 10}, {Sent, 70}, {Sent, 160}, {Sent, 190}}
                                   << 200.0 << "unchecked ontime late! ontime" << 1;
        // Late beyond its slack (its duration, 1.5 s, plus 2 s).
        // Set to 1:12 instead of 1:00: every one is late, never on time by chance.
        QTest::newRow("a wrong interval")
            << QList<Step>{{Sent, 10},  {Sent, 82},  {Sent, 154},
                           {Sent, 226}, {Sent, 298}, {Sent, 370}}
            << 380.0 << "unchecked late! late! late! late! late!" << 5;
        QTest::newRow("4 s late") << QList<Step>{{Sent, 10}, {Sent, 74}} << 90.0
                                  << "unchecked late!" << 1;
        QTest::newRow("early") << QList<Step>{{Sent, 10}, {Sent, 40}} << 60.0 << "unchecked early!"
                               << 1;
        QTest::newRow("wrong character") << QList<Step>{{Sent, 10}, {QStringLiteral("F4ABD"), 70}}
                                         << 90.0 << "unchecked ontime!" << 1;
        QTest::newRow("speed change")
            << QList<Step>{{Sent, 10}, {Sent, 70, 28}} << 90.0 << "unchecked ontime!" << 1;
        // Nothing by the end, well past the slack: missing.
        QTest::newRow("missing at the end")
            << QList<Step>{{Sent, 10}} << 80.0 << "unchecked missing" << 1;
        // The end comes before the slack is over: nothing is said of it.
        QTest::newRow("end within the slack")
            << QList<Step>{{Sent, 10}} << 72.0 << "unchecked" << 0;
        // The one due at 130 fell in the gap: not checked, not missing.
        QTest::newRow("capture gap")
            << QList<Step>{{Sent, 10}, {Sent, 70}, {QString(), 100, 50}, {Sent, 190}} << 200.0
            << "unchecked ontime gap unheard ontime" << 0;
        // A gap that lasts to the end: the one due in it is not missing.
        QTest::newRow("gap to the end")
            << QList<Step>{{Sent, 10}, {QString(), 60, 30}} << 90.0 << "unchecked gap unheard" << 0;
        QTest::newRow("gap between two") << QList<Step>{{Sent, 10}, {QString(), 20, 5}, {Sent, 70}}
                                         << 80.0 << "unchecked gap ontime" << 0;
    }

    void schedule()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(double, end);
        QFETCH(QString, entries);
        QFETCH(int, differences);

        Watch watch(expected(), 8000, false);
        QList<WatchEntry> all;
        for (const Step &step : steps) {
            if (step.text.isEmpty()) {
                watch.advance(step.start);
                watch.gap(step.wpm); // its length
            } else {
                watch.advance(step.start);
                watch.heard(message(step.text, step.start, step.wpm));
            }
            all << watch.takeEntries();
        }
        watch.advance(end);
        watch.finish();
        all << watch.takeEntries();
        QCOMPARE(words(all), entries);
        QCOMPARE(watch.tally().differences, differences);
        int named = 0;
        for (const WatchEntry &e : std::as_const(all))
            named += e.difference ? 1 : 0;
        QCOMPARE(named, differences);
    }

    // What an entry says: when it was due, how late, and the verdict's own
    // difference for a wrong character.
    void entryTexts()
    {
        Watch watch(expected(), 8000, false);
        watch.heard(message(Sent, 10));
        watch.heard(message(QStringLiteral("F4ABD"), 100));
        watch.finish();
        const QList<WatchEntry> entries = watch.takeEntries();
        QCOMPARE(entries.size(), 2);
        QVERIFY(entries.at(0).timingText.contains(QStringLiteral("+0:01:10")));
        QCOMPARE(entries.at(1).timing, WatchEntry::Timing::Late);
        QCOMPARE(entries.at(1).dueAt, 70.0);
        QCOMPARE(entries.at(1).lateSeconds, 30.0);
        QVERIFY(entries.at(1).timingText.contains(QStringLiteral("30,0 s")));
        QCOMPARE(entries.at(1).verdict.textDifferences.size(), 1);
        QCOMPARE(entries.at(1).verdict.textDifferences.first().position, 5);
        QCOMPARE(watch.nextDue(), 160.0);
    }

    // Without an interval, each one is judged and the interval is said not
    // to be checked; never « à l'heure ».
    void noInterval()
    {
        Watch watch(expected(0), 8000, false);
        watch.heard(message(Sent, 10));
        watch.heard(message(Sent, 500));
        watch.finish();
        const QList<WatchEntry> entries = watch.takeEntries();
        QCOMPARE(words(entries), QStringLiteral("unchecked unchecked"));
        QVERIFY(entries.at(1).timingText.contains(QStringLiteral("non vérifié")));
        QCOMPARE(watch.tally().intervalsChecked, 0);
        QCOMPARE(watch.nextDue(), -1.0);
    }

    // Overdue once past its time and slack, and only then.
    void overdue()
    {
        Watch watch(expected(), 8000, false);
        watch.heard(message(Sent, 10));
        watch.advance(72);
        QVERIFY(!watch.overdue());
        watch.advance(78); // its duration, 3.6 s, and 2 s after
        QVERIFY(watch.overdue());
        QVERIFY(watch.takeEntries().size() == 1); // not yet missing
    }

    // Generated sound through the decoder: four identifications 30 s apart,
    // the third missing, the fourth with a wrong character, the fifth 10 s late.
    void throughTheDecoder()
    {
        constexpr int Rate = 8000;
        constexpr double Every = 30;
        const struct
        {
            QString text;
            double at;
        } sent[] = {{Sent, 1}, {Sent, 31}, {QStringLiteral("F4ABD"), 91}, {Sent, 131}};
        std::vector<float> sound(size_t(150 * Rate), 0.0f);
        for (const auto &s : sent) {
            TestSignal::Keyed k;
            k.text = s.text;
            k.wpm = 20;
            k.rate = Rate;
            k.leadSeconds = 0;
            k.tailSeconds = 0;
            const TestSignal::Sound one = TestSignal::keyed(k);
            std::copy(one.samples.begin(), one.samples.end(),
                      sound.begin() + qsizetype(s.at * Rate));
        }
        WatchExpectation e = expected(Every);
        Watch watch(e, Rate, false);
        QList<WatchEntry> all;
        for (size_t i = 0; i < sound.size(); i += 4000) {
            watch.feed(sound.data() + i, qsizetype(std::min<size_t>(4000, sound.size() - i)));
            all << watch.takeEntries();
        }
        watch.finish();
        all << watch.takeEntries();
        QCOMPARE(words(all), QStringLiteral("unchecked ontime missing ontime! late!"));
        QCOMPARE(all.at(0).text, Sent);
        QCOMPARE(all.at(3).text, QStringLiteral("F4ABD"));
        QVERIFY(std::abs(all.at(0).start - 1) < 0.05);
        QVERIFY(std::abs(all.at(4).lateSeconds - 10) < 0.1);
        QVERIFY(std::abs(all.at(1).wordsPerMinute - 20) < 1);
        QVERIFY(std::abs(all.at(1).toneHz - 800) < 5);
        QCOMPARE(watch.tally().identifications, 4);
        QCOMPARE(watch.tally().differences, 3);
    }
};

QTEST_GUILESS_MAIN(tst_Watch)
#include "tst_watch.moc"
