/*
 * Checks the sound made from keyed text at two stages: the 16-bit samples a synthesiser hands out,
 * and the WAV file written from them. Expected positions are worked out here from the keying's
 * units and the speed, apart from the synthesiser, then compared with what it yields. A
 * synthesiser is a stream with a position: reading moves it towards the end, so a test that needs
 * the same samples again builds a second one from the same keying. A slot ending in _data fills
 * the table of rows for the slot it is named after, which then runs once per row.
 */
#include "Morse.h"
#include "MorseSynthesiser.h"
#include "WavFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <vector>

namespace {

// A ramp that starts from silence stays under a tenth of the peak for its
// first millisecond (a raised cosine over 5 ms is at 0.095 there).
constexpr int FirstMsSamples = 48;
// The added 1 leaves room for rounding to a whole sample. The margin is narrow on purpose of the
// check: a ramp of 4 ms would already be at 0.146 after one millisecond and fail.
constexpr double FirstMsLimit = 0.1 * Morse::Amplitude + 1;
// Near zero: the edges of a mark, within rounding.
constexpr int EdgeLimit = 1;
// The steady part of a mark reaches the peak.
constexpr double PeakShare = 0.99;

// Drains the synthesiser from its current position, so after a seek it returns the tail. `chunk`
// counts samples, not bytes, and must be above zero. The synthesiser is left at its end.
std::vector<qint16> readAll(Morse::Synthesiser &sound, qint64 chunk)
{
    std::vector<qint16> samples;
    std::vector<qint16> buffer(static_cast<size_t>(chunk));
    qint64 n = 0;
    // The last read may be short, so the n samples obtained are copied and the stale rest of the
    // buffer is not. E at 7 WPM by 1000 gives eight full reads and one of 229.
    while ((n = sound.read(buffer.data(), chunk)) > 0)
        samples.insert(samples.end(), buffer.begin(), buffer.begin() + n);
    return samples;
}

// The first sample of `unit`, computed apart: round(unit * 1.2 / wpm * 48000).
qint64 sampleOf(int unit, int wpm)
{
    // Each boundary is rounded from the start of the message, so rounding errors do not add up. At
    // 13 WPM a unit is 4430.77 samples: unit 3 starts at 13292, where three rounded units would
    // give 13293.
    return qRound64(unit * 1.2 / wpm * 48000);
}

// Reads through qFromLittleEndian, which accepts an unaligned address and gives the same value on
// a big-endian machine. The caller must keep `at` plus the size of the number within the array.
quint32 little32(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}
quint16 little16(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

} // namespace

class tst_MorseSound : public QObject
{
    Q_OBJECT

private slots:
    // Exactly round(duration * 48000) samples, whatever the size of the reads.
    void sampleCount_data()
    {
        // The types given here must match both the values streamed into the rows and the QFETCH
        // calls, hence the explicit qint64(...) below.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("wpm");
        QTest::addColumn<qint64>("chunk");
        QTest::newRow("PARIS at 20, by 4096") << QStringLiteral("PARIS") << 20 << qint64(4096);
        QTest::newRow("PARIS at 13, by 1") << QStringLiteral("PARIS") << 13 << qint64(1);
        QTest::newRow("E at 7, by 1000") << QStringLiteral("E") << 7 << qint64(1000);
        QTest::newRow("two words at 50, by 333")
            << QStringLiteral("CQ DE F1ABC") << 50 << qint64(333);
        QTest::newRow("empty") << QString() << 20 << qint64(4096);
    }
    void sampleCount()
    {
        QFETCH(QString, text);
        QFETCH(int, wpm);
        QFETCH(qint64, chunk);
        const Morse::Keying keying(text);
        Morse::Synthesiser sound(keying, 800, wpm);
        const qint64 expected = sampleOf(keying.units(), wpm);
        QCOMPARE(sound.sampleCount(), expected);
        QCOMPARE(qint64(readAll(sound, chunk).size()), expected);
        // The end must show in two ways: atEnd() turns true, and one more read returns 0 rather
        // than an error or extra samples.
        QVERIFY(sound.atEnd());
        qint16 more = 0;
        QCOMPARE(sound.read(&more, 1), qint64(0));
    }

