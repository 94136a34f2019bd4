/*
 * Synthesises tones, noise and silence in memory, feeds them to ToneMeter and checks the Reading
 * that comes back: frequency, nearest table entry, level and the signs of doubt. Data slots supply
 * the rows, and the matching test slot turns a row into samples and expectations. Where only the
 * final reading matters, measure() plays the whole signal; the beat check polls its own meter
 * along the way, and the reset check keeps its meter so that it can clear it. No meter outlives
 * its row, so no state passes from one case to the next.
 */
#include "CtcssFrame.h"
#include "MorseSignal.h"
#include "ToneMeter.h"

#include <QTest>

#include <cmath>
#include <numbers>
#include <random>

// The meter on generated tones, from fixed seeds, in conditions well inside
// what it is measured to manage (bench_listen).
namespace {

// Returns only the state after the last block, so a condition that shows up midway and then goes
// is not seen here. A test that needs the readings in between must drive a meter itself, as
// closeTonesBeat() does.
ToneMeter::Reading measure(const std::vector<float> &samples, int rate)
{
    ToneMeter meter(rate);
    // Blocks are 20 ms long: 960 samples at 48000, 882 at 44100. The last one is cut to what
    // remains, so a length that is no multiple of the block is not read past its end. The step is
    // an integer division, so a rate below 50 would never advance.
    for (qsizetype s = 0; s < qsizetype(samples.size()); s += rate / 50)
        meter.feed(samples.data() + s,
                   std::min<qsizetype>(rate / 50, qsizetype(samples.size()) - s));
    return meter.reading();
}

} // namespace

