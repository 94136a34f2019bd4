#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

// How the fake RFC 2217 server differs from a good one.
struct Rfc2217Details
{
    quint32 baudAnswer = 2400;
    bool acknowledgeControlLines = false;
    int closeAfterData = -1;     // closes once this many data bytes came
    int stopAnsweringAfter = -1; // stops answering signature requests after this many
};

// A server on 127.0.0.1 that misbehaves on purpose, or plays a well-behaved
// RFC 2217 server with one detail changed: the hostile sites of the tests.
class FakeServer : public QObject
{
public:
    static constexpr const char *RefusalText = "Port already in use\r\n";

    enum class Mode {
        Silent,                // accepts and never speaks
        Flood,                 // sends bytes without end
        EndlessSubnegotiation, // opens a subnegotiation that never ends
        Rfc2217,               // answers as a server should
        Refuses,               // says that its port is in use and resets the connection
    };

    explicit FakeServer(Mode mode, Rfc2217Details details = Rfc2217Details())
        : m_mode(mode), m_details(details)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            m_socket = m_server.nextPendingConnection();
            connect(m_socket, &QTcpSocket::readyRead, this, [this] { onRead(); });
            if (m_mode == Mode::Flood || m_mode == Mode::EndlessSubnegotiation) {
                if (m_mode == Mode::EndlessSubnegotiation)
                    m_socket->write(QByteArray::fromHex("fffa2c64"));
                m_flood.start(1);
            }
            if (m_mode == Mode::Rfc2217)
                m_socket->write(QByteArray::fromHex("fffd2c"));
        });
        connect(&m_flood, &QTimer::timeout, this, [this] {
            // Only as fast as the client takes it: the client's memory is
            // what is tried, not this test's.
            if (m_socket && m_socket->bytesToWrite() < (1 << 16)) {
                m_socket->write(QByteArray(8192, 'x'));
                m_flooded += 8192;
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QString address(const char *scheme) const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(port());
    }
    qint64 flooded() const { return m_flooded; }
    int dataBytes() const { return m_data; }

private:
    void onRead()
    {
        if (m_mode == Mode::Refuses) {
            // As ser2net refuses a second client, once the client's first
            // bytes are there, but closing so that the reset follows the
            // words at once: what the client has not read when it notices is
            // all that tells it why.
            m_socket->readAll();
            m_socket->write(RefusalText);
            m_socket->flush();
            const linger reset{1, 0};
            ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset,
                         sizeof reset);
            m_socket->abort();
            return;
        }
        m_buffer += m_socket->readAll();
        if (m_mode != Mode::Rfc2217) {
            m_data += int(m_buffer.size());
            m_buffer.clear();
            return;
        }
        qsizetype i = 0;
        while (i < m_buffer.size()) {
            const auto byte = quint8(m_buffer[i]);
            if (byte != 0xFF) {
                ++m_data;
                ++i;
                continue;
            }
            if (i + 1 >= m_buffer.size())
                break;
            const auto verb = quint8(m_buffer[i + 1]);
            if (verb == 0xFF) {
                ++m_data;
                i += 2;
            } else if (verb == 0xFA) {
                const qsizetype end = m_buffer.indexOf(QByteArray::fromHex("fff0"), i);
                if (end < 0)
                    break;
                answer(m_buffer.mid(i + 2, end - i - 2));
                i = end + 2;
            } else if (verb >= 0xFB) {
                if (i + 2 >= m_buffer.size())
                    break;
                i += 3;
            } else {
                i += 2;
            }
            if (m_details.closeAfterData >= 0 && m_data >= m_details.closeAfterData) {
                m_socket->close();
                return;
            }
        }
        m_buffer.remove(0, i);
        if (m_details.closeAfterData >= 0 && m_data >= m_details.closeAfterData)
            m_socket->close();
    }
    void answer(const QByteArray &sub)
    {
        if (sub.size() < 2 || quint8(sub[0]) != 44)
            return;
        const auto code = quint8(sub[1]);
        QByteArray value = sub.mid(2);
        if (code == 0) {
            if (m_details.stopAnsweringAfter >= 0 && m_signatures >= m_details.stopAnsweringAfter)
                return;
            ++m_signatures;
            value = "fake";
        } else if (code == 1) {
            value = QByteArray(4, '\0');
            for (int k = 0; k < 4; ++k)
                value[k] = char((m_details.baudAnswer >> (8 * (3 - k))) & 0xFF);
        } else if (code == 5 && !value.isEmpty() && quint8(value[0]) >= 8 &&
                   !m_details.acknowledgeControlLines) {
            return;
        }
        m_socket->write(QByteArray::fromHex("fffa2c") + char(code + 100) + value +
                        QByteArray::fromHex("fff0"));
    }

    Mode m_mode;
    Rfc2217Details m_details;
    QTcpServer m_server;
    QTcpSocket *m_socket = nullptr;
    QTimer m_flood;
    QByteArray m_buffer;
    qint64 m_flooded = 0;
    int m_data = 0;
    int m_signatures = 0;
};
