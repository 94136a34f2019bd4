/*
 * Builds WAV files byte by byte in memory, feeds them to WavReader or, through a file on disk, to
 * readWav, and compares the samples, counts and exact French messages that come back. The builders
 * at the top are shared by the reader tests: wav() makes a whole file, and the chunk helpers
 * splice faults into it. Because the samples follow a formula, a test can recompute what it should
 * hear. One test starts this same program again as a child with limited memory, and the two halves
 * talk through an environment variable and the exit status. The last tests feed LevelMeter a sine
 * and check its level, figures and wording.
 */
#include "LevelMeter.h"
#include "WavReader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#ifndef Q_OS_WIN
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Low byte first, as WAV stores its numbers, whatever the host's own order: 0x1234 becomes 34 12.
void put16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

// Low half first, so that 0x12345678 becomes 78 56 34 12.
void put32(QByteArray &b, quint32 v)
{
    put16(b, quint16(v & 0xFFFF));
    put16(b, quint16(v >> 16));
}

// A WAV file: `frames` frames of a ramp (channel c of frame i is
// (i + c) / 100 of full scale), with a LIST chunk before the sound.
QByteArray wav(int rate, int bits, int channels, bool isFloat, int frames, quint32 dataSize = 0,
               quint16 format = 0)
{
    // The sound is built before the header because the data chunk's size is taken from it.
    QByteArray data;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            // The ramp starts again every 100 frames. With 8 channels it runs from -0.5 to (99 +
            // 7) / 100 - 0.5 = 0.56, so no sample format below can overflow.
            const double v = (i % 100 + c) / 100.0 - 0.5;
            if (isFloat) {
                const float f = float(v);
                quint32 u;
                // Copies the bit pattern of the float; a cast would convert its value to an
                // integer instead.
                std::memcpy(&u, &f, 4);
                put32(data, u);
            } else if (bits == 8) {
                // 8-bit sound is unsigned with its zero at 128: -0.5 becomes 64.
                data.append(char(quint8(std::lround(v * 128 + 128))));
            } else if (bits == 16) {
                put16(data, quint16(qint16(std::lround(v * 32768))));
            } else if (bits == 24) {
                const qint32 s = qint32(std::lround(v * 8388608));
                data.append(char(s & 0xFF));
                data.append(char((s >> 8) & 0xFF));
                data.append(char((s >> 16) & 0xFF));
            } else {
                // Any width not handled above lands here and gets 32-bit samples, so a file of an
                // unsupported width must be asked for with 0 frames to stay consistent.
                put32(data, quint32(qint32(std::lround(v * 2147483647.0))));
            }
        }
    QByteArray b("RIFF");
    // The RIFF size is left at 0 in every file made here, so the tests that expect success also
    // require the reader not to depend on it.
    put32(b, 0);
    b.append("WAVE");
    b.append("fmt ");
    put32(b, 16);
    // Code 3 is floating point and 1 is PCM. A nonzero `format` overrides only this code; the
    // samples are still written as `isFloat` and `bits` say.
    put16(b, format ? format : (isFloat ? 3 : 1));
    put16(b, quint16(channels));
    put32(b, quint32(rate));
    put32(b, quint32(rate * channels * bits / 8));
    put16(b, quint16(channels * bits / 8));
    put16(b, quint16(bits));
    b.append("LIST");
    put32(b, 5);
    // The length is explicit because the padding is a NUL, at which a plain C string would end.
    // The size above counts 5 bytes, without the padding.
    b.append("INFOx\0", 6); // odd size: padded
    b.append("data");
    // 0 stands for the true size, so a header that lies must claim something other than 0.
    put32(b, dataSize ? dataSize : quint32(data.size()));
    b.append(data);
    return b;
}

// `bytes` with `chunk` (its name, size and body as given) put before the
// sound's "data" chunk.
QByteArray withChunk(QByteArray bytes, const QByteArray &chunk)
{
    // Finds the first "data" in the bytes, which in a file from wav() is the chunk's name at
    // offset 50: 12 bytes of RIFF header, 24 of format and 14 of LIST.
    bytes.insert(bytes.indexOf("data"), chunk);
    return bytes;
}

