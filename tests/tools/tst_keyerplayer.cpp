/*
 * Feeds keyer uploads to a KeyerPlayer frame by frame and checks the text it reports. Two tables
 * share the path through play(): uploads() wants exact report lines and no "malformed" anywhere,
 * malformed() wants that word and the reason for it. The player keeps state between frames, since
 * parameters count only after three text frames, so each table row starts with a new player. The
 * last test lets the time allowed between frames run out and checks that the half-sent upload is
 * dropped.
 */
#include "KeyerPlayer.h"

#include "Frames.h"

#include <QTest>

namespace {

using Frames::bytes;
using Frames::keyerTextFrames;

// One player sees the whole list, because what a frame means depends on the text frames before it.
// A refused frame ends the run and replaces the lines gathered so far by one "refused" line, so a
// caller looking for a report line fails with the refused bytes in its message.
QStringList play(KeyerPlayer &player, const QList<QByteArray> &frames)
{
    QStringList lines;
    for (const QByteArray &frame : frames) {
        if (!player.accepts(frame))
            return {QStringLiteral("refused: ") + hexBytes(frame)};
        // Fresh for each frame, so that "answered" follows only a frame that got an answer.
        QByteArray reply;
        lines += player.describe(frame, &reply);
        if (!reply.isEmpty())
            lines << QStringLiteral("answered");
    }
    return lines;
}

// Nine bytes. The half period comes low byte first: 0x71, 0x02 is 0x0271 = 625 µs, so a period is
// 1250 µs and the tone 800 Hz. 0x14 is 20 WPM and 0x0F, 0x00 is 15 min; then come no flags and a
// beacon beep of 5 s.
const QByteArray IdKeyerDefaults = bytes({0x7C, 0x71, 0x02, 0xC0, 0x14, 0x0F, 0x00, 0x00, 0x05});
// Ten bytes, the first seven as in the ID keyer's frame. Flags 0x06 are bits 1 and 2 (ID on
// demand, ID at start of message), byte 9 must be 0x00, and 0x1E is a squelch of 30 tenths, 3.0 s.
const QByteArray RepeaterDefaults =
    bytes({0x7C, 0x71, 0x02, 0xC0, 0x14, 0x0F, 0x00, 0x06, 0x00, 0x1E});

} // namespace

