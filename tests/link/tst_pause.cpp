#include "Pause.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

// Precision is checked loosely: the figures are the benchmark's business.
// These tests check what Pause does, not how fast the machine is.
class tst_Pause : public QObject
{
    Q_OBJECT

private slots:
    void zeroReturnsAtOnce()
    {
        bool timerRan = false;
        QTimer::singleShot(0, this, [&] { timerRan = true; });
        Pause(0);
        QVERIFY(!timerRan); // nothing was dispatched either
        QCoreApplication::processEvents();
    }

    void waitsAtLeastTheTime_data()
    {
        QTest::addColumn<int>("ms");
        QTest::newRow("10 ms") << 10;
        QTest::newRow("100 ms") << 100;
        QTest::newRow("300 ms") << 300;
    }
    void waitsAtLeastTheTime()
    {
        QFETCH(int, ms);
        QElapsedTimer clock;
        clock.start();
        Pause(ms);
        QVERIFY2(clock.elapsed() >= ms, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(clock.elapsed() < ms + 2000, qPrintable(QString::number(clock.elapsed())));
    }

    // The window keeps working during a pause: timers fire, posted events run.
    void dispatchesEventsMeanwhile()
    {
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        timer.start(10);
        bool posted = false;
        QMetaObject::invokeMethod(
            this, [&] { posted = true; }, Qt::QueuedConnection);
        Pause(200);
        QVERIFY(posted);
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    }

    // A pause started from inside another's event handling ends on its own time.
    void nestedPauses()
    {
        QElapsedTimer clock;
        clock.start();
        qint64 innerEnded = -1;
        QTimer::singleShot(20, this, [&] {
            Pause(50);
            innerEnded = clock.elapsed();
        });
        Pause(150);
        QVERIFY(innerEnded >= 70);
        QVERIFY(clock.elapsed() >= 150);
    }

    // Runs last: a quit request ends the pause at once and stays pending, so
    // a later pause returns at once too.
    void quitRequestEndsPauses()
    {
        QElapsedTimer clock;
        qint64 firstPause = -1;
        qint64 secondPause = -1;
        QTimer::singleShot(0, this, [&] {
            QTimer::singleShot(50, QCoreApplication::instance(), [] { QCoreApplication::exit(3); });
            clock.start();
            Pause(5000);
            firstPause = clock.restart();
            Pause(5000);
            secondPause = clock.elapsed();
        });
        QCOMPARE(QCoreApplication::exec(), 3);
        QVERIFY2(firstPause >= 40 && firstPause < 2000, qPrintable(QString::number(firstPause)));
        QVERIFY2(secondPause >= 0 && secondPause < 1000, qPrintable(QString::number(secondPause)));
    }
};

QTEST_GUILESS_MAIN(tst_Pause)
#include "tst_pause.moc"
