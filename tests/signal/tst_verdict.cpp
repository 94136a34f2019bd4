/*
 * Checks, row by row, the verdicts given on what was heard against what was expected, for Morse
 * messages and for steady tones. Each test takes its inputs from the rows of its `_data` twin,
 * calls one comparison function (compareMorse, judgeMorse, compareTone, differingCharacters or
 * editDistance) and compares the result. Most rows hold the full French sentence, so a change of
 * wording, rounding or punctuation in the verdicts has to be made here too. The tests share no
 * state and can run alone or in any order.
 */
#include "CtcssFrame.h"
#include "MorseDecoder.h"
#include "Verdict.h"

#include <QTest>

#include <algorithm>

// Qt Test runs the private slots as tests and pairs `x` with `x_data` by name alone: rename both
// together, or the test loses its rows.
class tst_Verdict : public QObject
{
    Q_OBJECT

private slots:
    // The verdict line for a match and for each kind of difference, word for
    // word.
    void morse_data()
    {
        // The values streamed into a row are matched to these columns by order and type. A double
        // column needs `12.0`, not `12`, and a plain literal becomes a QString.
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("wpm");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<double>("heardWpm");
        QTest::addColumn<double>("heardTone");
        QTest::addColumn<bool>("heardAnything");
        QTest::addColumn<bool>("conforms");
        QTest::addColumn<QString>("text");

        // Small deviations still match: 20.3 WPM against 20 and 800.4 Hz against 800. The matching
        // line rounds what was measured to whole numbers.
        QTest::newRow("match")
            << "N0CALL/B" << 20 << 800 << "N0CALL/B" << 20.3 << 800.4 << true << true
            << QStringLiteral("Conforme : N0CALL/B, 20 WPM (réglé : 20), 800 Hz (réglé : 800)");
        // The expected text is normalised before it is compared: outer spaces dropped, inner runs
        // reduced to one space, letters in upper case.
        QTest::newRow("match, typed lower case with spaces")
            << "  n0call/b   test " << 12 << 800 << "N0CALL/B TEST" << 12.0 << 800.0 << true << true
            << QStringLiteral(
                   "Conforme : N0CALL/B TEST, 12 WPM (réglé : 12), 800 Hz (réglé : 800)");
        // The tone is compared with the frequency emitted for the page's value, not with the value
        // itself: 3011.8 is 0.2 Hz from 3012.0 but 11.8 Hz from 3000.
        QTest::newRow("3000 on the page is 3012 from the module")
            << "N0CALL/B" << 20 << 3000 << "N0CALL/B" << 20.0 << 3011.8 << true << true
            << QStringLiteral("Conforme : N0CALL/B, 20 WPM (réglé : 20), 3012 Hz (réglé : 3000, "
                              "émis : 3012,0 Hz)");
        // Positions in the sentence count from 1, so index 7 is the « 8e caractère ». The brackets
        // mark the same place in the text heard.
        QTest::newRow("other text")
            << "N0CALL/B" << 20 << 800 << "N0CALL/P" << 20.0 << 800.0 << true << false
            << QStringLiteral("1 différence dans le message, 8e caractère : « P » entendu au "
                              "lieu de « B » (N0CALL/[P])");
        // A difference is printed with one decimal and a decimal comma, so 25.04 reads « 25,0 »,
        // where a match shows whole numbers.
        QTest::newRow("other speed")
            << "N0CALL/B" << 20 << 800 << "N0CALL/B" << 25.04 << 800.0 << true << false
            << QStringLiteral("25,0 WPM mesurés, la page indique 20 WPM");
        QTest::newRow("other tone")
            << "N0CALL/B" << 20 << 800 << "N0CALL/B" << 20.0 << 1200.0 << true << false
            << QStringLiteral("1200,0 Hz mesurés, la page indique 800 Hz");
        // « émis » is added only where the emitted frequency differs from the page's; the 800 Hz
        // rows go without it.
        QTest::newRow("other tone, shifted on the page")
            << "N0CALL/B" << 20 << 3000 << "N0CALL/B" << 20.0 << 2900.0 << true << false
            << QStringLiteral("2900,0 Hz mesurés, la page indique 3000 Hz (émis : 3012,0 Hz)");
        // The order is fixed: message, speed, tone, joined by « ; ». Two missing characters in a
        // row make one difference, placed at 7, just after the six heard, with empty brackets
        // where they should have been.
        QTest::newRow("everything differs")
            << "N0CALL/B" << 20 << 800 << "N0CALL" << 30.0 << 1000.0 << true << false
            << QStringLiteral("1 différence dans le message, 7e caractère : « /B » manque "
                              "(N0CALL[]) ; 30,0 WPM mesurés, la page indique 20 WPM ; "
                              "1000,0 Hz mesurés, la page indique 800 Hz");
        // The zero speed and tone must not be reported as differences when nothing was heard.
        QTest::newRow("nothing heard")
            << "N0CALL/B" << 20 << 800 << "" << 0.0 << 0.0 << false << false
            << QStringLiteral("Rien d'entendu : aucun caractère Morse reconnu");
        // A page without a message: the message is not checked, and the
        // verdict does not call it « Conforme ».
        QTest::newRow("no message expected")
            << "" << 20 << 800 << "N0CALL/B" << 20.0 << 800.0 << true << true
            << QStringLiteral("Aucune différence dans ce qui est vérifié : N0CALL/B, 20 WPM "
                              "(réglé : 20), 800 Hz (réglé : 800) ; non vérifié : le message "
                              "(la page n'en a pas)");
        // Plain formatting of -0.001 with one decimal would give « -0,0 ». The speed, 19.6 against
        // 20, is close enough to stay out of the line.
        QTest::newRow("a value that rounds to zero is never negative")
            << "E" << 20 << 800 << "E" << 19.6 << -0.001 << true << false
            << QStringLiteral("0,0 Hz mesurés, la page indique 800 Hz");
    }
    void morse()
    {
        QFETCH(QString, expected);
        QFETCH(int, wpm);
        QFETCH(int, tone);
        QFETCH(QString, heard);
        QFETCH(double, heardWpm);
        QFETCH(double, heardTone);
        QFETCH(bool, heardAnything);
        QFETCH(bool, conforms);
        QFETCH(QString, text);
        const Verdict v =
            compareMorse(expected, wpm, tone, heard, heardWpm, heardTone, heardAnything);
        // QCOMPARE leaves the test at the first failure, so the sentence comes first: its mismatch
        // tells more than a flag's.
        QCOMPARE(v.text, text);
        QCOMPARE(v.conforms, conforms);
        QCOMPARE(v.heard, heardAnything);
        // Nothing heard is no difference, nor a match.
        QCOMPARE(v.differences.isEmpty(), conforms || !heardAnything);
    }

