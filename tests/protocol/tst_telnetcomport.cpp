/*
 * Checks a Telnet client state machine byte for byte, with no socket: the request builders are
 * compared with exact wire bytes, and receive() is fed server bytes and must return the data, the
 * bytes to answer with and the events. Tests with a _data() partner run once per row of its table.
 * What the client has already offered or agreed decides whether a server's request needs an
 * answer, so the received() test calls start() on a new object first, while
 * answersWhenServerAsksFirst() leaves it out.
 */
#include "Frames.h"
#include "TelnetComPort.h"

#include <QTest>

namespace {

using Frames::hex;
using Event = TelnetComPort::Event;
using Kind = TelnetComPort::Event::Kind;
using Command = TelnetComPort::Command;
using Events = QList<Event>;

// The command is given by its client code, although the server's code on the wire is 100 higher: a
// reply carrying 0x65 (101) is expected as SetBaudRate, which the client sends as 0x01.
Event reply(Command command, const QByteArray &value)
{
    return {Kind::ServerReply, command, value};
}

} // namespace

// The client's Telnet / COM-PORT-OPTION state machine, byte for byte.
class tst_TelnetComPort : public QObject
{
    Q_OBJECT

private slots:
    // What the client sends: its opening negotiation and each request, with
    // 0xFF doubled wherever it stands in a value.
    void requests_data()
    {
        QTest::addColumn<QByteArray>("built");
        QTest::addColumn<QByteArray>("wire");

        // ff is IAC, fb WILL, fd DO and 2c the COM-PORT option. The whole string is compared, so
        // the order of the five offers is fixed too.
        QTest::newRow("opening: WILL COM-PORT, WILL/DO BINARY, WILL/DO SGA")
            << TelnetComPort().start()
            << hex("fffb2c"
                   "fffb00"
                   "fffd00"
                   "fffb03"
                   "fffd03");
        // 2400 is 0x960, sent as four bytes, most significant first, between IAC SB (fffa) and IAC
        // SE (fff0).
        QTest::newRow("2400 baud") << TelnetComPort::setBaudRate(2400)
                                   << hex("fffa2c01"
                                          "00000960"
                                          "fff0");
        // The four value bytes become six on the wire. An undoubled 0xFF would be read by the
        // server as the start of a command.
        QTest::newRow("baud with 0xFF bytes doubled") << TelnetComPort::setBaudRate(0x00FF00FF)
                                                      << hex("fffa2c01"
                                                             "00ffff00ffff"
                                                             "fff0");
        QTest::newRow("8 data bits") << TelnetComPort::setDataSize(8) << hex("fffa2c0208fff0");
        QTest::newRow("no parity")
            << TelnetComPort::setParity(TelnetComPort::ParityNone) << hex("fffa2c0301fff0");
        QTest::newRow("1 stop bit")
            << TelnetComPort::setStopSize(TelnetComPort::StopBitsOne) << hex("fffa2c0401fff0");
        QTest::newRow("no flow control")
            << TelnetComPort::setControl(TelnetComPort::ControlNoFlowControl)
            << hex("fffa2c0501fff0");
        // DTR and RTS share command 05 with flow control; only the value byte tells them apart.
        QTest::newRow("DTR on") << TelnetComPort::setControl(TelnetComPort::ControlDtrOn)
                                << hex("fffa2c0508fff0");
        QTest::newRow("DTR off") << TelnetComPort::setControl(TelnetComPort::ControlDtrOff)
                                 << hex("fffa2c0509fff0");
        QTest::newRow("RTS on") << TelnetComPort::setControl(TelnetComPort::ControlRtsOn)
                                << hex("fffa2c050bfff0");
        QTest::newRow("RTS off") << TelnetComPort::setControl(TelnetComPort::ControlRtsOff)
                                 << hex("fffa2c050cfff0");
        // The request has an empty value: IAC SE follows the command byte directly.
        QTest::newRow("signature request")
            << TelnetComPort::signatureRequest() << hex("fffa2c00fff0");
        QTest::newRow("data without 0xFF unchanged")
            << TelnetComPort::escape(hex("7c0d0a00fe")) << hex("7c0d0a00fe");
        // Three of the four bytes are 0xFF, so seven bytes go out. escape() adds no framing,
        // unlike the request builders.
        QTest::newRow("data: every 0xFF doubled")
            << TelnetComPort::escape(hex("ff01ffff")) << hex("ffff01ffffffff");
    }
    void requests()
    {
        QFETCH(QByteArray, built);
        QFETCH(QByteArray, wire);
        QCOMPARE(built.toHex(' '), wire.toHex(' '));
    }

