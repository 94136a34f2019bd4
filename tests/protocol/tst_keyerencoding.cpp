/*
 * Pins the bytes that the Keyer functions build for a keyer module: the padded text block, the
 * three text frames cut from it, the parameter frames and the wake-up frame. Message tests go from
 * raw text through filtering and padding to the frames; parameter tests go from settings to bytes,
 * with two-byte numbers low byte first. Expected bytes are written out by hand. The tone's half
 * period is also recomputed by two helpers, because rounding at 64-bit precision decides the value
 * sent. The tests share no state, so their order does not matter.
 */
#include "KeyerEncoding.h"
#include "Limits.h"

#include "Frames.h"

#include <QTest>

#include <limits>

namespace {

using Frames::bytes;

// A second, independent reading of the tone's half period: each step is an
// exact quotient of 128-bit integers, rounded to a 64-bit significand by
// comparing the remainder with half the divisor.
#ifdef __SIZEOF_INT128__
using UInt128 = unsigned __int128;

// A positive number held as an integer times a power of two. After roundQuotient, m lies between
// 2^63 and 2^64 - 1, so it has exactly 64 significant bits; the 128-bit storage leaves room to
// multiply it before the next rounding.
struct Significand
{
    UInt128 m;
    int e; // value = m * 2^e
};

// Returns n / d * 2^e rounded to 64 significant bits, ties to even. Both n and d must be nonzero:
// d divides, and a zero n would keep the second loop running for ever. For n = 1 and d = 800, n is
// doubled 73 times, since 2^73 / 800 is the first quotient to reach 2^63, and e ends at -73.
Significand roundQuotient(UInt128 n, UInt128 d, int e)
{
    const UInt128 low = UInt128(1) << 63;
    const UInt128 high = UInt128(1) << 64;
    // Doubling the divisor halves the quotient, so e goes up by one to keep the value. Scaling
    // before the division leaves the lost bits in the remainder, where the rounding below can see
    // them.
    while (n / d >= high) {
        d <<= 1;
        ++e;
    }
    // n stays below 2^64 * d here, so with divisors up to 3000 it fits easily in 128 bits.
    while (n / d < low) {
        n <<= 1;
        --e;
    }
    UInt128 q = n / d;
    const UInt128 r = n % d;
    // Above half the divisor rounds up; exactly half rounds up only when q is odd, which makes the
    // result even.
    if (2 * r > d || (2 * r == d && (q & 1))) {
        // Rounding up can carry out of 64 bits: 2^64 - 1 becomes 2^64, which is halved to 2^63
        // with e raised to match. The bit shifted out is zero, so nothing is lost.
        if (++q == high) {
            q >>= 1;
            ++e;
        }
    }
    return {q, e};
}

// Rounds after each of the three steps, then drops the fraction. One exact division would miss the
// effect: for 1000 the rounded reciprocal lands slightly low, the result stays just under 500 and
// truncates to 499. f must be positive.
int referenceHalfPeriod(int f)
{
    Significand x = roundQuotient(1, UInt128(f), 0); // 1 / f
    // The product stays under 2^84, because m is below 2^64 and 1 000 000 is below 2^20.
    x = roundQuotient(x.m * 1000000u, 1, x.e);       // * 1 000 000
    x = roundQuotient(x.m, 2, x.e);                  // / 2
    // A value of 625 lies between 2^9 and 2^10, so its 64-bit m comes with e = -54, and shifting
    // right by 54 leaves 625.
    return int(x.e >= 0 ? x.m << x.e : x.m >> -x.e); // truncated
}
#endif

// Where long double is the x87 extended format, the processor itself.
int hardwareHalfPeriod(int f)
{
    // volatile forces the value to be read at run time, so the compiler cannot fold the division
    // and the processor does the rounding.
    volatile long double hz = f;
    long double x = 1.0L / hz;
    x = x * 1000000.0L;
    x = x / 2.0L;
    return int(x);
}

} // namespace

// Functions ending in _data fill a table, and Qt Test then runs the function of the same name once
// per row, where QFETCH reads the columns. QCOMPARE and QVERIFY leave the test function on
// failure, so an earlier check can guard a later one.
class tst_KeyerEncoding : public QObject
{
    Q_OBJECT

private slots:
    void padMessage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("message"); // the block without its padding

