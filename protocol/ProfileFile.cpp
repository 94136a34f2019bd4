/*
 * Reads and writes profile files. load() gets the bytes and parse() checks them in layers: size,
 * JSON, kind, version, module, then the settings, which a SettingsReader copies over the module's
 * start-up values. The first problem ends the reading and becomes one sentence in Read::error, so
 * no half-read profile is handed out. document() is the mirror of parse(), and encode() and save()
 * build on it, so a new setting has to be added on both sides under the same key.
 */
#include "ProfileFile.h"

#include "FileAccess.h"
#include "OutsideText.h"

#include "CtcssFrame.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <cmath>

namespace {

constexpr double TenthsPerSecond = Limits::TenthsPerSecond;
// A decimal read from a file is taken as a number of tenths when it is this
// close to one (2.3 is 22.999... tenths in binary).
constexpr double DecimalTolerance = 1e-6;
constexpr int MaxHours = Limits::IntervalHours.maximum;
constexpr int MaxMinutes = Limits::IntervalMinutes.maximum;

// This unit's texts, translated in the "Profile" context.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(Profile)
};

// These names are the file format itself and serve both parse() and document(). If a setting's key
// were renamed, existing files would seem to lack it and the setting would take its start-up value
// without a message.
const QLatin1String KeyKesta("kesta");
const QLatin1String KindProfile("profile");
const QLatin1String KeyVersion("version");
const QLatin1String KeyModule("module");
const QLatin1String KeySettings("settings");
const QLatin1String KeyChannels("channels");
const QLatin1String KeyTempo("tempo");
// Shared by two kinds of value: the text of a tone for KESTA23, a whole number of hertz for the
// keyers.
const QLatin1String KeyTone("tone");
const QLatin1String KeyMessage("message");
const QLatin1String KeyWpm("wpm");
const QLatin1String KeyInterval("interval");
const QLatin1String KeyKBeep("kBeep");
const QLatin1String KeyIdOnDemand("idOnDemand");
const QLatin1String KeyBeaconBeep("beaconBeep");
const QLatin1String KeySquelch("squelch");

QString quotedText(const QString &text)
{
    // The text comes from the file or its name, so it is escaped and cut to OutsideText's default
    // length before it goes into a message.
    return QStringLiteral("« %1 »").arg(OutsideText::shown(text));
}

// What a value of the wrong type was, for "pas du texte".
QString typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return Text::tr("du texte");
    case QJsonValue::Double:
        return Text::tr("un nombre");
    case QJsonValue::Bool:
        return Text::tr("un booléen");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Array:
        return Text::tr("un tableau");
    case QJsonValue::Object:
        return Text::tr("un objet");
    // An absent value has no kind to name; callers deal with it before asking.
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

// How a JSON value is shown in a message: numbers and literals as written,
// text between guillemets, anything else by its kind.
QString shown(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return quotedText(value.toString());
    case QJsonValue::Double:
        // The shortest digits that read back as the same number, so 2.35 is quoted as 2.35 and not
        // with binary noise.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return typeName(value);
    }
}

QString wholeNumberRule(const Limits::Range &range)
{
    return Text::tr("un nombre entier %1").arg(Limits::describe(range));
}

QString moduleList()
{
    QStringList names;
    for (const Module m : AllModules)
        names << moduleName(m);
    return names.join(QStringLiteral(", "));
}

std::optional<int> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // 20 and 20.0 pass, 20.5 does not. The bound of 1e9 keeps the conversion below within the
    // range of int; for a double too large for it the result would be undefined.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 1e9)
        return std::nullopt;
    return int(d);
}

// A character as the user can recognise it: itself, or its code when it
// cannot be seen (a line break, a tab).
QString characterName(const QString &message, int position)
{
    // Positions count from 1, as the user reads them in the message.
    const QChar c = message.at(position - 1);
    // A character outside the basic plane takes two QChars; both are quoted, since half of one
    // would be shown as an escape. With the high half at position 3 of 4, mid(2, 2) takes the
    // pair.
    if (c.isHighSurrogate() && position < message.size())
        return quotedText(message.mid(position - 1, 2));
    // A tab, for instance, becomes U+0009.
    if (!c.isPrint() || c.isSpace())
        return QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return quotedText(QString(c));
}

