#include "Frames.h"
#include "ReplyState.h"
#include "SequencerProtocol.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

using Frames::hex;

using Chunks = QList<QByteArray>;

} // namespace

// The framing of the sequencer's replies, fed byte chunks as the link's
// bytes-available events bring them.
class tst_ReplyState : public QObject
{
    Q_OBJECT

private slots:
    // One request fed event by event: which event completes it, and what the
    // buffer then holds.
    void framing_data()
    {
        QTest::addColumn<int>("expected");
        QTest::addColumn<Chunks>("chunks");
        QTest::addColumn<int>("completingChunk"); // -1: never completes
        QTest::addColumn<QByteArray>("buffer");

        QTest::newRow("noise before the start byte")
            << 8 << Chunks{hex("12ff020a01"), hex("0203"), hex("040506")} << 2
            << hex("020a010203040506");
        QTest::newRow("bytes after the 8th in the completing event are kept")
            << 8 << Chunks{hex("ff010203"), hex("0405060708090a")} << 1
            << hex("0102030405060708090a");
        QTest::newRow("identify ABC") << 50 << Chunks{hex("ff414243ff")} << 0 << hex("414243ff");
        QTest::newRow("identify, end byte in a later event")
            << 50 << Chunks{hex("ff41"), hex("42"), hex("43ff")} << 2 << hex("414243ff");
        QTest::newRow("FF FF") << 8 << Chunks{hex("ffff")} << 0 << hex("ff");
        QTest::newRow("start byte alone, end byte next event")
            << 8 << Chunks{hex("ff"), hex("ff")} << 1 << hex("ff");
        QTest::newRow("end byte inside an event is not its last byte")
            << 50 << Chunks{hex("ff41ff42")} << -1 << hex("41ff42");
        QTest::newRow("50 bytes without end byte")
            << 50 << Chunks{hex("ff") + QByteArray(30, 'a'), QByteArray(20, 'b')} << 1
            << QByteArray(30, 'a') + QByteArray(20, 'b');
        QTest::newRow("cut short") << 8 << Chunks{hex("ff01020304")} << -1 << hex("01020304");
        QTest::newRow("no start byte")
            << 8 << Chunks{hex("0102030405060708090a")} << -1 << QByteArray();
        QTest::newRow("empty event")
            << 8 << Chunks{QByteArray(), hex("ff0102")} << -1 << hex("0102");
    }
    void framing()
    {
        QFETCH(int, expected);
        QFETCH(Chunks, chunks);
        QFETCH(int, completingChunk);
        QFETCH(QByteArray, buffer);

        ReplyState state;
        const quint32 request = state.BeginRequest(expected);
        int completedAt = -1;
        for (int i = 0; i < chunks.size(); ++i) {
            if (state.receive(chunks[i])) {
                QCOMPARE(completedAt, -1); // completes once
                completedAt = i;
            }
        }
        QCOMPARE(completedAt, completingChunk);
        QCOMPARE(state.buffer(), buffer);
        QCOMPARE(state.isComplete(request), completingChunk >= 0);
        QCOMPARE(state.isWaiting(request), completingChunk < 0);
        QCOMPARE(state.pending(), completingChunk < 0);
    }

