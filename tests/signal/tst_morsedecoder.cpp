#include "KeyerEncoding.h"
#include "MorseDecoder.h"
#include "MorseSignal.h"

#include <QTest>

#include <initializer_list>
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

struct Expected
{
    double wpm = 0;
    double toneHz = 0;
};

Result decode(const std::vector<float> &samples, int rate, qsizetype block,
              const Expected &expected = {}, QList<MorseDecoder::Symbol> *symbols = nullptr,
              bool *cut = nullptr, double *steady = nullptr)
{
    MorseDecoder decoder(rate);
    decoder.setExpected(expected.wpm, expected.toneHz);
    Result result;
    bool first = true;
    for (qsizetype s = 0; s < qsizetype(samples.size()); s += block) {
        const qsizetype n = std::min<qsizetype>(block, qsizetype(samples.size()) - s);
        decoder.feed(samples.data() + s, n);
        const QList<MorseDecoder::Symbol> fresh = decoder.takeNew();
        if (symbols)
            symbols->append(fresh);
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
    if (symbols)
        symbols->append(decoder.takeNew());
    if (cut)
        *cut = decoder.endedInCharacter();
    if (steady)
        *steady = decoder.steadyToneHz();
    result.text = decoder.text();
    result.wpm = decoder.wordsPerMinute();
    result.tone = decoder.toneHz();
    result.marks = decoder.marks();
    return result;
}

// The signal-to-noise ratio (in TestSignal's bandwidth) that gives white
// noise of `sigma` beside a tone of `amplitude`.
double snrForSigma(double amplitude, double sigma, int rate)
{
    const double inBand = sigma * sigma * TestSignal::NoiseBandwidthHz / (rate / 2.0);
    return 10 * std::log10(amplitude * amplitude / 2 / inBand);
}

// To 16 bits and back, as a sound card gives it.
void quantise(std::vector<float> &samples)
{
    for (float &s : samples)
        s = float(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767)) / 32768.0f;
}

// Rows of short identifications at each speed, with the expected speed
// given and without it. Without it, "TTT" (dahs only, every gap as long
// as them) is also "S" at a third of the speed, which is in range from
// 15 WPM up: the rhythm alone cannot tell, so those rows give the speed.
void addShortIdentificationRows(std::initializer_list<const char *> ids,
                                std::initializer_list<int> speeds)
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("wpm");
    QTest::addColumn<bool>("expectedGiven");
    for (const char *id : ids) {
        for (int wpm : speeds) {
            const QString text = QString::fromLatin1(id);
            QTest::addRow("%s, %d WPM, speed given", id, wpm) << text << wpm << true;
            if (text == QLatin1String("TTT") && wpm >= 15)
                continue;
            QTest::addRow("%s, %d WPM", id, wpm) << text << wpm << false;
        }
    }
}

} // namespace

class tst_MorseDecoder : public QObject
{
    Q_OBJECT

    enum Condition { Hum, Clicks, Agc, Farnsworth, SpeedChange, HandSent, Fading };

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
    // Short identifications, clean: nothing in them but one or two kinds of
    // mark, so that the speed cannot be taken from many characters. With the
    // expected speed given, that speed is tried first; without it, the rhythm
    // alone must do where it is unambiguous (where all the marks and gaps are
    // alike, as in "TTT", which is also "S" three times slower, it is not:
    // those rows give the speed).
    void decodesShortIdentifications_data()
    {
        addShortIdentificationRows({"VVV", "EEE", "TTT", "MO", "MOE", "OOO"}, {5, 12, 20, 33});
    }
    void decodesShortIdentifications()
    {
        QFETCH(QString, text);
        QFETCH(int, wpm);
        QFETCH(bool, expectedGiven);
        TestSignal::Keyed k;
        k.text = text;
        k.wpm = wpm;
        k.toneHz = 1700;
        k.snrDb = 20;
        k.seed = 11;
        const TestSignal::Sound sound = TestSignal::keyed(k);
        const Result r = decode(sound.samples, k.rate, k.rate / 50,
                                expectedGiven ? Expected{double(wpm), 1700} : Expected{});
        QCOMPARE(r.text, text);
        QVERIFY2(std::abs(r.wpm - wpm) <= 0.05 * wpm, qPrintable(QString::number(r.wpm)));
    }