    // Marks start and end near zero and rise without a click; between marks
    // every sample is exactly zero.
    void shape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("wpm");
        QTest::addColumn<int>("tone");
        QTest::newRow("PARIS at 20, 800 Hz") << QStringLiteral("PARIS") << 20 << 800;
        QTest::newRow("words at 50, 3000 Hz") << QStringLiteral("73 DE F1ABC") << 50 << 3000;
        QTest::newRow("at 5, 1700 Hz") << QStringLiteral("E T") << 5 << 1700;
    }
    void shape()
    {
        QFETCH(QString, text);
        QFETCH(int, wpm);
        QFETCH(int, tone);
        const Morse::Keying keying(text);
        Morse::Synthesiser sound(keying, tone, wpm);
        const std::vector<qint16> s = readAll(sound, 4096);

        // First sample not yet checked. It moves to the end of each mark in turn, so the marks and
        // the gaps between them cover the sound without holes; the loop relies on marks() being in
        // order of time.
        qint64 silenceFrom = 0;
        for (const Morse::Mark &mark : keying.marks()) {
            const qint64 start = sampleOf(mark.start, wpm);
            const qint64 end = sampleOf(mark.start + mark.length, wpm);
            for (qint64 i = silenceFrom; i < start; ++i)
                QCOMPARE(s[size_t(i)], qint16(0));
            // `end` is the first sample after the mark, so the mark's last sample is end - 1. Both
            // edges are held to the same limit.
            QVERIFY(std::abs(s[size_t(start)]) <= EdgeLimit);
            QVERIFY(std::abs(s[size_t(end - 1)]) <= EdgeLimit);
            int peak = 0;
            // Walks inwards from both edges at once. The shortest mark in the table is one unit at
            // 50 WPM, 1152 samples, so 48 from either side stay inside it.
            for (qint64 i = 0; i < FirstMsSamples; ++i) {
                QVERIFY(std::abs(s[size_t(start + i)]) <= FirstMsLimit);
                QVERIFY(std::abs(s[size_t(end - 1 - i)]) <= FirstMsLimit);
            }
            for (qint64 i = start; i < end; ++i)
                peak = std::max(peak, std::abs(int(s[size_t(i)])));
            // The lower bound catches a mark that never gets to full level, for example if the
            // ramps met in the middle; the upper bound catches a sum or rounding that overshoots.
            QVERIFY(peak >= PeakShare * Morse::Amplitude);
            QVERIFY(peak <= Morse::Amplitude);
            silenceFrom = end;
        }
        // The sound must stop with its last mark: trailing silence would leave samples after
        // silenceFrom.
        QCOMPARE(silenceFrom, qint64(s.size()));
    }

    // The tone of a long mark, by its zero crossings.
    void frequency_data()
    {
        QTest::addColumn<int>("tone");
        QTest::newRow("800 Hz") << 800;
        QTest::newRow("1500 Hz") << 1500;
        QTest::newRow("3000 Hz") << 3000;
    }
    void frequency()
    {
        QFETCH(int, tone);
        constexpr int Wpm = 5; // T lasts 720 ms
        Morse::Synthesiser sound(Morse::Keying(QStringLiteral("T")), tone, Wpm);
        const std::vector<qint16> s = readAll(sound, 4096);
        int crossings = 0;
        // Sign of the last sample that was not zero. Samples equal to zero are skipped, so +5, 0,
        // -5 counts as one crossing, not two or none.
        int sign = 0;
        for (const qint16 v : s) {
            const int now = (v > 0) - (v < 0);
            if (now != 0 && sign != 0 && now != sign)
                ++crossings;
            if (now != 0)
                sign = now;
        }
        const double seconds = double(s.size()) / Morse::SampleRate;
        // A cycle crosses zero twice. At 800 Hz, 720 ms hold 576 cycles, about 1152 crossings. One
        // crossing missed at an edge shifts the result by 0.7 Hz, well within the 0.5 % allowed,
        // which is 4 Hz here. The single letter has no gap, so the whole length counts as tone.
        const double measured = crossings / 2.0 / seconds;
        QVERIFY2(std::abs(measured - tone) <= 0.005 * tone,
                 qPrintable(QStringLiteral("%1 Hz measured").arg(measured)));
    }

