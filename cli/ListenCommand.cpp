/*
 * Turns what is heard into a printed result line, an exit status and, when something was expected,
 * a journal entry. Each listening command checks its options first, then gives Listening::listen()
 * a set of callbacks: `begin` builds the meter or decoder once the sample rate is known, and
 * `feed` passes it each block of samples and returns true to stop early. The callbacks share local
 * variables with the command, which reads them once listen() has returned. A single hearing ends
 * in conclude() or in a refusal, while a watch prints and journals its entries from inside the
 * callbacks and sums up afterwards. Listing the audio inputs stands apart and listens to nothing.
 */
#include "Commands.h"

#include "Context.h"
#include "CtcssFrame.h"
#include "ExitCode.h"
#include "FreshDecoder.h"
#include "Identification.h"
#include "Journaling.h"
#include "KeyerEncoding.h"
#include "LevelMeter.h"
#include "Listening.h"
#include "MorseDecoder.h"
#include "NumberText.h"
#include "Output.h"
#include "OutsideText.h"
#include "ProfileFile.h"
#include "SoundLoader.h"
#include "ToneMeter.h"
#include "ToneSettling.h"
#include "Verdict.h"
#include "Watch.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <memory>

// kesta-cli listen ctcss|morse: hears what a module sends (its audio output
// wired to the sound card, a receiver, or a recording) and says whether it is
// what was expected: exit 0 when it matches, 5 when it differs, 3 when nothing
// usable was heard.

