/*
 * Follows a profile through its uses: built from a module's defaults, encoded as JSON, saved,
 * loaded, turned into upload frames and summed up in one line. Accepted JSON is compared as a
 * Profile value, refused JSON by fragments of the error. Loading gives a profile or an error, so
 * ok() is checked before the profile is used. The module decides which settings count: a key that
 * belongs to another module is treated as unknown.
 */
#include "CtcssFrame.h"
#include "ProfileFile.h"

#include "Frames.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Lets a Profile travel in a QVariant, which is how the data tables hand values to QFETCH.
Q_DECLARE_METATYPE(Profile)

namespace {

using Frames::bytes;

// A keyer profile whose values differ from the defaults, so a setting lost on the way shows up.
// The message mixes letters, digits, spaces and punctuation, including quotes that JSON must
// escape.
Profile keyer(Module module)
{
    Profile p = Profile::defaults(module);
    p.message = QStringLiteral("DE N0CALL QRV \"73\" (F/P) 1:2, -?.'");
    // Tone in Hz, words per minute, hours, minutes: the summary shows these as 1000 Hz, 35 WPM and
    // 2:05.
    p.timing = {1000, 35, 2, 5};
    p.kBeep = true;
    // These two are set for the KESTA26 alone; the KESTA37 file has no key for them, as
    // writtenForPeople() shows.
    p.idOnDemand = module == Module::Kesta26;
    p.beaconBeep = module == Module::Kesta26;
    // Kept as whole tenths, so 23 is 2.3 s and comparisons need no floating-point tolerance.
    p.squelchTenths = 23;
    return p;
}

// Wraps the inside of a settings object, given without its braces, in a valid profile. Several
// rows then alter the result with replace(), which does nothing if its text is not found: the
// spacing here, as in "version": 1, must stay in step with them.
QByteArray document(const QByteArray &settings, const QByteArray &module = "KESTA26")
{
    return R"({"kesta": "profile", "version": 1, "module": ")" + module + R"(", "settings": {)" +
           settings + "}}";
}

} // namespace