    // What kesta-cli and the window need beyond the line: each difference
    // where it is, with its context; what was not compared; a message cut,
    // an unnamed code and a steady tone never called « Conforme ».
    void judged_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("wpm");
        QTest::addColumn<int>("tone");
        QTest::addColumn<int>("by"); // ExpectedBy
        QTest::addColumn<QString>("heard");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<double>("steady");
        QTest::addColumn<bool>("conforms");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("differences"); // position:expected:heard, ';' between
        QTest::addColumn<QStringList>("unchecked");

        // The enum travels through the int column and is cast back in judged(). It chooses the
        // wording: « la page indique 20 WPM » for a page, « 30 WPM attendus » for values.
        const int page = int(ExpectedBy::Page);
        const int values = int(ExpectedBy::Values);
        // One such character holds the place of a code without a name in the text heard; its dots
        // and dashes come separately, in the list of codes.
        const QString sk = QString(QChar(MorseDecoder::UnnamedCharacter));
        const QString long1 = QStringLiteral(
            "F4XYZ/R RELAIS DE LA COLLINE JN18 ENTREE 145.650 MHZ 10W HB9CV CTCSS 88.5 "
            "QRV TOUS LES SOIRS 73 DE F4XYZ BONNE ECOUTE");
        QString long2 = long1;
        // Index 53 is the « 1 » of « 10W », hence the 54th character in the row below.
        long2[53] = QLatin1Char('2'); // « 10W » heard as « 20W »