    // An identification with nothing around it, as `kesta-cli wav` writes
    // one: key down from the first sample, the last mark's fall at the very
    // end, no noise, in 16 bits. Short ones last a fraction of a second
    // ("EEE" at 33 WPM: 0.33 s), less than the search looks at while the
    // sound goes on; the end of the input is quiet for it.
    void decodesAnIdentificationAlone_data()
    {
        addShortIdentificationRows({"EEE", "VVV", "TTT", "MO", "MOE", "OOO", "DE F4XYZ"},
                                   {5, 12, 20, 33, 50});
    }
    void decodesAnIdentificationAlone()
    {
        QFETCH(QString, text);
        QFETCH(int, wpm);
        QFETCH(bool, expectedGiven);
        TestSignal::Keyed k;
        k.text = text;
        k.wpm = wpm;
        k.leadSeconds = 0;
        k.tailSeconds = 0;
        TestSignal::Sound sound = TestSignal::keyed(k);
        quantise(sound.samples);
        bool cut = true;
        const Result r =
            decode(sound.samples, k.rate, k.rate / 50,
                   expectedGiven ? Expected{double(wpm), 800} : Expected{}, nullptr, &cut);
        QCOMPARE(r.text, text);
        QVERIFY(!cut);
        QVERIFY2(std::abs(r.wpm - wpm) <= 0.05 * wpm, qPrintable(QString::number(r.wpm)));
        // Three dits of 24 ms carry little of the tone: within 3 Hz (the
        // verdict's tolerance is 5 Hz at least).
        QVERIFY2(std::abs(r.tone - 800) <= 3.0, qPrintable(QString::number(r.tone)));
    }

    // A steady tone is not Morse, whatever its frequency: no character, and
    // its frequency reported as a steady tone.
    void steadyToneIsNotMorse_data()
    {
        QTest::addColumn<double>("hz");
        QTest::addColumn<double>("silenceBefore");
        QTest::addColumn<double>("snr");
        QTest::addColumn<double>("reported"); // steadyToneHz(): the tone, or 0
        QTest::newRow("88.5 Hz sub-audible") << 88.5 << 0.0 << 20.0 << 88.5;
        QTest::newRow("88.5 Hz after silence") << 88.5 << 2.0 << 20.0 << 88.5;
        QTest::newRow("67 Hz in noise") << 67.0 << 0.0 << 6.0 << 67.0;
        QTest::newRow("254.1 Hz") << 254.1 << 0.0 << 20.0 << 254.1;
        QTest::newRow("1200 Hz carrier") << 1200.0 << 0.0 << 10.0 << 1200.0;
        QTest::newRow("1200 Hz carrier after silence") << 1200.0 << 3.0 << 10.0 << 1200.0;
        QTest::newRow("50 Hz mains hum, not a tone") << 50.0 << 0.0 << 20.0 << 0.0;
    }
    void steadyToneIsNotMorse()
    {
        QFETCH(double, hz);
        QFETCH(double, silenceBefore);
        QFETCH(double, snr);
        QFETCH(double, reported);
        const int rate = 48000;
        const double bandwidth = hz < 300 ? 300 : 2500;
        const std::vector<float> tone = TestSignal::tone(hz, 12, rate, 0.3, snr, bandwidth, 5);
        std::vector<float> samples(size_t(silenceBefore * rate), 0.0f);
        samples.insert(samples.end(), tone.begin(), tone.end());
        quantise(samples);
        double steady = 0;
        const Result r = decode(samples, rate, rate / 50, {}, nullptr, nullptr, &steady);
        QCOMPARE(r.text, QString());
        QVERIFY2(std::abs(steady - reported) <= 0.5, qPrintable(QString::number(steady)));
    }

