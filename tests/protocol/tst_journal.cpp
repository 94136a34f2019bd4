/*
 * Tests the journal through real files: entries are stored with Journal::add, then checked by
 * reading them back, by listing, by pruning or by looking at the raw text on disk. Small builders
 * make a profile and a sent or heard record, and a test changes the fields it cares about. The
 * private add() stores the pair and gives back the bare file name, which tests join to the
 * journal's folder again when they need the path. Qt Test runs init() and cleanup() around each
 * test and each data row, so no entry leaks from one to the next. Dates are mostly fixed and
 * prune() is handed its own "now", so ages don't depend on the day of the run.
 */
#include "Journal.h"

#include "Frames.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using Frames::bytes;

constexpr int Paris = 3600; // December, one hour ahead of UTC

// A fixed offset gives the same instant on any machine, whatever its time zone: 09:12:03 here is
// 08:12:03 UTC. It doesn't follow summer time, so a test that needs UTC+2 builds its own value.
QDateTime at(int year, int month, int day, int h, int m, int s)
{
    return QDateTime(QDate(year, month, day), QTime(h, m, s), Qt::OffsetFromUTC, Paris);
}

Profile idKeyer(const QString &message)
{
    Profile p = Profile::defaults(Module::Kesta26);
    p.message = message;
    return p;
}

// Leaves the kind at its default, which hearingRoundTrip expects to be Sent. Tests of a read start
// from this record and change the kind.
JournalRecord sent(const QDateTime &time)
{
    JournalRecord r;
    r.time = time;
    r.port = 9;
    r.device = QStringLiteral("/dev/ttyUSB0");
    r.version = QStringLiteral("1.0.0.1");
    // The message's frames come first and the nine-byte frame last; entryRoundTrip looks for that
    // last one in the file's text.
    r.written = Frames::keyerTextFrames("DE N0CALL QRV")
                << bytes({0x7C, 0x71, 0x02, 0xC0, 0x14, 0x0F, 0x00, 0x00, 0x05});
    return r;
}

JournalRecord heard(const QDateTime &time, const QString &verdict)
{
    JournalRecord r;
    r.kind = JournalRecord::Kind::Heard;
    r.time = time;
    r.version = QStringLiteral("1.0.0.1");
    // The straight quotes have to be escaped in JSON and the « » are not ASCII, so a round trip of
    // this name covers both.
    r.hearing.input = QStringLiteral("LineIn « Micro » \"USB\"");
    r.hearing.text = QStringLiteral("N0CALL/P");
    r.hearing.wordsPerMinute = 19.87;
    r.hearing.toneHz = 812.04;
    r.hearing.heard = true;
    r.hearing.verdict = verdict;
    r.hearing.differences = {QStringLiteral("Le module envoie N0CALL/P au lieu de N0CALL/B")};
    return r;
}

} // namespace

// Lets the data columns of hearingRoundTrip carry these types. The macro belongs at global scope,
// hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(Profile)
Q_DECLARE_METATYPE(JournalRecord)

// The journal keeps one file per upload or read: named from the time and the
// module, never overwritten, listed newest first, pruned after a year.
class tst_Journal : public QObject
{
    Q_OBJECT

private:
    // Owns the folder on disk and deletes it with its contents when destroyed. It is declared
    // before the journal, so it also outlives it if the members are destroyed without cleanup().
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Journal> m_journal;

