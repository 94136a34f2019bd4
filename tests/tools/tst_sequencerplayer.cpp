/*
 * Checks the simulated sequencer at two levels. The table tests call SequencerPlayer directly:
 * describe() turns a frame into an answer and report lines, and pace() turns an answer into timed
 * parts, without any waiting. The last test puts the player in a Simulator on one side of a
 * pseudo-terminal and a SerialLink on the other, and measures when the parts really leave. A
 * Behaviour given to the player's constructor sets the identification, the settings and the ways
 * in which the answer is spoiled.
 */
#include "Frames.h"
#include "PortCatalog.h"
#include "PseudoTerminal.h"
#include "SequencerPlayer.h"
#include "SerialLink.h"
#include "Simulator.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {

using Frames::hex;

using FrameList = QList<QByteArray>;

} // namespace

// Lets the test tables carry a Behaviour as column data. It specialises a Qt template, so it must
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(SequencerPlayer::Behaviour)

// kesta-sim's KESTA15 sequencer: what it answers, and how it can be told to
// answer badly.
class tst_SequencerPlayer : public QObject
{
    Q_OBJECT

private slots:
    // Frames in order; the answer and the first report line of the last one.
    void answers_data()
    {
        QTest::addColumn<SequencerPlayer::Behaviour>("behaviour");
        QTest::addColumn<FrameList>("frames");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("line");

        SequencerPlayer::Behaviour plain;
        plain.identification = "ABC";
        // The channel count, then seven tempos: 04 is 4 channels, 01 to 07 the tempos 1 to 7.
        plain.settings = hex("0401020304050607");
        // The identification travels between two FF bytes: "ABC" gives FF 41 42 43 FF.
        QTest::newRow("identify") << plain << FrameList{hex("fdfc")} << hex("ff414243ff")
                                  << QStringLiteral("KESTA15: identify");
        QTest::newRow("read") << plain << FrameList{hex("fdfd")} << hex("ff0401020304050607")
                              << QStringLiteral("KESTA15: read settings (4 channels, tempos 1 2 3 "
                                                "4 5 6 7)");
        QTest::newRow("write announce") << plain << FrameList{hex("fdfb")} << QByteArray()
                                        << QStringLiteral("KESTA15: write announced, settings "
                                                          "expected next");
        // 0x50 starts the settings frame and the eight settings bytes follow: 08 is 8 channels, 0A
        // to 46 the tempos 10 to 70. The echo is the same eight bytes with FF in place of 0x50.
        QTest::newRow("write") << plain << FrameList{hex("fdfb"), hex("50080a141e28323c46")}
                               << hex("ff080a141e28323c46")
                               << QStringLiteral("KESTA15: write settings (8 channels, tempos 10 "
                                                 "20 30 40 50 60 70)");
        // The answer holds the written values, not those from plain, so the write changed what the
        // player keeps.
        QTest::newRow("written settings read back")
            << plain << FrameList{hex("fdfb"), hex("50080a141e28323c46"), hex("fdfd")}
            << hex("ff080a141e28323c46")
            << QStringLiteral("KESTA15: read settings (8 channels, tempos 10 20 30 40 50 60 70)");
        QTest::newRow("settings without announce")
            << plain << FrameList{hex("50080a141e28323c46")} << QByteArray()
            << QStringLiteral("KESTA15: settings frame without FD FB before it, ignored");
        // The last frame has ten bytes, so the expected line names its length.
        QTest::newRow("announce used once")
            << plain
            << FrameList{hex("fdfb"), hex("50080a141e28323c46"), hex("50010101010101010101")}
            << QByteArray()
            << QStringLiteral("KESTA15: malformed settings frame (10 bytes, expected 9)");
        QTest::newRow("malformed request")
            << plain << FrameList{hex("fdfdfd")} << QByteArray()
            << QStringLiteral("KESTA15: malformed request (3 bytes, expected 2)");
        QTest::newRow("unknown request") << plain << FrameList{hex("fd01")} << QByteArray()
                                         << QStringLiteral("KESTA15: unknown request FD 01");

        // Answers the test gives, as they stand; the others as the module does.
        SequencerPlayer::Behaviour told = plain;
        told.noise = hex("1234");
        told.cutTo = 4;
        // The key is the second byte of an FD request, or 0x50 for a settings frame.
        told.answers[0xFD] = hex("414243");
        // An entry that is present but empty means no answer at all, unlike a missing entry, which
        // leaves the normal one.
        told.answers[0x50] = QByteArray();
        // The noise 12 34 is not put before a told answer.
        QTest::newRow("answer as told")
            << told << FrameList{hex("fdfd")} << hex("414243")
            << QStringLiteral("KESTA15: read settings (4 channels, tempos 1 2 3 4 5 6 7)");
        QTest::newRow("told not to answer")
            << told << FrameList{hex("fdfb"), hex("50080a141e28323c46")} << QByteArray()
            << QStringLiteral("KESTA15: write settings (8 channels, tempos 10 20 30 40 50 60 70)");
        // FD FC has no entry in answers, so noise and cut apply: 12 34 FF 41 42 43 FF is cut to
        // its first four bytes.
        QTest::newRow("the others as the module answers")
            << told << FrameList{hex("fdfb"), hex("50080a141e28323c46"), hex("fdfc")}
            << hex("1234ff41") << QStringLiteral("KESTA15: identify");
        // Only the echo is suppressed here; the read that follows must still return the new
        // settings.
        SequencerPlayer::Behaviour storedTold = plain;
        storedTold.answers[0x50] = QByteArray();
        QTest::newRow("settings stored though not echoed")
            << storedTold << FrameList{hex("fdfb"), hex("50080a141e28323c46"), hex("fdfd")}
            << hex("ff080a141e28323c46")
            << QStringLiteral("KESTA15: read settings (8 channels, tempos 10 20 30 40 50 60 70)");

        SequencerPlayer::Behaviour silent = plain;
        silent.silent = true;
        // A silent player still reports the request; only its answer is missing.
        QTest::newRow("silent") << silent << FrameList{hex("fdfc")} << QByteArray()
                                << QStringLiteral("KESTA15: identify");
        SequencerPlayer::Behaviour noisy = plain;
        noisy.noise = hex("1234");
        QTest::newRow("noise") << noisy << FrameList{hex("fdfc")} << hex("1234ff414243ff")
                               << QStringLiteral("KESTA15: identify");
        // Copied from noisy, so the noise counts towards the cut: five bytes leave 12 34 and only
        // three of the answer, FF 04 01.
        SequencerPlayer::Behaviour cut = noisy;
        cut.cutTo = 5;
        QTest::newRow("cut short") << cut << FrameList{hex("fdfd")} << hex("1234ff0401")
                                   << QStringLiteral("KESTA15: read settings (4 channels, tempos "
                                                     "1 2 3 4 5 6 7)");
    }
    void answers()
    {
        QFETCH(SequencerPlayer::Behaviour, behaviour);
        QFETCH(FrameList, frames);
        QFETCH(QByteArray, reply);
        QFETCH(QString, line);
        // One player for the whole row, because a write announce and stored settings must last
        // from frame to frame.
        SequencerPlayer player(behaviour);
        QByteArray answer;
        QStringList lines;
        for (const QByteArray &frame : frames) {
            QVERIFY(player.accepts(frame));
            // Cleared each time, so that the comparison below sees the last frame's answer only.
            answer.clear();
            lines = player.describe(frame, &answer);
        }
        QCOMPARE(answer, reply);
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.first(), line);
    }

    // 49 09 and 7C AA are frames that the tone and keyer players take. An empty frame must be
    // declined as well.
    void leavesOtherModulesFrames()
    {
        SequencerPlayer player;
        QVERIFY(!player.accepts(hex("4909")));
        QVERIFY(!player.accepts(hex("7caa")));
        QVERIFY(!player.accepts(QByteArray()));
    }

    void pacing_data()
    {
        QTest::addColumn<int>("parts");
        QTest::addColumn<int>("replySize");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("whole") << 1 << 9 << QList<int>{9};
        QTest::newRow("three") << 3 << 9 << QList<int>{3, 3, 3};
        // The remainder goes to the first parts: 10 bytes in 4 parts is 2 each with 2 left over,
        // hence 3, 3, 2, 2.
        QTest::newRow("uneven") << 4 << 10 << QList<int>{3, 3, 2, 2};
        // No empty parts are made: three bytes give at most three parts, however many are asked
        // for.
        QTest::newRow("more parts than bytes") << 20 << 3 << QList<int>{1, 1, 1};
    }
    void pacing()
    {
        QFETCH(int, parts);
        QFETCH(int, replySize);
        QFETCH(QList<int>, sizes);
        SequencerPlayer::Behaviour behaviour;
        behaviour.parts = parts;
        behaviour.partDelayMs = 30;
        behaviour.lateMs = 500;
        SequencerPlayer player(behaviour);
        QByteArray reply(replySize, Qt::Uninitialized);
        // Every byte is different, so a part that is lost, repeated or out of order shows in the
        // joined result.
        for (int i = 0; i < replySize; ++i)
            reply[i] = char(i);
        const QList<ReplyPart> paced = player.pace(reply);
        QByteArray joined;
        QList<int> gotSizes;
        for (int i = 0; i < paced.size(); ++i) {
            // The late delay comes before the first part only; the part delay comes before each
            // later one.
            QCOMPARE(paced[i].delayMs, i == 0 ? 500 : 30);
            joined += paced[i].bytes;
            gotSizes.append(int(paced[i].bytes.size()));
        }
        QCOMPARE(gotSizes, sizes);
        QCOMPARE(joined, reply);
    }

    // Through the simulator: a split, late answer reaches the program in
    // several writes, the first one after the delay.
    void splitLateAnswerOnTheLine()
    {
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        SequencerPlayer::Behaviour behaviour;
        behaviour.identification = "ABCDEF";
        behaviour.parts = 3;
        behaviour.partDelayMs = 100;
        behaviour.lateMs = 400;
        Simulator sim(pty.masterFd());
        sim.addPlayer(std::make_unique<SequencerPlayer>(behaviour));
        QSignalSpy frames(&sim, &Simulator::frameReceived);
        QList<qint64> sentAt;
        QByteArray sent;
        QElapsedTimer clock;
        connect(&sim, &Simulator::replySent, this, [&](const QByteArray &bytes) {
            sentAt.append(clock.elapsed());
            sent += bytes;
        });

        SerialLink link(QStringLiteral("aCom"), SerialLink::ControlLines::Deasserted);
        link.setCatalog(PortCatalog({{50, pty.slavePath()}}));
        // Answers the port question in code, so Open() takes port 50, the only one in the catalog.
        link.setPortPrompt([](const PortCatalog &) { return 50; });
        QVERIFY(link.Open());
        QByteArray received;
        connect(&link, &SerialLink::bytesAvailable, this, [&](qsizetype count) {
            // A read that yields nothing adds a 0x00, which makes the comparison below fail
            // instead of hiding the loss.
            for (qsizetype i = 0; i < count; ++i)
                received += char(link.ReadByte().value_or(0));
        });
        QVERIFY(link.Write(hex("fdfc")));
        QTRY_COMPARE(frames.count(), 1);
        // Started once the request has been seen, well within the 400 ms before the first part, so
        // the clock runs before replySent reads it.
        clock.start();
        QTRY_COMPARE(received, hex("ff414243444546ff"));
        // Also guards the indexes used below.
        QCOMPARE(sentAt.size(), 3);
        QCOMPARE(sent, hex("ff414243444546ff"));
        // The clock starts a little after the simulator got the frame, so the measured delay can
        // fall short of 400 ms; 350 leaves room for that. The gaps get 10 ms of slack in the same
        // way.
        QVERIFY2(sentAt[0] >= 350, qPrintable(QString::number(sentAt[0])));
        QVERIFY(sentAt[1] - sentAt[0] >= 90);
        QVERIFY(sentAt[2] - sentAt[1] >= 90);
    }
};

// Runs on a QCoreApplication: the event loop that the link and the simulator need, but no display.
QTEST_GUILESS_MAIN(tst_SequencerPlayer)
#include "tst_sequencerplayer.moc"