    // Reading from the middle gives what reading through gives.
    void seek()
    {
        const Morse::Keying keying(QStringLiteral("CQ CQ"));
        Morse::Synthesiser whole(keying, 1200, 30);
        const std::vector<qint16> all = readAll(whole, 4096);
        // The first sample, the second, one inside a mark and the last. At 30 WPM a unit is 1920
        // samples, so 17000 lies in the second dash of C (samples 11520 to 17280), where the phase
        // of the tone must be right too.
        for (const qint64 at : {qint64(0), qint64(1), qint64(17000), qint64(all.size() - 1)}) {
            Morse::Synthesiser sound(keying, 1200, 30);
            sound.seek(at);
            QCOMPARE(sound.position(), at);
            const std::vector<qint16> tail = readAll(sound, 1000);
            // With both ends given for each range, std::equal also compares the lengths, so a tail
            // that stops early fails.
            QVERIFY(std::equal(tail.begin(), tail.end(), all.begin() + at, all.end()));
        }
    }

    void wavFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("wpm");
        QTest::newRow("PARIS at 20") << QStringLiteral("PARIS") << 20;
        QTest::newRow("an odd count at 7") << QStringLiteral("E") << 7;
    }
    void wavFile()
    {
        QFETCH(QString, text);
        QFETCH(int, wpm);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("message.wav"));
        const Morse::Keying keying(text);
        Morse::Synthesiser sound(keying, 800, wpm);
        // An empty text means success; otherwise the returned text is the error, which the
        // comparison prints.
        QCOMPARE(WavFile::write(path, sound), QString());

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        const qint64 count = sampleOf(keying.units(), wpm);
        const quint32 dataBytes = quint32(count * 2);
        // Samples take two bytes each after a 44-byte header. E at 7 WPM has 8229 samples: 16458
        // bytes of data and a file of 16502.
        QCOMPARE(wav.size(), 44 + qsizetype(dataBytes));
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        // The RIFF size leaves out the first 8 bytes, the tag and the size itself: 44 - 8 = 36
        // bytes of header plus the data.
        QCOMPARE(little32(wav, 4), 36 + dataBytes);
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(little32(wav, 16), quint32(16));
        QCOMPARE(little16(wav, 20), quint16(1)); // PCM
        QCOMPARE(little16(wav, 22), quint16(1)); // mono
        QCOMPARE(little32(wav, 24), quint32(48000));
        QCOMPARE(little32(wav, 28), quint32(96000)); // bytes a second
        QCOMPARE(little16(wav, 32), quint16(2));     // bytes a frame
        QCOMPARE(little16(wav, 34), quint16(16));    // bits
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        QCOMPARE(little32(wav, 40), dataBytes);

        Morse::Synthesiser again(keying, 800, wpm);
        const std::vector<qint16> s = readAll(again, 4096);
        for (size_t i = 0; i < s.size(); ++i)
            QCOMPARE(qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * i), s[i]);
    }

    // A file that cannot be written is named with the reason, and an existing
    // file is left as it was.
    void wavFileRefused()
    {
        QTemporaryDir dir;
        Morse::Synthesiser sound(Morse::Keying(QStringLiteral("E")), 800, 20);
        // The folder "absent" is not created, so the file cannot be opened for writing.
        const QString missing = dir.filePath(QStringLiteral("absent/message.wav"));
        const QString error = WavFile::write(missing, sound);
        QVERIFY2(error.startsWith(QStringLiteral("Impossible d'enregistrer le fichier ")),
                 qPrintable(error));
        QVERIFY(error.contains(QStringLiteral("message.wav")));
        QVERIFY(!QFile::exists(missing));

        // A folder by that name: nothing replaces it.
        const QString folder = dir.filePath(QStringLiteral("taken.wav"));
        // The target name is taken by a folder, and the check after the write makes sure it is
        // still one.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.wav")));
        QVERIFY(!WavFile::write(folder, sound).isEmpty());
        QVERIFY(QFileInfo(folder).isDir());
    }
};

QTEST_GUILESS_MAIN(tst_MorseSound)
#include "tst_morsesound.moc"
