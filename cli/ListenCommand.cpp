#include "Commands.h"

#include "Context.h"
#include "CtcssFrame.h"
#include "ExitCode.h"
#include "Journaling.h"
#include "KeyerEncoding.h"
#include "LevelMeter.h"
#include "Listening.h"
#include "MorseDecoder.h"
#include "Output.h"
#include "OutsideText.h"
#include "ProfileFile.h"
#include "ToneMeter.h"
#include "Verdict.h"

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

// A tone steady for this long is measured well enough to stop listening.
constexpr double SteadySeconds = 2.0;
// The message is over once the keying has stopped for longer than two word
// gaps (14 units) at the speed heard, and at least this long: the decoder
// names a character up to a second after its last mark.
constexpr double MessageEndUnits = 14;
constexpr double MessageEndMinimumSeconds = 2.0;
// One PARIS unit lasts 1.2 s / WPM.
constexpr double UnitSecondsAtOneWpm = 1.2;

// The loudest level heard over a whole listening, for saying why nothing
// usable was heard.
class LoudestLevel
{
public:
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
    const double scale = std::pow(10.0, decimals);
    return QString::number(std::round(value * scale) / scale + 0.0, 'f', decimals);
}

QString seconds(double value)
{
    return QLocale(QLocale::French).toString(value, 'f', 1);
}

// Whether --expect names a profile file rather than a tone: a path names its
// folder or ends in .kesta; no tone of the table does either.
bool namesFile(const QString &value)
{
    return value.contains(QLatin1Char('/')) ||
           value.endsWith(QLatin1Char('.') + QLatin1String(ProfileFile::Suffix),
                          Qt::CaseInsensitive);
}

// A profile or a journal entry given with --expect, of one of `modules`.
std::optional<Profile> expectedProfile(const Context &context, const QString &path,
                                       const QList<Module> &modules, const QString &command)
{
    const QString option = QStringLiteral("--expect « %1 »").arg(OutsideText::shown(path));
    // A pipe, a device or a huge file is refused before anything is read.
    const ProfileFile::Read read = ProfileFile::load(path);
    if (!read.ok()) {
        context.error(QStringLiteral("%1 : %2").arg(option, read.error));
        return std::nullopt;
    }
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
    return read.profile;
}

// The end of a listening that heard nothing usable.
int nothingHeard(const Context &context, const Listening::Result &result, const QString &what,
                 const LoudestLevel &level)
{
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
int conclude(Context &context, const QString &line, QJsonObject json,
             const std::optional<Verdict> &verdict, const Profile &expected,
             JournalRecord::Hearing hearing, double seconds)
{
    json.insert(QStringLiteral("input"), hearing.input);
    json.insert(QStringLiteral("fromFile"), hearing.fromFile);
    json.insert(QStringLiteral("seconds"), std::round(seconds * 100) / 100);
    if (verdict) {
        json.insert(QStringLiteral("conforms"), verdict->conforms);
        json.insert(QStringLiteral("verdict"), verdict->text);
        json.insert(QStringLiteral("differences"),
                    QJsonArray::fromStringList(verdict->differences));
    }
    Output::result(context, verdict ? line + QLatin1Char('\n') + verdict->text : line, json,
                   Output::Kind::Data);
    if (!verdict)
        return ExitCode::Done;
    hearing.heard = verdict->heard;
    hearing.conforms = verdict->conforms;
    hearing.verdict = verdict->text;
    hearing.differences = verdict->differences;
    keepHearing(context, expected, hearing);
    return verdict->conforms ? ExitCode::Done : ExitCode::Differs;
}

// What was listened to, for the journal.
JournalRecord::Hearing hearingOf(const Listening::Source &source, const Listening::Result &result)
{
    JournalRecord::Hearing hearing;
    hearing.input = result.input;
    hearing.fromFile = source.kind != Listening::Source::Kind::Live;
    // The journal outlives the current folder.
    if (source.kind == Listening::Source::Kind::File)
        hearing.input = QFileInfo(source.path).absoluteFilePath();
    return hearing;
}

} // namespace