// `size` is written as given and not checked against `body`, and no padding is added: that is how
// the refusal tests make chunks that lie or lack their padding.
QByteArray chunk(const char *name, quint32 size, const QByteArray &body)
{
    QByteArray b(name, 4);
    put32(b, size);
    return b + body;
}

// The first header of `bytes`, with its name and size.
QByteArray formatChunk(const QByteArray &bytes)
{
    // Skips "RIFF", the size and "WAVE" (12 bytes), then takes the 8-byte chunk header and its
    // 16-byte body. This holds only for the layout wav() writes.
    return bytes.mid(12, 24);
}

// Two minutes, looked at in steps of ChildPollMs: at most 2400 looks before the child is killed.
constexpr int ChildWaitMs = 120000;
// Where headerClaimsMoreThanTheFile tells its child the file.
constexpr char BombVariable[] = "KESTA_TEST_WAV_BOMB";
constexpr int ChildPollMs = 50;

} // namespace

// Qt Test pairs the slots by name: it calls `x_data` to fill a table, then `x` once for each row.
// The name and type in each QFETCH must match a column of that table. Every private slot without
// the `_data` suffix runs as a test, bombChild included.
class tst_WavReader : public QObject
{
    Q_OBJECT

private slots:
    void readsFormats_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("isFloat");
        QTest::addColumn<double>("tolerance");
        // The tolerance of the integer formats up to 24 bits is one step of the format, twice the
        // half step that rounding can cost. At 32 bits the float that carries the result is
        // coarser than the step, hence 1e-6.
        QTest::newRow("8-bit, 8 kHz") << 8000 << 8 << 1 << false << 1.0 / 128;
        QTest::newRow("16-bit, 48 kHz") << 48000 << 16 << 1 << false << 1.0 / 32768;
        QTest::newRow("24-bit, 96 kHz") << 96000 << 24 << 1 << false << 1.0 / 8388608;
        QTest::newRow("32-bit, 44.1 kHz") << 44100 << 32 << 1 << false << 1e-6;
        QTest::newRow("float, 22050 Hz") << 22050 << 32 << 1 << true << 1e-7;
        QTest::newRow("16-bit stereo, mixed down") << 48000 << 16 << 2 << false << 1.0 / 32768;
        QTest::newRow("24-bit, 8 channels") << 16000 << 24 << 8 << false << 1.0 / 8388608;
    }
    void readsFormats()
    {
        QFETCH(int, rate);
        QFETCH(int, bits);
        QFETCH(int, channels);
        QFETCH(bool, isFloat);
        QFETCH(double, tolerance);
        QByteArray bytes = wav(rate, bits, channels, isFloat, 1000);
        // The buffer reads from `bytes` itself, which must therefore outlive it.
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        WavReader reader;
        QString error;
        QVERIFY2(reader.open(&buffer, &error), qPrintable(error));
        QCOMPARE(reader.sampleRate(), rate);
        QCOMPARE(reader.channels(), channels);
        QCOMPARE(reader.bitsPerSample(), bits);
        QCOMPARE(reader.frameCount(), 1000);
        std::vector<float> mono(1000);
        qint64 got = 0;
        // Full reads give 333, 333, 333 and 1. The last one still asks for 333 with room for a
        // single sample left, so it relies on the reader stopping at frame 1000.
        while (got < 1000) {
            const qint64 n = reader.read(mono.data() + got, 333); // in odd pieces
            QVERIFY(n > 0);
            got += n;
        }
        // The end of the sound is 0, distinct from the -1 of an error.
        QCOMPARE(reader.read(mono.data(), 10), 0);
        for (int i = 0; i < 1000; ++i) {
            // Channels are averaged, not summed: frame 0 in stereo is (-0.50 - 0.49) / 2 = -0.495.
            double expected = 0;
            for (int c = 0; c < channels; ++c)
                expected += (i % 100 + c) / 100.0 - 0.5;
            expected /= channels;
            QVERIFY2(std::abs(mono[size_t(i)] - expected) <= tolerance + 1e-6,
                     qPrintable(QStringLiteral("%1: %2").arg(i).arg(mono[size_t(i)])));
        }
    }

    // A recorder that did not know the length writes 0xFFFFFFFF: read to the end.
    void streamWithoutLength()
    {
        QByteArray bytes = wav(8000, 16, 1, false, 500, 0xFFFFFFFFu);
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        WavReader reader;
        QVERIFY(reader.open(&buffer, nullptr));
        // -1 means that the length is unknown. Running out of bytes is then a normal end, where
        // the same thing under a stated length is an error (see truncatedSound).
        QCOMPARE(reader.frameCount(), -1);
        std::vector<float> mono(2000);
        QCOMPARE(reader.read(mono.data(), 2000), 500);
        QCOMPARE(reader.read(mono.data(), 2000), 0);
    }

    void refusesClearly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("text") << QByteArray("hello, this is no sound at all")
                              << "ce n'est pas un fichier WAV";
        QTest::newRow("empty") << QByteArray() << "ce n'est pas un fichier WAV";
        QTest::newRow("compressed") << wav(8000, 16, 1, false, 10, 0, 2)
                                    << "format non pris en charge : codage 2 (seul le PCM est lu)";
        // No frames, since wav() has no 12-bit samples to write; the header alone must be enough
        // for the refusal.
        QTest::newRow("12-bit") << wav(8000, 12, 1, false, 0)
                                << "format non pris en charge : échantillons de 12 bits";
        QTest::newRow("4 kHz") << wav(4000, 16, 1, false, 10)
                               << "fréquence d'échantillonnage de 4000 Hz hors de 8000 à 96000 Hz";
        QTest::newRow("192 kHz")
            << wav(192000, 16, 1, false, 10)
            << "fréquence d'échantillonnage de 192000 Hz hors de 8000 à 96000 Hz";
        QTest::newRow("9 channels")
            << wav(8000, 16, 9, false, 10) << "format non pris en charge : 9 voies (de 1 à 8)";
        // 30 bytes end inside the format chunk: 12 of RIFF header, 8 of chunk header and 10 of the
        // 16 that it announces.
        QTest::newRow("header cut")
            << wav(8000, 16, 1, false, 10).left(30) << "le fichier est tronqué : en-tête incomplet";
        // Which of the two would hold is a guess: refused.
        const QByteArray at8k = wav(8000, 16, 1, false, 10);
        // The first format says 8000 Hz and the second, put just before the sound, says 16000 Hz.
        QTest::newRow("two formats")
            << withChunk(at8k, formatChunk(wav(16000, 16, 1, false, 0)))
            << "le fichier a deux en-têtes « fmt » : son format est ambigu";
        // Removes the whole format chunk, so the reader meets LIST and then "data" without knowing
        // how to read it.
        QTest::newRow("sound before the format")
            << QByteArray(at8k).remove(12, 24) << "les données sonores précèdent l'en-tête « fmt »";
        // Every chunk after it is one byte early.
        QTest::newRow("odd chunk without its padding")
            << withChunk(at8k, chunk("note", 3, "abc"))
            << "le bloc « note » a une taille impaire sans l'octet de remplissage qui doit la "
               "suivre";
        // A reader that skipped a padding byte here would swallow the 'f' and take "act" and the
        // following 4 for the next chunk's name.
        QTest::newRow("odd chunk before another, without its padding")
            << withChunk(at8k,
                         chunk("note", 3, "abc") + chunk("fact", 4, QByteArray("\4\0\0\0", 4)))
            << "le bloc « note » a une taille impaire sans l'octet de remplissage qui doit la "
               "suivre";
        // The body is empty: the refusal must come from the claimed size, before any attempt to
        // skip 20000000 bytes finds the file too short.
        QTest::newRow("more than 16 MB to skip")
            << withChunk(at8k, chunk("JUNK", 20000000, {}))
            << "format non pris en charge : bloc « JUNK » de 20000000 octets avant le son (au "
               "plus 16 Mo d'informations y sont sautés)";
    }
    void refusesClearly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        WavReader reader;
        QString error;
        QVERIFY(!reader.open(&buffer, &error));
        QCOMPARE(error, message);
        float sample;
        // After a failed open, a read reports an error, not the 0 of an ended sound.
        QCOMPARE(reader.read(&sample, 1), -1);
    }

    // The header promises more than the file holds.
    void truncatedSound()
    {
        QByteArray bytes = wav(8000, 16, 1, false, 1000);
        bytes.chop(501); // 749.5 frames left
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        WavReader reader;
        QVERIFY(reader.open(&buffer, nullptr));
        std::vector<float> mono(2000);
        // The call returns -1 although it met 749 whole frames first; the count of those is found
        // only in the message.
        QCOMPARE(reader.read(mono.data(), 2000), -1);
        QCOMPARE(reader.errorString(),
                 QStringLiteral("le fichier est tronqué : 749 échantillons sur 1000"));
    }

    void readsAFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("heard.wav"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(wav(11025, 16, 2, false, 300));
        // Closed so that everything is written out before readWav opens the file by its path.
        file.close();
        std::vector<float> mono;
        int rate = 0;
        QCOMPARE(readWav(path, &mono, &rate), QString());
        QCOMPARE(rate, 11025);
        // 300 frames, not 600 samples: the two channels have been mixed into one.
        QCOMPARE(mono.size(), size_t(300));
    }

    // A header of a few bytes may claim gigabytes of sound: what is set
    // aside for it is bounded by the file. Run in a child process whose
    // address space is bounded, so that a fault fails the test rather
    // than the machine.
    void headerClaimsMoreThanTheFile()
    {
#ifdef Q_OS_WIN
        QSKIP("bounding a child's address space is POSIX (setrlimit)");
#else
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bomb.wav"));
        // 0xFFFFFFF0 and not 0xFFFFFFFF, which would mean an unknown length. At one byte a frame
        // this claims 4294967280 frames, or about 17 GB once each is a 4-byte float; 8000 are
        // really there.
        QByteArray bytes = wav(8000, 8, 1, false, 8000, 0xFFFFFFF0u);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        // A process of its own (this program again, running bombChild
        // alone), so that nothing of this one is inherited but the file.
        QByteArray variable = QByteArray(BombVariable) + '=' + QFile::encodeName(path);
        // On Linux this link leads to the running program, so the child finds it whatever the
        // working directory. The strings are writable arrays because execve takes pointers to
        // non-const char.
        char program[] = "/proc/self/exe";
        char name[] = "tst_wavreader";
        char function[] = "bombChild";
        // A function name as argument makes Qt Test run that test alone.
        char *arguments[] = {name, function, nullptr};
        // Holds pointers, not copies: `variable` must live until execve. The list is completed
        // before the fork, so that the child has nothing to allocate between fork and execve,
        // where another thread's lock could be held for ever.
        std::vector<char *> environment{variable.data()};
        for (char **at = environ; *at; ++at)
            environment.push_back(*at);
        environment.push_back(nullptr);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::execve(program, arguments, environment.data());
            ::_exit(3);
        }
        // Generous: the child reads 8 KB.
        int status = 0;
        // Stays 0 while the child runs, becomes its pid when it has ended and -1 if waitpid fails.
        // Both of the latter leave the loop, and the comparison with `child` below catches the -1.
        pid_t ended = 0;
        for (int waited = 0; ended == 0 && waited < ChildWaitMs; waited += ChildPollMs) {
            ended = ::waitpid(child, &status, WNOHANG);
            if (ended == 0)
                QTest::qSleep(ChildPollMs);
        }
        // The child is killed and then waited for, so that neither a process nor a zombie is left
        // behind when the test fails.
        if (ended == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            QFAIL("the reader hung");
        }
        QCOMPARE(ended, child);
        // False when a signal ended the child, as when an allocation that fails leads to abort().
        // The exit status means something only once this holds.
        QVERIFY2(WIFEXITED(status), "the reader died (out of memory?)");
        // 0 is the expected message, 1 any other result, 2 a memory limit that could not be set
        // and 3 a failed execve.
        QCOMPARE(WEXITSTATUS(status), 0);
