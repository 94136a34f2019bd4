/*
 * Checks how text becomes Morse timing: the code of each character, the layout of marks and gaps
 * in a Morse::Keying, and the conversion of its units to milliseconds, samples and French display
 * text. One unit is the length of a dot; a dash is 3, the gap inside a character 1, between
 * characters 3 and between words 7. A hand-written code table serves as reference, and results are
 * also held against the Keyer functions, so that what is timed is what gets uploaded.
 */
#include "KeyerEncoding.h"
#include "Morse.h"

#include <QTest>

namespace {

// International Morse code written out once more, from the ITU table, apart
// from the program's own.
const QList<QPair<QChar, QString>> &referenceCode()
{
    // Built on the first call and kept, so the returned reference stays valid. Letters appear as
    // capitals only; code_data derives the small ones.
    static const QList<QPair<QChar, QString>> table = {
        {'A', ".-"},      {'B', "-..."},   {'C', "-.-."},   {'D', "-.."},    {'E', "."},
        {'F', "..-."},    {'G', "--."},    {'H', "...."},   {'I', ".."},     {'J', ".---"},
        {'K', "-.-"},     {'L', ".-.."},   {'M', "--"},     {'N', "-."},     {'O', "---"},
        {'P', ".--."},    {'Q', "--.-"},   {'R', ".-."},    {'S', "..."},    {'T', "-"},
        {'U', "..-"},     {'V', "...-"},   {'W', ".--"},    {'X', "-..-"},   {'Y', "-.--"},
        {'Z', "--.."},    {'1', ".----"},  {'2', "..---"},  {'3', "...--"},  {'4', "....-"},
        {'5', "....."},   {'6', "-...."},  {'7', "--..."},  {'8', "---.."},  {'9', "----."},
        {'0', "-----"},   {'.', ".-.-.-"}, {',', "--..--"}, {':', "---..."}, {'?', "..--.."},
        {'\'', ".----."}, {'-', "-....-"}, {'/', "-..-."},  {'(', "-.--."},  {')', "-.--.-"},
        {'"', ".-..-."},
    };
    return table;
}

// `text` with its underscores as no-break spaces.
QString nbsp(const char *text)
{
    // Underscores make the no-break spaces visible in the expected strings. The comparison is
    // exact, so an ordinary space in such a place fails the test.
    return QString::fromUtf8(text).replace(QLatin1Char('_'), QChar(0x00A0));
}

// The units of one character's marks and the gaps inside it.
int characterUnits(const QString &code)
{
    // There is one gap fewer than there are marks. "-----" gives 4 gaps and 5 * 3 units of marks,
    // 19 in all. The code must not be empty, or the result would be -1.
    int units = int(code.size()) - 1;
    for (const QChar c : code)
        units += c == QLatin1Char('-') ? 3 : 1;
    return units;
}

} // namespace

class tst_Morse : public QObject
{
    Q_OBJECT

private slots:
    void code_data()
    {
        QTest::addColumn<QChar>("character");
        QTest::addColumn<QString>("expected");
        for (const auto &[c, dots] : referenceCode()) {
            QTest::addRow("%c", c.toLatin1()) << c << dots;
            // Small letters must have the same code as their capitals.
            if (c.isLetter())
                QTest::addRow("%c", c.toLower().toLatin1()) << c.toLower() << dots;
        }
    }
    void code()
    {
        QFETCH(QChar, character);
        QFETCH(QString, expected);
        QCOMPARE(Morse::code(character), expected);
    }

    // Exactly the characters a keyer accepts have a code (the space is a gap).
    void codedCharactersAreTheAcceptedOnes()
    {
        for (char16_t u = 0; u < 0x180; ++u) {
            const QChar c(u);
            const bool coded = !Morse::code(c).isEmpty();
            const bool accepted = Keyer::isAllowedCharacter(c) && c != QLatin1Char(' ');
            QVERIFY2(coded == accepted, qPrintable(QStringLiteral("U+%1").arg(int(u), 4, 16)));
        }
    }

