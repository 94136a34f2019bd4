// The watch over a day: 24 hours of generated sound, as a site logger would
// record it (8000 Hz, mono), with the keyer's identification every 10
// minutes in white noise, through the Morse decoder and the watch. Three
// faults are sown: one identification missing, one 30 s late, one with a
// wrong character. Prints the processor time of the decoding and the watch
// (goal: under 5 minutes), every identification found, the faults named and
// the heap after 1, 12 and 24 hours of sound (goal: flat), then every 24 hours.
//
//   bench_watch [--hours H] [--rate HZ] [--snr DB]

#include "BenchSupport.h"
#include "KeyerEncoding.h"
#include "MorseSignal.h"
#include "Watch.h"

#include <QCoreApplication>
#include <QStringList>

#include <malloc.h>

#include <cmath>
#include <map>
#include <random>

namespace {

// Spacing used both for the schedule sent and for what the watch expects, so the two can't drift
// apart. With the default 24 hours it gives 144 slots, indices 0 to 143.
constexpr double IntervalSeconds = 600;
const QString Message = QStringLiteral("F4ABC/R JN18");
const QString WrongMessage = QStringLiteral("F4ABC/R JN19");
constexpr int Wpm = 20;
constexpr int PageToneHz = 800;
constexpr double Amplitude = 0.3;
constexpr double FirstAt = 5; // seconds: the first identification
constexpr double LateSeconds = 30;
// The three fault indices count from 0 and must stay below the number of slots to take effect.
// Index 37 falls due at 5 + 37 * 600 = 22205 s, or 06:10:05; a run shorter than about 18.5 hours
// ends before index 111.
constexpr int MissingIndex = 37; // the 38th is not sent
constexpr int LateIndex = 80;
constexpr int WrongIndex = 111;

// Adds the bytes in use in the allocator's arenas to those in separately mapped blocks, since
// large buffers may land in either. Freed memory the allocator keeps for reuse is not counted, so
// growth here means live allocations.
double heapMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Drops the fraction of a second and does not wrap at a day: 22205.9 gives 06:10:05 and 90000
// gives 25:00:00.
QString clock(double seconds)
{
    const qint64 s = qint64(std::floor(seconds));
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

struct Sent
{
    // Seconds from the start of the sound, any delay included.
    double at = 0;
    QString text;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    double hours = 24;
    int rate = 8000;
    double snrDb = 10;
    const QStringList args = app.arguments();
    // Options come in name and value pairs after the program name. A last name without a value is
    // ignored, and an unknown name is skipped along with its value.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--hours"))
            hours = args.at(i + 1).toDouble();
        else if (args.at(i) == QLatin1String("--rate"))
            rate = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--snr"))
            snrDb = args.at(i + 1).toDouble();
    }
    const double total = hours * 3600;

    // The schedule as sent.
    std::map<qint64, Sent> sent; // by first sample
    int scheduled = 0;
    // The last minute is left free so that even an identification sent 30 s late has room before
    // the sound ends.
    for (int i = 0; FirstAt + i * IntervalSeconds < total - 60; ++i) {
        ++scheduled;
        // The slot is counted as scheduled but not sent, and the index still advances, so later
        // identifications keep their times.
        if (i == MissingIndex)
            continue;
        Sent s;
        // The delay shifts this one alone; the next is again computed from the fixed grid.
        s.at = FirstAt + i * IntervalSeconds + (i == LateIndex ? LateSeconds : 0);
        s.text = i == WrongIndex ? WrongMessage : Message;
        // At 8000 Hz the first one, at 5 s, has key 40000. The ordered keys let the loop below
        // look up the next start by sample position.
        sent[qint64(s.at * rate)] = s;
    }

    Bench::print(QStringLiteral("bench_watch: %1 h at %2 Hz mono, « %3 » at %4 WPM, %5 Hz, every "
                                "%6 min, SNR %7 dB in 2500 Hz")
                     .arg(hours)
                     .arg(rate)
                     .arg(Message)
                     .arg(Wpm)
                     .arg(Keyer::emittedToneHz(PageToneHz), 0, 'f', 1)
                     .arg(IntervalSeconds / 60)
                     .arg(snrDb));
    Bench::print(QStringLiteral("sown: #%1 missing (due %2), #%3 %4 s late (due %5), #%6 « %7 »")
                     .arg(MissingIndex + 1)
                     .arg(clock(FirstAt + MissingIndex * IntervalSeconds))
                     .arg(LateIndex + 1)
                     .arg(LateSeconds)
                     .arg(clock(FirstAt + LateIndex * IntervalSeconds))
                     .arg(WrongIndex + 1)
                     .arg(WrongMessage));

    WatchExpectation expected;
    // The watch is given the tone as set on the page, while the sound is keyed at what
    // Keyer::emittedToneHz returns for it.
    expected.morse = {Message, Wpm, PageToneHz, ExpectedBy::Values};
    expected.intervalSeconds = IntervalSeconds;
    Watch watch(expected, rate, true);

    // A fixed seed, so that runs with the same options get the same noise and can be compared.
    std::mt19937 random(29);
    const double sigma = TestSignal::noiseSigma(Amplitude, snrDb, 2500, rate);
    std::normal_distribution<float> noise(0.0f, float(sigma));
    const qint64 block = rate / 10; // 100 ms, as a capture delivers it
    std::vector<float> samples(static_cast<size_t>(block));
    std::vector<float> keyed; // the message being mixed in
    // Absolute sample where the current message starts, or -1 when none is being mixed in.
    qint64 keyedFrom = -1;
    double cpuMs = 0;
    double generateMs = 0;
    int identifications = 0;
    int differences = 0;
    QStringList faults;
    const qint64 last = qint64(total * rate);
    int nextHeapHour = 1;
    // Prints one entry and keeps the counts for the summary. An identification can also be a
    // difference, so it may raise both counters.
    const auto show = [&](const WatchEntry &e) {
        switch (e.kind) {
        case WatchEntry::Kind::Identification:
            ++identifications;
            Bench::print(
                QStringLiteral("  %1  %2  « %3 »  %4 WPM  %5 Hz  %6%7")
                    .arg(clock(e.start))
                    .arg(e.difference ? QStringLiteral("DIFF") : QStringLiteral("ok  "))
                    .arg(e.text)
                    .arg(e.wordsPerMinute, 0, 'f', 1)
                    .arg(e.toneHz, 0, 'f', 1)
                    .arg(e.timingText)
                    .arg(e.verdict.conforms ? QString() : QStringLiteral(" ; ") + e.verdict.text));
            break;
        default:
            Bench::print(QStringLiteral("  %1  DIFF  %2").arg(clock(e.start), e.timingText));
            break;
        }
        if (e.difference) {
            ++differences;
            faults << clock(e.start);
        }
    };
    for (qint64 at = 0; at < last; at += block) {
        const double g0 = Bench::processCpuMs();
        const qint64 n = std::min(block, last - at);
        // Overwrites the whole block, which also clears the previous one before a message is added
        // to it.
        for (qint64 i = 0; i < n; ++i)
            samples[size_t(i)] = noise(random);
        // A message that starts within this block is made now.
        const auto next = sent.lower_bound(at);
        // Blocks touch without overlapping, so each start falls in exactly one. One lookup per
        // block is enough because starts lie minutes apart.
        if (next != sent.end() && next->first < at + n) {
            TestSignal::Keyed k;
            k.text = next->second.text;
            k.wpm = Wpm;
            k.toneHz = Keyer::emittedToneHz(PageToneHz);
            k.rate = rate;
            k.amplitude = Amplitude;
            // No silence around the message: its sample 0 must fall exactly on the scheduled
            // start.
            k.leadSeconds = 0;
            k.tailSeconds = 0;
            keyed = TestSignal::keyed(k).samples;
            keyedFrom = next->first;
        }
        if (keyedFrom >= 0) {
            for (qint64 i = 0; i < n; ++i) {
                // Position inside the message, negative before it starts. At 11025 Hz a block is
                // 1102 samples and the first start is 55125, so in the block at 55100 mixing
                // begins at i = 25.
                const qint64 j = at + i - keyedFrom;
                if (j >= 0 && j < qint64(keyed.size()))
                    samples[size_t(i)] += keyed[size_t(j)];
            }
            if (at + n >= keyedFrom + qint64(keyed.size())) {
                keyedFrom = -1;
                // Swapping with an empty vector gives the storage back, where clear() would keep
                // it and weigh on the heap figures.
                std::vector<float>().swap(keyed);
            }
        }
        // Splits the time between making the sound and decoding it; printing the entries is left
        // out of both.
        const double g1 = Bench::processCpuMs();
        generateMs += g1 - g0;
        watch.feed(samples.data(), n);
        const QList<WatchEntry> entries = watch.takeEntries();
        cpuMs += Bench::processCpuMs() - g1;
        for (const WatchEntry &e : entries)
            show(e);
        const double hoursFed = double(at + n) / rate / 3600;
        // The small margin keeps rounding from putting a whole hour just below its mark and
        // delaying the report by a block.
        if (hoursFed + 1e-9 >= nextHeapHour) {
            Bench::print(QStringLiteral("heap after %1 h of sound: %2 MiB (decoding so far: %3 s "
                                        "of CPU)")
                             .arg(nextHeapHour)
                             .arg(heapMiB(), 0, 'f', 3)
                             .arg(cpuMs / 1000, 0, 'f', 1));
            // Marks go 1, 12, 24, then 48, 72 and so on.
            nextHeapHour = nextHeapHour == 1 ? 12 : nextHeapHour == 12 ? 24 : nextHeapHour + 24;
        }
    }
    const double f0 = Bench::processCpuMs();
    // Entries that come out only at the end of the sound are collected here, and their cost is
    // counted as decoding.
    watch.finish();
    const QList<WatchEntry> entries = watch.takeEntries();
    cpuMs += Bench::processCpuMs() - f0;
    for (const WatchEntry &e : entries)
        show(e);

    // The watch's own totals, printed beside the counts made from its entries.
    const Watch::Tally &t = watch.tally();
    Bench::print(QStringLiteral("identifications: %1 scheduled, %2 sent, %3 heard (%4 matching "
                                "and on time)")
                     .arg(scheduled)
                     .arg(sent.size())
                     .arg(identifications)
                     .arg(t.matching));
    Bench::print(QStringLiteral("differences named: %1 (missing %2, late or early %3) at %4")
                     .arg(differences)
                     .arg(t.missing)
                     .arg(t.late)
                     .arg(faults.join(QStringLiteral(", "))));
    // Over 24 hours, the 300 s goal amounts to about 3.5 ms per second of sound.
    Bench::print(QStringLiteral("CPU: %1 s for %2 h of sound (decoder and watch; goal < 300 s), "
                                "%3 ms per second of sound; generating the sound: %4 s")
                     .arg(cpuMs / 1000, 0, 'f', 1)
                     .arg(hours)
                     .arg(cpuMs / total, 0, 'f', 3)
                     .arg(generateMs / 1000, 0, 'f', 1));
    Bench::print(
        QStringLiteral("peak resident memory: %1 MiB").arg(Bench::peakRssMiB(), 0, 'f', 1));
    return 0;
}