    // What the client makes of the server's bytes, after its opening: the
    // data, what it answers, what the server said. Each row is also fed one
    // byte at a time, which must give the same.
    void received_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<Events>("events");

        QTest::newRow("plain data") << hex("0102fe") << hex("0102fe") << QByteArray() << Events{};
        QTest::newRow("IAC IAC is one 0xFF")
            << hex("01ffff02ffffffff") << hex("01ff02ffff") << QByteArray() << Events{};
        // These DO and WILL only confirm what start() asked for. Answering a confirmation could
        // make both sides acknowledge each other without end. Only COM-PORT raises an event;
        // BINARY and SGA are agreed silently.
        QTest::newRow("server agrees to everything asked: no answer")
            << hex("fffd2c"
                   "fffd00"
                   "fffb00"
                   "fffd03"
                   "fffb03")
            << QByteArray() << QByteArray() << Events{{Kind::ComPortAccepted, {}, {}}};
        // The option was offered but never in force, so the refusal changes nothing that needs
        // acknowledging.
        QTest::newRow("server refuses COM-PORT") << hex("fffe2c") << QByteArray() << QByteArray()
                                                 << Events{{Kind::ComPortRefused, {}, {}}};
        QTest::newRow("agreed twice: told once")
            << hex("fffd2c"
                   "fffd2c")
            << QByteArray() << QByteArray() << Events{{Kind::ComPortAccepted, {}, {}}};
        // Here the DONT switches off an option already in force, so it must be acknowledged with
        // WONT (fffc2c), unlike a refusal of the first offer.
        QTest::newRow("accepted, then withdrawn: WONT answered")
            << hex("fffd2c"
                   "fffe2c")
            << QByteArray() << hex("fffc2c")
            << Events{{Kind::ComPortAccepted, {}, {}}, {Kind::ComPortRefused, {}, {}}};
        QTest::newRow("server asks for ECHO and offers it: both refused") << hex("fffd01"
                                                                                 "fffb01")
                                                                          << QByteArray()
                                                                          << hex("fffc01"
                                                                                 "fffe01")
                                                                          << Events{};
        QTest::newRow("WONT / DONT of unknown options: silence")
            << hex("fffc05"
                   "fffe05")
            << QByteArray() << QByteArray() << Events{};
        // The first WONT turns the option off and is acknowledged; the second finds it off already
        // and gets no answer.
        QTest::newRow("server stops BINARY after agreeing: DONT once")
            << hex("fffb00"
                   "fffc00"
                   "fffc00")
            << QByteArray() << hex("fffe00") << Events{};
        // NOP (f1) and GA (f9) carry no option byte, so the 42 right after fff1 is already data.
        QTest::newRow("NOP and GA between data are dropped")
            << hex("41fff142fff943") << hex("414243") << QByteArray() << Events{};
        QTest::newRow("baud rate reply")
            << hex("fffa2c65"
                   "00000960"
                   "fff0")
            << QByteArray() << QByteArray() << Events{reply(Command::SetBaudRate, hex("00000960"))};
        // Data and events come back in separate lists: each keeps its own order, but not where a
        // reply stood between the data bytes.
        QTest::newRow("replies between data")
            << hex("41"
                   "fffa2c6608fff0"
                   "42"
                   "fffa2c6701fff0"
                   "43")
            << hex("414243") << QByteArray()
            << Events{reply(Command::SetDataSize, hex("08")), reply(Command::SetParity, hex("01"))};
        QTest::newRow("stop size, control") << hex("fffa2c6801fff0"
                                                   "fffa2c6901fff0")
                                            << QByteArray() << QByteArray()
                                            << Events{reply(Command::SetStopSize, hex("01")),
                                                      reply(Command::SetControl, hex("01"))};
        QTest::newRow("signature reply with an escaped 0xFF")
            << hex("fffa2c64"
                   "736572ffff"
                   "fff0")
            << QByteArray() << QByteArray() << Events{reply(Command::Signature, hex("736572ff"))};
        QTest::newRow("line-state notification")
            << hex("fffa2c6a60fff0") << QByteArray() << QByteArray()
            << Events{reply(Command::NotifyLineState, hex("60"))};
        // A reply must carry the server's code: 01 is the client's own baud rate command, where a
        // server would send 65.
        QTest::newRow("client codes from the server are no reply")
            << hex("fffa2c0108fff0") << QByteArray() << QByteArray() << Events{};
        QTest::newRow("unknown server code is no reply")
            << hex("fffa2c7d01fff0") << QByteArray() << QByteArray() << Events{};
        QTest::newRow("subnegotiation of another option is ignored")
            << hex("fffa1801fff0"
                   "44")
            << hex("44") << QByteArray() << Events{};
        // DO 05 arrives before any IAC SE. The half-read baud reply is discarded without an event,
        // the DO is refused as usual, and 41 counts as data again.
        QTest::newRow("command inside a subnegotiation ends it unfinished")
            << hex("fffa2c6508"
                   "fffd05"
                   "41")
            << hex("41") << hex("fffc05") << Events{};
        // The bound includes the option and command bytes, 2c and 64, which leaves
        // MaxSubnegotiation - 2 for the value.
        QTest::newRow("longest subnegotiation accepted")
            << hex("fffa2c64") + QByteArray(TelnetComPort::MaxSubnegotiation - 2, 'x') +
                   hex("fff0"
                       "41")
            << hex("41") << QByteArray()
            << Events{reply(Command::Signature,
                            QByteArray(TelnetComPort::MaxSubnegotiation - 2, 'x'))};
        // The 41 after the end mark is not delivered either: once the bound is passed, later bytes
        // yield nothing.
        QTest::newRow("one byte longer: the parse stops for good")
            << hex("fffa2c64") + QByteArray(TelnetComPort::MaxSubnegotiation - 1, 'x') +
                   hex("fff0"
                       "41")
            << QByteArray() << QByteArray() << Events{{Kind::TooLong, {}, {}}};
        // In fffffff0 the first pair is one escaped 0xFF and the second is IAC SE. That one byte
        // takes a value of the longest accepted length over the bound.
        QTest::newRow("escaped 0xFF counts toward the bound")
            << hex("fffa2c64") + QByteArray(TelnetComPort::MaxSubnegotiation - 2, 'x') +
                   hex("fffffff0")
            << QByteArray() << QByteArray() << Events{{Kind::TooLong, {}, {}}};
    }
    void received()
    {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, answer);
        QFETCH(Events, events);

        // Single bytes split every IAC sequence across calls, so the parser must keep its state
        // between calls to receive().
        for (const bool byteByByte : {false, true}) {
            TelnetComPort telnet;
            // The returned opening bytes are not needed here; the call is made for the state it
            // leaves.
            telnet.start();
            TelnetComPort::Received got;
            if (byteByByte) {
                for (const char c : in) {
                    const TelnetComPort::Received part = telnet.receive(QByteArray(1, c));
                    got.data += part.data;
                    got.answer += part.answer;
                    got.events += part.events;
                }
            } else {
                got = telnet.receive(in);
            }
            QCOMPARE(got.data.toHex(' '), data.toHex(' '));
            QCOMPARE(got.answer.toHex(' '), answer.toHex(' '));
            // A failed QCOMPARE leaves the function, so the loop below cannot index past the end
            // of a shorter list.
            QCOMPARE(got.events.size(), events.size());
            for (qsizetype i = 0; i < events.size(); ++i) {
                QCOMPARE(int(got.events[i].kind), int(events[i].kind));
                // Events written with {} are compared here as well, so their command must be zero.
                QCOMPARE(int(got.events[i].command), int(events[i].command));
                QCOMPARE(got.events[i].value.toHex(' '), events[i].value.toHex(' '));
            }
            // The emptiness test comes first because last() must not be called on an empty list.
            const bool tooLong = !events.isEmpty() && events.last().kind == Kind::TooLong;
            QCOMPARE(telnet.broken(), tooLong);
        }
    }

    // A client that did not open the negotiation itself answers the
    // server's requests for what it accepts, once.
    void answersWhenServerAsksFirst()
    {
        TelnetComPort telnet;
        // DO is met with WILL and WILL with DO. The fourth request repeats the first and adds
        // nothing to the answer.
        const TelnetComPort::Received got = telnet.receive(hex("fffd2c"
                                                               "fffb00"
                                                               "fffd00"
                                                               "fffd2c"));
        QCOMPARE(got.answer.toHex(' '), hex("fffb2c"
                                            "fffd00"
                                            "fffb00")
                                            .toHex(' '));
        QVERIFY(telnet.comPortAccepted());
    }

    void baudRateOfReply_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<quint32>("baud");
        QTest::newRow("2400") << hex("00000960") << 2400U;
        // Most significant byte first: 0x0001c200 is 65536 + 49664 = 115200.
        QTest::newRow("115200") << hex("0001c200") << 115200U;
        // Two bytes are not read as a smaller number, which would give 2400; a value of the wrong
        // length gives 0.
        QTest::newRow("too short") << hex("0960") << 0U;
    }
    void baudRateOfReply()
    {
        QFETCH(QByteArray, value);
        QFETCH(quint32, baud);
        QCOMPARE(TelnetComPort::baudRateOf(value), baud);
    }
};

// No application object is created: every call here is synchronous and needs no event loop. The
// .moc include below is required because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(tst_TelnetComPort)
#include "tst_telnetcomport.moc"
