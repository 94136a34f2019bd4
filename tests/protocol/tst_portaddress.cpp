/*
 * Checks the reading of network addresses written as scheme, host and port. Parsing yields either
 * an address or an error text, and the tests look at one side or the other. Accepted texts are
 * compared field by field, then written out and parsed again; refused ones are matched against a
 * fragment of the message. A separate check tells addresses from the names of local ports.
 */
#include "PortAddress.h"

#include <QTest>

// The network addresses a user may give in place of a port.
class tst_PortAddress : public QObject
{
    Q_OBJECT

private slots:
    void accepted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rfc2217");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        // The normal form that toString() gives, which may differ from the text typed.
        QTest::addColumn<QString>("written");

        QTest::newRow("rfc2217, name") << "rfc2217://site.example:2217" << true << "site.example"
                                       << 2217 << "rfc2217://site.example:2217";
        QTest::newRow("tcp, IPv4")
            << "tcp://127.0.0.1:3001" << false << "127.0.0.1" << 3001 << "tcp://127.0.0.1:3001";
        // The brackets belong to the notation, not to the host: they are removed on reading and
        // put back on writing, since the address itself contains colons.
        QTest::newRow("IPv6 in brackets")
            << "rfc2217://[::1]:2217" << true << "::1" << 2217 << "rfc2217://[::1]:2217";
        // The scheme is read in either case and written in lower case. Port 1 is also the lowest
        // one accepted.
        QTest::newRow("scheme in capitals")
            << "RFC2217://localhost:1" << true << "localhost" << 1 << "rfc2217://localhost:1";
        QTest::newRow("highest port")
            << "tcp://h:65535" << false << "h" << 65535 << "tcp://h:65535";
    }
    void accepted()
    {
        QFETCH(QString, text);
        QFETCH(bool, rfc2217);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, written);

        QVERIFY(PortAddress::looksLikeAddress(text));
        const PortAddress::Parsed parsed = PortAddress::parse(text);
        // The address must be known to be present before the lines below look inside it; if it is
        // absent, the parser's error is printed.
        QVERIFY2(parsed.address, qPrintable(parsed.error));
        QCOMPARE(parsed.address->isRfc2217(), rfc2217);
        QCOMPARE(parsed.address->host, host);
        QCOMPARE(int(parsed.address->port), port);
        QCOMPARE(parsed.address->toString(), written);
        // The written form must parse to an equal address, so one that is stored as text comes
        // back unchanged.
        QCOMPARE(PortAddress::parse(written).address, parsed.address);
    }

    // Each refusal names what is wrong.
    void refused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("said");

        QTest::newRow("no port") << "rfc2217://site"
                                 << "le port réseau manque";
        // A colon with nothing after it counts as a missing port, not as a bad number.
        QTest::newRow("empty port") << "tcp://site:"
                                    << "le port réseau manque";
        QTest::newRow("IPv6 without port") << "rfc2217://[::1]"
                                           << "le port réseau manque";
        // 0 and 65536 lie just outside the range on either side and get the same message as
        // letters.
        QTest::newRow("port 0") << "tcp://site:0"
                                << "un nombre de 1 à 65535";
        QTest::newRow("port too high") << "tcp://site:65536"
                                       << "un nombre de 1 à 65535";
        QTest::newRow("port not a number") << "tcp://site:ab"
                                           << "un nombre de 1 à 65535";
        QTest::newRow("user name") << "rfc2217://me@site:2217"
                                   << "nom d'utilisateur";
        QTest::newRow("user and password") << "rfc2217://me:pw@site:2217"
                                           << "nom d'utilisateur";
        QTest::newRow("path") << "rfc2217://site:2217/dev/ttyS0"
                              << "ni chemin";
        // Even a lone slash counts as a path.
        QTest::newRow("trailing slash") << "tcp://site:2217/"
                                        << "ni chemin";
        QTest::newRow("query") << "tcp://site:2217?x=1"
                               << "ni chemin";
        QTest::newRow("unknown scheme") << "telnet://site:23"
                                        << "« telnet:// » n'est pas";
        QTest::newRow("no host") << "tcp://:2217"
                                 << "le nom de l'hôte manque";
        // Without brackets, nothing marks where the host ends and the port begins.
        QTest::newRow("IPv6 without brackets") << "tcp://::1:2217"
                                               << "entre crochets";
        QTest::newRow("unclosed bracket") << "tcp://[::1:2217"
                                          << "crochet fermant";
        QTest::newRow("not IPv6 in brackets") << "tcp://[site]:2217"
                                              << "pas une adresse IPv6";
        QTest::newRow("space in the name") << "tcp://si te:2217"
                                           << "pas un nom d'hôte";
        // The message quotes the host with the escape character written out as \x1b, so a terminal
        // showing the error does not act on it.
        QTest::newRow("control character shown, not sent")
            << "tcp://si\x1bte:2217"
            << "« si\\x1bte » n'est pas un nom d'hôte";
    }
    void refused()
    {
        QFETCH(QString, text);
        QFETCH(QString, said);
        const PortAddress::Parsed parsed = PortAddress::parse(text);
        QVERIFY(!parsed.address);
        // A fragment is enough, so the rest of the sentence can be reworded without touching the
        // table.
        QVERIFY2(parsed.error.contains(said), qPrintable(parsed.error));
    }

    void localPortsAreNoAddress()
    {
        // A Windows name, a Linux device path and a bare device name: none may be taken for an
        // address.
        for (const QString text : {"COM9", "/dev/ttyUSB0", "ttyUSB0"})
            QVERIFY(!PortAddress::looksLikeAddress(text));
    }
};

// Runs without an application object, so the parser must not come to depend on one.
QTEST_APPLESS_MAIN(tst_PortAddress)
#include "tst_portaddress.moc"