namespace {

// The loudest level heard over a whole listening, for saying why nothing
// usable was heard.
class LoudestLevel
{
public:
    // Keeps a maximum over the blocks, because the meter's own level follows the sound and may
    // have dropped again by the end. std::max compares the Level values themselves, so they must
    // stay ordered from the quietest, Silent, to the loudest.
    void feed(const float *samples, qsizetype count)
    {
        m_meter.feed(samples, count);
        m_loudest = std::max(m_loudest, m_meter.level());
    }
    QString text() const { return LevelMeter::text(m_loudest); }

private:
    LevelMeter m_meter;
    LevelMeter::Level m_loudest = LevelMeter::Level::Silent;
};

// A number for the result line: a point, never a comma, and no "-0.00".
QString number(double value, int decimals)
{
    return NumberText::plain(value, decimals);
}

// For the sentences meant for a reader, with one decimal; number() is the one for result lines and
// JSON. It also formats frequencies in such sentences.
QString seconds(double value)
{
    return NumberText::decimal(value, 1);
}

// The differences as kesta-cli --json gives them: the message's with their
// position, the values' as numbers.
QJsonArray jsonDifferences(const Verdict &verdict)
{
    QJsonArray list;
    for (const TextDifference &d : verdict.textDifferences)
        list.append(QJsonObject{{QStringLiteral("field"), QStringLiteral("message")},
                                {QStringLiteral("position"), d.position},
                                {QStringLiteral("expected"), d.expected},
                                {QStringLiteral("heard"), d.heard}});
    for (const ValueDifference &d : verdict.valueDifferences)
        list.append(QJsonObject{{QStringLiteral("field"), d.field},
                                {QStringLiteral("expected"), number(d.expected, 2).toDouble()},
                                {QStringLiteral("heard"), number(d.heard, 2).toDouble()}});
    return list;
}

// Whether --expect names a profile file rather than a tone: a path names its
// folder or ends in .kesta; no tone of the table does either.
bool namesFile(const QString &value)
{
    // "88.5" is a tone, while "club/a" and "club.KESTA" are files. A file of the current folder
    // without the suffix has to be given as "./club", or it is read as a tone and refused as one.
    return value.contains(QLatin1Char('/')) ||
           value.endsWith(QLatin1Char('.') + QLatin1String(ProfileFile::Suffix),
                          Qt::CaseInsensitive);
}

// A profile or a journal entry given with --expect, of one of `modules`.
// `unchecked`: the values an earlier hearing's entry holds without having
// expected them ("message", "wpm", "toneHz"), not to be checked now either.
std::optional<Profile> expectedProfile(const Context &context, const QString &path,
                                       const QList<Module> &modules, const QString &command,
                                       QStringList *unchecked)
{
    // The start of every refusal below, so that the user sees which option is meant. The path was
    // typed by the user, so it goes through OutsideText::shown() before it is printed.
    const QString option = QStringLiteral("--expect « %1 »").arg(OutsideText::shown(path));
    // A pipe, a device or a huge file is refused before anything is read.
    const ProfileFile::Read read = ProfileFile::load(path);
    if (!read.ok()) {
        context.error(QStringLiteral("%1 : %2").arg(option, read.error));
        return std::nullopt;
    }
    // Comes after the check of read.ok(), since read.profile is dereferenced here. A profile of
    // another module is refused even if its values could be compared.
    if (!modules.contains(read.profile->module)) {
        QStringList names;
        for (const Module module : modules)
            names << moduleName(module);
        context.error(QStringLiteral("%1 : profil du %2 ; « kesta-cli listen %3 » attend un "
                                     "profil du %4")
                          .arg(option, moduleName(read.profile->module), command,
                               names.join(QStringLiteral(" ou du "))));
        return std::nullopt;
    }
    // Nothing comes back when the entry's list is malformed. That is refused rather than taken as
    // an empty list, which would check values the earlier hearing never expected. `unchecked` is
    // written only once every check has passed, so a refusal leaves the caller's list untouched.
    const std::optional<QStringList> notExpected = Journal::uncheckedIn(read.document);
    if (!notExpected) {
        context.error(QStringLiteral("%1 : la liste « unchecked » de l'écoute n'est pas une liste "
                                     "de « message », « wpm » et « toneHz »")
                          .arg(option));
        return std::nullopt;
    }
    *unchecked = *notExpected;
    return read.profile;
}

// The end of a listening that heard nothing usable.
int nothingHeard(const Context &context, const Listening::Result &result, const QString &what,
                 const LoudestLevel &level)
{
    // The loudest level tells the user whether the input was silent or carried a sound that could
    // not be used. Nothing is printed as a result and nothing is journaled on this path.
    context.error(
        QStringLiteral("rien d'utilisable entendu : %1 en %2 s (%3 ; niveau le plus "
                       "fort : %4)")
            .arg(what, seconds(result.seconds), OutsideText::shown(result.input), level.text()));
    return ExitCode::NothingHeard;
}

// Prints the result line and, when something was expected, the verdict,
// and keeps that verification in the journal.
// With --json, one object instead: `json` with what was listened to and the
// verdict's keys added.
int conclude(Context &context, const Invocation &invocation, const QString &line, QJsonObject json,
             const std::optional<Verdict> &verdict, const Profile &expected,
             JournalRecord::Hearing hearing, double seconds)
{
    json.insert(QStringLiteral("input"), hearing.input);
    json.insert(QStringLiteral("fromFile"), hearing.fromFile);
    // Rounded to hundredths: 12.3456 becomes 1234.56, then 1235, then 12.35.
    json.insert(QStringLiteral("seconds"), std::round(seconds * 100) / 100);
    // These keys exist only when something was expected, so a script must test for "conforms"
    // before reading it.
    if (verdict) {
        json.insert(QStringLiteral("conforms"), verdict->conforms);
        json.insert(QStringLiteral("verdict"), verdict->text);
        json.insert(QStringLiteral("differences"), jsonDifferences(*verdict));
        json.insert(QStringLiteral("differenceTexts"),
                    QJsonArray::fromStringList(verdict->differences));
        json.insert(QStringLiteral("unchecked"),
                    QJsonArray::fromStringList(verdict->uncheckedFields));
    }
    // The result goes out before the journal is touched, so trouble in writing the entry cannot
    // hold it back. In text the verdict takes a second line; with --json it is already inside the
    // object.
    Output::result(context, verdict ? line + QLatin1Char('\n') + verdict->text : line, json,
                   Output::Kind::Data);
    // With nothing expected there is no verification to keep: the hearing succeeds by having been
    // heard, and the journal is left alone.
    if (!verdict)
        return ExitCode::Done;
    // The caller has filled in the input and the measured values; only what comes from the verdict
    // is added here, just before the entry is kept.
    hearing.heard = verdict->heard;
    hearing.conforms = verdict->conforms;
    hearing.verdict = verdict->text;
    hearing.differences = verdict->differences;
    hearing.unchecked = verdict->uncheckedFields;
    if (!invocation.isSet(QStringLiteral("no-journal")))
        keepHearing(context, expected, hearing);
    return verdict->conforms ? ExitCode::Done : ExitCode::Differs;
}

// What was listened to, for the journal.
JournalRecord::Hearing hearingOf(const Listening::Source &source, const Listening::Result &result)
{
    JournalRecord::Hearing hearing;
    hearing.input = result.input;
    // True for standard input as well as for a named file: only a live input counts as not coming
    // from a recording.
    hearing.fromFile = source.kind != Listening::Source::Kind::Live;
    // The journal outlives the current folder.
    if (source.kind == Listening::Source::Kind::File)
        hearing.input = QFileInfo(source.path).absoluteFilePath();
    return hearing;
}

// The name of an entry's kind and timing in kesta-cli's output.
QString kindName(WatchEntry::Kind kind)
{
    // No default case, so that a compiler can warn when a kind is added without a name here. These
    // words are part of the output that scripts read.
    switch (kind) {
    case WatchEntry::Kind::Identification:
        return QStringLiteral("identification");
    case WatchEntry::Kind::Missing:
        return QStringLiteral("missing");
    case WatchEntry::Kind::Unheard:
        return QStringLiteral("unheard");
    case WatchEntry::Kind::Gap:
        return QStringLiteral("gap");
    }
    return {};
}

QString timingName(WatchEntry::Timing timing)
{
    switch (timing) {
    case WatchEntry::Timing::Unchecked:
        return QStringLiteral("unchecked");
    case WatchEntry::Timing::OnTime:
        return QStringLiteral("ontime");
    case WatchEntry::Timing::Late:
        return QStringLiteral("late");
    case WatchEntry::Timing::Early:
        return QStringLiteral("early");
    }
    return {};
}

// Puts the text between quotes so that a message with spaces stays one field of the result line.
// Backslashes are doubled first: a"b becomes a\"b, whereas escaping the quote first would have its
// new backslash doubled too, giving a\\"b and a field that seems to end early.
QString quotedText(QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// kesta-cli listen morse --watch: hears for as long as asked (days if need
// be), prints and journals each identification as it is heard, checks the
// repetition interval, and sums up at the end: exit 0 when everything heard
// matched and came on time, 5 when anything differed or was missing, 4 when
// the input failed while one was due (it was not checked), 3 when nothing was
// heard (or, an interval being expected, too little to time it).
int watchMorse(Context &context, const Invocation &invocation, const MorseExpectation &expectation,
               std::optional<int> intervalMinutes, const Profile &checked)
{
    const std::optional<Listening::Source> source =
        Listening::readSource(context, invocation, Listening::MaximumWatchSeconds);
    if (!source)
        return ExitCode::Usage;
    const bool live = source->kind == Listening::Source::Kind::Live;
    // One expectation is enough. An interval of 0 minutes counts as none, as a missing one does,
    // here and in `timed` below.
    const bool expecting = !expectation.text.isEmpty() || expectation.wordsPerMinute > 0 ||
                           expectation.pageToneHz > 0 || intervalMinutes.value_or(0) > 0;
    const bool journal = expecting && !invocation.isSet(QStringLiteral("no-journal"));
    // Taken before listening begins, since the entries carry only seconds from the start. An entry
    // at 12.5 s of a live watch is dated 12500 ms after this moment.
    const QDateTime started = QDateTime::currentDateTime();
    // Empty until `begin` runs, because a Watch needs the sample rate. `report`, `feed` and `gap`
    // use it without a test, so they rely on `begin` having come first.
    std::unique_ptr<Watch> watch;
    QString input;
    // Prints and journals the entries that are ready, then leaves the rest for the next call. It
    // runs after every block, after every gap and once more after finish(), so an identification
    // is on record as soon as it is recognised, even if the watch is cut short later.
    const auto report = [&] {
        for (const WatchEntry &e : watch->takeEntries()) {
            const bool heard = e.kind == WatchEntry::Kind::Identification;
            QJsonObject json{{QStringLiteral("kind"), kindName(e.kind)},
                             {QStringLiteral("seconds"), std::round(e.start * 100) / 100},
                             {QStringLiteral("difference"), e.difference},
                             {QStringLiteral("timingText"), e.timingText}};
            // A recording does not say when it was made, so its entries have only their offset in
            // seconds, without a clock time.
            if (live)
                json.insert(QStringLiteral("time"),
                            Output::isoTime(started.addMSecs(qint64(e.start * 1000))));
            QString line = QStringLiteral("%1 %2").arg(watch->timeText(e.start), kindName(e.kind));
            if (e.kind == WatchEntry::Kind::Gap) {
                json.insert(QStringLiteral("endSeconds"), std::round(e.end * 100) / 100);
                line += QStringLiteral(" seconds=%1").arg(number(e.end - e.start, 1));
            }
            // An identification replaces the short line built above with its measured values; the
            // other kinds keep the short one.
            if (heard) {
                line = QStringLiteral("%1 message=%2 wpm=%3 tone=%4 timing=%5")
                           .arg(watch->timeText(e.start), quotedText(e.text),
                                number(e.wordsPerMinute, 1), number(e.toneHz, 1),
                                timingName(e.timing));
                json.insert(QStringLiteral("message"), e.text);
                json.insert(QStringLiteral("wpm"), number(e.wordsPerMinute, 1).toDouble());
                json.insert(QStringLiteral("toneHz"), number(e.toneHz, 1).toDouble());
                json.insert(QStringLiteral("conforms"), e.conforms);
                json.insert(QStringLiteral("cut"), e.verdict.cut);
                json.insert(QStringLiteral("verdict"), e.verdict.text);
                json.insert(QStringLiteral("differences"), jsonDifferences(e.verdict));
                json.insert(QStringLiteral("unchecked"),
                            QJsonArray::fromStringList(e.verdict.uncheckedFields));
                json.insert(QStringLiteral("timing"), timingName(e.timing));
            }
            // A negative dueAt means that no time was expected for this entry. For an
            // identification the line says how late it came; for the others, which have no arrival
            // to measure, it says when one was due.
            if (e.dueAt >= 0) {
                json.insert(QStringLiteral("dueSeconds"), std::round(e.dueAt * 100) / 100);
                if (heard) {
                    json.insert(QStringLiteral("lateSeconds"), number(e.lateSeconds, 1).toDouble());
                    line += QStringLiteral(" late=%1").arg(number(e.lateSeconds, 1));
                } else {
                    line += QStringLiteral(" due=%1").arg(watch->timeText(e.dueAt));
                }
            }
            const QString sentence =
                heard ? e.verdict.text + QStringLiteral(" ; ") + e.timingText : e.timingText;
            Output::result(context, line + QStringLiteral("\n  ") + sentence, json,
                           Output::Kind::Data);
            // A gap is printed but not journaled: it tells of the listening, not of an
            // identification. A missing or unheard identification does get an entry, with `heard`
            // false.
            if (!journal || e.kind == WatchEntry::Kind::Gap)
                continue;
            JournalRecord::Hearing hearing;
            hearing.input = input;
            hearing.fromFile = !live;
            hearing.text = e.text;
            hearing.wordsPerMinute = e.wordsPerMinute;
            hearing.toneHz = e.toneHz;
            hearing.heard = heard;
            hearing.conforms = e.conforms;
            hearing.verdict = sentence;
            // Without an identification there is no message or value to compare, so the list
            // starts empty and receives only the timing sentence below.
            hearing.differences = heard ? e.verdict.differences : QStringList();
            // The verdict covers the message's content, not its hour, so the timing sentence is
            // added when it tells of a deviation: late, early or not heard at all. An
            // identification on time, or whose time was not checked, adds nothing.
            if (e.timing == WatchEntry::Timing::Late || e.timing == WatchEntry::Timing::Early ||
                !heard)
                hearing.differences << e.timingText;
            keepHearing(context, checked, hearing);
        }
    };
    // Called with the sample rate before any sound is handled. The interval is turned into seconds
    // here: 90 minutes give 5400, and no expected interval gives 0.
    const auto begin = [&](int sampleRate) {
        WatchExpectation expected;
        expected.morse = expectation;
        expected.intervalSeconds = intervalMinutes.value_or(0) * 60.0;
        watch = std::make_unique<Watch>(expected, sampleRate, live);
        if (live)
            watch->setStartedAt(started);
        // The entries are journaled while listen() is still running, so the name cannot be taken
        // from its result as hearingOf() does. A file is named by its absolute path.
        input = source->kind == Listening::Source::Kind::File
                    ? QFileInfo(source->path).absoluteFilePath()
                : source->kind == Listening::Source::Kind::StandardInput
                    ? QStringLiteral("entrée standard")
                    : source->device;
    };
    // Returns false every time: no identification ends the watch, unlike the single listenings,
    // which stop at the first answer they can judge.
    const auto feed = [&](const float *samples, qsizetype count) {
        watch->feed(samples, count);
        report();
        return false;
    };
    // Lost sound is reported to the watch as a duration, so that what was due meanwhile can be
    // told apart from what was really missing. Only the watch gives listen() this callback; the
    // other two listenings leave its place empty.
    const auto gap = [&](double seconds) {
        watch->gap(seconds);
        report();
    };
    const Listening::Result result =
        Listening::listen(context, *source, 0, {begin, feed, true, gap});
    // A failed listening keeps its own exit status and prints no summary. The entries already
    // reported stay printed and journaled.
    if (result.exitCode != ExitCode::Done)
        return result.exitCode;
    // `begin` was never called, so no sound came and there is nothing to finish or to sum up.
    if (!watch)
        return ExitCode::NothingHeard;
    // The last message may still be open when the sound ends. finish() has to come before this
    // last report(), and both before the tally is read, or the summary could miss an entry.
    watch->finish();
    report();

    const Watch::Tally &t = watch->tally();
    const bool timed = intervalMinutes.value_or(0) > 0;
    // The first part is there in every summary; the others appear only when their count is above
    // zero, so a watch without incident gives a short sentence.
    QStringList words;
    words << QStringLiteral("%1 identification(s) entendue(s), %2 conforme(s)")
                 .arg(t.identifications)
                 .arg(t.matching);
    if (t.differences > 0)
        words << QStringLiteral("%1 différence(s) dont %2 manquante(s) et %3 hors de l'heure")
                     .arg(t.differences)
                     .arg(t.missing)
                     .arg(t.late);
    if (t.cut > 0)
        words << QStringLiteral("%1 coupée(s), non jugée(s)").arg(t.cut);
    if (t.gaps > 0)
        words << QStringLiteral("%1 trou(s) dans l'écoute").arg(t.gaps);
    if (t.unheard > 0)
        words << QStringLiteral("%1 attendue(s) pendant un trou, non vérifiée(s)").arg(t.unheard);
    // Says why the interval was not checked: either none was expected, or no two identifications
    // could be compared. A missing identification rules out the second wording, as the interval
    // has then been found wanting.
    if (!timed)
        words << QStringLiteral("intervalle non vérifié (aucun attendu : --expect-interval "
                                "H:MM)");
    else if (t.intervalsChecked == 0 && t.missing == 0)
        words << QStringLiteral("intervalle non vérifié (une seule identification entendue)");
    const QString summary = words.join(QStringLiteral(" ; "));
    // Too little heard to judge: nothing, or one identification alone when
    // the interval was to be checked.
    const bool tooLittle = t.identifications == 0 || (timed && t.intervalsChecked == 0);
    // The order of the tests is the priority of the statuses. One difference and one unheard
    // identification give 5, because the difference is certain; the unheard one alone gives 4; a
    // single identification with an interval to check gives 3.
    int status = ExitCode::Done;
    if (t.differences > 0)
        status = ExitCode::Differs;
    else if (t.unheard > 0)
        status = ExitCode::TransferFailed; // the input failed when one was due
    else if (tooLittle)
        status = ExitCode::NothingHeard;
    // "conforms" follows the exit status, so it is false also when too little was heard to judge.
    // "intervalSeconds" is null when no interval was expected, and 5400 for one of 90 minutes.
    const QJsonObject json{{QStringLiteral("kind"), QStringLiteral("summary")},
                           {QStringLiteral("input"), result.input},
                           {QStringLiteral("fromFile"), !live},
                           {QStringLiteral("seconds"), std::round(watch->seconds() * 100) / 100},
                           {QStringLiteral("stopped"), result.stopped},
                           {QStringLiteral("identifications"), t.identifications},
                           {QStringLiteral("matching"), t.matching},
                           {QStringLiteral("differences"), t.differences},
                           {QStringLiteral("missing"), t.missing},
                           {QStringLiteral("late"), t.late},
                           {QStringLiteral("cut"), t.cut},
                           {QStringLiteral("gaps"), t.gaps},
                           {QStringLiteral("unheard"), t.unheard},
                           {QStringLiteral("intervalsChecked"), t.intervalsChecked},
                           {QStringLiteral("intervalSeconds"),
                            timed ? QJsonValue(*intervalMinutes * 60) : QJsonValue()},
                           {QStringLiteral("conforms"), status == ExitCode::Done},
                           {QStringLiteral("summary"), summary}};
    Output::result(context,
                   QStringLiteral("surveillance de %1 s (%2) : %3")
                       .arg(seconds(watch->seconds()), OutsideText::shown(result.input), summary),
                   json, Output::Kind::Data);
    return status;
}

} // namespace

// Settles what is expected, listens until the tone is stable or the sound ends, then compares.
// Every option is checked before listen() is called, so a usage error never costs the user a
// listening.
int Commands::listenCtcss(Context &context, const Invocation &invocation)
{
    std::optional<int> expected; // a position in the KESTA23 table
    const QString expect = QStringLiteral("expect");
    if (invocation.isSet(expect)) {
        const QString value = invocation.value(expect);
        if (namesFile(value)) {
            QStringList unchecked;
            const std::optional<Profile> profile = expectedProfile(
                context, value, {Module::Kesta23}, QStringLiteral("ctcss"), &unchecked);
            if (!profile)
                return ExitCode::Usage;
            // An earlier hearing that did not check its tone leaves `expected` empty. The tone is
            // then measured and printed without a verdict, as if --expect had not been given.
            if (!unchecked.contains(QLatin1String("toneHz")))
                expected = profile->tonePosition;
        } else {
            expected = context.take(CliValues::ctcssTone(expect, value));
            if (!expected)
                return ExitCode::Usage;
        }
    }
    const std::optional<Listening::Source> source = Listening::readSource(context, invocation);
    if (!source)
        return ExitCode::Usage;

    std::unique_ptr<ToneMeter> meter;
    LoudestLevel level;
    // Judged as the window judges it: once it settles (it stops listening
    // then), or as it is at the end of the sound.
    ToneSettling settling;
    ToneMeter::Reading heard;
    ToneMeter::Reading outside; // the last steady one outside the range measured
    // The time is counted in samples, not by the clock, so a recording read faster than it plays
    // is judged like a live sound: 96000 samples at 48000 per second are 2 s.
    qint64 fed = 0;
    int rate = 0;
    const auto begin = [&](int sampleRate) {
        meter = std::make_unique<ToneMeter>(sampleRate);
        rate = sampleRate;
    };
    const auto feed = [&](const float *samples, qsizetype count) {
        level.feed(samples, count);
        meter->feed(samples, count);
        fed += count;
        const ToneMeter::Reading reading = meter->reading();
        // A steady tone that is not usable lies outside the range measured. It is remembered so
        // that the refusal can name its frequency instead of saying that no tone was stable.
        if (reading.steady && !reading.usable())
            outside = reading;
        // Asked after each block, with the time heard so far and the latest reading. `heard` is
        // filled only when the reading settles, and returning true then ends the listening.
        if (!settling.settles(double(fed) / rate, reading))
            return false;
        heard = reading;
        return true;
    };
    const Listening::Result result =
        Listening::listen(context, *source, Listening::CtcssLiveSeconds, {begin, feed, false, {}});
    if (result.exitCode != ExitCode::Done)
        return result.exitCode;
    // A short recording can end before the reading settles in `feed`, so the last reading gets a
    // second chance under the rule for the end of the sound. `meter` is tested first because it is
    // null if no sound ever came, and a reading already settled is not replaced.
    if (meter && !heard.usable() && settling.settlesAtEnd(meter->reading()))
        heard = meter->reading();
    // Tested before the general refusal below, which would hide the more useful reason. Both end
    // with the same exit status.
    if (!heard.usable() && outside.steady)
        return nothingHeard(context, result,
                            QStringLiteral("une tonalité de %1 Hz, hors de la plage mesurée (%2 à "
                                           "%3 Hz),")
                                .arg(seconds(outside.hz))
                                .arg(ToneMeter::RangeLowHz)
                                .arg(ToneMeter::RangeHighHz),
                            level);
    if (!heard.usable())
        return nothingHeard(context, result, QStringLiteral("aucune tonalité stable"), level);

    // Stays empty when no tone was expected, which makes conclude() print the measurement alone,
    // skip the journal and return Done.
    std::optional<Verdict> verdict;
    Profile checked = Profile::defaults(Module::Kesta23);
    if (expected) {
        verdict = compareTone(*expected, heard, ExpectedBy::Values);
        checked.tonePosition = *expected;
    }
    JournalRecord::Hearing hearing = hearingOf(*source, result);
    hearing.toneHz = heard.hz;
    hearing.nearestHz = heard.nearestHz;
    hearing.deviationHz = heard.deviationHz;
    // What does not apply is null rather than 0, so a script can tell an absent second tone from a
    // measured one. The table is read with value(), which gives an empty text for a position
    // outside it instead of failing.
    const QJsonObject json{
        {QStringLiteral("toneHz"), number(heard.hz, 2).toDouble()},
        {QStringLiteral("nearestHz"), number(heard.nearestHz, 1).toDouble()},
        {QStringLiteral("nearestTone"), Ctcss::CtcssTable().value(heard.nearestPosition)},
        {QStringLiteral("deviationHz"), number(heard.deviationHz, 2).toDouble()},
        {QStringLiteral("expectedTone"),
         expected ? QJsonValue(Ctcss::CtcssTable().value(*expected)) : QJsonValue()},
        {QStringLiteral("expectedHz"),
         expected ? QJsonValue(number(ToneMeter::tableHz(*expected), 1).toDouble()) : QJsonValue()},
        {QStringLiteral("secondTone"), heard.secondTone},
        {QStringLiteral("secondToneHz"),
         heard.secondHz > 0 ? QJsonValue(number(heard.secondHz, 2).toDouble()) : QJsonValue()},
        {QStringLiteral("beatDepth"), number(heard.beatDepth, 2).toDouble()},
        {QStringLiteral("alsoNearestTone"),
         heard.otherPosition >= 0 ? QJsonValue(Ctcss::CtcssTable().value(heard.otherPosition))
                                  : QJsonValue()}};
    // What leaves the reading in doubt is on the line too: a second tone,
    // another entry as near.
    QString line =
        QStringLiteral("tone=%1 nearest=%2 deviation=%3")
            .arg(number(heard.hz, 2), number(heard.nearestHz, 1), number(heard.deviationHz, 2));
    if (heard.secondTone)
        line += QStringLiteral(" second=%1").arg(number(heard.secondHz, 2));
    if (heard.beatDepth > 0)
        line += QStringLiteral(" beat=%1").arg(number(heard.beatDepth, 2));
    // Tested against 0 inclusive because 0 is a valid position in the table; a negative one means
    // that no other entry is as near.
    if (heard.otherPosition >= 0)
        line += QStringLiteral(" alsonearest=%1")
                    .arg(number(ToneMeter::tableHz(heard.otherPosition), 1));
    return conclude(context, invocation, line, json, verdict, checked, hearing, result.seconds);
}

int Commands::listenMorse(Context &context, const Invocation &invocation)
{
    // Each of the three expectations has a value meaning "not checked". They are filled from the
    // profile of --expect first, then replaced one by one by the single options, so the order of
    // the blocks below decides which wins.
    QString expectedText; // empty, 0: not checked
    int expectedWpm = 0;
    int expectedTone = 0;
    // What the journal keeps as expected: the profile given, with the values
    // given one by one in place of its own.
    Profile checked = Profile::defaults(Module::Kesta26);
    const QString expect = QStringLiteral("expect");
    if (invocation.isSet(expect)) {
        QStringList unchecked;
        const std::optional<Profile> profile =
            expectedProfile(context, invocation.value(expect), {Module::Kesta26, Module::Kesta37},
                            QStringLiteral("morse"), &unchecked);
        if (!profile)
            return ExitCode::Usage;
        // The whole profile is kept for the journal, including the values its entry lists as
        // unchecked; only the three variables above decide what is compared.
        checked = *profile;
        if (!unchecked.contains(QLatin1String("message")))
            expectedText = Keyer::keyedText(profile->message);
        if (!unchecked.contains(QLatin1String("wpm")))
            expectedWpm = profile->timing.wordsPerMinute;
        if (!unchecked.contains(QLatin1String("toneHz")))
            expectedTone = profile->timing.toneHz;
    }
    // Given one by one, they take the place of the profile's.
    const QString message = QStringLiteral("expect-message");
    if (invocation.isSet(message)) {
        const std::optional<QString> text =
            context.take(CliValues::message(message, invocation.value(message)));
        if (!text)
            return ExitCode::Usage;
        // The comparison uses the text as Keyer::keyedText() gives it, while the profile kept for
        // the journal holds the message as the option gave it.
        expectedText = Keyer::keyedText(*text);
        checked.message = *text;
    }
    const QString wpm = QStringLiteral("expect-wpm");
    if (invocation.isSet(wpm)) {
        const std::optional<int> value = context.take(
            CliValues::wholeNumber(wpm, invocation.value(wpm), Limits::WordsPerMinute));
        if (!value)
            return ExitCode::Usage;
        expectedWpm = *value;
        checked.timing.wordsPerMinute = *value;
    }
    const QString tone = QStringLiteral("expect-tone");
    if (invocation.isSet(tone)) {
        const std::optional<int> value =
            context.take(CliValues::wholeNumber(tone, invocation.value(tone), Limits::ToneHz));
        if (!value)
            return ExitCode::Usage;
        expectedTone = *value;
        checked.timing.toneHz = *value;
    }
    const QString interval = QStringLiteral("expect-interval");
    if (invocation.isSet(QStringLiteral("watch"))) {
        std::optional<int> minutes; // the programmed interval, when known
        // The interval is taken only from a profile the user gave. Without --expect, `checked`
        // holds the module's defaults, whose interval nobody asked to verify.
        if (invocation.isSet(expect))
            minutes = Keyer::intervalMinutes(checked.timing.hours, checked.timing.minutes);
        if (invocation.isSet(interval)) {
            const std::optional<CliValues::Interval> value =
                context.take(CliValues::interval(interval, invocation.value(interval)));
            if (!value)
                return ExitCode::Usage;
            checked.timing.hours = value->hours;
            checked.timing.minutes = value->minutes;
            minutes = Keyer::intervalMinutes(value->hours, value->minutes);
        }
        // The watch reads the source and does its own listening, printing and journaling, so
        // nothing below this point concerns it.
        return watchMorse(context, invocation,
                          {expectedText, expectedWpm, expectedTone, ExpectedBy::Values}, minutes,
                          checked);
    }
    if (invocation.isSet(interval)) {
        context.error(QStringLiteral("--expect-interval ne va qu'avec --watch : l'intervalle se "
                                     "vérifie d'une identification à la suivante"));
        return ExitCode::Usage;
    }
    const bool expecting = !expectedText.isEmpty() || expectedWpm > 0 || expectedTone > 0;
    const std::optional<Listening::Source> source = Listening::readSource(context, invocation);
    if (!source)
        return ExitCode::Usage;

    std::unique_ptr<MorseDecoder> decoder;
    // The messages heard, one by one: the first heard whole is judged.
    IdentificationSplitter splitter(expectedWpm);
    // A live input may be caught in the middle of a message.
    if (source->kind == Listening::Source::Kind::Live)
        splitter.listenFrom(0);
    // The first identification fit to be judged. Once set it is never replaced, and it is what
    // makes `feed` stop the listening.
    std::optional<Identification> judged;
    QString partial; // a message under way when the listening began
    LoudestLevel level;
    qint64 fed = 0;
    int rate = 0;
    // Sorts the messages the splitter has completed. When a live listening starts in the middle of
    // a message, its tail goes to `partial`, and the next whole message is judged. `partial`
    // serves only to explain a listening in which no whole message followed.
    const auto takeMessages = [&] {
        for (const Identification &heard : splitter.takeCompleted()) {
            // Under way when the listening began, it is judged only if it is
            // the whole message expected after all.
            if (!judged && heard.judgedAgainst(expectedText))
                judged = heard;
            else if (heard.partial)
                partial = heard.text();
        }
    };
    // The decoder is told the expected speed and tone, 0 standing for one that is not expected. It
    // can be built only here, once the sample rate is known.
    const auto begin = [&](int sampleRate) {
        decoder = freshDecoder(sampleRate, expectedWpm, expectedTone);
        rate = sampleRate;
    };
    // The order matters: the decoder turns the samples into characters, the splitter receives
    // them, and only then is its clock moved to the end of this block. Advancing first could close
    // a message before its latest characters had been added.
    const auto feed = [&](const float *samples, qsizetype count) {
        level.feed(samples, count);
        decoder->feed(samples, count);
        fed += count;
        splitter.add(decoder->takeNew());
        const QList<MorseDecoder::Interval> marks = decoder->marks();
        // The splitter needs the time as well as the characters, since a message ends by silence,
        // when nothing new is decoded. The end of the last mark goes with it, or -1 before the
        // first mark, as constLast() must not be called on an empty list.
        splitter.advance(double(fed) / rate, marks.isEmpty() ? -1 : marks.constLast().end);
        takeMessages();
        // The keyers send one message, then stay silent until the next.
        return judged.has_value();
    };
    const Listening::Result result =
        Listening::listen(context, *source, Listening::MorseLiveSeconds, {begin, feed, false, {}});
    if (result.exitCode != ExitCode::Done)
        return result.exitCode;
    // The sound ended before any message was complete. The decoder has to be finished first, so
    // that a last character still held back reaches the splitter before it closes the message.
    if (decoder && !judged) {
        decoder->finish();
        splitter.add(decoder->takeNew());
        // The time given ran out inside a message: its end was not heard.
        const bool timeUp = source->seconds && result.seconds >= *source->seconds - 1e-6;
        const double quiet =
            splitter.current().isEmpty() ? 0 : result.seconds - splitter.current().end();
        // The message is cut if the sound stopped inside a character, or if time ran out before a
        // silence long enough to end a message. With a limit of 60 s, a last character ending at
        // 59.2 s and a gap of 3 s, only 0.8 s of quiet was heard, so more might have followed. A
        // recording that ends before any time limit is cut only in the first case.
        splitter.finish(
            decoder->endedInCharacter() ||
            (timeUp && quiet < splitter.gapSeconds(splitter.current().wordsPerMinute())));
        takeMessages();
    }
    // Stays at its initial values when no message could be judged; the steady tone is then looked
    // up, to explain the absence of Morse.
    MorseHearing heard;
    if (judged) {
        heard.text = judged->text();
        heard.wordsPerMinute = judged->wordsPerMinute();
        heard.toneHz = judged->toneHz();
        heard.anything = !judged->isEmpty();
        heard.unnamedCodes = judged->unnamedCodes();
        heard.cut = judged->cut;
    } else if (decoder) {
        heard.steadyToneHz = decoder->steadyToneHz();
    }
    // Computed even when nothing is expected, because its `cut` and `heard` decide between the
    // refusals below. It is handed to conclude() only if something was expected.
    const Verdict verdict =
        judgeMorse({expectedText, expectedWpm, expectedTone, ExpectedBy::Values}, heard);
    // The refusals go from the most precise reason to the most general: a continuous tone, a
    // message cut at its end, the tail of one begun earlier, then no Morse at all. Each returns
    // NothingHeard without a result line or a journal entry.
    if (heard.steadyToneHz > 0)
        return nothingHeard(context, result,
                            QStringLiteral("tonalité continue à %1 Hz, pas de Morse")
                                .arg(NumberText::decimal(heard.steadyToneHz, 1)),
                            level);
    if (verdict.cut) {
        context.error(QStringLiteral("message coupé : « %1 » entendu en %2 s, la fin manque "
                                     "(l'écoute s'est arrêtée pendant le message) ; rien n'a "
                                     "été jugé")
                          .arg(OutsideText::shown(heard.text), seconds(result.seconds)));
        return ExitCode::NothingHeard;
    }
    if (!verdict.heard && !partial.isEmpty()) {
        context.error(QStringLiteral("seule la fin d'un message commencé avant l'écoute a été "
                                     "entendue (« %1 ») en %2 s : rien n'a été jugé ; lancez "
                                     "l'écoute avant que le module émette")
                          .arg(OutsideText::shown(partial), seconds(result.seconds)));
        return ExitCode::NothingHeard;
    }
    if (!verdict.heard)
        return nothingHeard(context, result, QStringLiteral("aucun Morse"), level);

    // A code that names no character is written as its marks.
    QString text;
    // Counts the unnamed characters met so far, as their codes are kept in a separate list in the
    // same order: the first placeholder in the text takes code 0, the second code 1.
    qsizetype unnamed = 0;
    for (const QChar c : heard.text)
        text += c == QChar(MorseDecoder::UnnamedCharacter)
                    ? QStringLiteral("<%1>").arg(heard.unnamedCodes.value(unnamed++))
                    : QString(c);
    // Escaped in a copy for the result line only. The JSON object and the journal get `text` as it
    // is, since JSON does its own escaping and a second one would show in the message.
    QString quoted = text;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
    JournalRecord::Hearing hearing = hearingOf(*source, result);
    hearing.text = text;
    hearing.wordsPerMinute = heard.wordsPerMinute;
    hearing.toneHz = heard.toneHz;
    // Here 0 means "not expected" and becomes null, so a script does not take it for a speed or a
    // tone of 0.
    const auto expectedNumber = [](double value, int decimals) {
        return value > 0 ? QJsonValue(number(value, decimals).toDouble()) : QJsonValue();
    };
    const QJsonObject json{
        {QStringLiteral("message"), text},
        {QStringLiteral("wpm"), number(heard.wordsPerMinute, 1).toDouble()},
        {QStringLiteral("toneHz"), number(heard.toneHz, 1).toDouble()},
        {QStringLiteral("expectedMessage"),
         expectedText.isEmpty() ? QJsonValue() : QJsonValue(expectedText)},
        {QStringLiteral("expectedWpm"), expectedNumber(expectedWpm, 0)},
        {QStringLiteral("expectedToneHz"), expectedNumber(expectedTone, 0)},
        {QStringLiteral("expectedEmittedToneHz"),
         expectedNumber(expectedTone > 0 ? Keyer::emittedToneHz(expectedTone) : 0, 1)}};
    // Without an expectation the verdict is withheld: conclude() then prints the message alone,
    // keeps nothing in the journal and returns Done.
    return conclude(context, invocation,
                    QStringLiteral("message=\"%1\" wpm=%2 tone=%3")
                        .arg(quoted, number(heard.wordsPerMinute, 1), number(heard.toneHz, 1)),
                    json, expecting ? std::optional<Verdict>(verdict) : std::nullopt, checked,
                    hearing, result.seconds);
}

int Commands::listInputs(Context &context, const Invocation &)
{
    // Comes before the sound input is created, so that messages other libraries print while
    // looking for devices are already dealt with.
    Output::quietForeignMessages(context);
    QString error;
    const std::unique_ptr<SoundInput> input = SoundLoader::createInput(&error);
    if (!input) {
        context.error(error + QStringLiteral(" ; un enregistrement s'écoute avec --from "
                                             "FICHIER.wav"));
        return ExitCode::PortUnavailable;
    }
    QStringList lines;
    QJsonArray list;
    // The name shown in text goes through OutsideText::shown(), as it comes from the system; the
    // JSON keeps the description unchanged, next to the device's id.
    for (const SoundInput::Device &device : input->devices()) {
        const QString name = OutsideText::shown(device.description);
        lines << (device.isDefault ? QStringLiteral("%1\t(par défaut)").arg(name) : name);
        list.append(QJsonObject{{QStringLiteral("name"), device.description},
                                {QStringLiteral("id"), QString::fromUtf8(device.id)},
                                {QStringLiteral("default"), device.isDefault}});
    }
    // With --json an empty list is a valid answer and is printed with status 0. In text, an empty
    // output would say nothing, so the user gets an explanation and the status for an unavailable
    // input.
    if (lines.isEmpty() && !context.mode.json) {
        context.error(QStringLiteral("aucune entrée audio n'est présente ; un enregistrement "
                                     "s'écoute avec --from FICHIER.wav"));
        return ExitCode::PortUnavailable;
    }
    Output::result(context, lines.join(QLatin1Char('\n')), list, Output::Kind::Data);
    return ExitCode::Done;
}
