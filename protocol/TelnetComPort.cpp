/*
 * Turns the server's Telnet stream into serial data, owed answers and events, and builds the bytes
 * the client sends. The receive method is the single entry for incoming bytes: it walks a state
 * machine one byte at a time and hands finished option requests to negotiate and finished
 * subnegotiations to endSubnegotiation, which add to the same result. Parser state and option
 * states live in members, so a command split between two calls is still understood. The caller
 * sends what start returns, then whatever each answer holds. The request builders are static and
 * touch no state.
 */
#include "TelnetComPort.h"

namespace {

// WILL COM-PORT-OPTION, for example, becomes the bytes 255 251 44.
QByteArray command(quint8 verb, quint8 option)
{
    QByteArray bytes;
    bytes.append(char(TelnetComPort::Iac));
    bytes.append(char(verb));
    bytes.append(char(option));
    return bytes;
}

} // namespace

QByteArray TelnetComPort::start()
{
    // Asked marks a request as already sent, so negotiate takes the server's agreement as the
    // reply to it. Left at No, the same agreement would be answered with a second request.
    m_comPort = OptionState::Asked;
    m_ourBinary = OptionState::Asked;
    m_theirBinary = OptionState::Asked;
    m_ourSga = OptionState::Asked;
    m_theirSga = OptionState::Asked;
    return command(Will, ComPortOption) + command(Will, Binary) + command(Do, Binary) +
           command(Will, SuppressGoAhead) + command(Do, SuppressGoAhead);
}

TelnetComPort::OptionState *TelnetComPort::ourOption(quint8 option)
{
    switch (option) {
    case ComPortOption:
        return &m_comPort;
    case Binary:
        return &m_ourBinary;
    case SuppressGoAhead:
        return &m_ourSga;
    default:
        return nullptr;
    }
}

// COM-PORT-OPTION has no entry here: a server offering it with WILL gets DONT, since only the
// client's side of it is used.
TelnetComPort::OptionState *TelnetComPort::theirOption(quint8 option)
{
    switch (option) {
    case Binary:
        return &m_theirBinary;
    case SuppressGoAhead:
        return &m_theirSga;
    default:
        return nullptr;
    }
}

void TelnetComPort::negotiate(quint8 verb, quint8 option, Received &out)
{
    // DO and DONT speak of what the client does, WILL and WONT of what the server does.
    const bool aboutUs = verb == Do || verb == Dont;
    const bool yes = verb == Do || verb == Will;
    OptionState *state = aboutUs ? ourOption(option) : theirOption(option);
    if (!state) {
        // Nothing else is accepted; a refusal is already the state of it.
        if (yes)
            out.answer += command(aboutUs ? Wont : Dont, option);
        return;
    }
    const OptionState before = *state;
    if (yes) {
        *state = OptionState::Yes;
        // From Asked the server's yes closes the exchange silently; only a change from No is the
        // server's own request and needs an answer. A repeated yes finds Yes and also stays
        // unanswered, which prevents loops.
        if (before == OptionState::No)
            out.answer += command(aboutUs ? Will : Do, option);
    } else {
        *state = OptionState::No;
        if (before == OptionState::Yes)
            out.answer += command(aboutUs ? Wont : Dont, option);
    }
    // Only a change is reported, so a repeated DO gives no second ComPortAccepted.
    if (option == ComPortOption && aboutUs && before != *state) {
        out.events.append(
            {yes ? Event::Kind::ComPortAccepted : Event::Kind::ComPortRefused, {}, {}});
    }
}

void TelnetComPort::endSubnegotiation(Received &out)
{
    const QByteArray sub = std::exchange(m_sub, {});
    if (sub.size() < 2 || quint8(sub[0]) != ComPortOption)
        return;
    // The subtraction is done in int, so a code below the offset goes negative and is dropped: 101
    // gives 1 (SetBaudRate), while 1 gives -99.
    const int code = quint8(sub[1]) - ServerOffset;
    if (code < int(Command::Signature) || code > int(Command::PurgeData))
        return;
    out.events.append({Event::Kind::ServerReply, Command(code), sub.mid(2)});
}

bool TelnetComPort::appendSub(char c, Received &out)
{
    m_sub.append(c);
    if (m_sub.size() <= MaxSubnegotiation)
        return true;
    // Reached at byte 257. No method leaves Broken, so later calls to receive return an empty
    // result.
    m_sub.clear();
    m_state = State::Broken;
    out.events.append({Event::Kind::TooLong, {}, {}});
    return false;
}

