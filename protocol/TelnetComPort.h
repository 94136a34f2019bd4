#pragma once

#include <QByteArray>
#include <QList>

// The client's side of a Telnet connection carrying a serial port with the
// COM-PORT-OPTION (RFC 2217), as a pure state machine: bytes from the server
// go in, the serial line's data, the answers owed to the server and what the
// server said come out. No socket here; the network link drives it.
//
// What a caller may rely on:
// - Data both ways is 8-bit clean: escape() doubles every 0xFF (IAC) on the
//   way out, receive() turns IAC IAC back into one 0xFF, and Telnet commands
//   never reach the data.
// - The client asks for COM-PORT-OPTION (WILL), BINARY both ways and
//   SUPPRESS-GO-AHEAD both ways; it accepts nothing else, answers a request
//   for anything else with a refusal, and answers each option's request at
//   most once per change of state (no negotiation loops).
// - A subnegotiation holds at most MaxSubnegotiation bytes: a longer one ends
//   the parse with Event::TooLong and every later byte is ignored, so a
//   server sending an endless one costs a bounded amount of memory.
// - The server's COM-PORT-OPTION replies (its codes are the client's plus
//   ServerOffset) come out as ServerReply events with the client's code and
//   the value as sent (IAC IAC already undone).
class TelnetComPort
{
public:
    // Telnet commands (RFC 854).
    static constexpr quint8 Se = 240;
    static constexpr quint8 Sb = 250;
    static constexpr quint8 Will = 251;
    static constexpr quint8 Wont = 252;
    static constexpr quint8 Do = 253;
    static constexpr quint8 Dont = 254;
    static constexpr quint8 Iac = 255;

    // Options.
    static constexpr quint8 Binary = 0;
    static constexpr quint8 SuppressGoAhead = 3;
    static constexpr quint8 ComPortOption = 44;

    // COM-PORT-OPTION commands, as the client sends them.
    enum class Command : quint8 {
        Signature = 0,
        SetBaudRate = 1,
        SetDataSize = 2,
        SetParity = 3,
        SetStopSize = 4,
        SetControl = 5,
        NotifyLineState = 6,
        NotifyModemState = 7,
        FlowControlSuspend = 8,
        FlowControlResume = 9,
        SetLineStateMask = 10,
        SetModemStateMask = 11,
        PurgeData = 12,
    };
    static constexpr quint8 ServerOffset = 100;

    // Values of SET-PARITY, SET-STOPSIZE and SET-CONTROL used here.
    static constexpr quint8 ParityNone = 1;
    static constexpr quint8 StopBitsOne = 1;
    static constexpr quint8 ControlNoFlowControl = 1;
    static constexpr quint8 ControlDtrOn = 8;
    static constexpr quint8 ControlDtrOff = 9;
    static constexpr quint8 ControlRtsOn = 11;
    static constexpr quint8 ControlRtsOff = 12;

    // Longest subnegotiation accepted, option and command bytes included: a
    // signature text is the only long one, and a few dozen bytes make it.
    static constexpr int MaxSubnegotiation = 256;

    struct Event
    {
        enum class Kind {
            ComPortAccepted, // the server agreed to COM-PORT-OPTION (DO)
            ComPortRefused,  // the server refused it (DONT)
            ServerReply,     // a COM-PORT-OPTION reply: command, value
            TooLong,         // a subnegotiation longer than MaxSubnegotiation
        };
        Kind kind;
        Command command = Command::Signature;
        QByteArray value;

        friend bool operator==(const Event &, const Event &) = default;
    };

    struct Received
    {
        QByteArray data;   // the serial line's bytes
        QByteArray answer; // to send to the server, as is (already Telnet)
        QList<Event> events;
    };

    // The negotiation the client opens with.
    QByteArray start();
    // Parses the next bytes from the server.
    Received receive(const QByteArray &bytes);
    // Whether the parse stopped on a subnegotiation that was too long.
    bool broken() const { return m_state == State::Broken; }
    bool comPortAccepted() const { return m_comPort == OptionState::Yes; }

    // Serial data for the wire: every 0xFF doubled.
    static QByteArray escape(const QByteArray &data);

    // One COM-PORT-OPTION request, value escaped.
    static QByteArray request(Command command, const QByteArray &value);
    static QByteArray setBaudRate(quint32 baud);
    static QByteArray setDataSize(quint8 bits);
    static QByteArray setParity(quint8 parity);
    static QByteArray setStopSize(quint8 stopBits);
    static QByteArray setControl(quint8 control);
    // An empty SIGNATURE: the server answers with its own signature. Sent
    // after data, its answer says the server has taken that data in (Telnet
    // is one ordered stream).
    static QByteArray signatureRequest();

    // The 4-byte big-endian baud rate of a SET-BAUDRATE reply, or 0.
    static quint32 baudRateOf(const QByteArray &value);

private:
    enum class State { Data, Iac, Verb, Sub, SubIac, Broken };
    enum class OptionState { No, Asked, Yes };

    void negotiate(quint8 verb, quint8 option, Received &out);
    void endSubnegotiation(Received &out);
    // Adds a byte to the subnegotiation; false (and the parse broken, with
    // Event::TooLong) once it holds more than MaxSubnegotiation bytes.
    bool appendSub(char c, Received &out);
    OptionState *ourOption(quint8 option);
    OptionState *theirOption(quint8 option);

    State m_state = State::Data;
    quint8 m_verb = 0;
    QByteArray m_sub;
    // What we do (WILL) and what the server does (DO), per option we accept.
    OptionState m_comPort = OptionState::No;
    OptionState m_ourBinary = OptionState::No;
    OptionState m_ourSga = OptionState::No;
    OptionState m_theirBinary = OptionState::No;
    OptionState m_theirSga = OptionState::No;
};
