/*
 * Keeps a history of exchanges and hearings as one profile file per entry in a folder, each
 * profile document carrying one extra block under "sent", "read" or "heard". Writing goes from a
 * JournalRecord through add(), which turns it into JSON, claims a free name and fills the file.
 * Reading goes the other way: read() lists the folder, readEntry() parses and checks each file,
 * and the survivors are sorted newest first. newest() and prune() both lean on that order, taking
 * the first match as the latest. No index is held in memory, so each call sees the folder as it is
 * then.
 */
#include "Journal.h"

#include "FileAccess.h"
#include "OutsideText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Enough for every entry one program could write in the same second.
constexpr int MaxSuffix = 1000;

// These keys are shared by add(), which writes them, and readEntry(), which looks them up.
// Renaming one makes entries already on disk lose that field, or be refused altogether in the case
// of the block names and "time".
const QLatin1String KeySent("sent");
const QLatin1String KeyRead("read");
const QLatin1String KeyHeard("heard");
const QLatin1String KeyInput("input");
const QLatin1String KeyFromFile("fromFile");
const QLatin1String KeyText("text");
const QLatin1String KeyWpm("wpm");
const QLatin1String KeyToneHz("toneHz");
const QLatin1String KeyNearestHz("nearestHz");
const QLatin1String KeyDeviationHz("deviationHz");
const QLatin1String KeyHeardAnything("heardAnything");
const QLatin1String KeyConforms("conforms");
const QLatin1String KeyVerdict("verdict");
const QLatin1String KeyDifferences("differences");
const QLatin1String KeyUnchecked("unchecked");
// Measured values are kept to the hundredth.
constexpr int MeasureDecimals = 2;
const QLatin1String KeyTime("time");
const QLatin1String KeyPort("port");
const QLatin1String KeyDevice("device");
const QLatin1String KeyNotes("notes");
const QLatin1String KeyVersion("kestaVersion");
const QLatin1String KeyWritten("written");
const QLatin1String KeyReceived("received");
// The first eight characters must stay the date as yyyyMMdd: mayHoldOldEntries() cuts them off the
// file name and parses them.
const QLatin1String NameTimeFormat("yyyyMMdd-HHmmss");

// This unit's texts, translated in the "Journal" context.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(Journal)
};

// Each frame becomes one text of spaced upper-case pairs, so the bytes 0x49 0x0C give "49 0C".
// framesFrom() reads this form back.
QStringList hexFrames(const QByteArrayList &frames)
{
    QStringList hex;
    for (const QByteArray &frame : frames)
        hex << QString::fromLatin1(frame.toHex(' ').toUpper());
    return hex;
}

// Undoes hexFrames(). An absent key is an empty list, because add() leaves "received" out when
// there is nothing to store; a value of another type, or a malformed text, gives nullopt and so
// refuses the whole entry.
std::optional<QByteArrayList> framesFrom(const QJsonValue &value)
{
    if (value.isUndefined())
        return QByteArrayList{};
    if (!value.isArray())
        return std::nullopt;
    static const QRegularExpression hexBytes(QStringLiteral("^[0-9A-Fa-f]{2}( [0-9A-Fa-f]{2})*$"));
    QByteArrayList frames;
    for (const QJsonValue item : value.toArray()) {
        const QString text = item.toString();
        // The pattern has to be checked first because fromHex() skips characters that are not
        // hexadecimal, and would turn a damaged text into different bytes without failing. An
        // empty text is let through as an empty frame.
        if (!text.isEmpty() && !hexBytes.match(text).hasMatch())
            return std::nullopt;
        frames << QByteArray::fromHex(text.toLatin1());
    }
    return frames;
}

// The time with its offset written out: "2026-12-14T09:12:03+01:00".
QString isoTime(const QDateTime &time)
{
    // Qt::ISODate writes no offset for a local time, and the entry would then shift when read in
    // another time zone. The format also drops milliseconds, so entries of the same second read
    // back with equal times.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

// The suffix of a later entry in the same second (1 for the first).
int suffixOf(const QString &path)
{
    // A path ending in "-KESTA23-12.x" gives 12, and one ending in "-KESTA23.x" does not match and
    // counts as 1, the suffix entryName() leaves unwritten.
    static const QRegularExpression suffix(QStringLiteral("-KESTA\\d+-(\\d+)\\.[^.]+$"));
    const QRegularExpressionMatch match = suffix.match(path);
    return match.hasMatch() ? match.captured(1).toInt() : 1;
}

bool newerFirst(const JournalEntry &a, const JournalEntry &b)
{
    // QDateTime compares instants, so entries written under different offsets, before and after a
    // clock change for example, still fall in the right order.
    if (a.record.time != b.record.time)
        return a.record.time > b.record.time;
    // Suffixes are compared as numbers: as text, "-10" would sort before "-9" and the later entry
    // would pass for the older.
    const int suffixA = suffixOf(a.path);
    const int suffixB = suffixOf(b.path);
    if (suffixA != suffixB)
        return suffixA > suffixB;
    // Two modules can share a second and a suffix; the path then settles the order, so the result
    // does not depend on how the folder was listed.
    return a.path > b.path;
}

} // namespace

