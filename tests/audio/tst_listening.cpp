#include "CtcssFrame.h"
#include "KeyerEncoding.h"
#include "Listening.h"
#include "MorseSignal.h"

#include <QTest>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int Rate = 48000;

Profile keyer(const QString &message, int wpm, int pageHz)
{
    Profile p = Profile::defaults(Module::Kesta37);
    p.message = message;
    p.timing.wordsPerMinute = wpm;
    p.timing.toneHz = pageHz;
    return p;
}

// `text` as a keyer sends it, at the tone it emits for `pageHz`.
std::vector<float> sent(const QString &text, double wpm, double hz, double lead = 1.0,
                        double tail = 3.0)
{
    TestSignal::Keyed k;
    k.text = text;
    k.wpm = wpm;
    k.toneHz = hz;
    k.rate = Rate;
    k.leadSeconds = lead;
    k.tailSeconds = tail;
    return TestSignal::keyed(k).samples;
}

std::vector<float> silence(double seconds)
{
    return std::vector<float>(size_t(seconds * Rate), 0.0f);
}

std::vector<float> operator+(std::vector<float> a, const std::vector<float> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Feeds `sound` in blocks of 0.1 s, as the window's input does; returns the
// judgements in order.
QList<JournalRecord::Hearing> feed(Listening &listening, const std::vector<float> &sound)
{
    QList<JournalRecord::Hearing> judged;
    const qsizetype block = Rate / 10;
    for (qsizetype at = 0; at < qsizetype(sound.size()); at += block) {
        listening.feed(sound.data() + at, std::min(block, qsizetype(sound.size()) - at));
        judged += listening.takeJudged();
    }
    return judged;
}

} // namespace

// A verification by ear, without the window: each identification judged on
// its own, once, and nothing judged that was not heard whole.
class tst_Listening : public QObject
{
    Q_OBJECT

private slots:
    // 18 then 25 WPM: each message has its own speed (not a mean of both),
    // and each is judged and kept; the second differs from a page at 18.
    void eachIdentificationOnItsOwn()
    {
        const double emitted = Keyer::emittedToneHz(800);
        Listening listening(keyer(QStringLiteral("F4ABC/R JN18"), 18, 800), Rate, true);
        const QList<JournalRecord::Hearing> judged =
            feed(listening, sent(QStringLiteral("F4ABC/R JN18"), 18, emitted) +
                                sent(QStringLiteral("F4ABC/R JN18"), 25, emitted) +
                                sent(QStringLiteral("F4ABC/R JN18"), 18, emitted));
        QCOMPARE(judged.size(), 3);
        QVERIFY2(std::abs(judged.at(0).wordsPerMinute - 18) <= 1,
                 qPrintable(QString::number(judged.at(0).wordsPerMinute)));
        QVERIFY2(std::abs(judged.at(1).wordsPerMinute - 25) <= 1,
                 qPrintable(QString::number(judged.at(1).wordsPerMinute)));
        QVERIFY2(std::abs(judged.at(2).wordsPerMinute - 18) <= 1,
                 qPrintable(QString::number(judged.at(2).wordsPerMinute)));
        QVERIFY(judged.at(0).conforms);
        QVERIFY(!judged.at(1).conforms);
        QVERIFY(judged.at(2).conforms);
        for (const JournalRecord::Hearing &h : judged)
            QCOMPARE(h.text, QStringLiteral("F4ABC/R JN18"));
        // Between identifications: the last one's verdict, waiting.
        QVERIFY(listening.waitingForNext());
        QVERIFY(!listening.provisional());
    }

