#include "Simulator.h"

#include <cerrno>
#include <unistd.h>

Simulator::Simulator(int fd, QObject *parent)
    : QObject(parent), m_fd(fd), m_notifier(fd, QSocketNotifier::Read)
{
    m_gap.setSingleShot(true);
    m_gap.setTimerType(Qt::PreciseTimer);
    m_gap.setInterval(FrameGapMs);
    connect(&m_gap, &QTimer::timeout, this, &Simulator::endFrame);
    connect(&m_notifier, &QSocketNotifier::activated, this, &Simulator::onReadable);
}

void Simulator::addPlayer(std::unique_ptr<ModulePlayer> player)
{
    m_players.push_back(std::move(player));
}

void Simulator::send(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return;
        }
        done += n;
    }
}

void Simulator::onReadable()
{
    char chunk[512];
    const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
    if (n <= 0) {
        // No program on the other side (pseudo-terminal not open): wait a
        // little instead of spinning on the hang-up.
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        m_notifier.setEnabled(false);
        QTimer::singleShot(200, this, [this] { m_notifier.setEnabled(true); });
        return;
    }
    m_frame.append(chunk, n);
    m_gap.start();
}

void Simulator::endFrame()
{
    const QByteArray frame = std::exchange(m_frame, {});
    if (frame.isEmpty())
        return;
    emit frameReceived(frame);
    emit report(QStringLiteral("<- %1").arg(hexBytes(frame)));
    for (const auto &player : m_players) {
        if (!player->accepts(frame))
            continue;
        QByteArray reply;
        const QStringList lines = player->describe(frame, &reply);
        for (const QString &line : lines)
            emit report(QStringLiteral("   ") + line);
        if (!reply.isEmpty()) {
            // Parts due later are written from timers, so frames keep coming
            // in meanwhile.
            int due = 0;
            for (const ReplyPart &part : player->pace(reply)) {
                due += qMax(0, part.delayMs);
                if (due == 0)
                    sendReply(part.bytes);
                else
                    QTimer::singleShot(due, Qt::PreciseTimer, this,
                                       [this, bytes = part.bytes] { sendReply(bytes); });
            }
        }
        return;
    }
    emit report(QStringLiteral("   unknown frame (%1 bytes)").arg(frame.size()));
}

void Simulator::sendReply(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    emit report(QStringLiteral("-> %1").arg(hexBytes(bytes)));
    send(bytes);
    emit replySent(bytes);
}