// Reads the settings of one module, stopping at the first refusal.
class SettingsReader
{
public:
    // The reading methods follow the same steps: fetch the value, give up if it is absent or
    // something was refused earlier, check its type, then its content, and only then write the
    // target. The target must hold the start-up value beforehand, because it is left untouched in
    // all other cases.
    explicit SettingsReader(const QJsonObject &settings) : m_settings(settings) {}

    QString error() const { return m_error; }

    void whole(QLatin1String key, const Limits::Range &range, int &target)
    {
        const QJsonValue value = m_settings.value(key);
        if (!proceed(value))
            return;
        if (!value.isDouble())
            return wrongType(key, wholeNumberRule(range), value);
        // A fraction such as 20.5 is a number, so it is reported as not allowed rather than as the
        // wrong type.
        const std::optional<int> n = wholeNumber(value);
        if (!n || !range.contains(*n))
            return outOfRange(key, value, wholeNumberRule(range));
        target = *n;
    }

    void flag(QLatin1String key, bool &target)
    {
        const QJsonValue value = m_settings.value(key);
        if (!proceed(value))
            return;
        if (!value.isBool())
            return wrongType(key, Text::tr("true ou false"), value);
        target = value.toBool();
    }

    void message(QString &target)
    {
        const QJsonValue value = m_settings.value(KeyMessage);
        const QString rule =
            Text::tr("un texte de %1 caractères au plus").arg(Keyer::MaxMessageLength);
        if (!proceed(value))
            return;
        if (!value.isString())
            return wrongType(KeyMessage, rule, value);
        const QString text = value.toString();
        // size() counts UTF-16 units, so a character outside the basic plane counts for two.
        if (text.size() > Keyer::MaxMessageLength) {
            return fail(Text::tr("« %1 » a %2 caractères ; permis : %3")
                            .arg(KeyMessage)
                            .arg(text.size())
                            .arg(rule));
        }
        if (const auto refused = Limits::firstRefusedCharacter(text)) {
            return fail(
                Text::tr("le caractère %1 en position %2 du message ne peut pas être envoyé "
                         "par les modules ; permis : %3 et l'espace")
                    .arg(characterName(text, refused->position), QString::number(refused->position),
                         QLatin1String(Keyer::AllowedCharactersText)));
        }
        // Stored as read, spaces at the ends included; Profile::summary() trims its own copy.
        target = text;
    }