int Commands::listenCtcss(Context &context, const Invocation &invocation)
{
    std::optional<int> expected; // a position in the KESTA23 table
    const QString expect = QStringLiteral("expect");
    if (invocation.isSet(expect)) {
        const QString value = invocation.value(expect);
        if (namesFile(value)) {
            const std::optional<Profile> profile =
                expectedProfile(context, value, {Module::Kesta23}, QStringLiteral("ctcss"));
            if (!profile)
                return ExitCode::Usage;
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
    ToneMeter::Reading heard; // the last steady reading
    qint64 steadyFrames = 0;
    qint64 enoughFrames = 0;
    const auto begin = [&](int sampleRate) {
        meter = std::make_unique<ToneMeter>(sampleRate);
        enoughFrames = qint64(SteadySeconds * sampleRate);
    };
    const auto feed = [&](const float *samples, qsizetype count) {
        level.feed(samples, count);
        meter->feed(samples, count);
        const ToneMeter::Reading reading = meter->reading();
        if (!reading.steady) {
            steadyFrames = 0;
            return false;
        }
        heard = reading;
        steadyFrames += count;
        return steadyFrames >= enoughFrames;
    };
    const Listening::Result result =
        Listening::listen(context, *source, Listening::CtcssLiveSeconds, {begin, feed});
    if (result.exitCode != ExitCode::Done)
        return result.exitCode;
    if (!heard.steady)
        return nothingHeard(context, result, QStringLiteral("aucune tonalité stable"), level);
    if (heard.outsideRange)
        return nothingHeard(context, result,
                            QStringLiteral("une tonalité de %1 Hz, hors de la plage mesurée (%2 à "
                                           "%3 Hz),")
                                .arg(seconds(heard.hz))
                                .arg(ToneMeter::RangeLowHz)
                                .arg(ToneMeter::RangeHighHz),
                            level);

    std::optional<Verdict> verdict;
    Profile checked = Profile::defaults(Module::Kesta23);
    if (expected) {
        verdict = compareTone(*expected, heard);
        checked.tonePosition = *expected;
    }
    JournalRecord::Hearing hearing = hearingOf(*source, result);
    hearing.toneHz = heard.hz;
    hearing.nearestHz = heard.nearestHz;
    hearing.deviationHz = heard.deviationHz;
    const QJsonObject json{
        {QStringLiteral("toneHz"), number(heard.hz, 2).toDouble()},
        {QStringLiteral("nearestHz"), number(heard.nearestHz, 1).toDouble()},
        {QStringLiteral("nearestTone"), Ctcss::CtcssTable().value(heard.nearestPosition)},
        {QStringLiteral("deviationHz"), number(heard.deviationHz, 2).toDouble()},
        {QStringLiteral("expectedTone"),
         expected ? QJsonValue(Ctcss::CtcssTable().value(*expected)) : QJsonValue()},
        {QStringLiteral("secondTone"), heard.secondTone},
        {QStringLiteral("secondToneHz"),
         heard.secondHz > 0 ? QJsonValue(number(heard.secondHz, 2).toDouble()) : QJsonValue()},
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
    if (heard.otherPosition >= 0)
        line += QStringLiteral(" alsonearest=%1")
                    .arg(number(ToneMeter::tableHz(heard.otherPosition), 1));
    return conclude(context, line, json, verdict, checked, hearing, result.seconds);
}

int Commands::listenMorse(Context &context, const Invocation &invocation)
{
    QString expectedText; // empty, 0: not checked
    int expectedWpm = 0;
    int expectedTone = 0;
    // What the journal keeps as expected: the profile given, with the values
    // given one by one in place of its own.
    Profile checked = Profile::defaults(Module::Kesta26);
    const QString expect = QStringLiteral("expect");
    if (invocation.isSet(expect)) {
        const std::optional<Profile> profile =
            expectedProfile(context, invocation.value(expect), {Module::Kesta26, Module::Kesta37},
                            QStringLiteral("morse"));
        if (!profile)
            return ExitCode::Usage;
        checked = *profile;
        expectedText = Keyer::keyedText(profile->message);
        expectedWpm = profile->timing.wordsPerMinute;
        expectedTone = profile->timing.toneHz;
    }
    // Given one by one, they take the place of the profile's.
    const QString message = QStringLiteral("expect-message");
    if (invocation.isSet(message)) {
        const std::optional<QString> text =
            context.take(CliValues::message(message, invocation.value(message)));
        if (!text)
            return ExitCode::Usage;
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
    const bool expecting = !expectedText.isEmpty() || expectedWpm > 0 || expectedTone > 0;
    const std::optional<Listening::Source> source = Listening::readSource(context, invocation);
    if (!source)
        return ExitCode::Usage;

    std::unique_ptr<MorseDecoder> decoder;
    LoudestLevel level;
    qint64 fed = 0;
    int rate = 0;
    const auto begin = [&](int sampleRate) {
        decoder = std::make_unique<MorseDecoder>(sampleRate);
        rate = sampleRate;
    };
    const auto feed = [&](const float *samples, qsizetype count) {
        level.feed(samples, count);
        decoder->feed(samples, count);
        fed += count;
        if (!decoder->heardKeying())
            return false;
        const QList<MorseDecoder::Interval> marks = decoder->marks();
        if (marks.isEmpty())
            return false;
        // The keyers send one message, then stay silent until the next.
        const double speed = decoder->wordsPerMinute() > 0 ? decoder->wordsPerMinute()
                                                           : Limits::WordsPerMinute.minimum;
        const double quiet = double(fed) / rate - marks.last().end;
        return quiet >=
               std::max(MessageEndMinimumSeconds, MessageEndUnits * UnitSecondsAtOneWpm / speed);
    };
    const Listening::Result result =
        Listening::listen(context, *source, Listening::MorseLiveSeconds, {begin, feed});
    if (result.exitCode != ExitCode::Done)
        return result.exitCode;
    if (decoder)
        decoder->finish();
    const QString text = decoder ? decoder->text() : QString();
    const double heardWpm = decoder ? decoder->wordsPerMinute() : 0;
    const double heardTone = decoder ? decoder->toneHz() : 0;
    const Verdict verdict = compareMorse(expectedText, expectedWpm, expectedTone, text, heardWpm,
                                         heardTone, decoder && decoder->heardKeying());
    if (!verdict.heard)
        return nothingHeard(context, result, QStringLiteral("aucun Morse"), level);

    QString quoted = text;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
    JournalRecord::Hearing hearing = hearingOf(*source, result);
    hearing.text = text;
    hearing.wordsPerMinute = heardWpm;
    hearing.toneHz = heardTone;
    const auto expectedNumber = [](int value) {
        return value > 0 ? QJsonValue(value) : QJsonValue();
    };
    const QJsonObject json{{QStringLiteral("message"), text},
                           {QStringLiteral("wpm"), number(heardWpm, 1).toDouble()},
                           {QStringLiteral("toneHz"), number(heardTone, 1).toDouble()},
                           {QStringLiteral("expectedMessage"),
                            expectedText.isEmpty() ? QJsonValue() : QJsonValue(expectedText)},
                           {QStringLiteral("expectedWpm"), expectedNumber(expectedWpm)},
                           {QStringLiteral("expectedToneHz"), expectedNumber(expectedTone)}};
    return conclude(context,
                    QStringLiteral("message=\"%1\" wpm=%2 tone=%3")
                        .arg(quoted, number(heardWpm, 1), number(heardTone, 1)),
                    json, expecting ? std::optional<Verdict>(verdict) : std::nullopt, checked,
                    hearing, result.seconds);
}