    // A module that moved from 2900 to 2500 Hz is heard at 2500 Hz: the tone
    // is searched afresh for each identification, never kept.
    void toneSearchedAfresh()
    {
        const double at2900 = Keyer::emittedToneHz(2900);
        Listening listening(keyer(QStringLiteral("N0CALL/B"), 20, 2900), Rate, true);
        const QList<JournalRecord::Hearing> judged =
            feed(listening, sent(QStringLiteral("N0CALL/B"), 20, at2900) +
                                sent(QStringLiteral("N0CALL/B"), 20, 2500));
        QCOMPARE(judged.size(), 2);
        QVERIFY(judged.at(0).conforms);
        QVERIFY(!judged.at(1).conforms);
        QVERIFY2(std::abs(judged.at(1).toneHz - 2500) <= 5,
                 qPrintable(QString::number(judged.at(1).toneHz)));
        QVERIFY(!listening.verdict().text.startsWith(QStringLiteral("Conforme")));
    }

    // A live listening that begins during a message does not judge it; the
    // next, whole, is judged. While a message is heard the verdict is
    // provisional. Silence alone is never judged.
    void partialAndProvisional()
    {
        const double emitted = Keyer::emittedToneHz(800);
        std::vector<float> whole = sent(QStringLiteral("TEST DE N0CALL"), 20, emitted, 0, 3);
        // From the middle of its third character.
        std::vector<float> cutStart(whole.begin() + qsizetype(0.9 * Rate), whole.end());
        Listening listening(keyer(QStringLiteral("TEST DE N0CALL"), 20, 800), Rate, true);
        QList<JournalRecord::Hearing> judged = feed(listening, cutStart);
        QVERIFY(judged.isEmpty());
        QVERIFY(listening.partial());
        QVERIFY(!listening.verdict().text.startsWith(QStringLiteral("Conforme")));

        const std::vector<float> next = sent(QStringLiteral("TEST DE N0CALL"), 20, emitted, 1, 0);
        const qsizetype half = qsizetype(next.size() * 2 / 3);
        judged = feed(listening, std::vector<float>(next.begin(), next.begin() + half));
        QVERIFY(judged.isEmpty());
        QVERIFY(listening.provisional());
        judged = feed(listening, std::vector<float>(next.begin() + half, next.end()) + silence(3));
        QCOMPARE(judged.size(), 1);
        QVERIFY(judged.first().conforms);
        QVERIFY(!listening.provisional());

        Listening quiet(keyer(QStringLiteral("N0CALL"), 20, 800), Rate, true);
        QVERIFY(feed(quiet, silence(5)).isEmpty());
        quiet.finish();
        QVERIFY(quiet.takeJudged().isEmpty());
    }

    // KESTA23: provisional until the tone has been steady for a second, then
    // judged once; when it stops the result stays (not « Rien d'entendu »);
    // a new tone is judged again.
    void ctcssSettlesAfterASecond()
    {
        Profile p = Profile::defaults(Module::Kesta23);
        Listening listening(p, Rate, true);
        const double hz = ToneMeter::tableHz(p.tonePosition);
        const std::vector<float> tone =
            TestSignal::tone(hz, 3.0, Rate, 0.5, qInf(), TestSignal::NoiseBandwidthHz, 1);
        QList<JournalRecord::Hearing> judged;
        bool provisionalSeen = false;
        const qsizetype block = Rate / 10;
        for (qsizetype at = 0; at < qsizetype(tone.size()); at += block) {
            listening.feed(tone.data() + at, block);
            const QList<JournalRecord::Hearing> now = listening.takeJudged();
            if (listening.tone().steady && now.isEmpty() && judged.isEmpty()) {
                provisionalSeen = provisionalSeen || listening.provisional();
                QVERIFY(listening.provisional());
            }
            judged += now;
        }
        QVERIFY(provisionalSeen);
        QCOMPARE(judged.size(), 1);
        QVERIFY(judged.first().conforms);
        judged += feed(listening, silence(2));
        QCOMPARE(judged.size(), 1);
        QVERIFY(listening.waitingForNext());
        QVERIFY2(listening.verdict().text.startsWith(QStringLiteral("Conforme")),
                 qPrintable(listening.verdict().text));
        judged += feed(listening, tone);
        QCOMPARE(judged.size(), 2);
    }