#endif
    }
    // The child of headerClaimsMoreThanTheFile; does nothing in a plain run.
    void bombChild()
    {
#ifndef Q_OS_WIN
        const QByteArray path = qgetenv(BombVariable);
        // The variable is set only for the child, so in an ordinary run this test passes without
        // doing anything.
        if (path.isEmpty())
            return;
        // What the process holds now, and 256 MB more: far less than the
        // 17 GB the header claims. A failed allocation ends it at once.
        for (const int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE})
            std::signal(sig, SIG_DFL);
        long pages = 0;
        if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
            // The first number of statm is the size of the address space in pages, the same
            // quantity that RLIMIT_AS bounds. It stays 0 if it can't be read.
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        // With 10000 pages of 4096 bytes: 40960000 + 268435456 = 309395456 bytes. The operands are
        // widened to rlim_t before the product and the shift.
        const rlim_t bound = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
        const rlimit limit{bound, bound};
        // Without a limit the test would prove nothing and might exhaust the machine, so the child
        // gives up before reading.
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(2);
        std::vector<float> mono;
        int rate = 0;
        // The file's own 8000 samples fit easily under the limit. The message is compared by its
        // end because readWav puts a sentence naming the file before the reason.
        const QString error = readWav(QFile::decodeName(path), &mono, &rate);
        ::_exit(error.endsWith(QStringLiteral("le fichier est tronqué : 8000 échantillons sur "
                                              "4294967280"))
                    ? 0
                    : 1);