        const QString full = QString(Keyer::MaxMessageLength, QLatin1Char('E'));
        QTest::newRow("CQ") << QStringLiteral("CQ") << QByteArray("CQ");
        QTest::newRow("trimmed, inner spaces kept")
            << QStringLiteral("   CQ  DE F1ABC  ") << QByteArray("CQ  DE F1ABC");
        QTest::newRow("exactly 192") << full << full.toLatin1();
        // Trimming has to come before the cut: cutting these 196 characters first would keep the
        // two leading spaces and only 190 of the letters.
        QTest::newRow("192 after trimming")
            << (QStringLiteral("  ") + full + QStringLiteral("  ")) << full.toLatin1();
        QTest::newRow("longer text is cut") << (full + QStringLiteral("XYZ")) << full.toLatin1();
        QTest::newRow("punctuation") << QStringLiteral("\"QRV?\" (1,2-3/4.5:6) 'K'")
                                     << QByteArray("\"QRV?\" (1,2-3/4.5:6) 'K'");
        // Nothing a module cannot key reaches a frame, least of all the
        // frame start '|' or a character beyond one byte.
        QTest::newRow("refused characters dropped")
            << QStringLiteral("Été | 73 ! € \t\nDX") << QByteArray("t  73   DX");
    }
    // Splits the block at the length of the expected text: the text before it, nothing but zero
    // bytes after it. For CQ that is 2 bytes and 190 zeros; a text of 192 leaves no zero at all.
    // The spaces on both sides of a dropped character stay, which is why "t" and "73" end up two
    // spaces apart.
    void padMessage()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, message);
        const QByteArray block = Keyer::PadMessage(text);
        QCOMPARE(block.size(), qsizetype(Keyer::MaxMessageLength));
        QCOMPARE(block.left(message.size()), message);
        QCOMPARE(block.mid(message.size()),
                 QByteArray(Keyer::MaxMessageLength - message.size(), '\0'));
    }

    // Text with nothing left to key gives an empty array, not 192 zero bytes, so a caller can tell
    // it from a real block. The last row needs refused characters dropped before that is decided.
    void padMessageBlank_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces") << QStringLiteral("     ");
        QTest::newRow("control characters") << QStringLiteral(" \t\r\n ");
        QTest::newRow("only refused characters") << QStringLiteral("é!€");
    }
    void padMessageBlank()
    {
        QFETCH(QString, text);
        QVERIFY(Keyer::PadMessage(text).isEmpty());
    }

    // Frame numbers start at 1. A frame is the byte 0x7C and 64 bytes of the block, so CQ leaves
    // 62 zeros in the first; the other two are still built, with only zeros after their first
    // byte.
    void chunkFramesOfCQ()
    {
        const QByteArray block = Keyer::PadMessage(QStringLiteral("CQ"));
        QCOMPARE(Keyer::ChunkFrame(block, 1), bytes({0x7C, 0x43, 0x51}) + QByteArray(62, '\0'));
        QCOMPARE(Keyer::ChunkFrame(block, 2), bytes({0x7C}) + QByteArray(64, '\0'));
        QCOMPARE(Keyer::ChunkFrame(block, 3), bytes({0x7C}) + QByteArray(64, '\0'));
    }

    // Every byte of the block goes out once, in order, in the three frames.
    void chunkFramesCarryTheBlock()
    {
        QString text;
        // The letters repeat every 26 places, which does not divide 64, so the three parts start
        // with A, M and Y. A repeated or swapped part would show up.
        for (int i = 0; i < Keyer::MaxMessageLength; ++i)
            text.append(QLatin1Char(char('A' + i % 26)));
        const QByteArray block = Keyer::PadMessage(text);
        QByteArray joined;
        for (int k = 1; k <= Keyer::TextFrameCount; ++k) {
            const QByteArray frame = Keyer::ChunkFrame(block, k);
            // The size comes first, since at(0) needs a frame that is not empty.
            QCOMPARE(frame.size(), qsizetype(Keyer::TextFrameLength));
            QCOMPARE(quint8(frame.at(0)), quint8(0x7C));
            joined += frame.mid(1);
        }
        QCOMPARE(joined, block);
    }

    // The half period is 500 000 / hz with the fraction dropped: 900 gives 555.56, so 555. Whole
    // quotients are the delicate ones, as an error just below a whole number costs one: 800 still
    // gives 625, while 1000 and 2000 end one lower.
    void toneHalfPeriod_data()
    {
        QTest::addColumn<int>("hz");
        QTest::addColumn<int>("halfPeriod");
        QTest::newRow("800") << 800 << 625;
        QTest::newRow("900") << 900 << 555;
        QTest::newRow("1000, not 500") << 1000 << 499;
        QTest::newRow("1200") << 1200 << 416;
        QTest::newRow("1500") << 1500 << 333;
        QTest::newRow("2000, not 250") << 2000 << 249;
        QTest::newRow("2500") << 2500 << 200;
        QTest::newRow("3000") << 3000 << 166;
    }
    void toneHalfPeriod()
    {
        QFETCH(int, hz);
        QFETCH(int, halfPeriod);
        QCOMPARE(int(Keyer::ToneHalfPeriod(hz)), halfPeriod);
    }

    // What the keyers really emit: 500 000 / half period, not the page's value.
    void emittedTone_data()
    {
        QTest::addColumn<int>("pageHz");
        QTest::addColumn<double>("emittedHz");
        QTest::newRow("800 exactly") << 800 << 800.0;
        QTest::newRow("1000 is 1002.0") << 1000 << 500000.0 / 499;
        QTest::newRow("3000 is 3012.0") << 3000 << 500000.0 / 166;
        // No tone must come out as exactly 0, not as a division by some half period.
        QTest::newRow("no tone") << 0 << 0.0;
    }
    void emittedTone()
    {
        QFETCH(int, pageHz);
        QFETCH(double, emittedHz);
        QCOMPARE(Keyer::emittedToneHz(pageHz), emittedHz);
        // 500 000 / 166 is 3012.048..., so one decimal reads 3012.0.
        if (pageHz == 3000)
            QCOMPARE(QString::number(Keyer::emittedToneHz(pageHz), 'f', 1),
                     QStringLiteral("3012.0"));
    }

    // The whole range of the tone field, against readings made another way.
    void toneHalfPeriodWholeRange()
    {
        int differences = 0;
        for (int f = 800; f <= 3000; ++f) {
            const int got = Keyer::ToneHalfPeriod(f);
#ifdef __SIZEOF_INT128__
            QVERIFY2(got == referenceHalfPeriod(f), qPrintable(QString::number(f)));
#endif
            // Where long double has another precision, for instance that of double, the
            // intermediate roundings differ and this comparison would prove nothing.
            if constexpr (std::numeric_limits<long double>::digits == 64)
                QVERIFY2(got == hardwareHalfPeriod(f), qPrintable(QString::number(f)));
            // Integer division gives the true floor. The loop tolerates a difference only at 1000
            // and 2000, and the count afterwards requires both to occur.
            if (got != 500000 / f) {
                ++differences;
                QVERIFY2(f == 1000 || f == 2000, qPrintable(QString::number(f)));
            }
        }
        QCOMPARE(differences, 2);
    }

    // After 0x7C come the half period, 0xC0 in every row, the speed, and the interval as a total
    // in minutes. 800 Hz gives 625 = 0x0271, sent as 71 02; 99 h 59 gives 99 * 60 + 59 = 5999 =
    // 0x176F, sent as 6F 17.
    void parameterHead_data()
    {
        QTest::addColumn<int>("hz");
        QTest::addColumn<int>("wpm");
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("defaults") << 800 << 20 << 0 << 15
                                  << bytes({0x7C, 0x71, 0x02, 0xC0, 0x14, 0x0F, 0x00});
        QTest::newRow("1 h 30") << 800 << 20 << 1 << 30
                                << bytes({0x7C, 0x71, 0x02, 0xC0, 0x14, 0x5A, 0x00});
        QTest::newRow("99 h 59") << 800 << 20 << 99 << 59
                                 << bytes({0x7C, 0x71, 0x02, 0xC0, 0x14, 0x6F, 0x17});
        QTest::newRow("1000 Hz, 2 h 05")
            << 1000 << 20 << 2 << 5 << bytes({0x7C, 0xF3, 0x01, 0xC0, 0x14, 0x7D, 0x00});
        QTest::newRow("3000 Hz, 50 wpm, 0 h 0")
            << 3000 << 50 << 0 << 0 << bytes({0x7C, 0xA6, 0x00, 0xC0, 0x32, 0, 0});
        QTest::newRow("5 wpm") << 800 << 5 << 0 << 15
                               << bytes({0x7C, 0x71, 0x02, 0xC0, 0x05, 0x0F, 0x00});
    }
    void parameterHead()
    {
        QFETCH(int, hz);
        QFETCH(int, wpm);
        QFETCH(int, hours);
        QFETCH(int, minutes);
        QFETCH(QByteArray, head);
        QCOMPARE(Keyer::parameterHead({hz, wpm, hours, minutes}), head);
    }

    // The first tail byte packs the switches: K beep is 1, on demand 2, at start 4, beacon 8. The
    // second row therefore gives 1 + 2 + 8 = 0x0B. The second byte is the beacon beep's seconds,
    // unscaled.
    void idKeyerFrame_data()
    {
        QTest::addColumn<bool>("kBeep");
        QTest::addColumn<bool>("onDemand");
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<bool>("beacon");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("defaults") << false << false << false << false << 5 << bytes({0x00, 0x05});
        QTest::newRow("K beep, on demand, beacon")
            << true << true << false << true << 5 << bytes({0x0B, 0x05});
        QTest::newRow("at start only")
            << false << false << true << false << 5 << bytes({0x04, 0x05});
        QTest::newRow("all, 10 s") << true << true << true << true << 10 << bytes({0x0F, 0x0A});
    }
    void idKeyerFrame()
    {
        QFETCH(bool, kBeep);
        QFETCH(bool, onDemand);
        QFETCH(bool, atStart);
        QFETCH(bool, beacon);
        QFETCH(int, seconds);
        QFETCH(QByteArray, tail);
        // Tone, speed and interval are left alone, so the expected head also pins the struct's
        // defaults: 800 Hz, 20 wpm and 15 minutes.
        Keyer::IdKeyerSettings s;
        s.kBeep = kBeep;
        s.idOnDemand = onDemand;
        s.idAtStart = atStart;
        s.beaconBeep = beacon;
        s.beaconBeepSeconds = seconds;
        QCOMPARE(Keyer::idKeyerParameterFrame(s),
                 bytes({0x7C, 0x71, 0x02, 0xC0, 0x14, 0x0F, 0x00}) + tail);
    }

    // K beep adds 1 to the first tail byte, which is 0x06 without it. The last byte is the squelch
    // time in tenths of a second: 3.0 gives 30 = 0x1E, and 10 gives 100 = 0x64.
    void repeaterFrame_data()
    {
        QTest::addColumn<bool>("kBeep");
        QTest::addColumn<double>("squelch");
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("defaults") << false << 3.0 << bytes({0x06, 0x00, 0x1E});
        QTest::newRow("K beep") << true << 3.0 << bytes({0x07, 0x00, 0x1E});
        QTest::newRow("squelch 0.5") << false << 0.5 << bytes({0x06, 0x00, 0x05});
        QTest::newRow("squelch 10") << false << 10.0 << bytes({0x06, 0x00, 0x64});
        QTest::newRow("squelch 2.5") << false << 2.5 << bytes({0x06, 0x00, 0x19});
        QTest::newRow("squelch 2.3") << false << 2.3 << bytes({0x06, 0x00, 0x17});
    }
    void repeaterFrame()
    {
        QFETCH(bool, kBeep);
        QFETCH(double, squelch);
        QFETCH(QByteArray, tail);
        Keyer::RepeaterSettings s;
        s.kBeep = kBeep;
        s.squelchSeconds = squelch;
        QCOMPARE(Keyer::repeaterParameterFrame(s),
                 bytes({0x7C, 0x71, 0x02, 0xC0, 0x14, 0x0F, 0x00}) + tail);
    }

    // A value shown with one decimal is sent as exactly that many tenths,
    // whatever binary value holds it (2.3 * 10 is 22.999... in binary).
    void squelchTenths()
    {
        for (int tenths = 5; tenths <= 100; ++tenths) {
            // Going through text yields the double that typing the decimal yields, while tenths *
            // 0.1 may differ in its last bits. Both have to land on the same whole number.
            const double typed = QString::number(tenths / 10.0, 'f', 1).toDouble();
            QCOMPARE(Keyer::squelchTenths(typed), tenths);
            QCOMPARE(Keyer::squelchTenths(tenths * 0.1), tenths);
        }
        QCOMPARE(Keyer::squelchTenths(2.3), 23);
        // The sum is slightly above 0.3, so always rounding up would give 4.
        QCOMPARE(Keyer::squelchTenths(0.1 + 0.2), 3);
    }

    void wakeUpFrame()
    {
        QCOMPARE(Keyer::wakeUpFrame(), bytes({0x7C, 0xAA}));
    }

    // The allowed table, read code by code over the whole single-byte range.
    void allowedCharacters()
    {
        // The array does not count the literal's closing zero, so code 0 must be refused. Codes
        // from 0x80 up are not in this ASCII list either, whether char is signed or not.
        const QByteArray allowed = " \"'(),-./0123456789:?ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                   "abcdefghijklmnopqrstuvwxyz";
        for (int code = 0; code <= 0xFF; ++code) {
            QVERIFY2(Keyer::isAllowedCharacter(QChar(char16_t(code))) ==
                         allowed.contains(char(code)),
                     qPrintable(QString::number(code, 16)));
        }
        QVERIFY(!Keyer::isAllowedCharacter(QChar(u'€')));
        QVERIFY(!Keyer::isAllowedCharacter(QChar(u'Ａ'))); // full-width A
    }

    void filterMessage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::newRow("allowed") << QStringLiteral("CQ de F1ABC/P")
                                 << QStringLiteral("CQ de F1ABC/P");
        QTest::newRow("accents") << QStringLiteral("éèàçÉ") << QString();
        QTest::newRow("exclamation, tab, line breaks")
            << QStringLiteral("A!B\tC\nD\r\nE") << QStringLiteral("ABCDE");
        // The literal is split because a hex escape takes every hex digit that follows: joined,
        // \x01 and C would become the single character 0x1C.
        QTest::newRow("backspace and other controls") << QStringLiteral("A\bB\x01"
                                                                        "C")
                                                      << QStringLiteral("ABC");
        // Dropping comes before the cut: 2 refused and 200 kept characters give 192 x, where
        // cutting first would leave 190.
        QTest::newRow("cut at 192 after dropping")
            << (QStringLiteral("!!") + QString(200, QLatin1Char('x')))
            << QString(Keyer::MaxMessageLength, QLatin1Char('x'));
    }
    void filterMessage()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QCOMPARE(Keyer::filterMessage(text), kept);
    }

    // Profiles and the command line name the first character a keyer cannot
    // send, counting from 1.
    void firstRefusedCharacter_data()
    {
        // An empty character stands for "nothing refused"; the 0 beside it is a filler that is
        // never compared. In "A@B#" the search stops at @, position 2, and # goes unreported.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("character");
        QTest::addColumn<int>("position");
        QTest::newRow("all allowed") << "DE N0CALL QRV ?/.,:-'()\""
                                     << "" << 0;
        QTest::newRow("empty") << ""
                               << "" << 0;
        QTest::newRow("accent") << "CQ DÉ"
                                << "É" << 5;
        QTest::newRow("first") << "!CQ"
                               << "!" << 1;
        QTest::newRow("tab") << "CQ\tDE"
                             << "\t" << 3;
        QTest::newRow("two, the first named") << "A@B#"
                                              << "@" << 2;
    }
    void firstRefusedCharacter()
    {
        QFETCH(QString, message);
        QFETCH(QString, character);
        QFETCH(int, position);
        const auto refused = Limits::firstRefusedCharacter(message);
        QCOMPARE(refused.has_value(), !character.isEmpty());
        if (refused) {
            QCOMPARE(QString(refused->character), character);
            QCOMPARE(refused->position, position);
        }
    }
};

// Runs the tests without creating an application object, so nothing tested here may depend on one.
// The moc output is included below because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(tst_KeyerEncoding)
#include "tst_keyerencoding.moc"