TelnetComPort::Received TelnetComPort::receive(const QByteArray &bytes)
{
    Received out;
    for (const char c : bytes) {
        const auto byte = quint8(c);
        switch (m_state) {
        case State::Broken:
            return out;
        case State::Data:
            if (byte == Iac)
                m_state = State::Iac;
            else
                out.data.append(c);
            break;
        case State::Iac:
            // Data is the default way out, so a two-byte command vanishes without touching the
            // data.
            m_state = State::Data;
            if (byte == Iac) {
                out.data.append(c);
            } else if (byte >= Will && byte <= Dont) {
                m_verb = byte;
                m_state = State::Verb;
            } else if (byte == Sb) {
                m_sub.clear();
                m_state = State::Sub;
            }
            // Other commands (NOP, GA, BREAK, ...) mean nothing on this link.
            break;
        case State::Verb:
            m_state = State::Data;
            negotiate(m_verb, byte, out);
            break;
        case State::Sub:
            if (byte == Iac) {
                m_state = State::SubIac;
                break;
            }
            if (!appendSub(c, out))
                return out;
            break;
        case State::SubIac:
            if (byte == Iac) {
                m_state = State::Sub;
                if (!appendSub(c, out))
                    return out;
            } else if (byte == Se) {
                m_state = State::Data;
                endSubnegotiation(out);
            } else {
                // A command inside a subnegotiation ends it unfinished: the
                // subnegotiation is dropped and the command taken as such.
                m_sub.clear();
                m_state = State::Iac;
                // The byte is parsed again as if it followed a fresh IAC. The nested call goes one
                // level deep at most, because it starts in Iac and has a single byte.
                const Received rest = receive(QByteArray(1, c));
                out.data += rest.data;
                out.answer += rest.answer;
                out.events += rest.events;
            }
            break;
        }
    }
    return out;
}

QByteArray TelnetComPort::escape(const QByteArray &data)
{
    if (!data.contains(char(Iac)))
        return data;
    QByteArray escaped;
    // One extra byte per 0xFF is the exact final size, so the loop never reallocates.
    escaped.reserve(data.size() + data.count(char(Iac)));
    for (const char c : data) {
        escaped.append(c);
        if (quint8(c) == Iac)
            escaped.append(c);
    }
    return escaped;
}

QByteArray TelnetComPort::request(Command code, const QByteArray &value)
{
    QByteArray bytes;
    bytes.append(char(Iac));
    bytes.append(char(Sb));
    bytes.append(char(ComPortOption));
    bytes.append(char(code));
    // Only the value is escaped; the framing IAC bytes around it must stay single to be read as
    // commands.
    bytes += escape(value);
    bytes.append(char(Iac));
    bytes.append(char(Se));
    return bytes;
}

QByteArray TelnetComPort::setBaudRate(quint32 baud)
{
    QByteArray value(4, '\0');
    // Highest byte first: 9600 is 0x2580 and gives 00 00 25 80.
    for (int i = 0; i < 4; ++i)
        value[i] = char((baud >> (8 * (3 - i))) & 0xFF);
    return request(Command::SetBaudRate, value);
}

QByteArray TelnetComPort::setDataSize(quint8 bits)
{
    return request(Command::SetDataSize, QByteArray(1, char(bits)));
}

QByteArray TelnetComPort::setParity(quint8 parity)
{
    return request(Command::SetParity, QByteArray(1, char(parity)));
}

QByteArray TelnetComPort::setStopSize(quint8 stopBits)
{
    return request(Command::SetStopSize, QByteArray(1, char(stopBits)));
}

QByteArray TelnetComPort::setControl(quint8 control)
{
    return request(Command::SetControl, QByteArray(1, char(control)));
}

QByteArray TelnetComPort::signatureRequest()
{
    return request(Command::Signature, {});
}

quint32 TelnetComPort::baudRateOf(const QByteArray &value)
{
    // A zero result therefore means either a wrong length or a value that is itself zero.
    if (value.size() != 4)
        return 0;
    quint32 baud = 0;
    for (const char c : value)
        baud = (baud << 8) | quint8(c);
    return baud;
}