#endif
    }

    // What is not a regular file is refused at once, without blocking.
    void refusesWhatIsNotAFile_data()
    {
        // What to put at the path: 0 a folder, 1 a named pipe, 2 nothing, 3 a file with the wrong
        // content.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder") << 0 << "ce n'est pas un fichier ordinaire (dossier)";
#ifndef Q_OS_WIN // no named pipes among Windows' files
        QTest::newRow("pipe") << 1 << "ce n'est pas un fichier ordinaire (tube nommé)";
#endif
        QTest::newRow("missing") << 2 << "fichier ou dossier introuvable";
        QTest::newRow("not a WAV") << 3 << "ce n'est pas un fichier WAV";
    }
    void refusesWhatIsNotAFile()
    {
        QFETCH(int, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.wav"));
        if (kind == 0)
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("x.wav")));
#ifndef Q_OS_WIN
        // Nobody writes to this pipe, so a plain blocking open for reading would wait for ever:
        // the kind must be checked before that.
        if (kind == 1)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
        if (kind == 3) {
            // Scoped to this block so that the file is closed, and its bytes written, before
            // readWav opens it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A RIFF file of another sort: the first four bytes are right and only the form type,
            // AVI in place of WAVE, tells it apart.
            file.write("RIFF....AVI LIST");
        }
        std::vector<float> mono;
        int rate = 0;
        // The message names the file without its folder, whose temporary name changes from run to
        // run.
        QCOMPARE(readWav(path, &mono, &rate),
                 QStringLiteral("Impossible de lire l'enregistrement « x.wav » : ") + reason);
    }

    void levelInWords_data()
    {
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << 0.0 << int(LevelMeter::Level::Silent) << "silence";
        // 20 log10(0.003) is -50.5 dB and 20 log10(0.3) is -10.5 dB; the row names are rounded.
        QTest::newRow("-50 dB") << 0.003 << int(LevelMeter::Level::TooLow) << "trop faible";
        QTest::newRow("-10 dB") << 0.3 << int(LevelMeter::Level::Good) << "bon";
        QTest::newRow("full scale") << 1.0 << int(LevelMeter::Level::Clipping) << "saturé";
    }
    void levelInWords()
    {
        QFETCH(double, amplitude);
        QFETCH(int, level);
        QFETCH(QString, text);
        LevelMeter meter(8000);
        // A loud start, then the level under test for longer than the window.
        std::vector<float> loud(800, 1.0f);
        // If this start still counted, the peak would read 0 dB and every quieter row would fail.
        meter.feed(loud.data(), qsizetype(loud.size()));
        // At 0.3 radian a sample, some sample falls within 0.15 radian of each crest, where the
        // sine is at least 0.988. The measured peak is thus about 0.1 dB low at worst, well inside
        // the 0.5 dB allowed below.
        std::vector<float> samples(8000);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(amplitude * std::sin(0.3 * double(i)));
        meter.feed(samples.data(), qsizetype(samples.size()));
        QCOMPARE(int(meter.level()), level);
        QCOMPARE(LevelMeter::text(meter.level()), text);
        // The logarithm of 0 is infinite, so silence has no figures to compare. A sine's RMS is
        // its amplitude over the square root of 2, about 3 dB below the peak.
        if (amplitude > 0) {
            QVERIFY(std::abs(meter.peakDb() - 20 * std::log10(amplitude)) < 0.5);
            QVERIFY(std::abs(meter.rmsDb() - 20 * std::log10(amplitude / std::sqrt(2.0))) < 0.5);
        }
    }

    // The level says what to do, with the peak to aim for; silence between
    // two identifications is normal, not a wiring fault.
    void levelAdvice_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("peakDb");
        QTest::addColumn<bool>("betweenMessages");
        QTest::addColumn<QString>("advice");
        // The column holds an int, so the level is converted here and back again in levelAdvice.
        const auto level = [](LevelMeter::Level l) { return int(l); };
        QTest::newRow("too low") << level(LevelMeter::Level::TooLow) << -48.0 << false
                                 << QStringLiteral("trop faible (crête -48 dB) : montez le niveau, "
                                                   "visez une crête de -20 à -6 dB");
        // The level alone does not settle the advice: -26 dB is good but under the -20 dB aimed
        // for, so a hint is added, while -10 dB below gets none.
        QTest::newRow("good, a little low")
            << level(LevelMeter::Level::Good) << -26.0 << false
            << QStringLiteral("bon (crête -26 dB) ; un peu plus fort serait mieux, visez une crête "
                              "de -20 à -6 dB");
        QTest::newRow("good") << level(LevelMeter::Level::Good) << -10.0 << false
                              << QStringLiteral("bon (crête -10 dB)");
        QTest::newRow("clipping") << level(LevelMeter::Level::Clipping) << 0.0 << false
                                  << QStringLiteral(
                                         "saturé (crête 0 dB) : baissez le niveau, visez "
                                         "une crête de -20 à -6 dB");
        QTest::newRow("silence") << level(LevelMeter::Level::Silent) << -150.0 << false
                                 << QStringLiteral(
                                        "silence : aucun son n'arrive ; vérifiez le "
                                        "câblage et l'entrée choisie, ou attendez que le "
                                        "module émette");
        // Same level and peak as the row above; only the flag changes the text.
        QTest::newRow("silence between messages")
            << level(LevelMeter::Level::Silent) << -150.0 << true
            << QStringLiteral("silence entre deux messages (normal)");
    }
    void levelAdvice()
    {
        QFETCH(int, level);
        QFETCH(double, peakDb);
        QFETCH(bool, betweenMessages);
        QFETCH(QString, advice);
        QCOMPARE(LevelMeter::advice(LevelMeter::Level(level), peakDb, betweenMessages), advice);
    }
};

// No application object is created: the tests work on buffers, files and plain calls, with no
// event loop.
QTEST_APPLESS_MAIN(tst_WavReader)
#include "tst_wavreader.moc"