    // PARIS is 11 + 5 + 7 + 3 + 5 units for its letters and 4 gaps of 3, so 43. No gap is counted
    // after the last character. A run of spaces makes one word gap, and a refused character
    // disappears without leaving a gap, so E!E equals EE.
    void units_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("units");
        QTest::newRow("PARIS") << QStringLiteral("PARIS") << 43;
        QTest::newRow("lower case") << QStringLiteral("paris") << 43;
        QTest::newRow("spaces around") << QStringLiteral("   PARIS \t ") << 43;
        QTest::newRow("E") << QStringLiteral("E") << 1;
        QTest::newRow("T") << QStringLiteral("T") << 3;
        QTest::newRow("two characters") << QStringLiteral("EE") << 1 + 3 + 1;
        QTest::newRow("two words") << QStringLiteral("E E") << 1 + 7 + 1;
        QTest::newRow("a run of spaces") << QStringLiteral("E     T") << 1 + 7 + 3;
        QTest::newRow("PARIS twice") << QStringLiteral("PARIS PARIS") << 43 + 7 + 43;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("blank") << QStringLiteral("    ") << 0;
        QTest::newRow("refused only") << QStringLiteral("!! é") << 0;
        QTest::newRow("refused dropped") << QStringLiteral("E!E") << 1 + 3 + 1;
        const QString longest(Keyer::MaxMessageLength + 8, QLatin1Char('0'));
        // Each of the 192 zeros takes 19 units and a gap of 3, less the gap after the last: 192 *
        // 22 - 3 = 4221, the length reused by the timing rows below.
        QTest::newRow("cut at 192")
            << longest << Keyer::MaxMessageLength * (characterUnits("-----") + 3) - 3;
    }
    void units()
    {
        QFETCH(QString, text);
        QFETCH(int, units);
        const Morse::Keying keying(text);
        QCOMPARE(keying.units(), units);
        QCOMPARE(keying.isEmpty(), units == 0);
        // What is keyed is what the upload sends.
        const QByteArray block = Keyer::PadMessage(text);
        // No zero byte is found when the block is full, or when the text is blank and the block
        // empty; the whole array is compared then.
        const qsizetype padding = block.indexOf('\0');
        QCOMPARE(keying.text().toLatin1(), padding < 0 ? block : block.left(padding));
    }

    // Every mark in place, checked against the code table and the gaps.
    void marks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("CQ DE F1ABC") << QStringLiteral("CQ DE F1ABC");
        QTest::newRow("punctuation") << QStringLiteral("(73): \"ok\"? 'a-b/c.d,e'");
        QTest::newRow("spaces") << QStringLiteral(" A  B   C ");
    }
    void marks()
    {
        QFETCH(QString, text);
        const Morse::Keying keying(text);
        const QString trimmed = text.trimmed();
        // The rows hold only accepted characters, so trimming alone must give the keyed text, with
        // letter case and repeated spaces kept. The size check below also guards the indexing in
        // the loop.
        QCOMPARE(keying.text(), trimmed);
        QCOMPARE(keying.characters().size(), trimmed.size());

        // m walks once through all the marks while at counts units from the start. In "A  B   C",
        // A covers 0 to 5, B starts at 5 + 7 = 12 and ends at 21, and C starts at 28.
        qsizetype m = 0;
        int at = 0;
        bool gap = false;
        bool word = false;
        for (int i = 0; i < trimmed.size(); ++i) {
            const Morse::Character &c = keying.characters()[i];
            QCOMPARE(c.character, trimmed[i]);
            if (trimmed[i] == QLatin1Char(' ')) {
                word = true;
                continue;
            }
            // The gap is added only when the next character arrives, so neither the first nor the
            // last one gets an extra gap, and several spaces count once.
            if (gap)
                at += word ? 7 : 3;
            gap = true;
            word = false;
            QCOMPARE(c.start, at);
            QString dots;
            // Takes the marks that carry this character's index; they must follow each other in
            // text order for m to advance correctly.
            for (int e = 0; m < keying.marks().size() && keying.marks()[m].character == i; ++e) {
                const Morse::Mark &mark = keying.marks()[m++];
                if (e > 0)
                    at += 1;
                QCOMPARE(mark.start, at);
                dots += mark.length == 3 ? QLatin1Char('-') : QLatin1Char('.');
                QVERIFY(mark.length == 1 || mark.length == 3);
                at += mark.length;
            }
            QCOMPARE(dots, Morse::code(trimmed[i]));
            QCOMPARE(c.code, dots);
            QCOMPARE(c.end, at);
            QCOMPARE(keying.characterAt(c.start), i);
            // end is exclusive, so half a unit before it still belongs to this character.
            QCOMPARE(keying.characterAt(c.end - 0.5), i);
        }
        // A mark left over would belong to a space or be out of order.
        QCOMPARE(m, keying.marks().size());
        QCOMPARE(keying.units(), at);
    }

    // One unit lasts 1200 / wpm milliseconds, which at 48 000 samples per second is 57 600 / wpm
    // samples. PARIS at 20 gives 43 * 60 = 2580 ms and 43 * 2880 = 123 840 samples.
    void timing_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<int>("wpm");
        QTest::addColumn<double>("ms");
        QTest::addColumn<qint64>("samples");
        QTest::newRow("PARIS at 20") << 43 << 20 << 2580.0 << qint64(123840);
        QTest::newRow("a dit at 50") << 1 << 50 << 24.0 << qint64(1152);
        // 57600 / 7 = 8228.57...: rounded up; 43 * 57600 / 13 = 190523.07: down.
        QTest::newRow("a dit at 7") << 1 << 7 << 1200.0 / 7 << qint64(8229);
        QTest::newRow("PARIS at 13") << 43 << 13 << 43 * 1200.0 / 13 << qint64(190523);
        // Multiplying 4221 by 1200 and by 48 000 passes 243 thousand million, beyond 32 bits, so
        // this row would expose such an int product.
        QTest::newRow("longest at 5") << 4221 << 5 << 1013040.0 << qint64(48625920);
    }
    void timing()
    {
        QFETCH(int, units);
        QFETCH(int, wpm);
        QFETCH(double, ms);
        QFETCH(qint64, samples);
        QCOMPARE(Morse::durationMs(units, wpm), ms);
        QCOMPARE(Morse::sampleAt(units, wpm, 48000), samples);
    }

    // The interval is in minutes and the share is duration over interval: 210 units at 20 WPM last
    // 12.6 s, which is 1.4 % of 900 s. Without an interval or without units, the share text is
    // empty.
    void texts_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<int>("wpm");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("airTime");
        QTest::newRow("12,6 s in 15 min")
            << 210 << 20 << 15 << nbsp("Durée du message_: 12,6_s_à_20_WPM")
            << nbsp("soit 1,4_% du temps d'émission");
        QTest::newRow("no interval")
            << 43 << 20 << 0 << nbsp("Durée du message_: 2,6_s_à_20_WPM") << QString();
        QTest::newRow("minutes") << 4221 << 5 << 60
                                 << nbsp("Durée du message_: 16_min_53,0_s_à_5_WPM")
                                 << nbsp("soit 28,1_% du temps d'émission");
        // 1999 units of 30 ms are 59.97 s. Rounding to tenths has to come before the split into
        // minutes, or this would read 60,0 s.
        QTest::newRow("59,96 s shows as a minute")
            << 1999 << 40 << 5 << nbsp("Durée du message_: 1_min_0,0_s_à_40_WPM")
            << nbsp("soit 20,0_% du temps d'émission");
        QTest::newRow("longer than the interval")
            << 2000 << 20 << 1 << nbsp("Durée du message_: 2_min_0,0_s_à_20_WPM")
            << nbsp("soit 200,0_% du temps d'émission");
        QTest::newRow("a dit in 99 h 59")
            << 1 << 50 << 5999 << nbsp("Durée du message_: 0,0_s_à_50_WPM")
            << nbsp("soit moins de 0,1_% du temps d'émission");
        QTest::newRow("empty") << 0 << 20 << 15 << nbsp("Durée du message_: 0,0_s_à_20_WPM")
                               << QString();
    }
    void texts()
    {
        QFETCH(int, units);
        QFETCH(int, wpm);
        QFETCH(int, interval);
        QFETCH(QString, duration);
        QFETCH(QString, airTime);
        QCOMPARE(Morse::durationText(units, wpm), duration);
        QCOMPARE(Morse::airTimeText(units, wpm, interval), airTime);
    }

    void describe_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("description");
        // The units are 27 for CQ, 7 for the gap and 11 for DE, so 45 * 60 ms = 2.7 s. Letters are
        // shown as capitals, and the two spaces are named once.
        QTest::newRow("two words")
            << QStringLiteral(" cq  de ")
            << nbsp("Durée du message_: 2,7_s_à_20_WPM. C : -.-. ; Q : --.- ; espace ; D : "
                    "-.. ; E : .");
        QTest::newRow("empty") << QString() << QStringLiteral("Aucun texte à manipuler.");
    }
    void describe()
    {
        QFETCH(QString, text);
        QFETCH(QString, description);
        QCOMPARE(Morse::describe(Morse::Keying(text), 20), description);
    }
};

// Creates a QCoreApplication but no GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(tst_Morse)
#include "tst_morse.moc"
