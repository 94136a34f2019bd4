#include "ModulePlayer.h"
#include "PortCatalog.h"
#include "PseudoTerminal.h"
#include "SerialLink.h"
#include "Simulator.h"

#include <QSignalSpy>
#include <QTest>

class tst_Simulator : public QObject
{
    Q_OBJECT

private slots:
    void ctcssFrames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("words");
        QTest::newRow("88.5") << QByteArray("\x49\x09", 2) << "KESTA23: tone 9 (88.5)";
        QTest::newRow("1Khz") << QByteArray("\x49\x00", 2) << "KESTA23: tone 0 (1Khz)";
        QTest::newRow("3500*") << QByteArray("\x49\x3F", 2) << "KESTA23: tone 63 (3500*)";
        QTest::newRow("beyond the table")
            << QByteArray("\x49\x40", 2)
            << "KESTA23: malformed frame (tone 64 is beyond the table)";
        QTest::newRow("too long") << QByteArray("\x49\x09\x09", 3)
                                  << "KESTA23: malformed frame (3 bytes, expected 2)";
    }
    void ctcssFrames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, words);
        Kesta23Player player;
        QVERIFY(player.accepts(frame));
        QByteArray reply;
        QCOMPARE(player.describe(frame, &reply), QStringList{words});
        QVERIFY(reply.isEmpty());
    }

    // The simulator on one side of a pseudo-terminal, a link on the other:
    // frames sent with a pause between them are reported one by one.
    void reportsFramesFromALink()
    {
        PseudoTerminal pty;
        Simulator sim(pty.masterFd());
        sim.addPlayer(std::make_unique<Kesta23Player>());
        QStringList lines;
        connect(&sim, &Simulator::report, this, [&lines](const QString &l) { lines.append(l); });
        QSignalSpy frames(&sim, &Simulator::frameReceived);

        SerialLink link(QStringLiteral("kesta23_com"), SerialLink::ControlLines::Asserted);
        link.SetCatalog(PortCatalog({{50, pty.slavePath()}}));
        link.SetPortPrompt([](const PortCatalog &) { return 50; });
        QVERIFY(link.Open());
        QVERIFY(link.Write(QByteArray("\x49\x09", 2)));
        QTRY_COMPARE(frames.count(), 1);
        QVERIFY(link.Write(QByteArray("\x49\x3F", 2)));
        QVERIFY(link.Close());
        QTRY_COMPARE(frames.count(), 2);

        QCOMPARE(lines, (QStringList{QStringLiteral("<- 49 09"),
                                     QStringLiteral("   KESTA23: tone 9 (88.5)"),
                                     QStringLiteral("<- 49 3F"),
                                     QStringLiteral("   KESTA23: tone 63 (3500*)")}));
    }
};

QTEST_GUILESS_MAIN(tst_Simulator)
#include "tst_simulator.moc"
