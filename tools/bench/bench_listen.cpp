// Figures of the listening units: the Morse decoder's character error rate
// beside the reference decoder of Debian (multimon-ng -a MORSE_CW) on the
// same generated sounds, its speed, tone and delay; what the verdict relies
// on (noise ahead of each message, short identifications, a second station);
// the tone meter against the Cramér-Rao bound, and what decoding costs.
// Prints figures; asserts nothing.
//
//   bench_listen [--messages N] [--quick] [--no-reference] [--chars N]
//                [--part morse|conditions|verdict|tone|cost] [--only CONDITION]
//
// --only: the real conditions whose name holds CONDITION ("fading", "AGC").

#include "CtcssFrame.h"
#include "KeyerEncoding.h"
#include "Morse.h"
#include "MorseDecoder.h"
#include "MorseSignal.h"
#include "ToneMeter.h"
#include "Verdict.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <numbers>
#include <random>

namespace {

// Runner generates its sounds at this rate, so no resampling stands between what the decoder, the
// genie and multimon-ng are given. It also fixes the 20 ms block there: 22050 / 50 = 441 samples.
constexpr int ReferenceRate = 22050; // what multimon-ng reads
const int Speeds[] = {5, 12, 20, 33, 50};
// Must stay in falling order: the search for the lowest usable SNR in morseFigures() walks this
// list from the front and stops at the first failure. The first rows of its result table are
// matched to these entries by index as well.
const double Snrs[] = {20, 10, 3, 0, -3, -6, -10, -13, -16};
const int PageTones[] = {800, 1700, 3000};

// Counts the calling thread only, so time spent waiting for multimon-ng, or used by that child
// process, does not enter the decoder's figures. Only the difference between two calls has a
// meaning.
double cpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// 40 messages: call-sign-like identifications and short phrases.
QStringList messages(int count)
{
    // The fixed seed makes runs comparable. The calls are drawn one after the other, so a short
    // list is the beginning of a longer one: messages(8) equals the first 8 entries of
    // messages(40).
    std::mt19937 random(19);
    const auto pick = [&](const char *set) {
        const int n = int(std::strlen(set));
        return QChar::fromLatin1(set[std::uniform_int_distribution<int>(0, n - 1)(random)]);
    };
    const char *letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const char *digits = "0123456789";
    // One or two letters, a digit, then one to three letters: 3 to 6 characters. The order of the
    // draws matters, since another draw added here would change each call that follows it in the
    // list.
    const auto call = [&] {
        QString c;
        const int prefix = std::uniform_int_distribution<int>(1, 2)(random);
        for (int i = 0; i < prefix; ++i)
            c += pick(letters);
        c += pick(digits);
        const int suffix = std::uniform_int_distribution<int>(1, 3)(random);
        for (int i = 0; i < suffix; ++i)
            c += pick(letters);
        return c;
    };
    const QStringList phrases = {
        QStringLiteral("CQ DE %1 K"),     QStringLiteral("%1/B"),
        QStringLiteral("%1/P QRV"),       QStringLiteral("VVV DE %1"),
        QStringLiteral("%1 TEST 73"),     QStringLiteral("QRA %1 JN18"),
        QStringLiteral("DE %1 (BEACON)"), QStringLiteral("%1 145.500 MHZ"),
        QStringLiteral("RPT %1, QSY?"),   QStringLiteral("%1 - 10:30 'OK'"),
        QStringLiteral("%1/M 73"),        QStringLiteral("ID %1"),
    };
    QStringList list;
    // The phrases are used in turn while the call is drawn afresh: with 12 phrases, message 12
    // takes the first phrase again but with another call.
    for (int i = 0; i < count; ++i)
        list << phrases.at(i % phrases.size()).arg(call());
    return list;
}

// Brings texts to one form before they are compared; the expected text must pass through here as
// well as the decoded ones, or case and spacing would count as errors. Leading, trailing and
// repeated blanks go, so callers may join parts with a space in front: " <.-.-..>  cq " becomes "*
// CQ".
QString normalised(QString text)
{
    // multimon-ng prints an unknown code as <.-.-..>: one wrong character.
    static const QRegularExpression unknown(QStringLiteral("<[^>]*>"));
    // Done before the blanks are tidied, so that a whole <...> group has become a single character
    // whatever it held.
    text.replace(unknown, QStringLiteral("*"));
    text = text.toUpper().simplified();
    return text;
}

// Totals over the messages of one speed under one condition. The rates are pooled, not averaged by
// message: 1 error in 40 characters and none in 60 give 1 / 100, so long messages weigh more.
struct Cell
{
    // The length is that of the normalised expected text and serves as the divisor for all three
    // rates. Many inserted characters can therefore push a rate above 1.
    qint64 errors = 0, length = 0;
    qint64 referenceErrors = 0;
    qint64 genieErrors = 0;
    // Largest deviations over the cell, in WPM, Hz and seconds. Speed and tone become infinite
    // when an identification gave no character to measure, which makes the goals that use them
    // read MISSED. The tone entry stays 0 under drift, where it is not judged.
    double worstWpm = 0, worstTone = 0, worstDelay = 0;
    double cpu = 0, audio = 0;
    double cer() const { return length ? double(errors) / length : 0; }
    double referenceCer() const { return length ? double(referenceErrors) / length : 0; }
    double genieCer() const { return length ? double(genieErrors) / length : 0; }
};

// What is done to the sound besides white noise. The defaults add nothing, so a caller sets just
// the field it wants to study; Runner::run() translates the fields into generator settings.
struct Condition
{
    double snr = 0;
    double drift = 0;
    // Level of the second station relative to the wanted one; minus infinity means there is none.
    double secondDb = -qInf();
    double fadeHz = 0;
    bool handSent = false;
    double farnsworthWpm = 0; // of a 20 WPM message; scaled with the speed
    bool hum = false;
    bool clicks = false;
    double agcRiseDb = 0;
    bool speedChange = false; // a second identification at another speed
};

// The reverse of Morse::code(), for the genie.
QChar character(const QString &marks)
{
    // Built once, at the first call, by asking Morse::code() for the printable ASCII characters.
    // Lower-case letters are skipped, so the table yields capitals, and where two characters share
    // a code the one with the lower character number is kept.
    static const QHash<QString, QChar> table = [] {
        QHash<QString, QChar> t;
        for (char16_t u = 0x21; u < 0x7F; ++u) {
            const QChar c(u);
            const QString code = Morse::code(c);
            if (!c.isLower() && !code.isEmpty() && !t.contains(code))
                t.insert(code, c);
        }
        return t;
    }();
    // A pattern with no character gives the same '*' that normalised() puts for an unknown code of
    // multimon-ng, so both cost one wrong character.
    return table.value(marks, QLatin1Char('*'));
}

// The genie: a detector told the tone, the amplitude and the exact unit grid
// (where each unit of each mark and gap lies). It takes the energy of each
// unit (phase unknown), decides mark or space at half the mark's amplitude,
// and reads the runs: a mark of 2 units or more is a dah, a gap of 2 units
// or more ends a character, of 5 or more a word. What a decoder could do if
// finding the tone and the timing cost nothing, deciding unit by unit.
QString genie(const std::vector<float> &x, int rate, const TestSignal::Keyed &k,
              const std::vector<std::pair<double, double>> &marks, double offset)
{
    // Needed before marks.back() below, which must not be called on an empty list.
    if (marks.empty())
        return {};
    // Length of a dit by the PARIS convention: 1.2 / 20 WPM = 0.06 s. The spacing is the longer
    // unit used between characters and words in Farnsworth sending: at 10 WPM it is 0.12 s.
    // Without Farnsworth both are equal.
    const double unit = 1.2 / k.wpm;
    const double spacing = k.farnsworthWpm > 0 ? 1.2 / k.farnsworthWpm : unit;
    // Two time scales are in use: the marks lie in the whole, possibly joined sound, while the
    // generator's drift and fading run from the start of this part. Subtracting the offset goes
    // from the first to the second.
    const double messageStart = k.leadSeconds, messageEnd = marks.back().second - offset;
    // The tone's phase at a sample, as the generator made it (drift included).
    const auto frequency = [&](double time) {
        // The tone moves in a straight line from toneHz - driftHz at the start of the message to
        // toneHz + driftHz at its end, and is held outside: 800 Hz with a drift of 20 goes from
        // 780 to 820 Hz. The test on the times keeps the division from a zero length.
        double f = k.toneHz;
        if (k.driftHz != 0 && messageEnd > messageStart)
            f +=
                k.driftHz *
                (2 * std::clamp((time - messageStart) / (messageEnd - messageStart), 0.0, 1.0) - 1);
        return f;
    };
    // One keying unit, in seconds of the whole sound. The grid holds them in time order with marks
    // and gaps in turn, which the run search at the end relies on.
    struct Slot
    {
        double start, end;
    };
    std::vector<Slot> grid;
    std::vector<bool> truth;
    for (size_t m = 0; m < marks.size(); ++m) {
        const double len = marks[m].second - marks[m].first;
        // The number of units is rounded but the slots share the real length, so they follow a
        // mark stretched by jitter. At 20 WPM a dah of 0.189 s is 3.15 units: 3 slots of 0.063 s.
        // At least one slot is kept for a very short mark.
        const int n = std::max(1, int(std::lround(len / unit)));
        for (int i = 0; i < n; ++i)
            grid.push_back({marks[m].first + len * i / n, marks[m].first + len * (i + 1) / n});
        // Nothing follows the last mark, so a word gap of 7 units is assumed there; its slots
        // close the last character.
        const double gap = m + 1 < marks.size() ? marks[m + 1].first - marks[m].second : 7 * unit;
        // A gap under 2 units lies inside a character and is cut by the dit; a longer one is cut
        // by the spacing. In a 20 WPM message spaced at 10 WPM, 0.36 s between characters thus
        // gives 3 slots of 0.12 s, not 6 of 0.06 s.
        const double u = gap < 2 * unit ? unit : spacing;
        const int g = std::max(1, int(std::lround(gap / u)));
        for (int i = 0; i < g; ++i)
            grid.push_back({marks[m].second + gap * i / g, marks[m].second + gap * (i + 1) / g});
    }
    std::vector<bool> on(grid.size());
    for (size_t s = 0; s < grid.size(); ++s) {
        // Both ends are rounded up and the end is excluded, so neighbouring slots within a mark or
        // gap share the same cut: no sample is counted twice or left out between them.
        const qint64 from = qint64(std::ceil(grid[s].start * rate));
        const qint64 to = std::min<qint64>(qint64(std::ceil(grid[s].end * rate)), qint64(x.size()));
        std::complex<double> sum = 0;
        // The phase is unknown: the magnitude of the correlation with the tone.
        double phase = 0;
        for (qint64 i = from; i < to; ++i) {
            // The phase is accumulated from the momentary frequency, as a drifting tone requires;
            // a product of time and frequency would run away from the signal. It restarts at 0 in
            // each slot, which is harmless because only the magnitude of the sum is used.
            phase += 2 * std::numbers::pi * frequency(double(i) / rate - offset) / rate;
            sum += double(x[size_t(i)]) * std::polar(1.0, -phase);
        }
        const double t = 0.5 * (grid[s].start + grid[s].end) - offset;
        // A clean tone of amplitude A correlates to A / 2 per sample: with A = 0.1 and 1000
        // samples that is 50, and the slot counts as a mark above 25. The fade gain at the slot's
        // middle lowers the threshold together with the tone.
        const double mark = k.amplitude * TestSignal::fadeGain(k, t) * double(to - from) / 2;
        on[s] = std::abs(sum) > mark / 2;
    }
    // Slots back to runs: each run's length in the units of its grid.
    QString text, code;
    size_t s = 0;
    // Gathers neighbouring slots with the same decision into one run, from s up to but not
    // including e. A wrong decision in the middle of a dah therefore splits it into two marks, as
    // it would in a real unit-by-unit decoder.
    while (s < on.size()) {
        size_t e = s;
        while (e < on.size() && on[e] == on[s])
            ++e;
        const double seconds = grid[e - 1].end - grid[s].start;
        if (on[s]) {
            code += seconds >= 2 * unit ? QLatin1Char('-') : QLatin1Char('.');
        } else {
            // Uses the same division as the grid: short gaps are measured in dits, others in the
            // spacing. With a spacing of 0.12 s, 0.36 s is 3 units and ends the character, and
            // 0.84 s is 7 units and adds a space as well.
            const double units = seconds < 2 * unit ? seconds / unit : seconds / spacing;
            if (units >= 2 && !code.isEmpty()) {
                text += character(code);
                code.clear();
            }
            // Independent of the test above: a space is added even with no code pending. Blanks
            // this leaves at either end of the text are removed by normalised().
            if (units >= 5)
                text += QLatin1Char(' ');
        }
        s = e;
    }
    // Reached with a code still pending when the final gap was too short to close it, for example
    // because noise made its last slots read as a mark.
    if (!code.isEmpty())
        text += character(code);
    return text;
}

// Takes a copy because nth_element() reorders it. For an even count the upper of the two middle
// values is returned, so 18 and 20 give 20. An empty list gives 0, which Runner::run() takes as
// "nothing decoded".
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + qsizetype(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Plays the message list through the three decoders, one cell at a time. It keeps no result
// between calls: the list, the choice of running multimon-ng and the folder for its input file are
// all that is shared.
class Runner
{
public:
    Runner(const QStringList &list, bool reference) : m_list(list), m_reference(reference) {}

    // Each message is generated, reduced to 16 bits, given to multimon-ng in the background, to
    // the genie and to the decoder, then scored. A count of 0 or less means the whole list; a
    // larger one is capped at the list's size.
    Cell run(int wpm, const Condition &c, int count = -1)
    {
        Cell cell;
        const int messages = count > 0 ? std::min(count, int(m_list.size())) : int(m_list.size());
        for (int i = 0; i < messages; ++i) {
            TestSignal::Keyed k;
            k.text = m_list.at(i);
            k.wpm = wpm;
            // The tone changes with i % 3 and the jitter with i % 2, so six messages in a row
            // cover each pairing of the two. Fewer than six leave some out.
            k.toneHz = Keyer::emittedToneHz(PageTones[i % 3]);
            k.rate = ReferenceRate;
            k.snrDb = c.snr;
            k.jitter = c.handSent ? 0.15 : i % 2 ? 0.05 : 0.0;
            if (c.handSent) {
                k.dahMinUnits = 2.5;
                k.dahMaxUnits = 4;
            }
            k.driftHz = c.drift;
            k.secondDb = c.secondDb;
            k.fadeHz = c.fadeHz;
            // The condition gives the spacing for a 20 WPM message and is scaled to keep the
            // ratio: 10 becomes 25 at 50 WPM and 2.5 at 5 WPM. Zero leaves the normal spacing.
            k.farnsworthWpm = c.farnsworthWpm > 0 ? wpm * c.farnsworthWpm / 20 : 0;
            if (c.clicks)
                k.rampSeconds = 0;
            k.agcRiseDb = c.agcRiseDb;
            // Far under the noise the samples would clip in 16 bits: the
            // tone is made weaker instead, so that the noise stays Gaussian.
            const double sigma =
                TestSignal::noiseSigma(k.amplitude, k.snrDb, TestSignal::NoiseBandwidthHz, k.rate);
            // At a fixed SNR the noise follows the tone: a sigma of 0.5 multiplies the amplitude
            // by 0.4, which brings the noise back to 0.2, a fifth of full scale.
            if (sigma > 0.2)
                k.amplitude *= 0.2 / sigma;
            // Set after the amplitude has been reduced, so the hum stays as strong as the tone
            // that is really generated.
            if (c.hum)
                k.humAmplitude = k.amplitude;
            // Depends on speed, message and SNR but not on the other settings, so a cell can be
            // reproduced: 20 WPM, message 2, 10 dB gives 20000 + 34 + 30 + 100000 = 120064. The
            // constant keeps the sum positive for negative SNRs.
            k.seed = quint32(1000 * wpm + 17 * i + int(c.snr * 3) + 100000);
            TestSignal::Sound sound = TestSignal::keyed(k);
            // The parts of the sound: one identification, or two at two speeds.
            struct Part
            {
                // The settings the part was generated with, its start in seconds within the joined
                // sound, and its slice of the joined list of marks. The genie needs all of them,
                // since its grid and its threshold depend on the part's own speed and amplitude.
                TestSignal::Keyed keyed;
                double offset = 0;
                size_t firstMark = 0, marks = 0;
            };
            std::vector<Part> parts{{k, 0, 0, sound.marks.size()}};
            if (c.speedChange) {
                TestSignal::Keyed next = k;
                // Copied from the first part, so tone, noise and jitter settings stay the same and
                // the speed is what changes. The text lies 7 places further on, around the end of
                // the list: with 12 messages, number 8 is followed by number 3.
                next.text = m_list.at((i + 7) % m_list.size());
                // Slow messages are followed by a faster one, 20 by 32 WPM, and fast ones by a
                // slower one, 50 by 30 WPM, which keeps the second speed within the range of the
                // tested ones.
                next.wpm = wpm >= 33 ? wpm * 0.6 : wpm * 1.6;
                next.seed = k.seed + 7;
                next.leadSeconds = 3.0; // 4.5 s after the first one ends
                const TestSignal::Sound second = TestSignal::keyed(next);
                // The offset and the index of the first mark must be read before the sound is
                // replaced by the joined one; afterwards both sizes would include the second part.
                const double offset = double(sound.samples.size()) / ReferenceRate;
                const size_t first = sound.marks.size();
                sound = TestSignal::joined(sound, second, ReferenceRate);
                parts.push_back({next, offset, first, second.marks.size()});
            }
            // The file both decoders read: 16-bit mono at 22050 Hz.
            std::vector<qint16> pcm(sound.samples.size());
            std::vector<float> heard(sound.samples.size());
            for (size_t s = 0; s < pcm.size(); ++s) {
                // Clamped before the conversion, as a sample beyond full scale would not fit in 16
                // bits. The decoder and the genie then read the rounded values back, not the
                // generator's finer ones, so that all three judge the same data.
                pcm[s] = qint16(std::lround(std::clamp(sound.samples[s], -1.0f, 1.0f) * 32767));
                heard[s] = pcm[s] / 32768.0f;
            }
            QProcess process;
            if (m_reference) {
                QFile file(m_dir.filePath(QStringLiteral("m.raw")));
                if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    file.write(reinterpret_cast<const char *>(pcm.data()),
                               qint64(pcm.size()) * qint64(sizeof(qint16)));
                    // Closed before the program starts, so that the buffered samples are on disk
                    // when it reads them. The name can be used again for the next message, since
                    // this message's QProcess is destroyed before that file is written.
                    file.close();
                }
                process.start(QStringLiteral("multimon-ng"),
                              {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("raw"),
                               QStringLiteral("-a"), QStringLiteral("MORSE_CW"), file.fileName()});
            }
            QString expected, genieText;
            for (const Part &part : parts) {
                // Compared with what the keyer sends for the text, not with the text itself. Each
                // part gets a space in front; normalised() removes the first one.
                expected += QLatin1Char(' ') + Keyer::keyedText(part.keyed.text);
                const std::vector<std::pair<double, double>> marks(
                    sound.marks.begin() + qsizetype(part.firstMark),
                    sound.marks.begin() + qsizetype(part.firstMark + part.marks));
                genieText +=
                    QLatin1Char(' ') + genie(heard, ReferenceRate, part.keyed, marks, part.offset);
            }
            expected = normalised(expected);
            // The measured time covers building the decoder, feeding it, taking its symbols and
            // finishing. The genie has run before and the scoring comes after, so neither is
            // charged to the decoder.
            const double start = cpuSeconds();
            MorseDecoder decoder(ReferenceRate);
            const qsizetype block = ReferenceRate / 50;
            bool first = true;
            QList<MorseDecoder::Symbol> symbols;
            // Fed in 20 ms blocks as in live listening; the last one may be shorter. The block
            // length is also the grain of the measured delay, since `now` is the end of the block
            // just fed.
            for (qsizetype s = 0; s < qsizetype(heard.size()); s += block) {
                const qsizetype n = std::min<qsizetype>(block, qsizetype(heard.size()) - s);
                decoder.feed(heard.data() + s, n);
                const double now = double(s + n) / ReferenceRate;
                const QList<MorseDecoder::Symbol> fresh = decoder.takeNew();
                symbols += fresh;
                // The characters the speed search releases at once are left
                // out: the delay is that of steady listening.
                if (!fresh.isEmpty() && first) {
                    first = false;
                    continue;
                }
                for (const MorseDecoder::Symbol &symbol : fresh)
                    if (symbol.character != QLatin1Char(' '))
                        cell.worstDelay = std::max(cell.worstDelay, now - symbol.end);
            }
            // Characters released here count for the text, the speed and the tone, but not for the
            // delay: the sound has ended, so there is no waiting time to measure.
            decoder.finish();
            symbols += decoder.takeNew();
            cell.cpu += cpuSeconds() - start;
            cell.audio += double(heard.size()) / ReferenceRate;
            const QString text = normalised(decoder.text());
            cell.errors += editDistance(expected, text);
            cell.genieErrors += editDistance(expected, normalised(genieText));
            // Speed and tone: the median of each identification's characters.
            QString measured;
            for (size_t p = 0; p < parts.size(); ++p) {
                // A symbol belongs to the part in which it starts. The last part has no upper
                // limit, for which 1e300 stands. Without this split, a speed change would give one
                // median over two different speeds.
                const double from = parts[p].offset;
                const double to = p + 1 < parts.size() ? parts[p + 1].offset : 1e300;
                std::vector<double> speeds, tones;
                for (const MorseDecoder::Symbol &symbol : std::as_const(symbols))
                    if (symbol.character != QLatin1Char(' ') && symbol.start >= from &&
                        symbol.start < to) {
                        speeds.push_back(symbol.wordsPerMinute);
                        tones.push_back(symbol.toneHz);
                    }
                const double speed = median(speeds), tone = median(tones);
                measured += QString::asprintf(" %.2f WPM %.2f Hz;", speed, tone);
                // A part without any character has a median of 0. It is recorded as an infinite
                // error, since leaving it out would make a silent decoder look accurate.
                if (speed > 0)
                    cell.worstWpm = std::max(cell.worstWpm, std::abs(speed - parts[p].keyed.wpm));
                else
                    cell.worstWpm = qInf();
                // A drifting tone has no single frequency to compare with. The two parts of a
                // speed change share the tone, so k.toneHz holds for both.
                if (c.drift == 0)
                    cell.worstTone =
                        std::max(cell.worstTone, tone > 0 ? std::abs(tone - k.toneHz) : qInf());
            }
            // Written to stderr, which leaves the table on stdout intact when the two are
            // redirected apart.
            if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                std::fprintf(stderr, "%d WPM %.1f Hz snr %.0f: '%s' -> '%s' (%s) genie '%s'\n", wpm,
                             k.toneHz, c.snr, qPrintable(expected), qPrintable(text),
                             qPrintable(measured), qPrintable(normalised(genieText)));
            cell.length += expected.size();
            if (m_reference) {
                // Collects the program started before our own decoding, waiting up to two minutes.
                // Output that is empty costs one error for each expected character.
                process.waitForFinished(120000);
                const QString out = QString::fromUtf8(process.readAllStandardOutput());
                cell.referenceErrors += editDistance(expected, normalised(out));
            }
        }
        return cell;
    }

private:
    QStringList m_list;
    bool m_reference;
    // Holds the raw file multimon-ng reads; the folder is removed with the Runner.
    QTemporaryDir m_dir;
};

// Takes a fraction and pads it to a fixed width for the columns: 0.0123 gives "  1.23".
QString percent(double v)
{
    return QString::asprintf("%6.2f", 100 * v);
}

// Infinity is the mark for "no tested SNR was good enough" and is shown as a word.
QString shownDb(double v)
{
    return std::isinf(v) ? QStringLiteral("none") : QString::asprintf("%+.0f dB", v);
}

// Runs and prints the table row by row, keeping the cells, then judges the goals from them.
// Multimon-ng's columns and goals are shown only with `reference`; without it the reference error
// counts stay 0 and must not be taken for a result.
void morseFigures(int count, bool reference)
{
    const QStringList list = messages(count);
    Runner runner(list, reference);
    std::printf("== Morse decoder: character error rate (edit distance / length), %%\n");
    std::printf(
        "%d messages per cell (call-sign-like IDs and short phrases), each at the module's\n"
        "emitted tone for 800, 1700 and 3000 Hz in turn (800.0, %.2f, %.2f Hz), every\n"
        "other one with each mark and gap lengthened or shortened by up to 5 %%\n"
        "(uniform); 16-bit mono at %d Hz, the same samples for all three decoders (the\n"
        "tone weakened where the noise would clip). SNR: power of the key-down tone over\n"
        "the power of the white noise in a 2500 Hz bandwidth. The genie is told the tone,\n"
        "the amplitude and the exact unit grid, and decides unit by unit.\n",
        count, Keyer::emittedToneHz(1700), Keyer::emittedToneHz(3000), ReferenceRate);
    std::printf("Figures: kesta / genie / multimon-ng%s\n\n", reference ? "" : " (not run)");
    std::printf("%-14s", "SNR (dB)");
    for (int wpm : Speeds)
        std::printf(" | %10d WPM       ", wpm);
    std::printf("\n");

    // Indexed by condition, then by speed. The plain SNR rows come first, in the order of Snrs;
    // the drift and second-station rows are appended after them, so loops bounded by the size of
    // Snrs leave those two out.
    std::vector<std::vector<Cell>> table;
    std::vector<Condition> conditions;
    std::vector<QString> names;
    for (double snr : Snrs) {
        Condition c;
        c.snr = snr;
        conditions.push_back(c);
        names.push_back(QString::asprintf("%+.0f", snr));
    }
    Condition drift;
    drift.drift = 20;
    conditions.push_back(drift);
    names.push_back(QStringLiteral("0, drift±20Hz"));
    Condition second;
    second.secondDb = -6;
    conditions.push_back(second);
    names.push_back(QStringLiteral("0, 2nd -6 dB"));
    double cpu = 0, audio = 0;
    for (size_t c = 0; c < conditions.size(); ++c) {
        std::vector<Cell> row;
        std::printf("%-14s", qPrintable(names[c]));
        for (int wpm : Speeds) {
            const Cell cell = runner.run(wpm, conditions[c]);
            cpu += cell.cpu;
            audio += cell.audio;
            std::printf(" | %s/%s/%s", qPrintable(percent(cell.cer())),
                        qPrintable(percent(cell.genieCer())),
                        reference ? qPrintable(percent(cell.referenceCer())) : "     -");
            std::fflush(stdout);
            row.push_back(cell);
        }
        std::printf("\n");
        table.push_back(row);
    }

    // Goals.
    std::printf("\nGoals:\n");
    bool cerGoal = true;
    for (size_t s = 0; s < std::size(Speeds); ++s) {
        // The lowest SNR at which the 1 % goal applies to this speed. Rows under it are printed
        // but not judged.
        const double floor = Speeds[s] == 50 ? -3 : -6;
        for (size_t c = 0; c < std::size(Snrs); ++c)
            if (Snrs[c] >= floor && table[c][s].cer() > 0.01)
                cerGoal = false;
    }
    std::printf("  CER <= 1 %% down to -6 dB (5-33 WPM) and -3 dB (50 WPM): %s\n",
                cerGoal ? "met" : "MISSED");
    if (reference) {
        bool noWorse = true;
        for (size_t c = 0; c < std::size(Snrs); ++c)
            for (size_t s = 0; s < std::size(Speeds); ++s)
                if (table[c][s].cer() > table[c][s].referenceCer())
                    noWorse = false;
        std::printf("  CER no worse than multimon-ng's at every SNR point: %s\n",
                    noWorse ? "met" : "MISSED");
    }
    // Where each crosses 5 %: the lowest SNR still at or under 5 %.
    std::printf("  lowest SNR with CER <= 5 %% (kesta / genie / multimon-ng); goals: kesta "
                "within 1.5 dB of the genie, >= 6 dB under multimon-ng:\n");
    for (size_t s = 0; s < std::size(Speeds); ++s) {
        // Goes down from 20 dB and stops at the first rate above 5 %, so a lucky good cell below a
        // bad one does not count. Rates of 0, 0, 2, 4 and 9 % give 0 dB, the fourth entry. The
        // result stays infinite if even 20 dB fails.
        const auto lowest = [&](auto cer) {
            double v = qInf();
            for (size_t c = 0; c < std::size(Snrs); ++c) {
                if (cer(table[c][s]) > 0.05)
                    break;
                v = Snrs[c];
            }
            return v;
        };
        const double ours = lowest([](const Cell &c) { return c.cer(); });
        const double best = lowest([](const Cell &c) { return c.genieCer(); });
        const double theirs = lowest([](const Cell &c) { return c.referenceCer(); });
        // The tested SNRs are at least 3 dB apart, so "within 1.5 dB" amounts to reaching the same
        // row as the genie or a lower one. An infinite result of ours fails even if the genie's is
        // infinite too.
        const bool nearGenie = !std::isinf(ours) && ours <= best + 1.5;
        // If multimon-ng stays above 5 % at each SNR there is no difference to compute, and any
        // finite result of ours meets the goal. Otherwise -3 dB for it asks for -9 dB or lower,
        // which in this list means -10 dB.
        const bool underReference = std::isinf(theirs) ? !std::isinf(ours) : ours <= theirs - 6;
        std::printf("    %2d WPM: %s / %s / %s  genie: %s (%s dB apart)%s\n", Speeds[s],
                    qPrintable(shownDb(ours)), qPrintable(shownDb(best)),
                    qPrintable(reference ? shownDb(theirs) : QStringLiteral("-")),
                    nearGenie ? "met" : "MISSED",
                    std::isinf(ours) || std::isinf(best)
                        ? "-"
                        : qPrintable(QString::asprintf("%.0f", ours - best)),
                    reference ? (underReference ? "; multimon-ng: met" : "; multimon-ng: MISSED")
                              : "");
    }
    double worstWpm = 0, worstTone = 0, worstDelay = 0;
    for (size_t c = 0; c < conditions.size(); ++c) {
        // The drift and second-station rows have an SNR of 0, so they take part in the speed and
        // delay figures here.
        if (conditions[c].snr < 0)
            continue;
        for (const Cell &cell : table[c]) {
            worstWpm = std::max(worstWpm, cell.worstWpm);
            if (conditions[c].drift == 0)
                worstTone = std::max(worstTone, cell.worstTone);
            worstDelay = std::max(worstDelay, cell.worstDelay);
        }
    }
    std::printf("  from 0 dB up: worst speed error %.2f WPM (goal 0.5): %s; worst tone error "
                "%.2f Hz (goal 1): %s\n",
                worstWpm, worstWpm <= 0.5 ? "met" : "MISSED", worstTone,
                worstTone <= 1 ? "met" : "MISSED");
    std::printf("  longest delay from a character's last mark to its text, in steady listening "
                "(blocks of 20 ms): %.2f s (goal 1): %s\n",
                worstDelay, worstDelay <= 1 ? "met" : "MISSED");
    std::printf("  (decoding at %d Hz took %.2f ms of CPU a second of sound over the run)\n\n",
                ReferenceRate, 1000 * cpu / std::max(audio, 1e-9));
}

// The real conditions, each on its own at +10, +6 and 0 dB.
void conditionFigures(int count, bool reference, const QString &only)
{
    const QStringList list = messages(count);
    Runner runner(list, reference);
    std::printf("== Morse decoder under real conditions: CER %% kesta / genie / multimon-ng%s, "
                "then kesta's worst speed error (WPM) and tone error (Hz)\n",
                reference ? "" : " (not run)");
    std::printf("%d messages a cell, as above; goals: CER <= 1 %% at +6 dB, speed within 0.5 "
                "WPM and tone within 1 Hz from 0 dB up.\n"
                "Fading: amplitude x (0.55 + 0.45 sin 2 pi 0.3 t), the SNR that of the unfaded "
                "tone. Hand-sent: marks and gaps +-15 %%, dahs 2.5 to 4 dits. Farnsworth: the "
                "gaps between characters and words at half the speed. Hum: 50 Hz as strong as "
                "the tone. Key clicks: no ramp. AGC: the noise rises 10 dB between marks "
                "(0.15 s). Speed change: a second identification 4.5 s later at 1.6x (0.6x "
                "from 33 WPM); speed judged on each.\n",
                count);
    // Pairs a condition with the label that is printed and that --only is matched against.
    struct Named
    {
        const char *name;
        Condition condition;
    };
    std::vector<Named> all;
    Condition c;
    c.fadeHz = 0.3;
    all.push_back({"fading 0.3 Hz", c});
    // Back to the defaults before the next field is set; otherwise the conditions would pile up
    // instead of being tested one by one.
    c = {};
    c.handSent = true;
    all.push_back({"hand-sent", c});
    c = {};
    c.farnsworthWpm = 10;
    all.push_back({"Farnsworth /2", c});
    c = {};
    c.hum = true;
    all.push_back({"50 Hz hum", c});
    c = {};
    c.clicks = true;
    all.push_back({"key clicks", c});
    c = {};
    c.agcRiseDb = 10;
    all.push_back({"AGC +10 dB", c});
    c = {};
    c.speedChange = true;
    all.push_back({"speed change", c});
    const double snrs[] = {10, 6, 0};
    std::printf("%-14s %-5s", "condition", "SNR");
    for (int wpm : Speeds)
        std::printf(" | %14d WPM          ", wpm);
    std::printf("\n");
    bool cerMet = true;
    double worstWpm = 0, worstTone = 0;
    for (const Named &n : all) {
        // A plain, case-sensitive search within the name: "AGC" finds "AGC +10 dB" but "agc" does
        // not. An empty text keeps all conditions.
        if (!only.isEmpty() && !QString::fromLatin1(n.name).contains(only))
            continue;
        for (double snr : snrs) {
            // A copy, so that the SNR of one row does not touch the condition in the list.
            Condition cond = n.condition;
            cond.snr = snr;
            std::printf("%-14s %+-5.0f", n.name, snr);
            for (int wpm : Speeds) {
                const Cell cell = runner.run(wpm, cond);
                std::printf(" | %s/%s/%s %5.2f %5.2f", qPrintable(percent(cell.cer())),
                            qPrintable(percent(cell.genieCer())),
                            reference ? qPrintable(percent(cell.referenceCer())) : "     -",
                            cell.worstWpm, cell.worstTone);
                std::fflush(stdout);
                // The 0 dB row is outside the error rate goal, but its speed and tone errors do
                // enter the worst values below.
                if (snr >= 6 && cell.cer() > 0.01)
                    cerMet = false;
                worstWpm = std::max(worstWpm, cell.worstWpm);
                worstTone = std::max(worstTone, cell.worstTone);
            }
            std::printf("\n");
        }
    }
    std::printf("  CER <= 1 %% at +6 dB and up: %s; worst speed error %.2f WPM: %s; worst tone "
                "error %.2f Hz: %s\n\n",
                cerMet ? "met" : "MISSED", worstWpm, worstWpm <= 0.5 ? "met" : "MISSED", worstTone,
                worstTone <= 1 ? "met" : "MISSED");
}

// Voice-band audio: gliding partials from 300 to 3000 Hz with a syllabic
// swell, scaled to `power`.
std::vector<float> voice(size_t count, int rate, double power, quint32 seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(0, 1);
    struct Partial
    {
        double hz, glide, phase, swell, swellPhase;
    };
    std::vector<Partial> partials;
    partials.reserve(30);
    // The centre lies between 320 and 2980 Hz and the glide reaches at most 20 Hz either way,
    // which keeps the partials within 300 to 3000 Hz. The swell runs at 2 to 6 Hz. The braces fix
    // the order of the random draws, so a seed gives the same voice again.
    for (int i = 0; i < 30; ++i)
        partials.push_back({320 + 2660 * uniform(random), 40 * (uniform(random) - 0.5),
                            2 * std::numbers::pi * uniform(random), 2 + 4 * uniform(random),
                            2 * std::numbers::pi * uniform(random)});
    std::vector<float> out(count);
    std::vector<double> phase(partials.size());
    double energy = 0;
    for (size_t n = 0; n < count; ++n) {
        const double t = double(n) / rate;
        double v = 0;
        for (size_t p = 0; p < partials.size(); ++p) {
            const Partial &q = partials[p];
            const double hz = q.hz + q.glide * std::sin(2 * std::numbers::pi * 0.7 * t + q.phase);
            // Accumulated for each partial because its frequency changes from sample to sample;
            // the partials need their own running phase to stay free of jumps.
            phase[p] += 2 * std::numbers::pi * hz / rate;
            v += (0.6 + 0.4 * std::sin(2 * std::numbers::pi * q.swell * t + q.swellPhase)) *
                 std::sin(phase[p]);
        }
        out[n] = float(v);
        energy += v * v;
    }
    // The level is known only once all samples exist, hence the second pass. Power goes with the
    // square of the samples: a mean square of 8 brought to 0.5 needs a factor of sqrt(0.0625) =
    // 0.25. The lower limit prevents a division by zero.
    const double scale = std::sqrt(power / std::max(energy / double(count), 1e-30));
    for (float &v : out)
        v = float(v * scale);
    return out;
}

struct ToneRun
{
    ToneMeter::Reading reading;
    // Stays at -1 if that never happens. It is set once and not withdrawn if the reading later
    // changes, so the final reading has to be checked as well.
    double firstRight = -1; // seconds until the reading first named the entry, steady
};

// Feeds one table entry, given by its position, to a fresh meter and returns both the first
// correct naming and the reading at the end of the sound. The seed fixes the noise and, shifted by
// 7, the voice.
ToneRun measure(int position, double snr, bool withVoice, double seconds, quint32 seed, int rate)
{
    const double hz = ToneMeter::tableHz(position);
    const double bandwidth = hz < 300 ? 300 : 2500;
    const double amplitude = 0.1;
    std::vector<float> sound = TestSignal::tone(hz, seconds, rate, amplitude, snr, bandwidth, seed);
    if (withVoice) {
        // The tone's power is A * A / 2, 0.005 for an amplitude of 0.1; a hundred times that, 0.5,
        // puts the voice 20 dB above it.
        const std::vector<float> v =
            voice(sound.size(), rate, 100 * amplitude * amplitude / 2, seed + 7);
        for (size_t i = 0; i < sound.size(); ++i)
            sound[i] += v[i];
    }
    ToneMeter meter(rate);
    ToneRun run;
    const qsizetype block = rate / 50;
    for (qsizetype s = 0; s < qsizetype(sound.size()); s += block) {
        const qsizetype n = std::min<qsizetype>(block, qsizetype(sound.size()) - s);
        meter.feed(sound.data() + s, n);
        const ToneMeter::Reading r = meter.reading();
        // The time is the end of the block, so it is accurate to 20 ms. Both conditions are
        // needed: a reading can be nearest to the right entry before it has settled.
        if (run.firstRight < 0 && r.steady && r.nearestPosition == position)
            run.firstRight = double(s + n) / rate;
    }
    run.reading = meter.reading();
    return run;
}

// The Cramér-Rao bound on the frequency of a real sine (unknown amplitude and
// phase) in white noise, in Hz: N samples at `rate`, per-sample SNR A²/(2σ²).
double cramerRao(double snrDb, double bandwidth, int rate, double seconds)
{
    // Its value has no effect on the result, since the noise is derived from it and only their
    // ratio enters eta.
    const double amplitude = 0.1;
    const double sigma = TestSignal::noiseSigma(amplitude, snrDb, bandwidth, rate);
    const double eta = amplitude * amplitude / (2 * sigma * sigma);
    const double n = std::floor(seconds * rate);
    // For eta = 1 and one second at 48 kHz, N = 48000: sqrt(12 / 1.106e14) = 3.29e-7, times 48000
    // / (2 pi) = 7639, gives about 0.0025 Hz. The bound falls with the 1.5th power of the time, so
    // half the time makes it about 2.8 times larger.
    return rate / (2 * std::numbers::pi) * std::sqrt(12 / (eta * n * (n * n - 1)));
}

// Three tests of the meter: whether each entry is named within a second, whether two close
// neighbours are told apart, and how near the error comes to the theoretical bound.
void toneFigures()
{
    const int rate = 48000;
    std::printf("== Tone meter (48 kHz input, blocks of 20 ms)\n");
    std::printf("SNR: tone power over white noise power in 300 Hz for the sub-audible tones "
                "(< 300 Hz), in 2500 Hz for the others.\n");
    int right = 0, rightVoice = 0, subCount = 0;
    double slowest = 0, slowestVoice = 0;
    QStringList wrong;
    for (int p = 0; p < Ctcss::ToneCount; ++p) {
        const ToneRun run = measure(p, 0, false, 1.0, 500 + p, rate);
        // Judged on the final reading. When it is right and steady, the last block has set
        // firstRight at the latest, so no -1 can enter the slowest time.
        if (run.reading.steady && run.reading.nearestPosition == p) {
            ++right;
            slowest = std::max(slowest, run.firstRight);
        } else {
            wrong << Ctcss::CtcssTable().at(p);
        }
        // The voice test is confined to tones below the voice band; the others would lie among the
        // voice's own partials.
        if (ToneMeter::tableHz(p) < 300) {
            ++subCount;
            const ToneRun v = measure(p, 0, true, 1.0, 900 + p, rate);
            if (v.reading.steady && v.reading.nearestPosition == p) {
                ++rightVoice;
                slowestVoice = std::max(slowestVoice, v.firstRight);
            } else {
                wrong << Ctcss::CtcssTable().at(p) +
                             QString::asprintf(" (voice: read %.2f Hz%s)", v.reading.hz,
                                               v.reading.steady ? "" : ", not steady");
            }
        }
    }
    std::printf("  named right after 1 s at 0 dB: %d of %d entries (first steady and right after "
                "%.2f s at worst)\n",
                right, Ctcss::ToneCount, slowest);
    std::printf("  sub-audible with voice-band audio (300-3000 Hz) 20 dB above the tone, 0 dB "
                "noise: %d of %d (%.2f s at worst)\n",
                rightVoice, subCount, slowestVoice);
    if (!wrong.isEmpty())
        std::printf("  not named right: %s\n", qPrintable(wrong.join(QStringLiteral(", "))));
    std::printf("  goal (every entry within 1 s): %s\n",
                wrong.isEmpty() && slowest <= 1.0 && slowestVoice <= 1.0 ? "met" : "MISSED");

    // 254.1 beside 255.
    const int p2541 = Ctcss::findTone(QStringLiteral("254.1")),
              p255 = Ctcss::findTone(QStringLiteral("255"));
    const ToneRun a = measure(p2541, 0, true, 1.0, 77, rate),
                  b = measure(p255, 0, true, 1.0, 78, rate);
    std::printf("  254.1 Hz read %.3f Hz (%s), 255 Hz read %.3f Hz (%s), with voice, 0 dB\n",
                a.reading.hz, qPrintable(Ctcss::CtcssTable().value(a.reading.nearestPosition)),
                b.reading.hz, qPrintable(Ctcss::CtcssTable().value(b.reading.nearestPosition)));

    // Error after 1 s at +10 dB against the bound.
    const int seeds = 8;
    // Kept apart because the two groups are measured with noise defined in different bandwidths,
    // 300 and 2500 Hz, and so have different bounds.
    double sumSub = 0, sumHigh = 0, worst = 0;
    int nSub = 0, nHigh = 0;
    for (int p = 0; p < Ctcss::ToneCount; ++p) {
        const double hz = ToneMeter::tableHz(p);
        for (int s = 0; s < seeds; ++s) {
            // The step of 10 per entry exceeds the 8 seeds, so no two runs share their noise.
            const ToneRun run = measure(p, 10, false, 1.0, quint32(3000 + 10 * p + s), rate);
            const double e = run.reading.hz - hz;
            // Taken over all entries and seeds, whether or not the reading was steady, and
            // compared with the goal; the rms values are printed beside their bounds without being
            // judged.
            worst = std::max(worst, std::abs(e));
            if (hz < 300) {
                sumSub += e * e;
                ++nSub;
            } else {
                sumHigh += e * e;
                ++nHigh;
            }
        }
    }
    std::printf("  error after 1 s at +10 dB (%d runs per entry): rms %.4f Hz sub-audible "
                "(bound %.4f Hz), rms %.4f Hz others (bound %.4f Hz), worst %.4f Hz (goal 0.05): "
                "%s\n\n",
                seeds, std::sqrt(sumSub / std::max(nSub, 1)), cramerRao(10, 300, rate, 1.0),
                std::sqrt(sumHigh / std::max(nHigh, 1)), cramerRao(10, 2500, rate, 1.0), worst,
                worst <= 0.05 ? "met" : "MISSED");
}

// One message through a fresh decoder, blocks of 20 ms.
struct Heard
{
    QString text;
    double wpm = 0, tone = 0;
    double cpu = 0, audio = 0;
};

// The caller passes 0 for a speed or tone it does not want to give. The expectation is set before
// the first block so that it holds for the whole message, and finish() comes before the text is
// read so that the last character is in it.
Heard hear(const std::vector<float> &samples, int rate, double expectedWpm, double expectedHz)
{
    Heard heard;
    const double start = cpuSeconds();
    MorseDecoder decoder(rate);
    decoder.setExpected(expectedWpm, expectedHz);
    const qsizetype block = rate / 50;
    for (qsizetype s = 0; s < qsizetype(samples.size()); s += block)
        decoder.feed(samples.data() + s, std::min<qsizetype>(block, qsizetype(samples.size()) - s));
    decoder.finish();
    heard.cpu = cpuSeconds() - start;
    heard.audio = double(samples.size()) / rate;
    heard.text = normalised(decoder.text());
    heard.wpm = decoder.wordsPerMinute();
    heard.tone = decoder.toneHz();
    return heard;
}

// What a trustworthy verdict needs: every message decoded exactly from +3 dB
// up with up to 5 s of receiver noise ahead of it, short identifications, and
// the wanted station with another one 150 Hz away.
void verdictFigures(int charsPerCell)
{
    const int rate = 8000;
    const double tones[] = {800.0, 1700.7, 3012.0};
    const double snrs[] = {3, 6, 10, 20};
    // Longer than the other lists because a cell uses as many messages as it takes to reach its
    // number of characters; after 400 the list starts again.
    const QStringList list = messages(400);
    std::printf("== Morse decoder for the verdict (8 kHz, blocks of 20 ms, a fresh decoder a "
                "message, no expected speed or tone)\n");
    std::printf("Each message after 0.5 to 5 s of noise (uniform), every other one with marks "
                "and gaps\nlengthened or shortened by up to 5 %%; at least %d characters a cell "
                "(goal: 0 errors from +3 dB up, CER <= 0.2 %% at 0 dB).\n",
                charsPerCell);
    std::printf("%-10s %-9s", "tone (Hz)", "WPM");
    for (double snr : snrs)
        std::printf(" | errors at %+3.0f dB", snr);
    std::printf(" | CER at 0 dB\n");
    double cpu = 0, audio = 0;
    qint64 errorsFrom3 = 0, worstZero = 0;
    double worstZeroCer = 0;
    // Runs on across all cells and is not reset, so successive cells work through different
    // messages. Changing the number of characters per cell therefore changes the texts and seeds
    // of the later cells.
    int message = 0;
    for (double tone : tones) {
        for (int wpm : Speeds) {
            std::printf("%-10.1f %-9d", tone, wpm);
            // One pass more than there are entries: the extra one is the 0 dB column, which is
            // printed as a rate and judged by its own goal.
            for (size_t c = 0; c <= std::size(snrs); ++c) {
                const double snr = c < std::size(snrs) ? snrs[c] : 0.0;
                qint64 errors = 0, length = 0;
                std::mt19937 random(quint32(wpm * 131 + int(tone) + int(snr * 7)));
                std::uniform_real_distribution<double> lead(0.5, 5.0);
                // Whole messages are added until the count is reached, so the real length is
                // usually a little higher. It must be printed with the errors for that reason.
                while (length < charsPerCell) {
                    TestSignal::Keyed k;
                    // The counter moves on here, so the jitter and the seed below see the next
                    // value: the very first message has list index 0, jitter 0.05 and seed 7919 +
                    // wpm.
                    k.text = list.at(message++ % list.size());
                    k.wpm = wpm;
                    k.toneHz = tone;
                    k.rate = rate;
                    k.snrDb = snr;
                    k.jitter = message % 2 ? 0.05 : 0.0;
                    k.leadSeconds = lead(random);
                    k.tailSeconds = 1.5;
                    k.seed = quint32(message * 7919 + wpm);
                    const TestSignal::Sound sound = TestSignal::keyed(k);
                    const QString expected = normalised(Keyer::keyedText(k.text));
                    const Heard heard = hear(sound.samples, rate, 0, 0);
                    cpu += heard.cpu;
                    audio += heard.audio;
                    const int e = editDistance(expected, heard.text);
                    errors += e;
                    length += expected.size();
                    if (e > 0 && qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                        std::fprintf(stderr,
                                     "%d WPM %.1f Hz %+.0f dB lead %.17g s jitter %.2f seed %u: "
                                     "'%s' -> '%s'\n",
                                     wpm, tone, snr, k.leadSeconds, k.jitter, k.seed,
                                     qPrintable(expected), qPrintable(heard.text));
                }
                if (c < std::size(snrs)) {
                    std::printf(" | %5lld of %-7lld", qlonglong(errors), qlonglong(length));
                    errorsFrom3 += errors;
                } else {
                    const double cer = double(errors) / double(length);
                    std::printf(" | %5.2f %% (%lld)", 100 * cer, qlonglong(length));
                    // Keeps the error count of the worst cell next to its rate. On equal rates the
                    // later cell replaces the earlier one.
                    if (cer >= worstZeroCer) {
                        worstZeroCer = cer;
                        worstZero = errors;
                    }
                }
                std::fflush(stdout);
            }
            std::printf("\n");
        }
    }
    std::printf("  errors from +3 dB up: %lld (goal 0): %s; worst CER at 0 dB %.2f %% (%lld "
                "errors; goal 0.2 %%): %s\n",
                qlonglong(errorsFrom3), errorsFrom3 == 0 ? "met" : "MISSED", 100 * worstZeroCer,
                qlonglong(worstZero), worstZeroCer <= 0.002 ? "met" : "MISSED");
    std::printf("  (decoding took %.2f ms of CPU a second of sound at 8 kHz)\n\n",
                1000 * cpu / std::max(audio, 1e-9));

    // Short identifications at +10 dB, 1 s of noise ahead.
    const QStringList ids = {QStringLiteral("VVV"), QStringLiteral("EEE"), QStringLiteral("TTT"),
                             QStringLiteral("MO"),  QStringLiteral("MOE"), QStringLiteral("OOO")};
    // The whole set runs twice, first with the speed and tone announced to the decoder, then with
    // zeros for both. Each round makes 6 x 5 x 3 x 3 = 270 decodes in noise and 90 alone.
    for (bool given : {true, false}) {
        int exact = 0, total = 0;
        // The same identifications alone, as `kesta-cli wav` writes them: key
        // down from the first sample to the last mark's fall, no noise.
        int aloneExact = 0, aloneTotal = 0;
        QStringList wrong;
        for (const QString &id : ids) {
            for (int wpm : Speeds) {
                for (double tone : tones) {
                    for (quint32 seed = 1; seed <= 3; ++seed) {
                        TestSignal::Keyed k;
                        k.text = id;
                        k.wpm = wpm;
                        k.toneHz = tone;
                        k.rate = rate;
                        k.snrDb = 10;
                        k.leadSeconds = 1.0;
                        // Seeds 1 to 3 are kept distinct for each speed: 51 to 53 at 5 WPM, 121 to
                        // 123 at 12 WPM. The tone does not enter, so the three tones are given the
                        // same seeds.
                        k.seed = seed + quint32(wpm * 10);
                        const TestSignal::Sound sound = TestSignal::keyed(k);
                        const Heard heard =
                            hear(sound.samples, rate, given ? wpm : 0, given ? tone : 0);
                        ++total;
                        // Exact or not, with no edit distance: in a text of two or three
                        // characters a single error already makes it another identification.
                        if (heard.text == id)
                            ++exact;
                        else
                            wrong << QStringLiteral("%1 at %2 WPM, %3 Hz: \"%4\"")
                                         .arg(id)
                                         .arg(wpm)
                                         .arg(tone)
                                         .arg(heard.text);
                    }
                    TestSignal::Keyed a;
                    a.text = id;
                    a.wpm = wpm;
                    a.toneHz = tone;
                    a.rate = rate;
                    // No lead and no tail: the decoder gets no silence to measure the noise from,
                    // and has to rely on finish() to end the last character.
                    a.leadSeconds = 0;
                    a.tailSeconds = 0;
                    const Heard alone =
                        hear(TestSignal::keyed(a).samples, rate, given ? wpm : 0, given ? tone : 0);
                    ++aloneTotal;
                    if (alone.text == id)
                        ++aloneExact;
                    else
                        wrong << QStringLiteral("%1 at %2 WPM, %3 Hz, alone: \"%4\"")
                                     .arg(id)
                                     .arg(wpm)
                                     .arg(tone)
                                     .arg(alone.text);
                }
            }
        }
        std::printf("Short identifications (VVV EEE TTT MO MOE OOO, 5-50 WPM, three tones, 3 "
                    "seeds), +10 dB, %s: %d of %d exact (goal: all)%s\n",
                    given ? "expected speed and tone given" : "nothing expected", exact, total,
                    exact == total && aloneExact == aloneTotal ? "" : ":");
        std::printf(
            "  ...and alone in a file (no noise, nothing before or after): %d of %d exact\n",
            aloneExact, aloneTotal);
        // Shows 12 failures at most and then their number, which keeps a bad run readable.
        for (qsizetype i = 0; i < std::min<qsizetype>(wrong.size(), 12); ++i)
            std::printf("    %s\n", qPrintable(wrong.at(i)));
        if (wrong.size() > 12)
            std::printf("    ... and %lld more\n", qlonglong(wrong.size() - 12));
    }

    // Two stations: the wanted one at +6 dB, the other 6 dB weaker or
    // stronger, 150 Hz above or below, keying its own text throughout.
    std::printf("\nTwo stations, the wanted one at +6 dB with its expected speed and tone given, "
                "the other keying its own messages at 25 WPM (goal: CER <= 1 %%, speed within "
                "0.5 WPM, tone within 1 Hz):\n");
    for (double otherDb : {-6.0, 6.0}) {
        for (double offset : {150.0, -150.0}) {
            qint64 errors = 0, length = 0;
            double worstWpm = 0, worstTone = 0;
            // Speed and tone change with i % 5 and i % 3, which makes 15 pairs; 36 messages go
            // through all of them twice and begin a third round.
            for (int i = 0; i < 36; ++i) {
                const int wpm = Speeds[i % 5];
                const double tone = tones[i % 3];
                TestSignal::Keyed k;
                k.text = list.at(i);
                k.wpm = wpm;
                k.toneHz = tone;
                k.rate = rate;
                k.snrDb = 6;
                k.leadSeconds = 1.0 + 0.1 * (i % 10);
                // Three messages in a row, so that the other station is still keying while the
                // wanted one sends. They come from 100 places further on; the highest index used
                // is 35 + 102 = 137, well within the 400.
                k.otherText = list.at(i + 100) + QLatin1Char(' ') + list.at(i + 101) +
                              QLatin1Char(' ') + list.at(i + 102);
                k.otherWpm = 25;
                k.otherDb = otherDb;
                k.otherOffsetHz = offset;
                // The other station starts at 0.2 s, before the wanted one at 1.0 to 1.9 s, so the
                // decoder hears the wrong signal first.
                k.otherLeadSeconds = 0.2;
                k.seed = quint32(500 + i);
                const TestSignal::Sound sound = TestSignal::keyed(k);
                const QString expected = normalised(Keyer::keyedText(k.text));
                const Heard heard = hear(sound.samples, rate, wpm, tone);
                const int e = editDistance(expected, heard.text);
                errors += e;
                length += expected.size();
                if ((e > 0 || std::abs(heard.wpm - wpm) > 0.5) &&
                    qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                    std::fprintf(stderr,
                                 "two stations, %d WPM %.1f Hz, other %+.0f dB %+.0f Hz: "
                                 "'%s' -> '%s' (%.2f WPM, %.2f Hz)\n",
                                 wpm, tone, otherDb, offset, qPrintable(expected),
                                 qPrintable(heard.text), heard.wpm, heard.tone);
                worstWpm = std::max(worstWpm, std::abs(heard.wpm - wpm));
                worstTone = std::max(worstTone, std::abs(heard.tone - tone));
            }
            const double cer = double(errors) / double(length);
            std::printf("  other %+.0f dB, %+.0f Hz: CER %.2f %% (%lld of %lld), worst speed error "
                        "%.2f WPM, worst tone error %.2f Hz: %s\n",
                        otherDb, offset, 100 * cer, qlonglong(errors), qlonglong(length), worstWpm,
                        worstTone,
                        cer <= 0.01 && worstWpm <= 0.5 && worstTone <= 1 ? "met" : "MISSED");
        }
    }
    std::printf("\n");
}

// The glibc allocator's count for the whole program, in bytes. It means something only as a
// difference between two moments with the same other objects alive.
size_t heapInUse()
{
    return mallinfo2().uordblks;
}

void costFigures()
{
    std::printf("== Cost (one core; CPU time of the decoding thread)\n");
    const int rate = 48000;
    TestSignal::Keyed k;
    k.text = QStringLiteral("CQ DE N0CALL/B TEST 73");
    k.wpm = 20;
    k.rate = rate;
    k.snrDb = 0;
    k.seed = 5;
    const TestSignal::Sound sound = TestSignal::keyed(k);
    const double seconds = double(sound.samples.size()) / rate;
    const qsizetype block = rate / 50;
    // The first round is not printed; it brings code and data into the caches, so the second
    // measures steady running. Each round builds its own decoder, so no state is carried over.
    for (int round = 0; round < 2; ++round) {
        MorseDecoder decoder(rate);
        const double start = cpuSeconds();
        for (int repeat = 0; repeat < 10; ++repeat)
            for (qsizetype s = 0; s < qsizetype(sound.samples.size()); s += block)
                decoder.feed(sound.samples.data() + s,
                             std::min<qsizetype>(block, qsizetype(sound.samples.size()) - s));
        const double used = cpuSeconds() - start;
        // The sound is fed 10 times, hence the factor: 0.1 s of CPU for 10 passes of a 5 s sound
        // is 2 ms per second of sound, or 500 times real time.
        if (round == 1)
            std::printf("  Morse decoder, 48 kHz: %.2f ms of CPU per second of sound (%.0fx real "
                        "time; goal <= 5 ms)\n",
                        1000 * used / (10 * seconds), 10 * seconds / used);
    }
    {
        const std::vector<float> t = TestSignal::tone(88.5, 20, rate, 0.1, 10, 300, 3);
        ToneMeter meter(rate);
        const double start = cpuSeconds();
        for (qsizetype s = 0; s < qsizetype(t.size()); s += block)
            meter.feed(t.data() + s, std::min<qsizetype>(block, qsizetype(t.size()) - s));
        const double used = cpuSeconds() - start;
        std::printf("  tone meter, 48 kHz: %.2f ms of CPU per second of sound (%.1f %% of a "
                    "core live)\n",
                    1000 * used / 20, 100 * used / 20);
    }
    // The worst case seen: a minute at 5 WPM far under the noise, where the
    // speed is never found and every attempt runs again.
    for (const auto &[worstRate, worstSnr] :
         {std::pair{48000, -10.0}, std::pair{8000, -10.0}, std::pair{48000, -16.0}}) {
        TestSignal::Keyed w;
        w.text = QStringLiteral("DE F4XYZ/P QRV DE F4XYZ/P QRV");
        w.wpm = 5;
        w.rate = worstRate;
        w.snrDb = worstSnr;
        w.leadSeconds = 1;
        w.tailSeconds = 1;
        w.seed = 12;
        const TestSignal::Sound worst = TestSignal::keyed(w);
        const double length = double(worst.samples.size()) / worstRate;
        MorseDecoder decoder(worstRate);
        // Derived from this case's own rate, since the block above belongs to 48 kHz: at 8 kHz, 20
        // ms are 160 samples.
        const qsizetype worstBlock = worstRate / 50;
        const double start = cpuSeconds();
        for (qsizetype s = 0; s < qsizetype(worst.samples.size()); s += worstBlock)
            decoder.feed(worst.samples.data() + s,
                         std::min<qsizetype>(worstBlock, qsizetype(worst.samples.size()) - s));
        // Inside the measured time, because the decoder may still have work to do on the sound it
        // holds.
        decoder.finish();
        const double used = cpuSeconds() - start;
        std::printf(
            "  worst case (long, slow, very noisy), %.0f s at 5 WPM, %+.0f dB, %d Hz: %.2f s "
            "of CPU, %.2f ms per second of sound (goal <= 5 ms at 48 kHz): %s; heard "
            "\"%s\" at %.1f WPM\n",
            length, worstSnr, worstRate, used, 1000 * used / length,
            1000 * used / length <= 5 ? "met" : "MISSED", qPrintable(normalised(decoder.text())),
            decoder.wordsPerMinute());
    }
    // Memory over a 10-minute listen: the message again and again in noise.
    MorseDecoder decoder(rate);
    // Read after the decoder has been built, so the figures below show what it has gained by
    // listening, without what its constructor had already taken.
    const size_t before = heapInUse();
    double fed = 0;
    int message = 0;
    std::printf("  heap held by a decoder over a 10-minute listen at 48 kHz (20 WPM, 0 dB):");
    // Points in the same listen, in seconds: `fed` is not reset, so the decoder hears 10 minutes
    // in all and not 16. Whole messages are fed, so each point is passed by a few seconds at most.
    for (double mark : {60.0, 300.0, 600.0}) {
        while (fed < mark) {
            TestSignal::Keyed m = k;
            // New noise for each repetition, so the decoder does not meet the same samples twice.
            m.seed = quint32(100 + message++);
            m.leadSeconds = 0.2;
            m.tailSeconds = 2.0;
            const TestSignal::Sound piece = TestSignal::keyed(m);
            for (qsizetype s = 0; s < qsizetype(piece.samples.size()); s += block) {
                decoder.feed(piece.samples.data() + s,
                             std::min<qsizetype>(block, qsizetype(piece.samples.size()) - s));
                (void)decoder.takeNew();
            }
            fed += double(piece.samples.size()) / rate;
        }
        // The generated piece has been freed by now, so its samples are not counted as memory of
        // the decoder.
        std::printf(" %.0f min %.0f KiB;", fed / 60, double(heapInUse() - before) / 1024);
    }
    std::printf(" (%lld characters decoded, CER %.2f %% of the last message)\n\n",
                qlonglong(decoder.text().size()),
                100.0 * editDistance(k.text, decoder.text().right(k.text.size())) / k.text.size());
}

} // namespace

// Reads the options and runs the chosen part, or all five when none is named, in a fixed order. A
// name that matches no part runs nothing.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int count = 40;
    const int at = int(args.indexOf(QStringLiteral("--messages")));
    // indexOf() gives -1 when the option is absent, and 0 is the program's name. An option at the
    // very end has no value and is ignored; a value that is not a number reads as 0 and is raised
    // to 1.
    if (at > 0 && at + 1 < args.size())
        count = std::max(1, args.at(at + 1).toInt());
    // Comes after --messages and overrides it.
    if (args.contains(QStringLiteral("--quick")))
        count = 8;
    // Without multimon-ng in the search path the bench still runs and marks its columns as not
    // run, just as with --no-reference.
    const bool reference = !args.contains(QStringLiteral("--no-reference")) &&
                           !QStandardPaths::findExecutable(QStringLiteral("multimon-ng")).isEmpty();
    QString part;
    const int p = int(args.indexOf(QStringLiteral("--part")));
    if (p > 0 && p + 1 < args.size())
        part = args.at(p + 1);
    if (part.isEmpty() || part == QLatin1String("morse"))
        morseFigures(count, reference);
    const int o = int(args.indexOf(QStringLiteral("--only")));
    // At most 12 messages per cell here, whatever --messages asks for: 7 conditions, 3 SNRs and 5
    // speeds already make 105 cells. With --quick it is 8.
    if (part.isEmpty() || part == QLatin1String("conditions"))
        conditionFigures(std::min(count, 12), reference,
                         o > 0 && o + 1 < args.size() ? args.at(o + 1) : QString());
    int chars = 2000;
    const int c = int(args.indexOf(QStringLiteral("--chars")));
    if (c > 0 && c + 1 < args.size())
        chars = std::max(1, args.at(c + 1).toInt());
    if (part.isEmpty() || part == QLatin1String("verdict"))
        verdictFigures(chars);
    if (part.isEmpty() || part == QLatin1String("tone"))
        toneFigures();
    if (part.isEmpty() || part == QLatin1String("cost"))
        costFigures();
    return 0;
}