// The time is that of this call, so it should be made when the exchange ends. The version is not
// set here; add() puts the running application's in when it finds it empty.
JournalRecord JournalRecord::exchange(Kind kind, int port, const QString &device,
                                      const QByteArrayList &written, const QByteArrayList &received)
{
    JournalRecord record;
    record.kind = kind;
    record.time = QDateTime::currentDateTime();
    record.port = port;
    record.device = device;
    record.written = written;
    record.received = received;
    return record;
}

JournalRecord JournalRecord::heard(const Hearing &hearing)
{
    JournalRecord record;
    record.kind = Kind::Heard;
    record.time = QDateTime::currentDateTime();
    record.hearing = hearing;
    return record;
}

// A hearing is summed up by its verdict instead of the profile's text, and an upload shows the
// profile's text with no prefix.
QString JournalEntry::summary() const
{
    const QString text = profile.summary();
    if (record.kind == JournalRecord::Kind::Read)
        return Text::tr("Lecture · %1").arg(text);
    if (record.kind == JournalRecord::Kind::Heard)
        return Text::tr("Écoute · %1").arg(record.hearing.verdict);
    return text;
}

Journal::Journal(const QString &folder) : m_folder(folder) {}

QString Journal::standardFolder()
{
    // Gives the path without creating the folder; add() does that on first use.
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/journal");
}

// For 2026-12-14 09:12:03 the name starts with "20261214-091203-" and the module's name; suffix 2
// puts "-2" before the extension. newest() filters on the module part and suffixOf() reads the
// last number, so the three must change together.
QString Journal::entryName(const QDateTime &time, Module module, int suffix)
{
    QString name = time.toString(NameTimeFormat) + QLatin1Char('-') + moduleName(module);
    if (suffix > 1)
        name += QStringLiteral("-%1").arg(suffix);
    return name + QLatin1Char('.') + QLatin1String(ProfileFile::Suffix);
}

// Either pointer may be null. `error` is set on failure alone, and `path` on success alone.
bool Journal::add(const Profile &profile, const JournalRecord &record, QString *error,
                  QString *path) const
{
    const auto failed = [&](const QString &reason) {
        if (error)
            *error = Text::tr("Le journal n'a pas pu être tenu dans %1 : %2")
                         .arg(OutsideText::shown(m_folder), reason);
        return false;
    };
    if (!QDir().mkpath(m_folder))
        return failed(Text::tr("le dossier ne peut pas être créé"));

    // One time serves both the block and the file name, so the two cannot disagree.
    const QDateTime time = record.time.isValid() ? record.time : QDateTime::currentDateTime();
    JsonText::Value block = JsonText::Value::object({});
    block.append(KeyTime, JsonText::Value::string(isoTime(time)));
    const QString version =
        record.version.isEmpty() ? QCoreApplication::applicationVersion() : record.version;
    JsonText::Value document = ProfileFile::document(profile);
    if (record.kind == JournalRecord::Kind::Heard) {
        const JournalRecord::Hearing &h = record.hearing;
        block.append(KeyVersion, JsonText::Value::string(version));
        block.append(KeyInput, JsonText::Value::string(h.input));
        block.append(KeyFromFile, JsonText::Value::boolean(h.fromFile));
        block.append(KeyText, JsonText::Value::string(h.text));
        block.append(KeyWpm, JsonText::Value::decimal(h.wordsPerMinute, MeasureDecimals));
        block.append(KeyToneHz, JsonText::Value::decimal(h.toneHz, MeasureDecimals));
        block.append(KeyNearestHz, JsonText::Value::decimal(h.nearestHz, MeasureDecimals));
        block.append(KeyDeviationHz, JsonText::Value::decimal(h.deviationHz, MeasureDecimals));
        block.append(KeyHeardAnything, JsonText::Value::boolean(h.heard));
        block.append(KeyConforms, JsonText::Value::boolean(h.conforms));
        block.append(KeyVerdict, JsonText::Value::string(h.verdict));
        block.append(KeyDifferences, JsonText::Value::strings(h.differences));
        if (!h.unchecked.isEmpty())
            block.append(KeyUnchecked, JsonText::Value::strings(h.unchecked));
        document.append(KeyHeard, block);
    } else {
        // A device named by its path alone (on a command line) has no COM number.
        block.append(KeyPort, JsonText::Value::string(record.port > 0
                                                          ? QStringLiteral("COM%1").arg(record.port)
                                                          : QString()));
        block.append(KeyDevice, JsonText::Value::string(record.device));
        block.append(KeyVersion, JsonText::Value::string(version));
        block.append(KeyWritten, JsonText::Value::strings(hexFrames(record.written)));
        if (!record.received.isEmpty())
            block.append(KeyReceived, JsonText::Value::strings(hexFrames(record.received)));
        if (!record.notes.isEmpty())
            block.append(KeyNotes, JsonText::Value::strings(record.notes));
        // The key is the sole trace of the record's kind: readEntry() deduces it from the block it
        // finds.
        document.append(record.kind == JournalRecord::Kind::Read ? KeyRead : KeySent, block);
    }
    const QByteArray bytes = document.text() + '\n';

    // Claim a name no other entry has (created exclusively, so that two
    // writers in the same second never share one), then fill it atomically.
    QDir dir(m_folder);
    for (int suffix = 1; suffix <= MaxSuffix; ++suffix) {
        const QString target = dir.filePath(entryName(time, profile.module, suffix));
        QFile claim(target);
        // NewOnly makes the creation fail when the name exists. exists() then tells a taken name,
        // which moves on to the next suffix, from a real failure such as a folder without write
        // permission, which would fail for each suffix alike.
        if (!claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (claim.exists())
                continue;
            return failed(claim.errorString());
        }
        // Closed before writeFile() replaces it, since Windows may refuse to replace a file that
        // is still open. The empty file stays behind to hold the name.
        claim.close();
        const QString reason = FileAccess::writeFile(target, bytes);
        if (reason.isEmpty()) {
            if (path)
                *path = target;
            return true;
        }
        // Without this the empty claim would stay in the folder and keep its name taken.
        QFile::remove(target);
        return failed(reason);
    }
    return failed(Text::tr("trop d'entrées dans la même seconde"));
}