    void interval(Keyer::Timing &timing)
    {
        const QJsonValue value = m_settings.value(KeyInterval);
        const QString rule =
            Text::tr("un texte « H:MM » de 0:00 à %1").arg(intervalText(MaxHours, MaxMinutes));
        if (!proceed(value))
            return;
        if (!value.isString())
            return wrongType(KeyInterval, rule, value);
        // The form only asks for one or two digits on each side, with spaces around allowed: 0:5
        // is read as five minutes, while 0:75 passes here and is refused by the range test.
        static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2})\\s*$"));
        const QRegularExpressionMatch match = form.match(value.toString());
        if (!match.hasMatch())
            return outOfRange(KeyInterval, value, rule);
        const int hours = match.captured(1).toInt();
        const int minutes = match.captured(2).toInt();
        if (!Limits::IntervalHours.contains(hours) || !Limits::IntervalMinutes.contains(minutes))
            return outOfRange(KeyInterval, value, rule);
        // Written together once both are valid, so a refusal cannot leave new hours with old
        // minutes.
        timing.hours = hours;
        timing.minutes = minutes;
    }

    void squelch(int &tenths)
    {
        const QJsonValue value = m_settings.value(KeySquelch);
        const Limits::Range &range = Limits::SquelchTenths;
        const QString rule = Text::tr("un nombre de %1 à %2 avec une décimale au plus")
                                 .arg(range.minimum / TenthsPerSecond, 0, 'f', 1)
                                 .arg(range.maximum / TenthsPerSecond, 0, 'f', 1);
        if (!proceed(value))
            return;
        if (!value.isDouble())
            return wrongType(KeySquelch, rule, value);
        // 2.35 gives 23.5, half a tenth away from 24, and is refused; 2.3 lands within the
        // tolerance of 23 and is kept as 23.
        const double scaled = value.toDouble() * TenthsPerSecond;
        const double rounded = std::round(scaled);
        // The range is tested on the rounded value, so a number at a limit is not refused for a
        // tiny binary error.
        if (!std::isfinite(scaled) || std::fabs(scaled - rounded) > DecimalTolerance ||
            rounded < range.minimum || rounded > range.maximum)
            return outOfRange(KeySquelch, value, rule);
        tenths = int(rounded);
    }

    void ctcssTone(int &position)
    {
        const QJsonValue value = m_settings.value(KeyTone);
        const QString rule = Text::tr("le texte d'une tonalité de la liste du KESTA23 (par exemple "
                                      "« 88.5 », « 69.4* » ou « 1750 Eu Tone »)");
        if (!proceed(value))
            return;
        if (!value.isString())
            return wrongType(KeyTone, rule, value);
        // A negative result means that no tone matches; otherwise it is the position in the table,
        // which is what the profile stores.
        const int found = Ctcss::findTone(value.toString());
        if (found < 0)
            return outOfRange(KeyTone, value, rule);
        position = found;
    }

    void tempos(std::array<int, Sequencer::TempoCount> &target)
    {
        const QJsonValue value = m_settings.value(KeyTempo);
        const QString rule = Text::tr("une liste de %1 nombres entiers %2")
                                 .arg(Sequencer::TempoCount)
                                 .arg(Limits::describe(Limits::Tempo));
        if (!proceed(value))
            return;
        if (!value.isArray())
            return wrongType(KeyTempo, rule, value);
        const QJsonArray array = value.toArray();
        // With the count checked first, each index of the loop below has a value in the array.
        if (array.size() != Sequencer::TempoCount) {
            return fail(Text::tr("« %1 » a %2 valeurs ; permis : %3")
                            .arg(KeyTempo)
                            .arg(array.size())
                            .arg(rule));
        }
        // Values are gathered here first: if the fifth is bad, the first four do not reach the
        // target.
        std::array<int, Sequencer::TempoCount> read{};
        for (int i = 0; i < Sequencer::TempoCount; ++i) {
            // Text or a fraction in the list gives nothing, and so gets the same message as a
            // number out of range.
            const std::optional<int> n = wholeNumber(array.at(i));
            if (!n || !Limits::Tempo.contains(*n)) {
                return fail(Text::tr("la valeur n° %1 de « %2 » vaut %3 ; permis : %4")
                                .arg(i + 1)
                                .arg(KeyTempo)
                                .arg(shown(array.at(i)))
                                .arg(wholeNumberRule(Limits::Tempo)));
            }
            read[size_t(i)] = *n;
        }
        target = read;
    }

private:
    // Whether to read this value: no earlier refusal, and the key is there
    // (a missing setting keeps its start-up value).
    bool proceed(const QJsonValue &value) const
    {
        // After a refusal every later read does nothing, which lets parse() call the readers in a
        // row and look at error() once.
        return m_error.isEmpty() && !value.isUndefined();
    }
    void fail(const QString &text)
    {
        // The first reason is the one that is kept.
        if (m_error.isEmpty())
            m_error = text;
    }
    void wrongType(QLatin1String key, const QString &rule, const QJsonValue &value)
    {
        fail(Text::tr("« %1 » doit être %2, pas %3").arg(key, rule, typeName(value)));
    }
    void outOfRange(QLatin1String key, const QJsonValue &value, const QString &rule)
    {
        fail(Text::tr("« %1 » vaut %2 ; permis : %3").arg(key, shown(value), rule));
    }

    // Held by value: parse() passes a temporary object, and a reference to it would dangle.
    QJsonObject m_settings;
    QString m_error;
};

ProfileFile::Read refused(const QString &fileName, const QString &reason)
{
    ProfileFile::Read read;
    // The full stop is added here, so the reasons passed in end without one.
    read.error = Text::tr("Profil %1 refusé : %2.").arg(quotedText(fileName), reason);
    return read;
}

QString missing(QLatin1String key, const QString &rule)
{
    return Text::tr("« %1 » manque ; permis : %2").arg(key, rule);
}