    // KESTA23: a steady tone below the range measured (55 Hz) is nothing
    // usable, as kesta-cli says it: never judged, journaled nor provisional.
    // It used to be judged a difference here.
    void ctcssOutsideTheRangeIsNothingHeard()
    {
        Listening listening(Profile::defaults(Module::Kesta23), Rate, true);
        const std::vector<float> tone =
            TestSignal::tone(55, 4.0, Rate, 0.5, qInf(), TestSignal::NoiseBandwidthHz, 1);
        bool outsideSeen = false;
        const qsizetype block = Rate / 10;
        for (qsizetype at = 0; at + block <= qsizetype(tone.size()); at += block) {
            listening.feed(tone.data() + at, block);
            QVERIFY(listening.takeJudged().isEmpty());
            if (!listening.tone().steady)
                continue;
            QVERIFY(listening.tone().outsideRange);
            outsideSeen = true;
            QVERIFY(!listening.provisional());
            QVERIFY2(
                listening.verdict().text.startsWith(QStringLiteral("Rien d'utilisable entendu")),
                qPrintable(listening.verdict().text));
        }
        QVERIFY(outsideSeen);
        listening.finish();
        QVERIFY(listening.takeJudged().isEmpty());
    }

    // KESTA23: what is kept of a judged tone holds its measure, whether it
    // was judged while heard or at the end of a recording too short for the
    // second of steadiness.
    void ctcssJudgementKeepsTheTone_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("finished");
        QTest::newRow("judged while heard") << 3.0 << false;
        QTest::newRow("judged at the end of a short recording") << 1.4 << true;
    }
    void ctcssJudgementKeepsTheTone()
    {
        QFETCH(double, seconds);
        QFETCH(bool, finished);
        Profile p = Profile::defaults(Module::Kesta23);
        Listening listening(p, Rate);
        const double hz = ToneMeter::tableHz(p.tonePosition);
        QList<JournalRecord::Hearing> judged =
            feed(listening,
                 TestSignal::tone(hz, seconds, Rate, 0.5, qInf(), TestSignal::NoiseBandwidthHz, 1));
        QCOMPARE(judged.isEmpty(), finished);
        listening.finish();
        judged += listening.takeJudged();
        QCOMPARE(judged.size(), 1);
        const JournalRecord::Hearing &h = judged.first();
        QVERIFY2(h.conforms, qPrintable(h.verdict));
        QVERIFY2(std::abs(h.toneHz - hz) <= 0.1, qPrintable(QString::number(h.toneHz)));
        QCOMPARE(h.nearestHz, hz);
        QVERIFY2(std::abs(h.deviationHz) <= 0.1, qPrintable(QString::number(h.deviationHz)));
    }

    // Two tones 0.9 Hz apart, one 6 dB weaker, read as one steady tone: never
    // judged « Conforme », the beat said.
    void ctcssTwoTonesBeating()
    {
        Profile p = Profile::defaults(Module::Kesta23);
        p.tonePosition = Ctcss::findTone(QStringLiteral("254.1"));
        Listening listening(p, Rate, true);
        std::vector<float> both =
            TestSignal::tone(254.1, 5.0, Rate, 0.4, qInf(), TestSignal::NoiseBandwidthHz, 1);
        for (size_t i = 0; i < both.size(); ++i)
            both[i] += float(0.2 * std::sin(2 * std::numbers::pi * 255.0 * double(i) / Rate));
        const QList<JournalRecord::Hearing> judged = feed(listening, both);
        QCOMPARE(judged.size(), 1); // one steady tone, judged once
        for (const JournalRecord::Hearing &h : judged) {
            QVERIFY2(!h.conforms, qPrintable(h.verdict));
            QVERIFY2(h.verdict.contains(QStringLiteral("bat")), qPrintable(h.verdict));
        }
    }
};

QTEST_APPLESS_MAIN(tst_Listening)
#include "tst_listening.moc"