    // Noise ahead of the message (what a receiver gives before an
    // identification): the speed comes from the keying, not from the noise.
    void noiseBeforeTheMessage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("wpm");
        QTest::addColumn<double>("lead");
        QTest::addColumn<double>("snr");
        const QString de = QStringLiteral("DE F4XYZ/P QRV"), cq = QStringLiteral("CQ DE 9A1B/M");
        for (double lead : {0.6, 1.6, 3.0, 5.0})
            for (int wpm : {12, 20, 33})
                QTest::addRow("%.1f s, %d WPM, +10 dB", lead, wpm)
                    << (wpm == 20 ? cq : de) << wpm << lead << 10.0;
        QTest::newRow("3 s, 20 WPM, +3 dB") << de << 20 << 3.0 << 3.0;
        QTest::newRow("5 s, 5 WPM, +10 dB") << QStringLiteral("DE F4XYZ") << 5 << 5.0 << 10.0;
        QTest::newRow("2 s, 50 WPM, +10 dB") << de << 50 << 2.0 << 10.0;
    }
    void noiseBeforeTheMessage()
    {
        QFETCH(QString, text);
        QFETCH(int, wpm);
        QFETCH(double, lead);
        QFETCH(double, snr);
        TestSignal::Keyed k;
        k.text = text;
        k.wpm = wpm;
        k.toneHz = 2500;
        k.snrDb = snr;
        k.leadSeconds = lead;
        k.jitter = 0.03;
        k.seed = quint32(100 + wpm + int(10 * lead));
        const TestSignal::Sound sound = TestSignal::keyed(k);
        const Result r = decode(sound.samples, k.rate, k.rate / 50);
        QCOMPARE(r.text, text);
        QVERIFY2(std::abs(r.wpm - wpm) <= 0.05 * wpm, qPrintable(QString::number(r.wpm)));
        QVERIFY2(std::abs(r.tone - 2500) <= 1.0, qPrintable(QString::number(r.tone)));
    }

    // A slow message that starts with dits alone ("S": also "TTT" three times
    // faster): the speed search must not read it at the faster speed. While
    // the first dah is keyed the key down is no quiet that would end the
    // message ("SN8UIU" read "TTT TT TZUIU" at 5 WPM, +20 dB), and a rhythm of
    // dahs alone loses against one with dits ("HS5FKY" read "TTTT TTT ...").
    void slowDitsReadAsFastDahs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("toneHz");
        QTest::addColumn<double>("lead");
        QTest::addColumn<quint32>("seed");
        QTest::newRow("SN8UIU") << QStringLiteral("SN8UIU TEST 73") << 1700.7 << 0.62 << 5582900u;
        QTest::newRow("HS5FKY") << QStringLiteral("HS5FKY/P QRV") << 800.0 << 2.232 << 4901866u;
    }
    void slowDitsReadAsFastDahs()
    {
        QFETCH(QString, text);
        QFETCH(double, toneHz);
        QFETCH(double, lead);
        QFETCH(quint32, seed);
        TestSignal::Keyed k;
        k.text = text;
        k.wpm = 5;
        k.toneHz = toneHz;
        k.rate = 8000;
        k.snrDb = 20;
        k.leadSeconds = lead;
        k.jitter = 0.05;
        k.seed = seed;
        const TestSignal::Sound sound = TestSignal::keyed(k);
        const Result r = decode(sound.samples, k.rate, k.rate / 50);
        QCOMPARE(r.text, k.text);
        QVERIFY2(std::abs(r.wpm - 5) <= 0.25, qPrintable(QString::number(r.wpm)));
    }

    // Slow keying far under the noise: at 5 WPM and -12 dB the tone stands
    // too little over the noise in the search's short blocks to be found;
    // the long ones find it, and the message is read whole at its speed.
    void slowKeyingFarUnderTheNoise_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 3u, 4u})
            QTest::addRow("seed %u", seed) << seed;
    }
    void slowKeyingFarUnderTheNoise()
    {
        QFETCH(quint32, seed);
        TestSignal::Keyed k;
        k.text = QStringLiteral("DE F4XYZ/P QRV");
        k.wpm = 5;
        k.toneHz = 1700.7;
        k.rate = 8000;
        k.snrDb = -12;
        k.leadSeconds = 1.0;
        k.seed = seed;
        const TestSignal::Sound sound = TestSignal::keyed(k);
        const Result r = decode(sound.samples, k.rate, k.rate / 50);
        QCOMPARE(r.text, k.text);
        QVERIFY2(std::abs(r.wpm - 5) <= 0.25, qPrintable(QString::number(r.wpm)));
        QVERIFY2(std::abs(r.tone - k.toneHz) <= 1.0, qPrintable(QString::number(r.tone)));
    }

    // At a good signal-to-noise ratio no mark is broken in two or merged with
    // the next, however fast, wherever the speed happens to be found (the
    // lead moves the keying against that moment).
    void marksStayWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("wpm");
        QTest::addColumn<double>("snr");
        QTest::addColumn<double>("lead");
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("rate");
        const QString cq = QStringLiteral("CQ DE 9A1B/M"), ve = QStringLiteral("VE3/ON4ZZ 1296");
        for (quint32 seed : {1u, 2u, 3u, 4u}) {
            QTest::addRow("33 WPM, +10 dB, seed %u", seed)
                << cq << 33 << 10.0 << 0.5 << seed << 48000;
            QTest::addRow("50 WPM, +10 dB, seed %u", seed)
                << ve << 50 << 10.0 << 0.5 << seed << 48000;
            QTest::addRow("50 WPM, +20 dB, seed %u", seed)
                << cq << 50 << 20.0 << 0.5 << seed << 48000;
            QTest::addRow("33 WPM, 0 dB, seed %u", seed) << ve << 33 << 0.0 << 0.5 << seed << 48000;
        }
        for (double lead : {2.3, 2.75, 3.2, 3.65})
            QTest::addRow("50 WPM, +20 dB, 8 kHz, %.2f s ahead", lead)
                << QStringLiteral("CQ DE S9AL K") << 50 << 20.0 << lead << 4u << 8000;
    }
    void marksStayWhole()
    {
        QFETCH(QString, text);
        QFETCH(int, wpm);
        QFETCH(double, snr);
        QFETCH(double, lead);
        QFETCH(quint32, seed);
        QFETCH(int, rate);
        TestSignal::Keyed k;
        k.text = text;
        k.wpm = wpm;
        k.rate = rate;
        k.toneHz = rate == 8000 ? 1700.7 : 2500;
        k.snrDb = snr;
        k.jitter = rate == 8000 ? 0.0 : 0.05;
        k.leadSeconds = lead;
        k.seed = seed;
        const TestSignal::Sound sound = TestSignal::keyed(k);
        const Result r = decode(sound.samples, k.rate, k.rate / 50);
        QCOMPARE(r.text, text);
    }

    // A second station 150 Hz away, keying its own message over the wanted
    // one: with the expected tone given, the decoder stays on it.
    void staysOnTheExpectedTone_data()
    {
        QTest::addColumn<double>("otherDb");
        QTest::addColumn<double>("offset");
        QTest::newRow("6 dB stronger, 150 Hz above") << 6.0 << 150.0;
        QTest::newRow("6 dB stronger, 150 Hz below") << 6.0 << -150.0;
        QTest::newRow("6 dB weaker, 150 Hz above") << -6.0 << 150.0;
    }
    void staysOnTheExpectedTone()
    {
        QFETCH(double, otherDb);
        QFETCH(double, offset);
        TestSignal::Keyed k;
        k.text = QStringLiteral("VVV DE F4ABC/B JN18");
        k.wpm = 18;
        k.toneHz = 1700.7;
        k.snrDb = 10;
        k.otherText = QStringLiteral("CQ CQ DE 9A1B 9A1B K CQ CQ DE 9A1B 9A1B K");
        k.otherWpm = 25;
        k.otherDb = otherDb;
        k.otherOffsetHz = offset;
        k.otherLeadSeconds = 0.1;
        k.leadSeconds = 1.0;
        k.seed = 21;
        const TestSignal::Sound sound = TestSignal::keyed(k);
        const Result r = decode(sound.samples, k.rate, k.rate / 50, {18, 1700.7});
        QCOMPARE(r.text, k.text);
        QVERIFY2(std::abs(r.wpm - 18) <= 0.5, qPrintable(QString::number(r.wpm)));
        QVERIFY2(std::abs(r.tone - 1700.7) <= 1.0, qPrintable(QString::number(r.tone)));
    }

    // A message cut by the end of the input: the characters heard whole are
    // given, the one cut is not named, and the cut is reported.
    void cutMessage_data()
    {
        QTest::addColumn<double>("keepUnits"); // of the message, from its first mark
        QTest::addColumn<QString>("heard");
        QTest::addColumn<bool>("cut");
        // "DE F4XYZ/P QRV": Q covers units 122 to 135 (its first dah 122 to
        // 125), R 138 to 145, V 148 to 157.
        QTest::newRow("inside a mark") << 124.0 << QStringLiteral("DE F4XYZ/P") << true;
        QTest::newRow("between two marks") << 125.5 << QStringLiteral("DE F4XYZ/P") << true;
        QTest::newRow("just after the last mark")
            << 157.5 << QStringLiteral("DE F4XYZ/P QR") << true;
        QTest::newRow("between two characters") << 137.5 << QStringLiteral("DE F4XYZ/P Q") << false;
        QTest::newRow("whole, ending with the last mark's fall")
            << 157.0 << QStringLiteral("DE F4XYZ/P QRV") << false;
        QTest::newRow("whole, a character gap after")
            << 160.0 << QStringLiteral("DE F4XYZ/P QRV") << false;
    }
    void cutMessage()
    {
        QFETCH(double, keepUnits);
        QFETCH(QString, heard);
        QFETCH(bool, cut);
        TestSignal::Keyed k;
        k.text = QStringLiteral("DE F4XYZ/P QRV");
        k.wpm = 18;
        k.snrDb = 20;
        k.seed = 4;
        TestSignal::Sound sound = TestSignal::keyed(k);
        const double first = sound.marks.front().first;
        sound.samples.resize(size_t((first + keepUnits * 1.2 / k.wpm) * k.rate));
        bool ended = false;
        const Result r = decode(sound.samples, k.rate, k.rate / 50, {}, nullptr, &ended);
        QCOMPARE(r.text, heard);
        QCOMPARE(ended, cut);
    }

    // DC offset and mains hum in near-digital silence before the keying: no
    // lock on them nor on the filters' start, the message decoded whole.
    void dcAndHumBeforeTheKeying_data()
    {
        QTest::addColumn<double>("dc");
        QTest::addColumn<double>("hum");
        QTest::addColumn<double>("noiseSigma");
        QTest::newRow("1 % DC, no noise") << 0.01 << 0.0 << 0.0;
        QTest::newRow("DC at -30 dBFS, 1 LSB of noise") << 0.0316 << 0.0 << 1.0 / 32768;
        QTest::newRow("50 Hz hum at -40 dB, -60 dB noise") << 0.0 << 0.01 << 0.001;
        QTest::newRow("hum and DC, 1 LSB of noise") << 0.02 << 0.01 << 1.0 / 32768;
    }
    void dcAndHumBeforeTheKeying()
    {
        QFETCH(double, dc);
        QFETCH(double, hum);
        QFETCH(double, noiseSigma);
        TestSignal::Keyed k;
        k.text = QStringLiteral("N0CALL/B");
        k.wpm = 20;
        k.toneHz = 1700.7;
        k.amplitude = 0.3;
        k.leadSeconds = 2.0;
        k.dcOffset = dc;
        k.humAmplitude = hum;
        k.snrDb = noiseSigma > 0 ? snrForSigma(k.amplitude, noiseSigma, k.rate) : qInf();
        k.seed = 8;
        TestSignal::Sound sound = TestSignal::keyed(k);
        quantise(sound.samples);
        const Result r = decode(sound.samples, k.rate, k.rate / 50);
        QCOMPARE(r.text, k.text);
        QVERIFY2(std::abs(r.tone - 1700.7) <= 1.0, qPrintable(QString::number(r.tone)));
    }

    // One message, then the same at another tone and speed after a pause:
    // both decoded, each character with the speed and tone of its own
    // message, and the decoder's tone follows.
    void followsANewToneAndSpeed()
    {
        const int rate = 48000;
        TestSignal::Keyed a;
        a.text = QStringLiteral("F4ABC/R JN18");
        a.wpm = 18;
        a.toneHz = 2907;
        a.snrDb = 10;
        a.tailSeconds = 4;
        a.seed = 31;
        TestSignal::Keyed b = a;
        b.wpm = 25;
        b.toneHz = 2500;
        b.seed = 32;
        const TestSignal::Sound first = TestSignal::keyed(a), second = TestSignal::keyed(b);
        std::vector<float> samples = first.samples;
        samples.insert(samples.end(), second.samples.begin(), second.samples.end());
        QList<MorseDecoder::Symbol> symbols;
        const Result r = decode(samples, rate, rate / 50, {18, 2907}, &symbols);
        QCOMPARE(r.text, a.text + QLatin1Char(' ') + b.text);
        QVERIFY2(std::abs(r.tone - 2500) <= 1.0, qPrintable(QString::number(r.tone)));
        QVERIFY2(std::abs(r.wpm - 25) <= 0.5, qPrintable(QString::number(r.wpm)));
        const double boundary = double(first.samples.size()) / rate;
        for (const MorseDecoder::Symbol &s : std::as_const(symbols)) {
            if (s.character == QLatin1Char(' '))
                continue;
            const bool inFirst = s.end < boundary;
            QVERIFY2(std::abs(s.toneHz - (inFirst ? 2907 : 2500)) <= 2.0,
                     qPrintable(QString::number(s.toneHz)));
            QVERIFY2(std::abs(s.wordsPerMinute - (inFirst ? 18 : 25)) <= 1.0,
                     qPrintable(QString::number(s.wordsPerMinute)));
        }
    }

    // A code that names no character (here SK after the call) is kept, with
    // its marks, so that a comparison cannot pass over it.
    void keepsACodeWithNoCharacter()
    {
        TestSignal::Keyed k;
        k.text = QStringLiteral("N0CALL/B");
        k.trailingCode = QStringLiteral("...-.-");
        k.wpm = 20;
        k.snrDb = 20;
        k.seed = 6;
        const TestSignal::Sound sound = TestSignal::keyed(k);
        QList<MorseDecoder::Symbol> symbols;
        const Result r = decode(sound.samples, k.rate, k.rate / 50, {}, &symbols);
        QCOMPARE(r.text, k.text + QChar(MorseDecoder::UnnamedCharacter));
        while (!symbols.isEmpty() && symbols.constLast().character == QLatin1Char(' '))
            symbols.removeLast();
        QVERIFY(!symbols.isEmpty());
        QCOMPARE(symbols.constLast().character, QChar(MorseDecoder::UnnamedCharacter));
        QCOMPARE(symbols.constLast().code, k.trailingCode);
    }

    // What the air and an operator add, each on its own, at +6 dB (goal: CER
    // <= 1 %, speed within 0.5 WPM, tone within 1 Hz). Each identification
    // is judged by the median of its own characters, as the verdict does.
    void realConditions_data()
    {
        QTest::addColumn<int>("condition");
        QTest::addColumn<int>("wpm");
        QTest::addColumn<double>("snr");
        QTest::addColumn<double>("speedWithin");
        QTest::newRow("50 Hz hum as strong as the tone, 20 WPM") << int(Hum) << 20 << 6.0 << 0.5;
        QTest::newRow("50 Hz hum, 50 WPM") << int(Hum) << 50 << 6.0 << 0.5;
        QTest::newRow("key clicks, 20 WPM") << int(Clicks) << 20 << 6.0 << 0.5;
        QTest::newRow("key clicks, 33 WPM") << int(Clicks) << 33 << 6.0 << 0.5;
        QTest::newRow("AGC noise 10 dB up between marks, 12 WPM") << int(Agc) << 12 << 6.0 << 0.5;
        QTest::newRow("AGC noise 10 dB up between marks, 20 WPM") << int(Agc) << 20 << 6.0 << 0.5;
        QTest::newRow("Farnsworth, 20 WPM spaced at 10") << int(Farnsworth) << 20 << 6.0 << 0.5;
        QTest::newRow("Farnsworth, 5 WPM spaced at 2.5") << int(Farnsworth) << 5 << 6.0 << 0.5;
        QTest::newRow("Farnsworth, 50 WPM spaced at 25") << int(Farnsworth) << 50 << 6.0 << 0.5;
        QTest::newRow("speed change, 12 then 19.2 WPM") << int(SpeedChange) << 12 << 6.0 << 0.5;
        QTest::newRow("speed change, 33 then 19.8 WPM") << int(SpeedChange) << 33 << 6.0 << 0.5;
        // A hand's timing: the text is exact; its speed is not yet within
        // 0.5 WPM (bench_listen --part conditions).
        QTest::newRow("hand-sent, 12 WPM") << int(HandSent) << 12 << 6.0 << 1.0;
        QTest::newRow("hand-sent, 20 WPM") << int(HandSent) << 20 << 6.0 << 1.5;
        // Slow fading takes the signal under the threshold in its troughs.
        QTest::newRow("fading 0.3 Hz, 20 WPM") << int(Fading) << 20 << 6.0 << 0.5;
    }
    void realConditions()
    {
        QFETCH(int, condition);
        QFETCH(int, wpm);
        QFETCH(double, snr);
        QFETCH(double, speedWithin);
        TestSignal::Keyed k;
        k.text = QStringLiteral("DE F4XYZ/P QRV");
        k.wpm = wpm;
        k.toneHz = 1700.7;
        k.rate = 8000;
        k.snrDb = snr;
        k.leadSeconds = 1.0;
        k.seed = quint32(300 + wpm + 17 * condition);
        if (condition == Hum)
            k.humAmplitude = k.amplitude;
        if (condition == Clicks)
            k.rampSeconds = 0;
        if (condition == Agc)
            k.agcRiseDb = 10;
        if (condition == Farnsworth)
            k.farnsworthWpm = wpm / 2.0;
        if (condition == HandSent) {
            k.jitter = 0.15;
            k.dahMinUnits = 2.5;
            k.dahMaxUnits = 4;
        }
        if (condition == Fading)
            k.fadeHz = 0.3;
        TestSignal::Sound sound = TestSignal::keyed(k);
        struct Part
        {
            QString text;
            double wpm = 0, from = 0;
        };
        QList<Part> parts{{k.text, double(wpm), 0}};
        if (condition == SpeedChange) {
            TestSignal::Keyed next = k;
            next.text = QStringLiteral("CQ DE 9A1B/M");
            next.wpm = wpm >= 33 ? wpm * 0.6 : wpm * 1.6;
            next.leadSeconds = 3.0; // after the 1.5 s of the first one's tail
            next.seed = k.seed + 1;
            const double from = double(sound.samples.size()) / k.rate;
            sound = TestSignal::joined(sound, TestSignal::keyed(next), k.rate);
            parts.append({next.text, next.wpm, from});
        }
        QList<MorseDecoder::Symbol> symbols;
        const Result r = decode(sound.samples, k.rate, k.rate / 50, {}, &symbols);
        if (condition == Fading)
            QEXPECT_FAIL("", "slow fading loses the marks in its troughs", Abort);
        QStringList texts;
        for (const Part &part : std::as_const(parts))
            texts << part.text;
        QCOMPARE(r.text, texts.join(QLatin1Char(' ')));
        for (qsizetype p = 0; p < parts.size(); ++p) {
            const double to = p + 1 < parts.size() ? parts.at(p + 1).from : qInf();
            std::vector<double> speeds, tones;
            for (const MorseDecoder::Symbol &symbol : std::as_const(symbols)) {
                if (symbol.character == QLatin1Char(' ') || symbol.start < parts.at(p).from ||
                    symbol.start >= to)
                    continue;
                speeds.push_back(symbol.wordsPerMinute);
                tones.push_back(symbol.toneHz);
            }
            QVERIFY(!speeds.empty());
            std::nth_element(speeds.begin(), speeds.begin() + qsizetype(speeds.size() / 2),
                             speeds.end());
            std::nth_element(tones.begin(), tones.begin() + qsizetype(tones.size() / 2),
                             tones.end());
            const double speed = speeds[speeds.size() / 2], tone = tones[tones.size() / 2];
            QVERIFY2(std::abs(speed - parts.at(p).wpm) <= speedWithin,
                     qPrintable(QStringLiteral("%1 WPM").arg(speed)));
            QVERIFY2(std::abs(tone - k.toneHz) <= 1.0,
                     qPrintable(QStringLiteral("%1 Hz").arg(tone)));
        }
    }

    // The worst case for the work: a long, slow message far under the noise
    // (about 80 s at 5 WPM, -10 dB). The speed search runs at most once a
    // second on a bounded stretch, so it ends; the message is read whole, at
    // its speed, and no character is given without one.
    void longSlowNoisyMessage()
    {
        TestSignal::Keyed k;
        k.text = QStringLiteral("DE F4XYZ/P QRV DE F4XYZ/P QRV");
        k.wpm = 5;
        k.rate = 8000;
        k.snrDb = -10;
        k.leadSeconds = 1;
        k.tailSeconds = 1;
        k.seed = 12;
        const TestSignal::Sound sound = TestSignal::keyed(k);
        QVERIFY(sound.samples.size() > size_t(70 * k.rate));
        QList<MorseDecoder::Symbol> symbols;
        const Result r = decode(sound.samples, k.rate, k.rate / 50, {}, &symbols);
        QCOMPARE(r.text, k.text);
        QVERIFY2(std::abs(r.wpm - 5) <= 0.5, qPrintable(QString::number(r.wpm)));
        for (const MorseDecoder::Symbol &symbol : std::as_const(symbols))
            QVERIFY(symbol.wordsPerMinute > 0);
    }
};

QTEST_APPLESS_MAIN(tst_MorseDecoder)
#include "tst_morsedecoder.moc"
