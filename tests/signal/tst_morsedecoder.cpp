#include "KeyerEncoding.h"
#include "MorseDecoder.h"
#include "MorseSignal.h"

#include <QTest>

#include <random>

// The decoder on generated sound. Every sound is made from a fixed seed, and
// every condition here is well inside what the decoder is measured to manage
// (bench_listen), so that a row fails only when decoding got worse.
namespace {

struct Result
{
    QString text;
    double wpm = 0;
    double tone = 0;
    double worstDelay = 0; // seconds of sound from a character's end to its text
    QList<MorseDecoder::Interval> marks;
};

Result decode(const std::vector<float> &samples, int rate, qsizetype block)
{
    MorseDecoder decoder(rate);
    Result result;
    bool first = true;
    for (qsizetype s = 0; s < qsizetype(samples.size()); s += block) {
        const qsizetype n = std::min<qsizetype>(block, qsizetype(samples.size()) - s);
        decoder.feed(samples.data() + s, n);
        const QList<MorseDecoder::Symbol> fresh = decoder.takeNew();
        if (fresh.isEmpty())
            continue;
        // The characters found with the speed come at once; then each follows
        // its last mark.
        if (first) {
            first = false;
            continue;
        }
        const double now = double(s + n) / rate;
        for (const MorseDecoder::Symbol &symbol : fresh)
            if (symbol.character != QLatin1Char(' '))
                result.worstDelay = std::max(result.worstDelay, now - symbol.end);
    }
    decoder.finish();
    result.text = decoder.text();
    result.wpm = decoder.wordsPerMinute();
    result.tone = decoder.toneHz();
    result.marks = decoder.marks();
    return result;
}

} // namespace

class tst_MorseDecoder : public QObject
{
    Q_OBJECT

private slots:
    void decodesGeneratedKeying_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("wpm");
        QTest::addColumn<int>("pageTone");
        QTest::addColumn<double>("snr");
        QTest::addColumn<double>("jitter");
        QTest::addColumn<double>("drift");
        QTest::addColumn<double>("second");
        QTest::addColumn<int>("rate");