// The simulator's reading of the keyer frames.
class tst_KeyerPlayer : public QObject
{
    Q_OBJECT

private slots:
    void uploads_data()
    {
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::addColumn<QStringList>("expected"); // lines that must be there

        const QByteArray long192(192, 'E');
        // The first text frame holds all 11 characters, yet three frames are sent: the third is
        // reported with empty text.
        QTest::newRow("ID keyer, defaults")
            << (keyerTextFrames("CQ DE F1ABC") << IdKeyerDefaults)
            << QStringList{QStringLiteral("keyer: text frame 1 of 3: \"CQ DE F1ABC\""),
                           QStringLiteral("keyer: text frame 3 of 3: \"\""),
                           QStringLiteral("keyer: message (11 characters): \"CQ DE F1ABC\""),
                           QStringLiteral("KESTA26: tone 800 Hz (half period 625 µs)"),
                           QStringLiteral("KESTA26: speed 20 WPM"),
                           QStringLiteral("KESTA26: interval 0:15 (15 min)"),
                           QStringLiteral("KESTA26: K beep off, ID on demand off, ID at start of "
                                          "message off, beacon beep off"),
                           QStringLiteral("KESTA26: beacon beep 5 s")};
        // 0x01F3 is 499 µs, and 1000000 / 998 is reported as 1002 Hz. 0x176F is 5999 min, 99 x 60
        // + 59, the longest interval that fits. Flags 0x0B are bits 0, 1 and 3: everything but the
        // ID at the start of the message.
        QTest::newRow("ID keyer, options")
            << (keyerTextFrames(long192)
                << bytes({0x7C, 0xF3, 0x01, 0xC0, 0x32, 0x6F, 0x17, 0x0B, 0x0A}))
            << QStringList{QStringLiteral("keyer: message (192 characters): \"") + long192 + '"',
                           QStringLiteral("KESTA26: tone 1002 Hz (half period 499 µs)"),
                           QStringLiteral("KESTA26: speed 50 WPM"),
                           QStringLiteral("KESTA26: interval 99:59 (5999 min)"),
                           QStringLiteral("KESTA26: K beep on, ID on demand on, ID at start of "
                                          "message off, beacon beep on"),
                           QStringLiteral("KESTA26: beacon beep 10 s")};
        QTest::newRow("repeater, defaults")
            << (QList<QByteArray>{bytes({0x7C, 0xAA})} << keyerTextFrames("QRV?")
                                                       << RepeaterDefaults)
            << QStringList{QStringLiteral("KESTA37: wake-up"),
                           QStringLiteral("keyer: message (4 characters): \"QRV?\""),
                           QStringLiteral("KESTA37: interval 0:15 (15 min)"),
                           QStringLiteral("KESTA37: K beep off, ID on demand on, ID at start of "
                                          "message on, beacon beep off"),
                           QStringLiteral("KESTA37: squelch 3.0 s")};
        // 0x5A is 90 min, shown as 1:30. Flags 0x07 add bit 0, the K beep, to the default 0x06,
        // and 0x17 is 23 tenths.
        QTest::newRow("repeater, K beep, squelch 2.3")
            << (QList<QByteArray>{bytes({0x7C, 0xAA})}
                << keyerTextFrames("K")
                << bytes({0x7C, 0x71, 0x02, 0xC0, 0x14, 0x5A, 0x00, 0x07, 0x00, 0x17}))
            << QStringList{QStringLiteral("KESTA37: interval 1:30 (90 min)"),
                           QStringLiteral("KESTA37: K beep on, ID on demand on, ID at start of "
                                          "message on, beacon beep off"),
                           QStringLiteral("KESTA37: squelch 2.3 s")};
    }
    void uploads()
    {
        QFETCH(QList<QByteArray>, frames);
        QFETCH(QStringList, expected);
        KeyerPlayer player;
        const QStringList lines = play(player, frames);
        // Each expected line must match a whole report line; further lines and their order are
        // left open.
        for (const QString &line : expected)
            QVERIFY2(lines.contains(line), qPrintable(line + "\n in:\n" + lines.join('\n')));
        QVERIFY2(!lines.join('\n').contains(QStringLiteral("malformed")),
                 qPrintable(lines.join('\n')));
    }