    // A refused entry only prints its reason and does not fail the test here, so callers have to
    // notice it through their own checks on the name or the file.
    QString add(const Profile &profile, const JournalRecord &record)
    {
        QString error;
        QString path;
        if (!m_journal->add(profile, record, &error, &path))
            qWarning("%s", qPrintable(error));
        return QFileInfo(path).fileName();
    }

private slots:
    // Runs once before the first test and points the standard paths at test locations, away from
    // the user's real data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Only the parent folder exists at this point. Tests that drop files of their own into the
        // journal's folder do so after a first add().
        m_journal = std::make_unique<Journal>(m_dir->filePath(QStringLiteral("journal")));
    }
    void cleanup()
    {
        // The journal goes first, then the folder it works in.
        m_journal.reset();
        m_dir.reset();
    }

    void standardFolder()
    {
        QCOMPARE(Journal::standardFolder(),
                 QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                     QStringLiteral("/journal"));
    }

    // An entry holds the profile and exactly what went on the line; it opens
    // as a profile too.
    void entryRoundTrip()
    {
        const QDateTime time = at(2026, 12, 14, 9, 12, 3);
        // Starting from sent() keeps the same port, device and version, so the checks in the loop
        // hold for both records.
        JournalRecord read = sent(time);
        read.kind = JournalRecord::Kind::Read;
        read.written = {bytes({0xFD, 0xFD})};
        read.received = {bytes({0xFF, 0x04, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07})};
        // What the link told along the way (a remote site's server).
        read.notes = {QStringLiteral("rfc2217://site:2217 : DTR, RTS non confirmées")};
        Profile seq = Profile::defaults(Module::Kesta15);
        // The same values as in the received frame above: 4, then 1 to 7.
        seq.sequencer = {4, {1, 2, 3, 4, 5, 6, 7}};

        for (const auto &[profile, record] :
             {std::pair{idKeyer(QStringLiteral("DE N0CALL QRV")), sent(time)},
              std::pair{seq, read}}) {
            // Both records carry the same second but their modules differ, so neither name gets a
            // number added and the KESTA26 name used below is certain.
            const QString name = add(profile, record);
            const QString path = m_journal->folder() + QLatin1Char('/') + name;
            const std::optional<JournalEntry> entry = Journal::readEntry(path);
            // QVERIFY leaves the test on failure, so the entry can be dereferenced from here on.
            QVERIFY(entry);
            QVERIFY(entry->profile == profile);
            QCOMPARE(entry->record.kind, record.kind);
            QCOMPARE(entry->record.time, time);
            QCOMPARE(entry->record.port, 9);
            QCOMPARE(entry->record.device, record.device);
            QCOMPARE(entry->record.version, record.version);
            QCOMPARE(entry->record.written, record.written);
            QCOMPARE(entry->record.received, record.received);
            QCOMPARE(entry->record.notes, record.notes);
            QVERIFY(ProfileFile::load(path).ok());

            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
            // The raw text is checked as well because a round trip alone would accept any format:
            // the time keeps its offset and port 9 is written as COM9.
            QVERIFY2(text.contains(R"("time": "2026-12-14T09:12:03+01:00")"), text.constData());
            QVERIFY2(text.contains(R"("port": "COM9")"), text.constData());
        }
        // Gives an empty array if the file can't be opened, which makes the check below fail.
        const QByteArray frames = [&] {
            QFile f(m_journal->folder() + QStringLiteral("/20261214-091203-KESTA26.kesta"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // A frame is one string of upper-case hex bytes parted by spaces. The line break right
        // after the closing quote, with no comma, shows that it is the last frame in its list.
        QVERIFY2(frames.contains("\"7C 71 02 C0 14 0F 00 00 05\"\n"), frames.constData());
    }

    // Named from the local time and the module; two entries in one second
    // both stay.
    void naming()
    {
        const QDateTime time = at(2026, 12, 14, 9, 12, 3);
        QCOMPARE(add(idKeyer(QStringLiteral("A")), sent(time)),
                 QStringLiteral("20261214-091203-KESTA26.kesta"));
        QCOMPARE(add(idKeyer(QStringLiteral("B")), sent(time)),
                 QStringLiteral("20261214-091203-KESTA26-2.kesta"));
        QCOMPARE(add(idKeyer(QStringLiteral("C")), sent(time)),
                 QStringLiteral("20261214-091203-KESTA26-3.kesta"));
        // Another module makes another base name, so the same second needs no number here.
        QCOMPARE(add(Profile::defaults(Module::Kesta23), sent(time)),
                 QStringLiteral("20261214-091203-KESTA23.kesta"));
        QStringList messages;
        for (const JournalEntry &e : m_journal->entries())
            messages << e.profile.message;
        // All four times are equal, so this fixes how ties are settled. Among the KESTA26 files
        // the higher number comes first; a plain reverse sort of the names would put A first,
        // since "." sorts after "-". The empty message is the KESTA23 profile's default.
        QCOMPARE(messages, (QStringList{"C", "B", "A", ""}));
    }

    // A local time without an explicit offset is written with the offset it
    // has here.
    void localTimeKeepsItsOffset()
    {
        JournalRecord r = sent(QDateTime::currentDateTime());
        const QString name = add(idKeyer(QStringLiteral("A")), r);
        QFile f(m_journal->folder() + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // The offset depends on the machine's time zone, so any offset or Z is accepted.
        const QRegularExpression iso(QStringLiteral(
            "\"time\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d([+-]\\d\\d:\\d\\d|Z)\""));
        QVERIFY2(iso.match(QString::fromUtf8(text)).hasMatch(), text.constData());
        // Compared in whole seconds because the file holds no fraction, while the current time has
        // milliseconds.
        QCOMPARE(Journal::readEntry(f.fileName())->record.time.toSecsSinceEpoch(),
                 r.time.toSecsSinceEpoch());
    }

    // Newest first by the time each holds (a name sorts by local clock time,
    // which jumps back in autumn); files that are not entries are left out.
    void listing()
    {
        add(idKeyer(QStringLiteral("older")), sent(at(2026, 3, 1, 10, 0, 0)));
        // 02:30 at UTC+2 is earlier than 02:10 at UTC+1.
        add(idKeyer(QStringLiteral("summer")),
            sent(QDateTime(QDate(2026, 10, 25), QTime(2, 30), Qt::OffsetFromUTC, 7200)));
        // This is 01:10 UTC and the entry before it 00:30 UTC, yet its name has 021000 against
        // 023000. Sorting by name would swap the two.
        add(idKeyer(QStringLiteral("winter")), sent(at(2026, 10, 25, 2, 10, 0)));
        Profile ctcss = Profile::defaults(Module::Kesta23);
        add(ctcss, sent(at(2026, 12, 1, 8, 0, 0)));
        QFile junk(m_journal->folder() + QStringLiteral("/notes.kesta"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("{not json");
        junk.close();
        // A valid profile without a record. Its name carries the latest date of all, so it would
        // head the list, and be the newest KESTA26, if names were enough.
        QFile profileOnly(m_journal->folder() + QStringLiteral("/20261231-000000-KESTA26.kesta"));
        QVERIFY(profileOnly.open(QIODevice::WriteOnly));
        profileOnly.write(ProfileFile::encode(idKeyer(QStringLiteral("no record"))));
        profileOnly.close();

        QStringList order;
        // Keeps the part of the summary before the first separator, which for these keyer uploads
        // is the message.
        for (const JournalEntry &e : m_journal->entries())
            order << e.summary().section(QStringLiteral(" · "), 0, 0);
        QCOMPARE(order, (QStringList{"Tonalité 1Khz", "winter", "summer", "older"}));
        QCOMPARE(m_journal->newest(Module::Kesta26)->profile.message, QStringLiteral("winter"));
        QCOMPARE(m_journal->newest(Module::Kesta23)->profile.module, Module::Kesta23);
        // A module without entries gives no value, and so does a journal whose folder doesn't
        // exist.
        QVERIFY(!m_journal->newest(Module::Kesta37));
        QVERIFY(!Journal(m_dir->filePath(QStringLiteral("none"))).newest(Module::Kesta26));
    }

    // A read's summary opens with its kind, whereas the uploads in listing() open with their
    // content.
    void readEntrySummary()
    {
        JournalRecord r = sent(at(2026, 12, 1, 8, 0, 0));
        r.kind = JournalRecord::Kind::Read;
        Profile seq = Profile::defaults(Module::Kesta15);
        add(seq, r);
        QCOMPARE(m_journal->entries().first().summary(),
                 QStringLiteral("Lecture · 2 voies · 0 0 0 0 0 0 0"));
    }

    // Older than a year goes, except each module's newest entry; what is not
    // an entry is never touched.
    void pruning()
    {
        // The limit is tested a day to each side: 366 days goes, 364 stays.
        const QDateTime now = at(2026, 12, 14, 12, 0, 0);
        const QString old26 = add(idKeyer(QStringLiteral("400 days")), sent(now.addDays(-400)));
        const QString older26 = add(idKeyer(QStringLiteral("366 days")), sent(now.addDays(-366)));
        const QString kept26 = add(idKeyer(QStringLiteral("364 days")), sent(now.addDays(-364)));
        const QString new26 = add(idKeyer(QStringLiteral("today")), sent(now));
        // Far past the limit, but the only KESTA23 entry, so it stays.
        const QString only23 = add(Profile::defaults(Module::Kesta23), sent(now.addDays(-900)));
        // Both are over a year old and only the 600-day one goes. It is added last, so the time in
        // the record decides, not the order of adding.
        const QString new37 = add(Profile::defaults(Module::Kesta37), sent(now.addDays(-500)));
        const QString old37 = add(Profile::defaults(Module::Kesta37), sent(now.addDays(-600)));
        // Named like an entry from 2020, but its content isn't one, so pruning must leave it.
        QFile junk(m_journal->folder() + QStringLiteral("/20200101-000000-KESTA26.kesta"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not an entry");
        junk.close();

        QStringList removed;
        for (const QString &path : m_journal->prune(now))
            removed << QFileInfo(path).fileName();
        // Sorted on both sides, so the order in which prune() reports files is left open.
        removed.sort();
        QStringList expected{old26, older26, old37};
        expected.sort();
        QCOMPARE(removed, expected);
        QStringList left = QDir(m_journal->folder()).entryList(QDir::Files);
        QStringList expectedLeft{kept26, new26, only23, new37,
                                 QStringLiteral("20200101-000000-KESTA26.kesta")};
        expectedLeft.sort();
        QCOMPARE(left, expectedLeft);
        // A second pass at the same time finds nothing more: what was kept as newest is still the
        // newest.
        QVERIFY(m_journal->prune(now).isEmpty());
    }

    // A hearing keeps what was expected (the profile) and what was heard, and
    // reads back the same; the journal lists it with its verdict, but the
    // newest upload stays what « Dernier envoi » gives.
    void hearingRoundTrip_data()
    {
        QTest::addColumn<Profile>("profile");
        QTest::addColumn<JournalRecord>("record");
        const QDateTime time = at(2026, 12, 14, 9, 12, 3);
        QTest::newRow("keyer, live input")
            << idKeyer(QStringLiteral("N0CALL/B"))
            << heard(time, QStringLiteral("Le module envoie N0CALL/P au lieu de N0CALL/B"));
        JournalRecord tone = heard(time, QStringLiteral("Conforme : 88,5 Hz"));
        // Clears everything heard() filled in, the verdict included, which is why it is set again
        // below.
        tone.hearing = {};
        tone.hearing.input = QStringLiteral("/tmp/enregistrement du 14.wav");
        tone.hearing.fromFile = true;
        tone.hearing.toneHz = 88.47;
        tone.hearing.nearestHz = 88.5;
        // 88.47 heard against 88.5 nearest gives -0.03.
        tone.hearing.deviationHz = -0.03;
        tone.hearing.heard = true;
        tone.hearing.conforms = true;
        tone.hearing.verdict = QStringLiteral("Conforme : 88,5 Hz");
        Profile ctcss = Profile::defaults(Module::Kesta23);
        ctcss.tonePosition = 9;
        QTest::newRow("CTCSS, from a file") << ctcss << tone;
        // kesta-cli given the speed alone: the profile's message and tone
        // were not expected.
        JournalRecord speed = heard(time, QStringLiteral("Aucune différence dans ce qui est "
                                                         "vérifié : N0CALL/B, 20 WPM"));
        // These have to be names the profile itself uses; brokenHearing() shows "tone" being
        // refused.
        speed.hearing.unchecked = {QStringLiteral("message"), QStringLiteral("toneHz")};
        QTest::newRow("keyer, the speed alone") << idKeyer(QString()) << speed;
    }

    void hearingRoundTrip()
    {
        QFETCH(Profile, profile);
        QFETCH(JournalRecord, record);
        // An upload twelve minutes older than the hearing. The hearing must come first in the
        // list, while newest() must still give this one.
        add(profile, sent(at(2026, 12, 14, 9, 0, 0)));
        const QString path = m_journal->folder() + QLatin1Char('/') + add(profile, record);
        const std::optional<JournalEntry> entry = Journal::readEntry(path);
        QVERIFY(entry);
        QVERIFY(entry->profile == profile);
        QCOMPARE(entry->record.kind, JournalRecord::Kind::Heard);
        QCOMPARE(entry->record.time, record.time);
        QCOMPARE(entry->record.version, record.version);
        // Compared one by one first because QCOMPARE prints both values on a mismatch; the check
        // of the whole hearing further down only says that something differs.
        QCOMPARE(entry->record.hearing.input, record.hearing.input);
        QCOMPARE(entry->record.hearing.text, record.hearing.text);
        QCOMPARE(entry->record.hearing.differences, record.hearing.differences);
        QVERIFY(entry->record.hearing == record.hearing);
        QVERIFY(entry->record.written.isEmpty());
        QVERIFY(ProfileFile::load(path).ok());

        const QList<JournalEntry> entries = m_journal->entries();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.first().path, path);
        QCOMPARE(entries.first().summary(), QStringLiteral("Écoute · ") + record.hearing.verdict);
        QCOMPARE(m_journal->newest(profile.module)->record.kind, JournalRecord::Kind::Sent);
    }

    // A hearing block that does not read as one is not an entry.
    void brokenHearing()
    {
        const QString path = m_journal->folder() + QLatin1Char('/') +
                             add(idKeyer(QStringLiteral("A")),
                                 heard(at(2026, 12, 1, 8, 0, 0), QStringLiteral("Conforme")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray text = file.readAll();
        QVERIFY(text.contains("\"differences\": ["));
        // Puts a number into a list of strings. The text is still valid JSON, so it is the type of
        // the value that gets the entry refused.
        text.replace("\"differences\": [", "\"differences\": [1, ");
        // After readAll() the position is at the end of the file. Shrinking to zero brings it back
        // to the start, so the new text begins at the first byte.
        file.resize(0);
        file.write(text);
        file.close();
        QVERIFY(!Journal::readEntry(path));

        // Values said not expected are the profile's own, by name.
        for (const QByteArray &list : {QByteArray("\"tone\""), QByteArray("[\"tone\"]")}) {
            // The same replacement takes the stray 1 out again, so the "unchecked" value is the
            // only thing left to refuse.
            text.replace("\"differences\": [1, ",
                         "\"unchecked\": " + list + ", \"differences\": [");
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
            // Closing writes out the buffered text before readEntry() opens the file by its path.
            file.close();
            QVERIFY(!Journal::readEntry(path));
            // Puts the text back as it was, so the next pass finds the string it searches for.
            text.replace("\"unchecked\": " + list + ", \"differences\": [",
                         "\"differences\": [1, ");
        }
    }

    // Pruning keeps each module's newest hearing as well as its newest upload.
    void pruningKeepsNewestHearing()
    {
        // All three entries are over a year old. The upload at 500 days stays although both
        // hearings are newer, and of the hearings 400 days stays and 450 goes: each kind has its
        // own newest.
        const QDateTime now = at(2026, 12, 14, 12, 0, 0);
        const QString upload = add(idKeyer(QStringLiteral("A")), sent(now.addDays(-500)));
        const QString oldHearing =
            add(idKeyer(QStringLiteral("A")), heard(now.addDays(-450), QStringLiteral("x")));
        const QString hearing =
            add(idKeyer(QStringLiteral("A")), heard(now.addDays(-400), QStringLiteral("y")));
        QStringList removed;
        for (const QString &path : m_journal->prune(now))
            removed << QFileInfo(path).fileName();
        QCOMPARE(removed, QStringList{oldHearing});
        QVERIFY(QFile::exists(m_journal->folder() + QLatin1Char('/') + upload));
        QVERIFY(QFile::exists(m_journal->folder() + QLatin1Char('/') + hearing));
    }

    // A folder that cannot be made: the entry is refused with the reason.
    void unwritableFolder()
    {
        // A plain file stands where the parent folder should be, so the folder can't be made even
        // by a user with full rights, which a mere permission bit would not ensure.
        QFile plain(m_dir->filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const Journal journal(m_dir->filePath(QStringLiteral("plain/journal")));
        QString error;
        QVERIFY(!journal.add(idKeyer(QStringLiteral("A")), sent(at(2026, 1, 1, 0, 0, 0)), &error));
        // Only the opening words are compared, as the rest varies with the temporary path.
        QVERIFY2(error.startsWith(QStringLiteral("Le journal n'a pas pu être tenu dans ")),
                 qPrintable(error));
        // Listing a folder that could not be made gives an empty list.
        QVERIFY(journal.entries().isEmpty());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_Journal)
#include "tst_journal.moc"