// Takes the whole document, not the "heard" block. An absent list means everything was checked, as
// add() omits an empty one; nullopt means a list that is malformed or names an unknown field.
std::optional<QStringList> Journal::uncheckedIn(const QJsonObject &document)
{
    const QJsonValue list = document.value(KeyHeard).toObject().value(KeyUnchecked);
    if (list.isUndefined())
        return QStringList();
    if (!list.isArray())
        return std::nullopt;
    static const QStringList fields{QStringLiteral("message"), QStringLiteral("wpm"),
                                    QStringLiteral("toneHz")};
    QStringList unchecked;
    for (const QJsonValue item : list.toArray()) {
        if (!fields.contains(item.toString()))
            return std::nullopt;
        unchecked << item.toString();
    }
    return unchecked;
}

// Returns nullopt for a file that is not a usable entry. read() passes over such a file, so it is
// not shown by entries() and prune() does not delete it.
std::optional<JournalEntry> Journal::readEntry(const QString &path)
{
    const ProfileFile::Read read = ProfileFile::load(path);
    if (!read.ok())
        return std::nullopt;
    JournalEntry entry;
    entry.path = path;
    entry.profile = *read.profile;
    // The blocks are tried in the order sent, read, heard, and the first that is an object decides
    // the kind.
    QJsonValue block = read.document.value(KeySent);
    if (block.isObject()) {
        entry.record.kind = JournalRecord::Kind::Sent;
    } else if (block = read.document.value(KeyRead); block.isObject()) {
        entry.record.kind = JournalRecord::Kind::Read;
    } else if (block = read.document.value(KeyHeard); block.isObject()) {
        entry.record.kind = JournalRecord::Kind::Heard;
    } else {
        return std::nullopt;
    }
    const QJsonObject object = block.toObject();
    entry.record.time = QDateTime::fromString(object.value(KeyTime).toString(), Qt::ISODate);
    // Sorting and pruning both rest on the time, so an entry without a valid one is refused
    // instead of being given a default.
    if (!entry.record.time.isValid())
        return std::nullopt;
    entry.record.version = object.value(KeyVersion).toString();
    if (entry.record.kind == JournalRecord::Kind::Heard) {
        JournalRecord::Hearing &h = entry.record.hearing;
        const QJsonValue differences = object.value(KeyDifferences);
        if (!differences.isUndefined() && !differences.isArray())
            return std::nullopt;
        for (const QJsonValue item : differences.toArray()) {
            if (!item.isString())
                return std::nullopt;
            h.differences << item.toString();
        }
        // Absent or mistyped values here fall back to an empty text, false or 0 without refusing
        // the entry.
        h.input = object.value(KeyInput).toString();
        h.fromFile = object.value(KeyFromFile).toBool();
        h.text = object.value(KeyText).toString();
        h.wordsPerMinute = object.value(KeyWpm).toDouble();
        h.toneHz = object.value(KeyToneHz).toDouble();
        h.nearestHz = object.value(KeyNearestHz).toDouble();
        h.deviationHz = object.value(KeyDeviationHz).toDouble();
        h.heard = object.value(KeyHeardAnything).toBool();
        h.conforms = object.value(KeyConforms).toBool();
        h.verdict = object.value(KeyVerdict).toString();
        const std::optional<QStringList> unchecked = uncheckedIn(read.document);
        if (!unchecked)
            return std::nullopt;
        h.unchecked = *unchecked;
        return entry;
    }
    // "COM7" gives 7; the empty text add() writes for a device without a number gives 0.
    static const QRegularExpression comPort(QStringLiteral("^COM(\\d{1,2})$"));
    const QRegularExpressionMatch port = comPort.match(object.value(KeyPort).toString());
    entry.record.port = port.hasMatch() ? port.captured(1).toInt() : 0;
    entry.record.device = object.value(KeyDevice).toString();
    const auto written = framesFrom(object.value(KeyWritten));
    const auto received = framesFrom(object.value(KeyReceived));
    if (!written || !received)
        return std::nullopt;
    entry.record.written = *written;
    entry.record.received = *received;
    // A note that is not a text is skipped, unlike a bad frame, which refuses the entry.
    for (const QJsonValue note : object.value(KeyNotes).toArray()) {
        if (note.isString())
            entry.record.notes << note.toString();
    }
    return entry;
}

