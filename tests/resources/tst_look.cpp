#include "Look.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QStyle>
#include <QTest>

// The message boxes' pictures stay sharp at every scale: asked for a size on a
// screen scaled 150 % or 200 %, they come with that many more pixels, drawn,
// not a small bitmap left for the screen to stretch.
class tst_Look : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { applyLook(*qApp); }

    void messageIconsSharp_data()
    {
        QTest::addColumn<QStyle::StandardPixmap>("kind");
        QTest::addColumn<qreal>("scale");
        const QList<std::pair<const char *, QStyle::StandardPixmap>> kinds = {
            {"information", QStyle::SP_MessageBoxInformation},
            {"warning", QStyle::SP_MessageBoxWarning},
            {"critical", QStyle::SP_MessageBoxCritical},
            {"question", QStyle::SP_MessageBoxQuestion}};
        for (const auto &[name, kind] : kinds) {
            for (const qreal scale : {1.0, 1.5, 2.0})
                QTest::addRow("%s at %d %%", name, int(scale * 100)) << kind << scale;
        }
    }

    void messageIconsSharp()
    {
        QFETCH(QStyle::StandardPixmap, kind);
        QFETCH(qreal, scale);
        const int side = qApp->style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
        const QPixmap pixmap = qApp->style()->standardIcon(kind).pixmap(QSize(side, side), scale);

        const int pixels = qRound(side * scale);
        QCOMPARE(pixmap.size(), QSize(pixels, pixels));
        QCOMPARE(pixmap.devicePixelRatio(), scale);
        // Drawn: a coloured middle on a see-through corner.
        const QImage image = pixmap.toImage();
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(pixels / 2, pixels * 3 / 4)), 255);
    }
};

QTEST_MAIN(tst_Look)
#include "tst_look.moc"
