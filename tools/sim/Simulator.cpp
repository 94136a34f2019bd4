#include "Simulator.h"

#include <cerrno>
#include <poll.h>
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

qsizetype Simulator::send(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            break; // the program's side has gone
        // No room: the program is not reading. Wait for some, but not for ever.
        pollfd p{m_fd, POLLOUT, 0};
        const int rc = ::poll(&p, 1, WriteWaitMs);
        if (rc <= 0 || !(p.revents & POLLOUT))
            break; // waited long enough, or a signal (Ctrl+C, kill) came
    }
    return done;
}

void Simulator::onReadable()
{
    // Everything that is there, up to a bound, so that frames are cut from
    // what arrived together and a flood still leaves room for the answers.
    char chunk[4096];
    qsizetype taken = 0;
    for (;;) {
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n <= 0) {
            if (taken > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR)))
                break;
            // No program on the other side (pseudo-terminal not open): wait a
            // little instead of spinning on the hang-up.
            m_notifier.setEnabled(false);
            QTimer::singleShot(200, this, [this] { m_notifier.setEnabled(true); });
            return;
        }
        if (m_frame.isEmpty())
            emit frameStarted();
        m_frame.append(chunk, n);
        taken += n;
        while (m_frame.size() >= MaxFrameBytes) {
            const QByteArray frame = m_frame.left(MaxFrameBytes);
            m_frame.remove(0, MaxFrameBytes);
            handleFrame(frame, true);
        }
        pollfd p{m_fd, POLLIN, 0};
        if (taken >= MaxReadBytes || ::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN))
            break;
    }
    m_gap.start();
}

void Simulator::endFrame()
{
    const QByteArray frame = std::exchange(m_frame, {});
    if (!frame.isEmpty())
        handleFrame(frame, false);
}

void Simulator::handleFrame(const QByteArray &frame, bool cut)
{
    emit frameReceived(frame);
    if (frame.size() > MaxShownBytes)
        emit report(QStringLiteral("<- %1 ... (%2 bytes)")
                        .arg(hexBytes(frame.left(MaxShownBytes)))
                        .arg(frame.size()));
    else
        emit report(QStringLiteral("<- %1").arg(hexBytes(frame)));
    if (cut)
        emit report(QStringLiteral("   frame cut at %1 bytes: the bytes kept coming without a "
                                   "pause")
                        .arg(MaxFrameBytes));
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
            sendParts(player->pace(reply));
        }
        return;
    }
    emit report(QStringLiteral("   unknown frame (%1 bytes)").arg(frame.size()));
}

void Simulator::sendParts(QList<ReplyPart> parts)
{
    while (!parts.isEmpty() && parts.first().delayMs <= 0)
        sendReply(parts.takeFirst().bytes);
    if (parts.isEmpty())
        return;
    const int delay = parts.first().delayMs;
    QTimer::singleShot(delay, Qt::PreciseTimer, this, [this, parts]() mutable {
        sendReply(parts.takeFirst().bytes);
        sendParts(std::move(parts));
    });
}

void Simulator::sendReply(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    const qsizetype sent = send(bytes);
    if (sent > 0) {
        emit report(QStringLiteral("-> %1").arg(hexBytes(bytes.left(sent))));
        emit replySent(bytes.left(sent));
    }
    if (sent < bytes.size())
        emit report(QStringLiteral("   answer dropped: the program does not read (%1 of %2 bytes "
                                   "not sent)")
                        .arg(bytes.size() - sent)
                        .arg(bytes.size()));
}