QString tooLarge(qint64 size)
{
    // Also handed to FileAccess::readFile(), so that load() and parse() report an oversize file in
    // the same words.
    return Text::tr("le fichier fait %1 octets ; un profil fait au plus %2 octets (64 Kio)")
        .arg(size)
        .arg(ProfileFile::MaxBytes);
}

// Line and column (from 1) of a byte offset, for the user's editor.
std::pair<int, int> lineAndColumn(const QByteArray &bytes, int offset)
{
    int line = 1;
    int column = 1;
    for (int i = 0; i < offset && i < bytes.size(); ++i) {
        if (bytes.at(i) == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

} // namespace

namespace ProfileFile {

Read parse(const QByteArray &bytes, const QString &fileName)
{
    // load() sets the same limit, but bytes can also be passed here directly.
    if (bytes.size() > MaxBytes)
        return refused(fileName, tooLarge(bytes.size()));

    // Editors on some systems start UTF-8 files with a byte order mark.
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // The offset counts in the text without its byte order mark, so that text, and not the
        // original bytes, has to be searched.
        const auto [line, column] = lineAndColumn(text, parseError.offset);
        return refused(fileName, Text::tr("ce n'est pas du JSON valide (ligne %1, colonne %2 : %3)")
                                     .arg(line)
                                     .arg(column)
                                     .arg(parseError.errorString()));
    }
    const QJsonObject root = json.object();
    // A missing key, or one that is not text, reads as an empty string and fails the comparison; a
    // document that is an array gives an empty root and is refused as well.
    if (!json.isObject() || root.value(KeyKesta).toString() != KindProfile) {
        return refused(fileName, Text::tr("ce n'est pas un profil kesta (il y manque "
                                          "\"kesta\": \"profile\")"));
    }

    const QJsonValue version = root.value(KeyVersion);
    const std::optional<int> formatVersion = wholeNumber(version);
    // Covers a version that is missing, is not a whole number or is below 1. A whole number above
    // FormatVersion goes on to the next test, so that the user learns the file is newer rather
    // than malformed.
    if (!formatVersion || *formatVersion < 1) {
        const QString rule =
            Text::tr("un nombre entier, %1 pour cette version de kesta").arg(FormatVersion);
        if (version.isUndefined())
            return refused(fileName, missing(KeyVersion, rule));
        return refused(
            fileName,
            Text::tr("« %1 » vaut %2 ; permis : %3").arg(KeyVersion, shown(version), rule));
    }
    if (*formatVersion > FormatVersion) {
        return refused(fileName, Text::tr("créé par une version plus récente de kesta (format %1 ; "
                                          "celle-ci lit le format %2)")
                                     .arg(*formatVersion)
                                     .arg(FormatVersion));
    }

    const QJsonValue moduleValue = root.value(KeyModule);
    // A value that is not text becomes an empty name, which matches no module; the refusal then
    // describes the value itself through shown().
    const std::optional<Module> module = moduleFromName(moduleValue.toString());
    if (!module) {
        if (moduleValue.isUndefined())
            return refused(fileName, missing(KeyModule, moduleList()));
        return refused(
            fileName,
            Text::tr("module %1 inconnu ; permis : %2").arg(shown(moduleValue), moduleList()));
    }

    const QJsonValue settingsValue = root.value(KeySettings);
    // A missing block is accepted: toObject() then gives an empty object and every setting keeps
    // its start-up value.
    if (!settingsValue.isUndefined() && !settingsValue.isObject()) {
        return refused(fileName, Text::tr("« %1 » doit être un objet, pas %2")
                                     .arg(KeySettings, typeName(settingsValue)));
    }

    // Filled before the reader runs, since the reader only overwrites the settings present in the
    // file.
    Profile profile = Profile::defaults(*module);
    SettingsReader reader(settingsValue.toObject());
    // The order of the calls decides which problem is reported when a file has several.
    switch (*module) {
    case Module::Kesta15:
        reader.whole(KeyChannels, Limits::Channels, profile.sequencer.channels);
        reader.tempos(profile.sequencer.tempos);
        break;
    case Module::Kesta23:
        reader.ctcssTone(profile.tonePosition);
        break;
    case Module::Kesta26:
    case Module::Kesta37:
        reader.message(profile.message);
        reader.whole(KeyTone, Limits::ToneHz, profile.timing.toneHz);
        reader.whole(KeyWpm, Limits::WordsPerMinute, profile.timing.wordsPerMinute);
        reader.interval(profile.timing);
        reader.flag(KeyKBeep, profile.kBeep);
        // The two keyer modules differ only here. A key that belongs to the other one is never
        // asked for, and so is ignored.
        if (*module == Module::Kesta26) {
            reader.flag(KeyIdOnDemand, profile.idOnDemand);
            reader.flag(KeyBeaconBeep, profile.beaconBeep);
        } else {
            reader.squelch(profile.squelchTenths);
        }
        break;
    }
    if (!reader.error().isEmpty())
        return refused(fileName, reader.error());

    Read read;
    read.profile = profile;
    read.document = root;
    return read;
}

Read load(const QString &path)
{
    // Messages carry the file's name only, not its path.
    const QString fileName = QFileInfo(path).fileName();
    // A pipe, a device or a huge file is refused before anything is read.
    const FileAccess::Read file = FileAccess::readFile(path, MaxBytes, tooLarge);
    // A file refused for what it is and one that could not be read get different sentences: the
    // first speaks of the profile, the second of access to the file.
    if (file.refused)
        return refused(fileName, file.error);
    if (!file.ok()) {
        Read read;
        read.error = Text::tr("Impossible de lire %1 : %2").arg(quotedText(fileName), file.error);
        return read;
    }
    return parse(file.bytes, fileName);
}

JsonText::Value document(const Profile &profile)
{
    using JsonText::Value;
    JsonText::Value settings = Value::object({});
    // Writes only the settings of the profile's own module, under the keys that parse() asks for.
    switch (profile.module) {
    case Module::Kesta15: {
        settings.append(KeyChannels, Value::number(profile.sequencer.channels));
        const QList<int> tempos(profile.sequencer.tempos.begin(), profile.sequencer.tempos.end());
        settings.append(KeyTempo, Value::numbers(tempos));
        break;
    }
    case Module::Kesta23:
        // Written by its text, not its position; ctcssTone() looks that text up again on reading.
        settings.append(KeyTone, Value::string(Ctcss::CtcssTable().value(profile.tonePosition)));
        break;
    case Module::Kesta26:
    case Module::Kesta37:
        settings.append(KeyMessage, Value::string(profile.message));
        settings.append(KeyTone, Value::number(profile.timing.toneHz));
        settings.append(KeyWpm, Value::number(profile.timing.wordsPerMinute));
        settings.append(KeyInterval,
                        Value::string(intervalText(profile.timing.hours, profile.timing.minutes)));
        settings.append(KeyKBeep, Value::boolean(profile.kBeep));
        if (profile.module == Module::Kesta26) {
            settings.append(KeyIdOnDemand, Value::boolean(profile.idOnDemand));
            settings.append(KeyBeaconBeep, Value::boolean(profile.beaconBeep));
        } else {
            // Tenths become a decimal again: 15 is written as 1.5, which squelch() turns back into
            // 15.
            settings.append(KeySquelch, Value::decimal(profile.squelchTenths / TenthsPerSecond, 1));
        }
        break;
    }
    return Value::object({{KeyKesta, Value::string(KindProfile)},
                          {KeyVersion, Value::number(FormatVersion)},
                          {KeyModule, Value::string(moduleName(profile.module))},
                          {KeySettings, settings}});
}

QByteArray encode(const Profile &profile)
{
    return document(profile).text() + '\n';
}

bool save(const Profile &profile, const QString &path, QString *error)
{
    // writeFile() answers with the reason for a failure; an empty one means the file was written.
    const QString reason = FileAccess::writeFile(path, encode(profile));
    if (reason.isEmpty())
        return true;
    // A caller that does not need the reason may pass null.
    if (error) {
        *error = Text::tr("Impossible d'enregistrer %1 : %2")
                     .arg(quotedText(QFileInfo(path).fileName()), reason);
    }
    return false;
}

} // namespace ProfileFile