    // A settings answer is the start byte and exactly 8 bytes, none 0xFF, with
    // the line quiet after them; anything else is no answer, and what came is
    // told at the time-out. An empty event here stands for the line staying
    // quiet (settle()).
    void exactShape_data()
    {
        QTest::addColumn<Chunks>("events");
        QTest::addColumn<QByteArray>("answer");     // empty: none
        QTest::addColumn<QByteArray>("incomplete"); // at the time-out
        QTest::addColumn<QByteArray>("refused");    // could not be settings

        const QByteArray quiet;
        const QByteArray settings = hex("040a141e28323c46");
        QTest::newRow("the answer")
            << Chunks{hex("ff") + settings, quiet} << settings << QByteArray() << QByteArray();
        QTest::newRow("the answer in pieces, noise first")
            << Chunks{hex("12ff040a"), quiet, hex("141e2832"), hex("3c46"), quiet} << settings
            << QByteArray() << QByteArray();
        QTest::newRow("a late identification: bytes go on after the 8th")
            << Chunks{QByteArray("\xffKESTA15 simulateur\xff"), quiet} << QByteArray()
            << QByteArray("\xffKESTA15 simulateur\xff") << QByteArray();
        QTest::newRow("a late identification cut at the 8th byte by the line")
            << Chunks{QByteArray("\xffKESTA15 "), QByteArray("simulateur\xff"), quiet}
            << QByteArray() << QByteArray("\xffKESTA15 simulateur\xff") << QByteArray();
        QTest::newRow("eight bytes of text, then its end byte")
            << Chunks{QByteArray("\xffKESTA15A\xff"), quiet} << QByteArray()
            << QByteArray("\xffKESTA15A\xff") << QByteArray();
        QTest::newRow("a late identification, then the answer")
            << Chunks{QByteArray("\xffKESTA15 v2\xff"), quiet, hex("ff") + settings, quiet}
            << settings << QByteArray() << QByteArray();
        QTest::newRow("an end byte among them")
            << Chunks{hex("ff04ff"), quiet} << QByteArray() << hex("ff04ff") << QByteArray();
        QTest::newRow("cut short") << Chunks{hex("ff01020304"), quiet} << QByteArray()
                                   << hex("ff01020304") << QByteArray();
        QTest::newRow("the 8th byte came just before the time-out")
            << Chunks{hex("ff") + settings} << settings << QByteArray() << QByteArray();
        QTest::newRow("nothing") << Chunks{} << QByteArray() << QByteArray() << QByteArray();
        // The line quiet between the pieces of a late identification: eight
        // bytes of text are no settings, and the answer may still follow.
        const QByteArray text("\xff"
                              "ABCDEFGH");
        QTest::newRow("a late identification in pieces")
            << Chunks{text, quiet, QByteArray("IJKLMNOP\xff"), quiet} << QByteArray()
            << QByteArray("\xff"
                          "ABCDEFGHIJKLMNOP\xff")
            << text;
        QTest::newRow("a late identification in pieces, then the answer")
            << Chunks{text, quiet, QByteArray("IJKLMNOP\xff"), hex("ff") + settings, quiet}
            << settings << QByteArray() << text;
        // Odd values are still settings: the page's fields hold them.
        QTest::newRow("text-like, but for one value")
            << Chunks{hex("ff4142434445464700"), quiet} << hex("4142434445464700") << QByteArray()
            << QByteArray();
    }
    void exactShape()
    {
        QFETCH(Chunks, events);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, incomplete);
        QFETCH(QByteArray, refused);