// Profiles: one module's settings in a small JSON file, read back exactly,
// with defaults for what is missing and a clear refusal for what is wrong.
class tst_Profile : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<Profile>("profile");
        Profile sequencer = Profile::defaults(Module::Kesta15);
        // Eight channels and seven tempos, with 250 at the top of a tempo's range.
        sequencer.sequencer = {8, {10, 20, 30, 40, 50, 60, 250}};
        QTest::newRow("KESTA15") << sequencer;
        Profile ctcss = Profile::defaults(Module::Kesta23);
        ctcss.tonePosition = 27; // "159.8*"
        QTest::newRow("KESTA23") << ctcss;
        QTest::newRow("KESTA26") << keyer(Module::Kesta26);
        QTest::newRow("KESTA37") << keyer(Module::Kesta37);
        Profile bounds = Profile::defaults(Module::Kesta37);
        // The largest values allowed: 3000 Hz, 50 WPM, an interval of 99:59 and, below, a squelch
        // of 10.0.
        bounds.timing = {3000, 50, 99, 59};
        bounds.squelchTenths = 100;
        QTest::newRow("KESTA37 at its maxima") << bounds;
        QTest::newRow("KESTA26 defaults, empty message") << Profile::defaults(Module::Kesta26);
    }
    void roundTrip()
    {
        QFETCH(Profile, profile);
        QTemporaryDir dir;
        // The folder is removed with everything in it when `dir` goes out of scope, so each row
        // starts with no file.
        const QString path = dir.filePath(QStringLiteral("club.kesta"));
        QString error;
        QVERIFY2(ProfileFile::save(profile, path, &error), qPrintable(error));
        const ProfileFile::Read read = ProfileFile::load(path);
        QVERIFY2(read.ok(), qPrintable(read.error));
        QVERIFY(*read.profile == profile);
        // Saving what was read gives the same bytes: files diff cleanly.
        QCOMPARE(ProfileFile::encode(*read.profile), ProfileFile::encode(profile));
    }

    // The file as a person reads it, in the documented order.
    void writtenForPeople()
    {
        Profile p = Profile::defaults(Module::Kesta37);
        p.message = QStringLiteral("DE N0CALL QRV");
        // Compared byte for byte: key order, four-space indent and the final newline are all part
        // of the format. Minutes take two digits, and the squelch keeps its decimal even when it
        // is zero, 3.0 and not 3.
        QCOMPARE(ProfileFile::encode(p), QByteArray(R"({
    "kesta": "profile",
    "version": 1,
    "module": "KESTA37",
    "settings": {
        "message": "DE N0CALL QRV",
        "tone": 800,
        "wpm": 20,
        "interval": "0:15",
        "kBeep": false,
        "squelch": 3.0
    }
}
)"));
        Profile s = Profile::defaults(Module::Kesta15);
        // The tempos stay on one line, although objects are spread over several.
        QVERIFY(ProfileFile::encode(s).contains(R"("tempo": [0, 0, 0, 0, 0, 0, 0])"));
    }

    // What a person may write by hand: settings left out take the page's
    // start-up values, unknown keys are ignored, tones are found by name.
    void lenientReading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<Profile>("expected");

        QTest::newRow("no settings at all")
            << QByteArray(R"({"kesta": "profile", "version": 1, "module": "KESTA26"})")
            << Profile::defaults(Module::Kesta26);
        Profile wpm = Profile::defaults(Module::Kesta26);
        wpm.timing.wordsPerMinute = 12;
        // A squelch of 99 would be out of range for a KESTA37, but the KESTA26 has no such
        // setting, so the key is ignored like "colour". The replace() adds an unknown key at the
        // top level as well.
        QTest::newRow("one setting, unknown keys")
            << document(R"("wpm": 12, "colour": "blue", "squelch": 99)")
                   .replace("\"version\"", "\"comment\": [1, 2], \"version\"")
            << wpm;
        Profile star = Profile::defaults(Module::Kesta23);
        // Position 2 is the tone listed as "69.4*"; the file may leave out the star.
        star.tonePosition = 2;
        QTest::newRow("tone without its star") << document(R"("tone": "69.4")", "KESTA23") << star;
        Profile eu = Profile::defaults(Module::Kesta23);
        eu.tonePosition = 52;
        QTest::newRow("tone in another case")
            << document(R"("tone": "1750 eu tone")", "KESTA23") << eu;
        Profile squelch = Profile::defaults(Module::Kesta37);
        squelch.squelchTenths = 23;
        // The lambda is called on the spot to build the expected value: a copy of `squelch` with
        // the interval added. "1:30" becomes 1 hour and 30 minutes, and 2.3 must come out as
        // exactly 23 tenths.
        QTest::newRow("squelch 2.3, whole interval")
            << document(R"("squelch": 2.3, "interval": "1:30")", "KESTA37") << [&] {
                   Profile p = squelch;
                   p.timing.hours = 1;
                   p.timing.minutes = 30;
                   return p;
               }();
        Profile tempo = Profile::defaults(Module::Kesta15);
        tempo.sequencer.tempos = {1, 2, 3, 4, 5, 6, 7};
        // 7.0 is accepted as a whole number, the module name is read in either case, and the
        // channels left out keep their default.
        QTest::newRow("tempo only, module in lower case")
            << document(R"("tempo": [1, 2, 3, 4, 5, 6, 7.0])", "kesta15") << tempo;
        // The three bytes that some editors put before UTF-8 text are skipped; the rest reads like
        // any other file.
        QTest::newRow("byte order mark")
            << QByteArray("\xEF\xBB\xBF") + document(R"("wpm": 12)") << wpm;
    }
    void lenientReading()
    {
        QFETCH(QByteArray, json);
        QFETCH(Profile, expected);
        // Parses the bytes directly, without a file; the name given is the one to show in an
        // error.
        const ProfileFile::Read read = ProfileFile::parse(json, QStringLiteral("main.kesta"));
        QVERIFY2(read.ok(), qPrintable(read.error));
        QVERIFY(*read.profile == expected);
    }

    // Every refusal names the file, the key or value at fault and what is
    // allowed. Each fragment must appear in the message.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("fragments");

        const QString file = QStringLiteral("« club.kesta »");
        // The colon is missing after "version", on the second line, and the message must give that
        // line.
        QTest::newRow("not JSON") << QByteArray("{\"kesta\": \"profile\",\n  \"version\" 1}")
                                  << QStringList{file, QStringLiteral("pas du JSON"),
                                                 QStringLiteral("ligne 2")};
        QTest::newRow("empty file") << QByteArray() << QStringList{file, "pas du JSON"};
        QTest::newRow("JSON, not a profile")
            << QByteArray(R"({"module": "KESTA26"})")
            << QStringList{file, "pas un profil kesta", "\"kesta\": \"profile\""};
        QTest::newRow("an array") << QByteArray("[1, 2]")
                                  << QStringList{file, "pas un profil kesta"};
        // The version is judged before the content: a newer format gets its own message instead of
        // a complaint about some key.
        QTest::newRow("version too new")
            << document("").replace("\"version\": 1", "\"version\": 2")
            << QStringList{file, "créé par une version plus récente de kesta", "format 2"};
        QTest::newRow("version missing")
            << document("").replace("\"version\": 1,", "")
            << QStringList{file, "« version » manque", "un nombre entier, 1"};
        QTest::newRow("unknown module") << document("", "KESTA99")
                                        << QStringList{file, "module « KESTA99 » inconnu",
                                                       "KESTA15, KESTA23, KESTA26, KESTA37"};
        QTest::newRow("settings not an object")
            << document("").replace(R"("settings": {})", R"("settings": [])")
            << QStringList{file, "« settings » doit être un objet", "pas un tableau"};
        // Shows the form of a range error: the key, the value found and the values allowed. 60 is
        // above the limit of 50.
        QTest::newRow("wpm above its range")
            << document(R"("wpm": 60)")
            << QStringList{file, "« wpm » vaut 60", "un nombre entier de 5 à 50"};
        QTest::newRow("tone below its range")
            << document(R"("tone": 700)", "KESTA37")
            << QStringList{file, "« tone » vaut 700", "de 800 à 3000"};
        QTest::newRow("wpm not whole")
            << document(R"("wpm": 20.5)") << QStringList{file, "« wpm » vaut 20.5", "entier"};
        // A number in quotes is not converted; the message names the type wanted and the type
        // found.
        QTest::newRow("tone as text")
            << document(R"("tone": "800")")
            << QStringList{file, "« tone » doit être un nombre entier de 800 à 3000",
                           "pas du texte"};
        QTest::newRow("flag as a number")
            << document(R"("kBeep": 1)")
            << QStringList{file, "« kBeep » doit être true ou false", "pas un nombre"};
        // Minutes stop at 59, so 1:75 is not carried over to 2:15.
        QTest::newRow("interval minutes over 59")
            << document(R"("interval": "1:75")")
            << QStringList{file, "« interval » vaut « 1:75 »", "« H:MM » de 0:00 à 99:59"};
        QTest::newRow("interval without a colon")
            << document(R"("interval": "90")") << QStringList{file, "« interval » vaut « 90 »"};
        // The setting is held in tenths, so 2.35 cannot be kept; it is refused rather than
        // rounded.
        QTest::newRow("squelch with two decimals")
            << document(R"("squelch": 2.35)", "KESTA37")
            << QStringList{file, "« squelch » vaut 2.35", "de 0.5 à 10.0 avec une décimale"};
        QTest::newRow("squelch above its range") << document(R"("squelch": 10.5)", "KESTA37")
                                                 << QStringList{file, "« squelch » vaut 10.5"};
        // Positions count from 1: in "CQ DE F1ABC!" the exclamation mark is the 12th character.
        QTest::newRow("a character the keyers cannot send")
            << document(R"("message": "CQ DE F1ABC!")")
            << QStringList{file, "le caractère « ! » en position 12", "A-Z a-z 0-9"};
        // In a raw string \n stays as two characters, which JSON turns into a line feed. It cannot
        // be shown as such, so the message gives its code point.
        QTest::newRow("a line break in the message")
            << document(R"("message": "CQ\nDE")", "KESTA37")
            << QStringList{file, "U+000A en position 3"};
        // Both bytes of é make one character. There are two of them, and the first, at position 4,
        // is the one to report.
        QTest::newRow("an accented letter") << document("\"message\": \"CQ \xC3\xA9t\xC3\xA9\"")
                                            << QStringList{file, "« é » en position 4"};
        // One character more than the 192 allowed.
        QTest::newRow("message too long")
            << document("\"message\": \"" + QByteArray(193, 'A') + "\"")
            << QStringList{file, "« message » a 193 caractères", "192 caractères au plus"};
        QTest::newRow("message not text")
            << document(R"("message": 73)")
            << QStringList{file, "« message » doit être un texte", "pas un nombre"};
        // Tones are matched by name, so 88.6 is not taken to the nearby 88.5.
        QTest::newRow("unknown CTCSS tone")
            << document(R"("tone": "88.6")", "KESTA23")
            << QStringList{file, "« tone » vaut « 88.6 »", "tonalité de la liste du KESTA23"};
        // Even a number that looks like a listed tone is refused, because the setting is a name.
        QTest::newRow("CTCSS tone as a number")
            << document(R"("tone": 88.5)", "KESTA23")
            << QStringList{file, "« tone » doit être le texte d'une tonalité", "pas un nombre"};
        QTest::newRow("channels out of range")
            << document(R"("channels": 9)", "KESTA15")
            << QStringList{file, "« channels » vaut 9", "de 2 à 8"};
        QTest::newRow("six tempos")
            << document(R"("tempo": [1, 2, 3, 4, 5, 6])", "KESTA15")
            << QStringList{file, "« tempo » a 6 valeurs", "7 nombres entiers de 0 à 250"};
        // Entries count from 1 as well, so 300 is reported as value 3.
        QTest::newRow("a tempo too high")
            << document(R"("tempo": [1, 2, 300, 4, 5, 6, 7])", "KESTA15")
            << QStringList{file, "la valeur n° 3 de « tempo » vaut 300", "de 0 à 250"};
        // The spaces alone fill the 65536 bytes, and the JSON around them goes over. The key is
        // unknown and would otherwise be ignored, so the size is what gets the file refused.
        QTest::newRow("over 64 KiB")
            << document("\"note\": \"" + QByteArray(64 * qsizetype(1024), ' ') + "\"")
            << QStringList{file, "au plus 65536 octets"};
    }
    void refusals()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, fragments);
        // Through a real file, as the window and the command line read it.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("club.kesta"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
        // Closing flushes the buffered bytes to disk; otherwise load() could find an empty or
        // partial file.
        file.close();

        const ProfileFile::Read read = ProfileFile::load(path);
        QVERIFY(!read.ok());
        for (const QString &fragment : fragments) {
            QVERIFY2(read.error.contains(fragment),
                     qPrintable(QStringLiteral("« %1 » not in: %2").arg(fragment, read.error)));
        }
    }

    void unreadableAndUnwritable()
    {
        QTemporaryDir dir;
        // The error gives the file's name without its folder, as the check on its beginning shows.
        const ProfileFile::Read missing =
            ProfileFile::load(dir.filePath(QStringLiteral("absent.kesta")));
        QVERIFY(!missing.ok());
        QVERIFY2(missing.error.startsWith(QStringLiteral("Impossible de lire « absent.kesta »")),
                 qPrintable(missing.error));

        // A folder that cannot exist: its parent is a file.
        QFile plain(dir.filePath(QStringLiteral("plain")));
        // Once "plain" exists as a file, no folder of that name can be made, so saving below it
        // must fail whatever the user's rights.
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QString error;
        QVERIFY(!ProfileFile::save(Profile::defaults(Module::Kesta23),
                                   dir.filePath(QStringLiteral("plain/club.kesta")), &error));
        QVERIFY2(error.startsWith(QStringLiteral("Impossible d'enregistrer « club.kesta »")),
                 qPrintable(error));
    }

    // A profile uploads exactly as its page would send it.
    void uploadPlan_data()
    {
        QTest::addColumn<Profile>("profile");
        QTest::addColumn<QList<QByteArray>>("frames");
        Profile ctcss = Profile::defaults(Module::Kesta23);
        // The position is looked up by name, so the row does not depend on the order of the tone
        // list.
        ctcss.tonePosition = Ctcss::findTone(QStringLiteral("88.5"));
        QTest::newRow("KESTA23 88.5") << ctcss << QList<QByteArray>{bytes({0x49, 0x09})};
        Profile id = Profile::defaults(Module::Kesta26);
        // Spaces at both ends are dropped before sending: the frames expected are those of "CQ".
        id.message = QStringLiteral("  CQ  ");
        QTest::newRow("KESTA26 defaults")
            << id
            << (Frames::keyerTextFrames("CQ")
                << bytes({0x7C, 0x71, 0x02, 0xC0, 0x14, 0x0F, 0x00, 0x00, 0x05}));
        // Starts from values unlike the defaults, then takes a short message to keep the expected
        // frames few.
        Profile rep = keyer(Module::Kesta37);
        rep.message = QStringLiteral("QRV");
        // Order matters: one frame comes before the text and one after it, and the list comparison
        // checks the sequence as well as the content.
        QTest::newRow("KESTA37") << rep
                                 << (QList<QByteArray>{bytes({0x7C, 0xAA})}
                                     << Frames::keyerTextFrames("QRV")
                                     << bytes({0x7C, 0xF3, 0x01, 0xC0, 0x23, 0x7D, 0x00, 0x07, 0x00,
                                               0x17}));
        // Without a message the plan is empty: the other settings are not sent on their own.
        QTest::newRow("blank message: nothing to send")
            << Profile::defaults(Module::Kesta26) << QList<QByteArray>{};
        QTest::newRow("KESTA15: not an upload")
            << Profile::defaults(Module::Kesta15) << QList<QByteArray>{};
    }
    void uploadPlan()
    {
        QFETCH(Profile, profile);
        QFETCH(QList<QByteArray>, frames);
        QList<QByteArray> planned;
        // Keeps each step's frame in order. The QCOMPARE below then fails on a missing, extra or
        // misplaced frame.
        for (const Upload::Step &step : profile.uploadPlan())
            planned << step.frame();
        QCOMPARE(planned, frames);
    }

    void summary_data()
    {
        QTest::addColumn<Profile>("profile");
        QTest::addColumn<QString>("summary");
        Profile id = Profile::defaults(Module::Kesta26);
        // The spaces around the message must not appear in the summary.
        id.message = QStringLiteral(" DE N0CALL QRV ");
        QTest::newRow("KESTA26") << id << QStringLiteral("DE N0CALL QRV · 800 Hz · 20 WPM · 0:15");
        Profile rep = keyer(Module::Kesta37);
        rep.message.clear();
        // An empty message is replaced by a notice, so the line does not begin with a bare
        // separator. The squelch appears for this module and not for the KESTA26.
        QTest::newRow("KESTA37, no message")
            << rep << QStringLiteral("(sans message) · 1000 Hz · 35 WPM · 2:05 · squelch 2.3 s");
        Profile ctcss = Profile::defaults(Module::Kesta23);
        ctcss.tonePosition = 2;
        QTest::newRow("KESTA23") << ctcss << QStringLiteral("Tonalité 69.4*");
        Profile seq = Profile::defaults(Module::Kesta15);
        // Tempos are listed in full even when there are few channels: 4 channels still show all
        // seven.
        seq.sequencer = {4, {1, 2, 3, 4, 5, 6, 7}};
        QTest::newRow("KESTA15") << seq << QStringLiteral("4 voies · 1 2 3 4 5 6 7");
    }
    void summary()
    {
        QFETCH(Profile, profile);
        QFETCH(QString, summary);
        QCOMPARE(profile.summary(), summary);
    }
};

// Starts a core application without a window system, so the tests also run on a machine with no
// display.
QTEST_GUILESS_MAIN(tst_Profile)
#include "tst_profile.moc"