        // A long message is quoted in part: 12 characters on each side of the difference, with « …
        // » where the text was cut off.
        QTest::newRow("one character of a long message, with its place")
            << long1 << 20 << 800 << page << long2 << QStringList() << false << 0.0 << false
            << QStringLiteral("1 différence dans le message, 54e caractère : « 2 » entendu au "
                              "lieu de « 1 » (… 145.650 MHZ [2]0W HB9CV CTC …)")
            << QStringLiteral("54:1:2") << QStringList();
        // The whole prosign counts as one character, the ninth, however long its code is in print.
        // Nothing was expected there, so the middle field of `9::<...-.->` is empty.
        QTest::newRow("a prosign after the message is a difference")
            << "N0CALL/B" << 20 << 800 << page << QStringLiteral("N0CALL/B") + sk
            << QStringList{"...-.-"} << false << 0.0 << false
            << QStringLiteral("1 différence dans le message, 9e caractère : « <...-.-> » en trop "
                              "(N0CALL/B[<...-.->])")
            << QStringLiteral("9::<...-.->") << QStringList();
        // With no message to compare, the prosign is shown by its code but is not a difference,
        // and the result still conforms.
        QTest::newRow("a prosign even when no message is expected")
            << "" << 20 << 800 << page << sk << QStringList{"........"} << false << 0.0 << true
            << QStringLiteral("Aucune différence dans ce qui est vérifié : <........>, 20 WPM "
                              "(réglé : 20), 800 Hz (réglé : 800) ; non vérifié : le message "
                              "(la page n'en a pas)")
            << QString() << QStringList{"message"};
        // A tone of 0 means that none is expected. The measured 800 Hz is still printed, without «
        // réglé », and the field is listed as unchecked.
        QTest::newRow("the speed alone, from the command line")
            << "" << 20 << 0 << values << "N0CALL" << QStringList() << false << 0.0 << true
            << QStringLiteral("Aucune différence dans ce qui est vérifié : N0CALL, 20 WPM "
                              "(réglé : 20), 800 Hz ; non vérifié : le message (aucun attendu), "
                              "la tonalité")
            << QString() << QStringList{"message", "toneHz"};
        // judged() sets the measured speed to 20, so it is the expected 30 that makes the
        // difference here.
        QTest::newRow("command line wording, no page")
            << "N0CALL" << 30 << 800 << values << "N0CALL" << QStringList() << false << 0.0 << false
            << QStringLiteral("20,0 WPM mesurés, 30 WPM attendus") << QStringLiteral("wpm")
            << QStringList();
        // What was heard is the beginning of what was expected. The missing « QRV » is not counted
        // as a difference, yet the result does not conform: a cut message is neither a match nor a
        // mismatch.
        QTest::newRow("a message cut by the end of the listening")
            << "DE F4XYZ/P QRV" << 20 << 800 << values << "DE F4XYZ/P" << QStringList() << true
            << 0.0 << false
            << QStringLiteral("Message coupé : « DE F4XYZ/P » entendu, la fin manque (l'écoute "
                              "s'est arrêtée pendant un caractère)")
            << QString() << QStringList();
        // The steady tone takes the place of the « Rien d'entendu » line, although no character
        // was heard.
        QTest::newRow("a steady tone is not Morse")
            << "N0CALL" << 20 << 800 << page << "" << QStringList() << false << 88.5 << false
            << QStringLiteral("Tonalité continue à 88,5 Hz : ce n'est pas du Morse") << QString()
            << QStringList();
    }
    void judged()
    {
        QFETCH(QString, expected);
        QFETCH(int, wpm);
        QFETCH(int, tone);
        QFETCH(int, by);
        QFETCH(QString, heard);
        QFETCH(QStringList, codes);
        QFETCH(bool, cut);
        QFETCH(double, steady);
        QFETCH(bool, conforms);
        QFETCH(QString, text);
        QFETCH(QString, differences);
        QFETCH(QStringList, unchecked);
        MorseHearing h;
        h.text = heard;
        // Measured speed and tone are the same for all rows; a row gets a speed or tone
        // difference, or none, through what it expects.
        h.wordsPerMinute = 20;
        h.toneHz = 800;
        // Derived from the text, so the steady tone row, with no text, counts as nothing heard.
        h.anything = !heard.isEmpty();
        h.unnamedCodes = codes;
        h.cut = cut;
        h.steadyToneHz = steady;
        const Verdict v = judgeMorse({expected, wpm, tone, ExpectedBy(by)}, h);
        QCOMPARE(v.text, text);
        QCOMPARE(v.conforms, conforms);
        QCOMPARE(v.cut, cut);
        // Reads as an implication: a line that opens with « Conforme » must have nothing left
        // unchecked.
        QVERIFY(!v.text.startsWith(QStringLiteral("Conforme")) || v.uncheckedFields.isEmpty());
        QStringList found;
        // Text differences come first, then the names of the differing values, and the expected
        // column must follow that order. The two texts go into one arg() call, so a `%` in the
        // first cannot be taken for a place marker.
        for (const TextDifference &d : v.textDifferences)
            found << QStringLiteral("%1:%2:%3").arg(d.position).arg(d.expected, d.heard);
        for (const ValueDifference &d : v.valueDifferences)
            found << d.field;
        QCOMPARE(found.join(QLatin1Char(';')), differences);
        QCOMPARE(v.uncheckedFields, unchecked);
    }

    void tone_data()
    {
        // The name of a table entry, not a number: « 1750 Eu Tone » is looked up as it stands.
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("steady");
        QTest::addColumn<double>("hz");
        QTest::addColumn<bool>("conforms");
        QTest::addColumn<QString>("text");
        QTest::newRow("match") << "88.5" << true << 88.47 << true
                               << QStringLiteral(
                                      "Conforme : 88,5 Hz (mesuré : 88,47 Hz, écart -0,03 Hz)");
        QTest::newRow("other entry") << "91.5" << true << 88.47 << false
                                     << QStringLiteral("88,5 Hz mesurés, la page indique 91,5 Hz");
        // The two entries are only 0.9 Hz apart. 254.12 is 0.88 Hz from 255 and must not pass for
        // it.
        QTest::newRow("254.1 is not 255")
            << "255" << true << 254.12 << false
            << QStringLiteral("254,1 Hz mesurés, la page indique 255,0 Hz");
        // Expecting the nearest entry is not enough: 15 Hz away is still a difference.
        QTest::newRow("nearest but too far")
            << "1750 Eu Tone" << true << 1765.0 << false
            << QStringLiteral("1765,0 Hz mesurés, la page indique 1750 Hz");
        // The deviation, -0.0001 Hz, rounds to zero and must lose its sign.
        QTest::newRow("no negative zero")
            << "88.5" << true << 88.4999 << true
            << QStringLiteral("Conforme : 88,5 Hz (mesuré : 88,50 Hz, écart 0,00 Hz)");
        // The frequency equals the expected one on purpose: without a steady tone it must not
        // count.
        QTest::newRow("no steady tone")
            << "88.5" << false << 88.5 << false
            << QStringLiteral("Rien d'entendu : aucune tonalité stable");
    }
    void tone()
    {
        QFETCH(QString, expected);
        QFETCH(bool, steady);
        QFETCH(double, hz);
        QFETCH(bool, conforms);
        QFETCH(QString, text);
        ToneMeter::Reading r;
        r.steady = steady;
        r.hz = hz;
        // Each value builds on the one before: position, then its table frequency, then the
        // deviation, measured minus table. 88.47 against 88.5 gives -0.03.
        r.nearestPosition = ToneMeter::nearestPosition(hz);
        r.nearestHz = ToneMeter::tableHz(r.nearestPosition);
        r.deviationHz = hz - r.nearestHz;
        const Verdict v = compareTone(Ctcss::findTone(expected), r);
        QCOMPARE(v.text, text);
        QCOMPARE(v.conforms, conforms);
        QCOMPARE(v.heard, steady);
    }

    // What the meter cannot vouch for never reads « Conforme ».
    void toneInDoubt_data()
    {
        QTest::addColumn<double>("hz");
        QTest::addColumn<bool>("outside");
        QTest::addColumn<double>("secondHz"); // -1: none
        QTest::addColumn<QString>("other");   // another entry as near; empty: none
        QTest::addColumn<QString>("text");
        QTest::newRow("a second tone")
            << 255.0 << false << 100.0 << QString()
            << QStringLiteral("deux tonalités entendues : 255,0 Hz et 100,0 Hz");
        // 254.55 is 0.45 Hz from both entries. It is printed with two decimals, since one would
        // hide that it lies halfway.
        QTest::newRow("between two entries")
            << 254.55 << false << -1.0 << QStringLiteral("254.1")
            << QStringLiteral("254,55 Hz mesurés, à mi-chemin entre 255,0 Hz et 254,1 Hz : "
                              "lecture ambiguë");
    }
    void toneInDoubt()
    {
        QFETCH(double, hz);
        QFETCH(bool, outside);
        QFETCH(double, secondHz);
        QFETCH(QString, other);
        QFETCH(QString, text);
        ToneMeter::Reading r;
        r.steady = true;
        r.hz = hz;
        // 255 is both the nearest entry and the one expected, so only the doubt can keep the
        // verdict from conforming.
        r.nearestPosition = Ctcss::findTone(QStringLiteral("255"));
        r.nearestHz = 255;
        r.deviationHz = hz - 255;
        r.outsideRange = outside;
        // The -1 of a row without a second tone becomes a false flag and 0 Hz.
        r.secondTone = secondHz >= 0;
        r.secondHz = std::max(secondHz, 0.0);
        r.otherPosition = other.isEmpty() ? -1 : Ctcss::findTone(other);
        const Verdict v = compareTone(r.nearestPosition, r);
        // A doubtful reading still counts as heard, unlike one outside the range.
        QVERIFY(v.heard);
        QVERIFY(!v.conforms);
        QCOMPARE(v.text, text);
    }

    // A tone outside the range measured (mains hum, a whistle) is no
    // KESTA23's: nothing usable was heard, whatever was expected. It used to
    // be a difference here while kesta-cli said nothing usable (exit 3): the
    // window and kesta-cli now follow kesta-cli's documented rule.
    void toneOutsideTheRange_data()
    {
        QTest::addColumn<double>("hz");
        QTest::addColumn<int>("expected"); // a table position; -1: none
        QTest::newRow("below, 55 expected 60") << 55.0 << Ctcss::findTone(QStringLiteral("60"));
        // With no expected entry, the verdict must be the same as with one.
        QTest::newRow("hum, nothing expected") << 50.0 << -1;
        QTest::newRow("above") << 3700.0 << Ctcss::findTone(QStringLiteral("255"));
    }
    void toneOutsideTheRange()
    {
        QFETCH(double, hz);
        QFETCH(int, expected);
        ToneMeter::Reading r;
        r.steady = true;
        r.hz = hz;
        r.nearestPosition = ToneMeter::nearestPosition(hz);
        r.nearestHz = ToneMeter::tableHz(r.nearestPosition);
        r.deviationHz = hz - r.nearestHz;
        // Set by hand, as the rest of the reading looks normal: it is steady and has a nearest
        // entry. This flag is what must make it unusable.
        r.outsideRange = true;
        QVERIFY(!r.usable());
        const Verdict v = compareTone(expected, r);
        QVERIFY(!v.heard);
        QVERIFY(!v.conforms);
        QVERIFY(v.differences.isEmpty());
        // Only the two ends of the sentence are checked, the measured frequency between them is
        // not. The full line is printed on failure.
        QVERIFY2(v.text.startsWith(QStringLiteral("Rien d'utilisable entendu : ")) &&
                     v.text.endsWith(QStringLiteral(" Hz mesurés, hors de la plage mesurée (60 à "
                                                    "3600 Hz)")),
                 qPrintable(v.text));
    }

    void differing_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("heard");
        // Indexes into the text heard, counted from 0, unlike the positions of the verdict: the
        // changed « P » is 7 here and « 8e » there.
        QTest::addColumn<QList<int>>("marked");
        QTest::newRow("same, case aside") << "N0CALL/B"
                                          << "n0call/b" << QList<int>{};
        QTest::newRow("one changed") << "N0CALL/B"
                                     << "N0CALL/P" << QList<int>{7};
        QTest::newRow("one more") << "N0CALL"
                                  << "N0CALLE" << QList<int>{6};
        // A missing character has no place in the text heard, so nothing is marked: an empty list
        // does not mean that the texts are equal.
        QTest::newRow("one missing") << "N0CALL/B"
                                     << "N0CAL/B" << QList<int>{};
        QTest::newRow("nothing expected") << ""
                                          << "AB" << QList<int>{0, 1};
    }
    void differing()
    {
        QFETCH(QString, expected);
        QFETCH(QString, heard);
        QFETCH(QList<int>, marked);
        QCOMPARE(differingCharacters(expected, heard), marked);
    }

    void distance_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("distance");
        QTest::newRow("same") << "CQ DE"
                              << "CQ DE" << 0;
        QTest::newRow("empty") << ""
                               << "CQ" << 2;
        QTest::newRow("substitution") << "CQ"
                                      << "CM" << 1;
        // Dropping the first « T » and adding an « S » takes 2 steps; compared place by place, all
        // four letters would differ.
        QTest::newRow("insertion and deletion") << "TEST"
                                                << "ESTS" << 2;
    }
    void distance()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, distance);
        // The distance must not depend on which text comes first.
        QCOMPARE(editDistance(a, b), distance);
        QCOMPARE(editDistance(b, a), distance);
    }
};

// Runs without an application object, so a test added here cannot rely on an event loop.
QTEST_APPLESS_MAIN(tst_Verdict)
#include "tst_verdict.moc"