        const QString id = QStringLiteral("CQ DE N0CALL/B TEST 73");
        const double clean = qInf(), none = -qInf();
        QTest::newRow("20 WPM, 800 Hz, clean")
            << id << 20 << 800 << clean << 0.0 << 0.0 << none << 48000;
        QTest::newRow("5 WPM, slowest")
            << QStringLiteral("N0CALL/B") << 5 << 800 << 10.0 << 0.0 << 0.0 << none << 48000;
        QTest::newRow("50 WPM, fastest") << id << 50 << 1700 << 10.0 << 0.0 << 0.0 << none << 48000;
        QTest::newRow("3000 Hz on the page, 12 WPM")
            << id << 12 << 3000 << 10.0 << 0.0 << 0.0 << none << 48000;
        QTest::newRow("every character")
            << QStringLiteral("ABCDEFGHIJ KLMNOPQRS TUVWXYZ 0123456789 \"'(),-./:?") << 25 << 800
            << 20.0 << 0.0 << 0.0 << none << 48000;
        QTest::newRow("5 % jitter") << id << 20 << 800 << 10.0 << 0.05 << 0.0 << none << 48000;
        QTest::newRow("-3 dB") << id << 20 << 800 << -3.0 << 0.0 << 0.0 << none << 48000;
        QTest::newRow("tone drifting 40 Hz")
            << id << 20 << 800 << 10.0 << 0.0 << 20.0 << none << 48000;
        QTest::newRow("second carrier 300 Hz away, -6 dB")
            << id << 20 << 800 << 10.0 << 0.0 << 0.0 << -6.0 << 48000;
        QTest::newRow("8 kHz") << id << 20 << 1700 << 10.0 << 0.0 << 0.0 << none << 8000;
        QTest::newRow("11025 Hz") << id << 33 << 3000 << 10.0 << 0.0 << 0.0 << none << 11025;
        QTest::newRow("44.1 kHz") << id << 20 << 800 << 10.0 << 0.0 << 0.0 << none << 44100;
        QTest::newRow("96 kHz") << id << 20 << 800 << 10.0 << 0.0 << 0.0 << none << 96000;
    }
    void decodesGeneratedKeying()
    {
        QFETCH(QString, text);
        QFETCH(int, wpm);
        QFETCH(int, pageTone);
        QFETCH(double, snr);
        QFETCH(double, jitter);
        QFETCH(double, drift);
        QFETCH(double, second);
        QFETCH(int, rate);

        TestSignal::Keyed k;
        k.text = text;
        k.wpm = wpm;
        k.toneHz = Keyer::emittedToneHz(pageTone);
        k.rate = rate;
        k.snrDb = snr;
        k.jitter = jitter;
        k.driftHz = drift;
        k.secondDb = second;
        k.seed = 42;
        const TestSignal::Sound sound = TestSignal::keyed(k);
        const Result r = decode(sound.samples, rate, rate / 50);

        QCOMPARE(r.text, text);
        QVERIFY2(std::abs(r.wpm - wpm) <= 0.05 * wpm, qPrintable(QString::number(r.wpm)));
        // A drifting tone ends at its top.
        const double tone = k.toneHz + drift;
        QVERIFY2(std::abs(r.tone - tone) <= (drift > 0 ? 3.0 : 1.0),
                 qPrintable(QString::number(r.tone)));
        QVERIFY2(r.worstDelay <= 1.0, qPrintable(QString::number(r.worstDelay)));
    }

    // Blocks of any size give the same result: nothing depends on where the
    // input was cut.
    void blockSizeDoesNotMatter()
    {
        TestSignal::Keyed k;
        k.text = QStringLiteral("VVV DE F4ABC/P");
        k.wpm = 18;
        k.snrDb = 6;
        k.seed = 7;
        const TestSignal::Sound sound = TestSignal::keyed(k);
        const Result whole = decode(sound.samples, k.rate, qsizetype(sound.samples.size()));
        const Result small = decode(sound.samples, k.rate, 1);
        const Result odd = decode(sound.samples, k.rate, 4097);
        QCOMPARE(whole.text, k.text);
        QCOMPARE(small.text, whole.text);
        QCOMPARE(odd.text, whole.text);
        QCOMPARE(small.wpm, whole.wpm);
    }

    // The key-down intervals follow the sound's, in seconds from its start.
    void marksFollowTheKeying()
    {
        TestSignal::Keyed k;
        k.text = QStringLiteral("TEST");
        k.wpm = 15;
        k.seed = 3;
        const TestSignal::Sound sound = TestSignal::keyed(k);
        const Result r = decode(sound.samples, k.rate, 960);
        QCOMPARE(r.marks.size(), qsizetype(sound.marks.size()));
        for (qsizetype i = 0; i < r.marks.size(); ++i) {
            QVERIFY2(std::abs(r.marks[i].start - sound.marks[size_t(i)].first) < 0.010,
                     qPrintable(QString::number(r.marks[i].start)));
            QVERIFY2(std::abs(r.marks[i].end - sound.marks[size_t(i)].second) < 0.010,
                     qPrintable(QString::number(r.marks[i].end)));
        }
    }

    // Noise alone, a steady carrier, or nothing: no text, nothing heard.
    void nothingToHear_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("silence") << 0;
        QTest::newRow("white noise") << 1;
        QTest::newRow("a steady carrier in noise") << 2;
    }
    void nothingToHear()
    {
        QFETCH(int, kind);
        const int rate = 48000;
        std::vector<float> samples(size_t(rate * 20), 0.0f);
        if (kind == 2)
            samples = TestSignal::tone(1200, 20, rate, 0.3, 10, 2500, 9);
        if (kind == 1) {
            std::mt19937 random(9);
            std::normal_distribution<float> noise(0, 0.1f);
            for (float &s : samples)
                s = noise(random);
        }
        MorseDecoder decoder(rate);
        decoder.feed(samples.data(), qsizetype(samples.size()));
        decoder.finish();
        QCOMPARE(decoder.text(), QString());
        QVERIFY(!decoder.heardKeying());
        QCOMPARE(decoder.confidence(), 0.0);
    }
};

QTEST_APPLESS_MAIN(tst_MorseDecoder)
#include "tst_morsedecoder.moc"