QList<JournalEntry> Journal::read(const QString &nameFilter) const
{
    QList<JournalEntry> entries;
    const QDir dir(m_folder);
    const QStringList names = dir.entryList({nameFilter}, QDir::Files);
    entries.reserve(names.size());
    for (const QString &name : names) {
        if (std::optional<JournalEntry> entry = readEntry(dir.filePath(name)))
            entries.append(std::move(*entry));
    }
    std::sort(entries.begin(), entries.end(), newerFirst);
    return entries;
}

QList<JournalEntry> Journal::entries() const
{
    return read(QStringLiteral("*.") + QLatin1String(ProfileFile::Suffix));
}

std::optional<JournalEntry> Journal::newest(Module module) const
{
    // The name says the module; the entry itself has the last word.
    const QList<JournalEntry> candidates =
        read(QStringLiteral("*-%1*.%2").arg(moduleName(module), ProfileFile::Suffix));
    for (const JournalEntry &entry : candidates) {
        // The star after the module's name in the filter lets "-2" through, but also a longer name
        // with the same beginning, hence the check on the profile. Hearings are passed over, and
        // the first match is the newest because read() sorts.
        if (entry.profile.module == module && entry.record.kind != JournalRecord::Kind::Heard)
            return entry;
    }
    return std::nullopt;
}

// A cheap test on names alone: true merely sends prune() on to read the entries, whose own times
// decide.
bool Journal::mayHoldOldEntries(const QDateTime &limit) const
{
    // Names carry the local time of the entry; a day either side covers any
    // offset. A name that does not read as a time may hold anything.
    const QDate oldest = limit.date().addDays(1);
    const QStringList names = QDir(m_folder).entryList(
        {QStringLiteral("*.") + QLatin1String(ProfileFile::Suffix)}, QDir::Files);
    for (const QString &name : names) {
        const QDate date = QDate::fromString(name.left(8), QStringLiteral("yyyyMMdd"));
        // With a limit on 10 March, `oldest` is 11 March: a name dated the 11th forces a read, one
        // dated the 12th does not.
        if (!date.isValid() || date <= oldest)
            return true;
    }
    return false;
}

QStringList Journal::prune(const QDateTime &now) const
{
    const QDateTime limit = now.addDays(-KeepDays);
    // Reading every entry costs; a folder of recent entries needs none read.
    if (!mayHoldOldEntries(limit))
        return {};
    QStringList removed;
    // Each module's newest upload or read, and its newest hearing.
    QList<std::pair<Module, bool>> kept;
    // Relies on the newest-first order: the first entry met of each pair is the one kept, however
    // old it is.
    for (const JournalEntry &entry : entries()) {
        // Uploads and reads share the value false, so a recent read lets an old upload of the same
        // module go.
        const std::pair<Module, bool> kind{entry.profile.module,
                                           entry.record.kind == JournalRecord::Kind::Heard};
        if (!kept.contains(kind)) {
            kept.append(kind);
            continue;
        }
        // An entry exactly at the limit stays. One that cannot be deleted is left out of the
        // result and tried again at the next call.
        if (entry.record.time < limit && QFile::remove(entry.path))
            removed << entry.path;
    }
    return removed;
}
