#include "KeyerEncoding.h"
#include "KeyingStrip.h"

#include <QImage>
#include <QTest>

namespace {

constexpr QSize StripSize(569, 19);

bool isInk(const QImage &image, int x, int y, const QColor &ink)
{
    return image.pixelColor(x, y) == ink;
}

// Whether unit `u` of the keying lies under a mark.
bool keyed(const Morse::Keying &keying, int u)
{
    for (const Morse::Mark &m : keying.marks()) {
        if (u >= m.start && u < m.start + m.length)
            return true;
    }
    return false;
}

} // namespace

// The keying strip: what it draws and how it scrolls along a long message.
class tst_KeyingStrip : public QObject
{
    Q_OBJECT

private slots:
    // Every unit is drawn as keyed or not, where it lies, scrolled or not;
    // every character has its label under its marks.
    void drawsTheKeying_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("showCharacter");
        QTest::newRow("PARIS") << QStringLiteral("PARIS") << 0;
        QTest::newRow("the end of 192 characters")
            << QString(Keyer::MaxMessageLength, QLatin1Char('0')) << Keyer::MaxMessageLength - 1;
        QTest::newRow("the middle of words")
            << QStringLiteral("CQ CQ DE F1ABC F1ABC F1ABC K").repeated(6) << 90;
    }
    void drawsTheKeying()
    {
        QFETCH(QString, text);
        QFETCH(int, showCharacter);
        KeyingStrip strip;
        strip.resize(StripSize);
        const Morse::Keying keying(text);
        strip.setKeying(keying);
        strip.showCharacter(showCharacter);
        const QImage image = strip.grab().toImage();
        const QColor ink = strip.palette().color(QPalette::Text);
        const QColor paper = strip.palette().color(QPalette::Base);

        int seen = 0;
        for (int u = 0; u < keying.units(); ++u) {
            const int x = int(strip.xOf(u)) + 1; // inside the unit's pixels
            if (x < 1 || x >= strip.width() - 1)
                continue;
            ++seen;
            QVERIFY2(isInk(image, x, KeyingStrip::MarkTop + 1, ink) == keyed(keying, u),
                     qPrintable(QStringLiteral("unit %1 at x %2").arg(u).arg(x)));
        }
        QVERIFY(seen > 0);

        const Morse::Character &shown = keying.characters()[showCharacter];
        QVERIFY(strip.xOf(shown.start) >= 0);
        QVERIFY(strip.xOf(shown.end) <= strip.width());
        // Its label: something drawn (smoothed ink) in the text band under the
        // middle of its marks.
        const int middle = int(strip.xOf((shown.start + shown.end) / 2.0));
        bool label = false;
        for (int y = KeyingStrip::MarkTop + KeyingStrip::MarkHeight; y < strip.height() - 1; ++y) {
            for (int x = middle - 3; x <= middle + 3; ++x)
                label = label || image.pixelColor(x, y) != paper;
        }
        QVERIFY(label);
    }

    // Played through from start to end, the cursor never leaves the view.
    void followsTheCursor()
    {
        KeyingStrip strip;
        strip.resize(StripSize);
        const Morse::Keying keying(QString(Keyer::MaxMessageLength, QLatin1Char('0')));
        strip.setKeying(keying);
        strip.showCharacter(Keyer::MaxMessageLength - 1);
        QVERIFY(strip.scrollOffset() > 0);
        strip.setCursor(0);
        QCOMPARE(strip.scrollOffset(), 0);
        int turns = 0;
        for (double u = 0; u <= keying.units(); u += 0.7) {
            const int before = strip.scrollOffset();
            strip.setCursor(u);
            if (strip.scrollOffset() != before)
                ++turns;
            QVERIFY2(strip.xOf(u) >= 0 && strip.xOf(u) <= strip.width(),
                     qPrintable(QStringLiteral("unit %1").arg(u)));
        }
        // It turns pages, not a pixel at a time.
        QVERIFY(turns > 0 && turns < keying.units() * KeyingStrip::UnitPixels / 300);
        strip.setCursor(-1);
        QCOMPARE(strip.cursor(), -1.0);
    }

    // A shorter message never leaves the strip scrolled past its end.
    void shorterMessage()
    {
        KeyingStrip strip;
        strip.resize(StripSize);
        strip.setKeying(Morse::Keying(QString(Keyer::MaxMessageLength, QLatin1Char('0'))));
        strip.showCharacter(Keyer::MaxMessageLength - 1);
        strip.setKeying(Morse::Keying(QStringLiteral("PARIS")));
        QCOMPARE(strip.scrollOffset(), 0);
        strip.setKeying(Morse::Keying(QString(60, QLatin1Char('0'))));
        strip.showCharacter(59);
        const Morse::Keying shorter(QString(50, QLatin1Char('0')));
        strip.setKeying(shorter);
        QCOMPARE(strip.xOf(shorter.units()) + KeyingStrip::Margin, double(strip.width()));
    }
};

QTEST_MAIN(tst_KeyingStrip)
#include "tst_keyingstrip.moc"