    void malformed_data()
    {
        QTest::addColumn<QList<QByteArray>>("frames");
        // A fragment of the report line, enough to tell which rule was broken.
        QTest::addColumn<QString>("why");

        QTest::newRow("odd length") << QList<QByteArray>{bytes({0x7C, 0x01, 0x02})}
                                    << QStringLiteral("keyer: malformed frame (3 bytes;");
        QTest::newRow("not the wake-up") << QList<QByteArray>{bytes({0x7C, 0xAB})}
                                         << QStringLiteral("KESTA37: malformed frame (2 bytes");
        // mid(0, 2) keeps two of the three text frames, so the parameters come too early.
        QTest::newRow("parameters without the message")
            << (keyerTextFrames("CQ").mid(0, 2) << IdKeyerDefaults)
            << QStringLiteral("KESTA26: malformed frame (parameters after 2 of the 3 text");
        QTest::newRow("a fourth text frame")
            << (keyerTextFrames("CQ") << keyerTextFrames("CQ").first())
            << QStringLiteral("a fourth text frame");
        QTest::newRow("character the keyer cannot send")
            << keyerTextFrames("CQ!") << QStringLiteral("byte 0x21 at position 3 cannot be keyed");
        // The | character is 0x7C, the byte that starts the frames here. Positions count from 1.
        QTest::newRow("frame start inside the message")
            << keyerTextFrames("A|B") << QStringLiteral("byte 0x7c at position 2 cannot be keyed");
        // The explicit length keeps the 0x00 and the X; without it the array would end at "CQ".
        QTest::newRow("byte after the end")
            << keyerTextFrames(QByteArray("CQ\0X", 4)) << QStringLiteral("bytes after the 0x00");
        QTest::newRow("untrimmed") << keyerTextFrames(" CQ") << QStringLiteral("starts or ends");
        QTest::newRow("empty message")
            << keyerTextFrames("") << QStringLiteral("the message is empty");
        QTest::newRow("no 0xC0") << (keyerTextFrames("CQ") << bytes(
                                         {0x7C, 0x71, 0x02, 0xC1, 0x14, 0x0F, 0x00, 0x00, 0x05}))
                                 << QStringLiteral("byte 4 is 0xc1");
        // 0x0272 is 626 µs, about 799 Hz: one step beyond the 625 µs that uploads_data() shows as
        // accepted.
        QTest::newRow("tone out of range")
            << (keyerTextFrames("CQ")
                << bytes({0x7C, 0x72, 0x02, 0xC0, 0x14, 0x0F, 0x00, 0x00, 0x05}))
            << QStringLiteral("half period 626 µs: the tone is outside");
        QTest::newRow("speed out of range")
            << (keyerTextFrames("CQ")
                << bytes({0x7C, 0x71, 0x02, 0xC0, 0x04, 0x0F, 0x00, 0x00, 0x05}))
            << QStringLiteral("speed 4 outside 5 to 50");
        // 0x1770 is 6000 min, one more than 99:59.
        QTest::newRow("interval beyond 99:59")
            << (keyerTextFrames("CQ")
                << bytes({0x7C, 0x71, 0x02, 0xC0, 0x14, 0x70, 0x17, 0x00, 0x05}))
            << QStringLiteral("interval 6000 min");
        QTest::newRow("high flag bits")
            << (keyerTextFrames("CQ")
                << bytes({0x7C, 0x71, 0x02, 0xC0, 0x14, 0x0F, 0x00, 0x10, 0x05}))
            << QStringLiteral("set bits 4 to 7");
        QTest::newRow("beacon beep 0 s")
            << (keyerTextFrames("CQ")
                << bytes({0x7C, 0x71, 0x02, 0xC0, 0x14, 0x0F, 0x00, 0x00, 0x00}))
            << QStringLiteral("beacon beep 0 s outside");
        // Bit 3 is valid for the ID keyer (0x0B above holds it), but the repeater's frame takes
        // only two flag values.
        QTest::newRow("repeater flags")
            << (keyerTextFrames("CQ")
                << bytes({0x7C, 0x71, 0x02, 0xC0, 0x14, 0x0F, 0x00, 0x08, 0x00, 0x1E}))
            << QStringLiteral("flags must be 0x06 or 0x07, not 0x08");
        QTest::newRow("repeater byte 9")
            << (keyerTextFrames("CQ")
                << bytes({0x7C, 0x71, 0x02, 0xC0, 0x14, 0x0F, 0x00, 0x06, 0x01, 0x1E}))
            << QStringLiteral("byte 9 is 0x01");
        QTest::newRow("squelch out of range")
            << (keyerTextFrames("CQ")
                << bytes({0x7C, 0x71, 0x02, 0xC0, 0x14, 0x0F, 0x00, 0x06, 0x00, 0x65}))
            << QStringLiteral("squelch 101 tenths");
    }
    void malformed()
    {
        QFETCH(QList<QByteArray>, frames);
        QFETCH(QString, why);
        KeyerPlayer player;
        // Joined into one text because the reason is only part of a line.
        const QString lines = play(player, frames).join('\n');
        QVERIFY2(lines.contains(QStringLiteral("malformed frame")), qPrintable(lines));
        QVERIFY2(lines.contains(why), qPrintable(lines));
    }

    // An upload that stopped half way does not spoil the next one.
    void abandonedUploadForgotten()
    {
        KeyerPlayer player;
        QByteArray reply;
        // Only one of the three text frames is sent before the pause. If it were still counted,
        // the third frame of "NEW" would be the fourth and be reported as malformed.
        player.describe(keyerTextFrames("OLD").first(), &reply);
        QTest::qWait(KeyerPlayer::UploadGapMs + 200);
        const QStringList lines = play(player, keyerTextFrames("NEW") << IdKeyerDefaults);
        QVERIFY2(lines.contains(QStringLiteral("keyer: message (3 characters): \"NEW\"")),
                 qPrintable(lines.join('\n')));
        QVERIFY(!lines.join('\n').contains(QStringLiteral("malformed")));
    }
};

QTEST_GUILESS_MAIN(tst_KeyerPlayer)
#include "tst_keyerplayer.moc"