        ReplyState state;
        const quint32 request = state.BeginRequest(
            Sequencer::SettingsReplyLength, ReplyState::Shape::Exact, &Sequencer::couldBeSettings);
        for (const QByteArray &event : events) {
            if (event.isEmpty())
                state.settle();
            else
                QVERIFY(!state.receive(event)); // only the quiet line decides
        }
        state.timeOut();
        QCOMPARE(state.isComplete(request), !answer.isEmpty());
        QCOMPARE(state.incomplete(), incomplete);
        QCOMPARE(state.refused(), refused);
        if (!answer.isEmpty())
            QCOMPARE(state.takeBuffer(), answer);
    }

    // After the event that completes a reply, bytes are dropped until the next
    // start byte.
    void dropsBytesUntilNextStartByte()
    {
        ReplyState state;
        state.BeginRequest(50);
        QVERIFY(state.receive(hex("ff41ff")));
        QVERIFY(!state.syncSeen());
        QCOMPARE(state.takeBuffer(), hex("41ff"));

        state.BeginRequest(8);
        QVERIFY(!state.receive(hex("424344")));
        QVERIFY(state.buffer().isEmpty());
        QVERIFY(state.receive(hex("45ff0102030405060708")));
        QCOMPARE(state.takeBuffer(), hex("0102030405060708"));
    }

    // Bytes collected after a stray start byte while no request waits stay in
    // the buffer and count toward the next reply.
    void beginRequestKeepsCollectedBytes()
    {
        ReplyState state;
        state.BeginRequest(8);
        QVERIFY(state.receive(hex("ff0102030405060708")));
        state.takeBuffer();

        QVERIFY(!state.receive(hex("ffaabb"))); // stray, no request waits
        QCOMPARE(state.buffer(), hex("aabb"));
        const quint32 request = state.BeginRequest(8);
        QCOMPARE(state.buffer(), hex("aabb"));
        QVERIFY(!state.syncSeen());
        QVERIFY(state.receive(hex("ff010203040506")));
        QVERIFY(state.isComplete(request));
        QCOMPARE(state.takeBuffer(), hex("aabb010203040506"));
    }

    void timeOutDropsTheCollectedBytes()
    {
        ReplyState state;
        const quint32 request = state.BeginRequest(8);
        QVERIFY(!state.receive(hex("ff010203")));
        state.timeOut();
        QVERIFY(state.timedOut());
        QVERIFY(!state.syncSeen());
        QVERIFY(state.buffer().isEmpty());
        QVERIFY(!state.isWaiting(request));
        QVERIFY(!state.isComplete(request));
        // The rest of the cut reply: no start byte, nothing collected.
        QVERIFY(!state.receive(hex("0405060708")));
        QVERIFY(state.buffer().isEmpty());
    }

    // A module that answers after the request timed out: its answer must not
    // pass for the answer to the next request.
    void lateReplyIsNotTheNextRequestsReply()
    {
        ReplyState state;
        state.BeginRequest(8);
        state.timeOut();
        QVERIFY(!state.receive(hex("ff0102030405060708")));
        QVERIFY(state.buffer().isEmpty());
        QVERIFY(!state.pending());

        const quint32 next = state.BeginRequest(8);
        QVERIFY(state.receive(hex("ff1112131415161718")));
        QVERIFY(state.isComplete(next));
        QCOMPARE(state.takeBuffer(), hex("1112131415161718"));
    }

    // A request started while another waits takes the state over: the reply
    // that follows is the new request's, and the old one no longer waits.
    void requestTakenOver()
    {
        ReplyState state;
        const quint32 read = state.BeginRequest(8);
        QVERIFY(!state.receive(hex("ff0102")));
        const quint32 identify = state.BeginRequest(50);
        QVERIFY(!state.isWaiting(read));
        QVERIFY(state.isWaiting(identify));
        QCOMPARE(state.expectedLength(), 50);
        // The new request keeps the bytes already collected.
        QVERIFY(state.receive(hex("ff414243ff")));
        QVERIFY(state.isComplete(identify));
        QVERIFY(!state.isComplete(read));
        QCOMPARE(state.takeBuffer(), hex("0102414243ff"));
    }

    // A completed reply belongs to its request: bytes arriving before it is
    // taken do not change it, and a request that begins first drops it.
    void completedReplyBelongsToItsRequest()
    {
        ReplyState state;
        state.BeginRequest(50);
        QVERIFY(state.receive(hex("ff414243ff")));
        QVERIFY(!state.receive(hex("ff4445")));
        QCOMPARE(state.buffer(), hex("414243ff"));

        const quint32 next = state.BeginRequest(8);
        QVERIFY(state.buffer().isEmpty());
        QVERIFY(state.receive(hex("ff0102030405060708")));
        QVERIFY(state.isComplete(next));
        QCOMPARE(state.takeBuffer(), hex("0102030405060708"));
    }

    void resetAbandonsTheRequest()
    {
        ReplyState state;
        const quint32 request = state.BeginRequest(8);
        QVERIFY(!state.receive(hex("ff0102")));
        state.reset();
        QVERIFY(!state.pending());
        QVERIFY(!state.syncSeen());
        QVERIFY(state.buffer().isEmpty());
        QVERIFY(!state.isWaiting(request));
        QVERIFY(!state.isComplete(request));
    }

    void expectedLengthIsBounded()
    {
        ReplyState state;
        state.BeginRequest(1 << 20);
        QCOMPARE(state.expectedLength(), int(ReplyState::MaxBufferLength));
        state.BeginRequest(-3);
        QCOMPARE(state.expectedLength(), 0);
    }

    // Random streams split at random points, against the rule stated by
    // positions in the stream: a reply starts after the first 0xFF that follows
    // the end of the previous reply's completing event, and completes in the
    // first event after which it holds `expected` bytes or ends with 0xFF.
    // The buffer stays within its bound whatever the module sends.
    void randomStreams()
    {
        QRandomGenerator random(20240615);
        const int expectations[] = {1, 8, 8, 50, 50, 3, 200, int(ReplyState::MaxBufferLength)};
        const int startByteOdds[] = {2, 8, 40, 1000}; // one byte in n is 0xFF

        for (int round = 0; round < 3000; ++round) {
            const int odds = startByteOdds[random.bounded(4)];
            QByteArray stream(random.bounded(1200), Qt::Uninitialized);
            for (char &c : stream)
                c = random.bounded(odds) == 0 ? char(0xFF) : char(random.bounded(0xFF));
            // Split points, including empty events.
            QList<qsizetype> ends;
            for (qsizetype at = 0; at < stream.size();) {
                at = qMin(stream.size(),
                          at + qsizetype(random.bounded(random.bounded(2) ? 4 : 300)));
                ends.append(at);
            }
            ends.append(stream.size());

            ReplyState state;
            int expected = expectations[random.bounded(8)];
            quint32 request = state.BeginRequest(expected);
            qsizetype scanFrom = 0; // where the oracle looks for the next start byte
            qsizetype eventStart = 0;
            for (const qsizetype end : std::as_const(ends)) {
                const bool completed = state.receive(stream.mid(eventStart, end - eventStart));
                eventStart = end;
                QVERIFY(state.buffer().size() <= ReplyState::MaxBufferLength);

                const qsizetype start = stream.indexOf(char(0xFF), scanFrom);
                const qsizetype stored =
                    start < 0 || start >= end ? 0 : end - start - 1; // bytes after it so far
                const bool oracleComplete =
                    stored >= expected || (stored > 0 && quint8(stream[start + stored]) == 0xFF);
                const QByteArray oracleBuffer =
                    stored > 0 ? stream.mid(start + 1, stored).left(ReplyState::MaxBufferLength)
                               : QByteArray();
                if (completed != oracleComplete || state.buffer() != oracleBuffer) {
                    QFAIL(qPrintable(QStringLiteral("round %1, event ending at %2: completed %3, "
                                                    "oracle %4; buffer %5 bytes, oracle %6")
                                         .arg(round)
                                         .arg(end)
                                         .arg(completed)
                                         .arg(oracleComplete)
                                         .arg(state.buffer().size())
                                         .arg(oracleBuffer.size())));
                }
                if (completed) {
                    // The page takes the reply and sends the next request.
                    QVERIFY(state.isComplete(request));
                    state.takeBuffer();
                    expected = expectations[random.bounded(8)];
                    request = state.BeginRequest(expected);
                    scanFrom = end;
                }
            }
        }
    }

    void requestFrames()
    {
        QCOMPARE(Sequencer::identifyRequest(), hex("fdfc"));
        QCOMPARE(Sequencer::readRequest(), hex("fdfd"));
        QCOMPARE(Sequencer::writeAnnounce(), hex("fdfb"));
        Sequencer::Settings settings;
        settings.channels = 8;
        settings.tempos = {10, 20, 30, 40, 50, 60, 70};
        QCOMPARE(Sequencer::settingsFrame(settings), hex("50080a141e28323c46"));
        settings.channels = 0x102; // low 8 bits only
        settings.tempos = {250, 0, 255, 256, 1, 2, 3};
        QCOMPARE(Sequencer::settingsFrame(settings), hex("5002fa00ff00010203"));
    }

    void identificationText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << hex("414243") << QStringLiteral("ABC");
        QTest::newRow("markup stays text") << QByteArray("<b>x</b>") << QStringLiteral("<b>x</b>");
        QTest::newRow("Latin letters") << hex("e9e8e7ff") << QStringLiteral("éèçÿ");
        QTest::newRow("euro and quotes") << hex("80939499") << QStringLiteral("€“”™");
        QTest::newRow("last of the range") << hex("9f8c9c") << QStringLiteral("ŸŒœ");
        QTest::newRow("unassigned codes")
            << hex("818d8f909d") << QStringLiteral("\u0081\u008d\u008f\u0090\u009d");
        QTest::newRow("no break space") << hex("a0") << QStringLiteral("\u00a0");
    }
    void identificationText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(Sequencer::decodeText(bytes), text);
    }
};

QTEST_GUILESS_MAIN(tst_ReplyState)
#include "tst_replystate.moc"