// Qt Test runs the private slots as tests and calls X_data() before X(), which then runs once per
// row. The column names and types must agree with the QFETCH lines, and the values must be
// streamed in column order.
class tst_ToneMeter : public QObject
{
    Q_OBJECT

private slots:
    void tableFrequencies_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("hz");
        // The value is written 1000.0 because the column holds a double: a plain 1000 would stream
        // an int, which Qt Test rejects when the row is built.
        QTest::newRow("1Khz") << QStringLiteral("1Khz") << 1000.0;
        QTest::newRow("67.0") << QStringLiteral("67.0") << 67.0;
        QTest::newRow("69.4*") << QStringLiteral("69.4") << 69.4;
        QTest::newRow("255*") << QStringLiteral("255") << 255.0;
        QTest::newRow("1750 Eu Tone") << QStringLiteral("1750 Eu Tone") << 1750.0;
        QTest::newRow("2200 Packet") << QStringLiteral("2200 Packet") << 2200.0;
        QTest::newRow("3500*") << QStringLiteral("3500") << 3500.0;
    }
    void tableFrequencies()
    {
        QFETCH(QString, name);
        QFETCH(double, hz);
        const int position = Ctcss::findTone(name);
        // A failed QVERIFY returns from the slot, so a name that is not found never reaches
        // tableHz() as a negative position.
        QVERIFY(position >= 0);
        QCOMPARE(ToneMeter::tableHz(position), hz);
        // The 0.2 Hz offset has to stay under half the gap to the next entry. The tightest case
        // here is 255, with 254.1 only 0.9 Hz below it, so the halfway point is 0.45 Hz away.
        QCOMPARE(ToneMeter::nearestPosition(hz + 0.2), position);
    }

    // Every entry of the table, named right with a small deviation.
    void everyTableEntry_data()
    {
        QTest::addColumn<int>("position");
        // Rows come from the table itself, so an added entry is tested without touching this file.
        for (int p = 0; p < Ctcss::ToneCount; ++p)
            QTest::newRow(qPrintable(Ctcss::CtcssTable().at(p))) << p;
    }
    void everyTableEntry()
    {
        QFETCH(int, position);
        const double hz = ToneMeter::tableHz(position);
        const int rate = 48000;
        // The 10 dB ratio is counted in 300 Hz of noise for the entries below 300 Hz and in 2500
        // Hz for the rest. The seed follows the position, so entries get different noise but a
        // failing row repeats exactly.
        const auto samples = TestSignal::tone(hz, 1.5, rate, 0.2, 10, hz < 300 ? 300 : 2500,
                                              quint32(100 + position));
        const ToneMeter::Reading r = measure(samples, rate);
        QVERIFY(r.steady);
        QCOMPARE(r.nearestPosition, position);
        QCOMPARE(r.nearestHz, hz);
        QVERIFY2(std::abs(r.hz - hz) < 0.05, qPrintable(QString::number(r.hz, 'f', 3)));
        QVERIFY2(std::abs(r.deviationHz - (r.hz - hz)) < 1e-9, "deviation");
        // The level is relative to a peak amplitude of 1: 0.2 gives about -14.0 dB. An RMS level
        // would be 3 dB lower, outside the 1 dB allowed.
        QVERIFY2(std::abs(r.levelDb - 20 * std::log10(0.2)) < 1.0,
                 qPrintable(QString::number(r.levelDb)));
        // Nothing in doubt.
        QVERIFY(!r.outsideRange);
        QVERIFY(!r.secondTone);
        QCOMPARE(r.otherPosition, -1);
        // QCOMPARE on doubles is a relative comparison, so against 0.0 it accepts nothing but
        // zero: even a tiny beat depth fails.
        QCOMPARE(r.beatDepth, 0.0);
    }

    // The whole documented range without a gap (270 to 290 Hz fell between
    // the two bands), each edge measured where it is (55 Hz read 60.00,
    // 263 Hz 262.02), and a tone beyond the range said to be.
    void wholeRange_data()
    {
        QTest::addColumn<double>("hz");
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("outside");
        for (const double hz : {250.0, 261.0, 263.0, 270.0, 280.0, 290.0, 299.0, 300.0, 310.0})
            QTest::addRow("%g Hz", hz) << hz << 48000 << false;
        // Both limits belong to the range: 60 and 3600 Hz are expected inside, 59 and 3700 Hz
        // outside. At 8 kHz the upper limit is also near the highest frequency the samples can
        // carry, 4000 Hz.
        QTest::newRow("60 Hz") << 60.0 << 8000 << false;
        QTest::newRow("3600 Hz at 8 kHz") << 3600.0 << 8000 << false;
        QTest::newRow("3600 Hz at 44.1 kHz") << 3600.0 << 44100 << false;
        QTest::newRow("55 Hz") << 55.0 << 48000 << true;
        QTest::newRow("59 Hz") << 59.0 << 16000 << true;
        QTest::newRow("3700 Hz") << 3700.0 << 48000 << true;
    }
    void wholeRange()
    {
        QFETCH(double, hz);
        QFETCH(int, rate);
        QFETCH(bool, outside);
        const auto samples = TestSignal::tone(hz, 2, rate, 0.2, 20, 3000, 7);
        const ToneMeter::Reading r = measure(samples, rate);
        QVERIFY(r.steady);
        // Checked for the outside rows too: a tone beyond the range must still be steady and
        // correctly measured, with outsideRange as the only difference.
        QVERIFY2(std::abs(r.hz - hz) < 0.1, qPrintable(QString::number(r.hz, 'f', 3)));
        QCOMPARE(r.outsideRange, outside);
    }

    // What leaves a reading in doubt is said: a second tone, or a tone in the
    // middle between two entries (each read « Conforme » with the nearest
    // entry). A tone with its harmonic, or one that ends, is no doubt.
    void doubtfulReadings_data()
    {
        QTest::addColumn<QList<double>>("tones"); // Hz, amplitude, ...
        QTest::addColumn<double>("silenceAfter");
        QTest::addColumn<bool>("secondTone");
        QTest::addColumn<double>("secondHz"); // 0: none
        QTest::addColumn<QString>("other");   // the other entry as near; empty: none
        QTest::newRow("88.5 and 100 Hz")
            << QList<double>{88.5, 0.2, 100, 0.1} << 0.0 << true << 100.0 << QString();
        // The second tone is a quarter of the first here, while the harmonic row below has 0.07
        // against 0.2, which is stronger, and must not be reported. Level alone therefore cannot
        // separate the two cases.
        QTest::newRow("1750 and 2200 Hz")
            << QList<double>{1750, 0.2, 2200, 0.05} << 0.0 << true << 2200.0 << QString();
        // 254.55 is the exact midpoint of 254.1 and 255, as 68.2 is of 67.0 and 69.4.
        QTest::newRow("between 254.1 and 255 Hz")
            << QList<double>{254.55, 0.2} << 0.0 << false << 0.0 << QStringLiteral("255");
        QTest::newRow("between 67.0 and 69.4 Hz")
            << QList<double>{68.2, 0.2} << 0.0 << false << 0.0 << QStringLiteral("69.4");
        QTest::newRow("a tone and its harmonic")
            << QList<double>{100, 0.2, 300, 0.07} << 0.0 << false << 0.0 << QString();
        QTest::newRow("a tone that ends")
            << QList<double>{254.1, 0.2} << 0.4 << false << 0.0 << QString();
    }
    void doubtfulReadings()
    {
        QFETCH(QList<double>, tones);
        QFETCH(double, silenceAfter);
        QFETCH(bool, secondTone);
        QFETCH(double, secondHz);
        QFETCH(QString, other);
        const int rate = 16000;
        std::vector<float> samples(size_t(4 * rate));
        // The list is read in pairs of frequency and amplitude. The index t doubles as a phase
        // offset in radians, so the second tone starts 2 radians on instead of in step with the
        // first.
        for (qsizetype t = 0; t + 1 < tones.size(); t += 2)
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] +=
                    float(tones[t + 1] *
                          std::sin(2 * std::numbers::pi * tones[t] * double(i) / rate + double(t)));
        // For the tone that ends, this adds 6400 zero samples, and the reading must still be
        // steady after them.
        samples.resize(samples.size() + size_t(silenceAfter * rate), 0.0f);
        const ToneMeter::Reading r = measure(samples, rate);
        QVERIFY2(r.steady, qPrintable(QString::number(r.hz)));
        QCOMPARE(r.secondTone, secondTone);
        // Rows without a second tone expect 0, so this also checks that no stray frequency is left
        // in secondHz.
        QVERIFY2(std::abs(r.secondHz - secondHz) < 0.1,
                 qPrintable(QString::number(r.secondHz, 'f', 3)));
        const int otherPosition = other.isEmpty() ? -1 : Ctcss::findTone(other);
        // At a midpoint the slightest error decides which entry is nearest, so the named one may
        // come out as either nearest or other. With no entry expected the second half is false,
        // and otherPosition must be exactly -1.
        QVERIFY(r.otherPosition == otherPosition ||
                (otherPosition >= 0 && r.nearestPosition == otherPosition));
        // Without this, a reading that has the named entry as nearest but reports no rival would
        // pass.
        if (otherPosition >= 0)
            QVERIFY(r.otherPosition >= 0);
        QVERIFY(!r.outsideRange);
    }

    // Two tones nearer than the meter tells apart make one steady peak when
    // one is weaker (254.1 Hz with 255 Hz read « Conforme : 254,1 Hz »): its
    // level beats, and that is said, at any length heard. A single tone in
    // noise, or one that starts or ends, does not beat.
    void closeTonesBeat_data()
    {
        QTest::addColumn<QList<double>>("tones"); // Hz, amplitude, ...
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("snrDb"); // in 300 Hz; 0: no noise
        QTest::addColumn<bool>("beats");
        // The beat between 254.1 and 255 Hz lasts about 1.1 s, so the shortest row holds fewer
        // than two of them and the longest 27.
        for (const double seconds : {2.0, 3.0, 5.0, 10.0, 30.0}) {
            QTest::addRow("254.1 with 255 Hz 6 dB weaker, %g s", seconds)
                << QList<double>{254.1, 0.2, 255, 0.1} << seconds << 0.0 << true;
            QTest::addRow("255 with 254.1 Hz 12 dB weaker, %g s", seconds)
                << QList<double>{255, 0.2, 254.1, 0.05} << seconds << 0.0 << true;
        }
        QTest::newRow("100 with 102.5 Hz 10 dB weaker, in noise")
            << QList<double>{100, 0.2, 102.5, 0.063} << 5.0 << 20.0 << true;
        QTest::newRow("1000 with 1003 Hz 6 dB weaker")
            << QList<double>{1000, 0.2, 1003, 0.1} << 5.0 << 0.0 << true;
        for (const double seconds : {2.0, 5.0, 30.0})
            QTest::addRow("254.1 Hz alone, 10 dB over the noise, %g s", seconds)
                << QList<double>{254.1, 0.2} << seconds << 10.0 << false;
        QTest::newRow("1000 Hz alone, 10 dB over the noise")
            << QList<double>{1000, 0.2} << 5.0 << 10.0 << false;
        QTest::newRow("88.5 Hz alone, clean") << QList<double>{88.5, 0.2} << 5.0 << 0.0 << false;
    }
    void closeTonesBeat()
    {
        QFETCH(QList<double>, tones);
        QFETCH(double, seconds);
        QFETCH(double, snrDb);
        QFETCH(bool, beats);
        const int rate = 16000;
        std::vector<float> samples(size_t(0.5 * rate), 0.0f); // silence, then the tones
        // An snrDb of 0 means no noise in the rows, but passed on as it is it would ask for noise
        // as strong as the tone; 200 dB makes the noise negligible instead.
        const std::vector<float> first =
            snrDb > 0 ? TestSignal::tone(tones[0], seconds, rate, tones[1], snrDb, 300, 11)
                      : TestSignal::tone(tones[0], seconds, rate, tones[1], 200, 300, 11);
        const size_t start = samples.size();
        samples.insert(samples.end(), first.begin(), first.end());
        // Starts at the second pair, since the first tone is already in place. Time counts from
        // the start of the tones, not of the silence, so they begin and end together.
        for (qsizetype t = 2; t + 1 < tones.size(); t += 2)
            for (size_t i = 0; i < first.size(); ++i)
                samples[start + i] +=
                    float(tones[t + 1] *
                          std::sin(2 * std::numbers::pi * tones[t] * double(i) / rate + double(t)));
        samples.resize(samples.size() + size_t(0.4 * rate), 0.0f); // and its end
        ToneMeter meter(rate);
        bool steady = false;
        double deepest = 0;
        // Fed as the live input gives it; every steady reading counts.
        for (size_t s = 0; s < samples.size(); s += size_t(rate / 50)) {
            meter.feed(samples.data() + s,
                       std::min<qsizetype>(rate / 50, qsizetype(samples.size() - s)));
            const ToneMeter::Reading r = meter.reading();
            steady = steady || r.steady;
            if (r.steady)
                deepest = std::max(deepest, r.beatDepth);
        }
        QVERIFY(steady);
        // Taken after 0.4 s of silence, so the beat found while the tones lasted has to survive
        // their end.
        const ToneMeter::Reading last = meter.reading();
        if (beats) {
            QVERIFY2(last.beatDepth >= ToneMeter::BeatDepth,
                     qPrintable(QString::number(last.beatDepth)));
            // About as deep as the weaker tone is weak.
            const double ratio = tones[3] / tones[1];
            // An amplitude of 0.1 beside 0.2 gives 0.5, so 0.4 to 0.6 passes; 0.05 gives 0.25. The
            // ratio needs a second pair in the row, which is why it is worked out only where a
            // beat is expected.
            QVERIFY2(std::abs(last.beatDepth - ratio) < 0.1,
                     qPrintable(QString::number(last.beatDepth)));
        } else {
            // Covers the steady readings from start to end, so a false beat that appears briefly
            // as the tone starts or stops fails as well.
            QVERIFY2(deepest == 0, qPrintable(QString::number(deepest)));
        }
    }

    // 254.1 and 255 Hz, 0.9 Hz apart, under voice-like audio 20 dB louder
    // above 300 Hz, and at other input rates.
    void closeSubAudibleTones_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("voice");
        QTest::newRow("254.1") << QStringLiteral("254.1") << 48000 << true;
        QTest::newRow("255") << QStringLiteral("255") << 48000 << true;
        QTest::newRow("254.1 at 8 kHz") << QStringLiteral("254.1") << 8000 << false;
        QTest::newRow("255 at 96 kHz") << QStringLiteral("255") << 96000 << false;
        QTest::newRow("67.0 at 44.1 kHz") << QStringLiteral("67.0") << 44100 << true;
    }
    void closeSubAudibleTones()
    {
        QFETCH(QString, name);
        QFETCH(int, rate);
        QFETCH(bool, voice);
        const int position = Ctcss::findTone(name);
        const double hz = ToneMeter::tableHz(position);
        std::vector<float> samples = TestSignal::tone(hz, 1.5, rate, 0.05, 10, 300, 5);
        if (voice) {
            // Partials from 400 to 2900 Hz, 20 dB above the tone in all.
            const int partials = 10;
            // Ten partials of about 0.158 each carry 100 times the power of the 0.05 tone, which
            // is the 20 dB.
            const double each = 0.05 * std::sqrt(100.0 / partials);
            for (int k = 0; k < partials; ++k)
                for (size_t i = 0; i < samples.size(); ++i)
                    samples[i] += float(
                        each * std::sin(2 * std::numbers::pi *
                                        (400 + 250 * k +
                                         3 * std::sin(2 * std::numbers::pi * 0.8 * i / rate)) *
                                        i / rate));
        }
        const ToneMeter::Reading r = measure(samples, rate);
        QVERIFY(r.steady);
        QCOMPARE(r.nearestPosition, position);
        QVERIFY2(std::abs(r.hz - hz) < 0.1, qPrintable(QString::number(r.hz, 'f', 3)));
        QCOMPARE(r.beatDepth, 0.0);
    }

    // Noise, a gliding tone or silence: no steady tone.
    void noSteadyTone_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("silence") << 0;
        QTest::newRow("noise") << 1;
        QTest::newRow("gliding tone") << 2;
        QTest::newRow("rounding dust at -100 dB") << 3;
    }
    void noSteadyTone()
    {
        QFETCH(int, kind);
        const int rate = 16000;
        std::vector<float> samples(size_t(rate * 3), 0.0f);
        std::mt19937 random(4);
        // With one standard library the noise is the same on each run, but the standard does not
        // fix how normal_distribution draws its values, so another library may give a different
        // sequence.
        std::normal_distribution<float> noise(0, 0.1f);
        double phase = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            if (kind == 1)
                samples[i] = noise(random);
            if (kind == 2) {
                // The phase is summed step by step so that the frequency really is 600 Hz rising
                // by 200 Hz a second, to 1200 Hz at the end. Multiplying the changing frequency by
                // the time would glide twice as fast.
                phase += 2 * std::numbers::pi * (600 + 200.0 * i / rate) / rate;
                samples[i] = float(0.3 * std::sin(phase));
            }
            // 60 Hz is inside the range and perfectly regular, so its level is the only reason to
            // refuse it.
            if (kind == 3)
                samples[i] = float(1e-5 * std::sin(2 * std::numbers::pi * 60 * double(i) / rate));
        }
        const ToneMeter::Reading r = measure(samples, rate);
        QVERIFY(!r.steady);
    }

    void resetForgets()
    {
        const int rate = 8000;
        const auto samples = TestSignal::tone(1200, 1.5, rate, 0.2, 20, 2500, 1);
        ToneMeter meter(rate);
        // All 12000 samples go in with one call, so the meter must also cope with a block far
        // longer than 20 ms.
        meter.feed(samples.data(), qsizetype(samples.size()));
        // Makes sure there is something to forget; otherwise the checks after reset() would prove
        // nothing.
        QVERIFY(meter.reading().steady);
        meter.reset();
        QVERIFY(!meter.reading().steady);
        QCOMPARE(meter.reading().nearestPosition, -1);
    }
};

// This main() creates no application object, so tests here cannot rely on an event loop. The moc
// file is included below because the Q_OBJECT class is declared in a source file, not a header.
QTEST_APPLESS_MAIN(tst_ToneMeter)
#include "tst_tonemeter.moc"
