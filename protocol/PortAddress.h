#pragma once

#include <QString>

#include <optional>

// A serial port at a remote site, as the user writes it wherever a port is
// asked for: rfc2217://HOST:PORT (Telnet with the COM-PORT-OPTION, the line
// set from here) or tcp://HOST:PORT (a raw byte stream, the line set by the
// site's owner). HOST is a name, an IPv4 address or an IPv6 address in
// brackets; PORT is 1 to 65535. Nothing else is accepted: no user name or
// password, no path, no other scheme.
struct PortAddress
{
    enum class Scheme { Rfc2217, Tcp };

    Scheme scheme = Scheme::Rfc2217;
    QString host; // without the brackets of an IPv6 address
    quint16 port = 0;

    // Whether `text` is meant as a network address (it has a scheme) rather
    // than a local port; parse() then says whether it is a valid one.
    static bool looksLikeAddress(const QString &text);

    struct Parsed;
    static Parsed parse(const QString &text);

    // The address written back: "rfc2217://[::1]:2217", "tcp://site:3001".
    QString toString() const;
    bool isRfc2217() const { return scheme == Scheme::Rfc2217; }

    friend bool operator==(const PortAddress &, const PortAddress &) = default;
};

struct PortAddress::Parsed
{
    std::optional<PortAddress> address;
    QString error; // in French, the outside text already made safe
};
