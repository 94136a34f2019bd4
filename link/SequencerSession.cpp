#include "SequencerSession.h"

#include "Pause.h"
#include "ReplyReceiver.h"
#include "ReplyState.h"
#include "SerialLink.h"
#include "UploadPlan.h"

#include <QElapsedTimer>
#include <QPointer>

SequencerSession::SequencerSession(SerialLink &link, QObject *parent)
    : QObject(parent), m_link(link), m_receiver(new ReplyReceiver(link, this))
{}

SequencerSession::~SequencerSession() = default;

bool SequencerSession::connectLink()
{
    if (!m_link.Open()) {
        // The port may be gone for good (adapter unplugged): the next attempt
        // asks for one again instead of failing on the same device.
        m_link.SetPortNumber(0);
        return false;
    }
    m_receiver->reset();
    // Whatever waited on the line was sent before this connection: no answer.
    m_link.discardInput();
    return true;
}

bool SequencerSession::disconnectLink()
{
    // Close() has released the port even when it reports that the last bytes
    // could not be delivered.
    QPointer<SequencerSession> self(this);
    const bool delivered = m_link.Close();
    if (!self)
        return false; // destroyed with its link during the close
    m_link.SetPortNumber(0);
    m_receiver->reset();
    return delivered;
}

bool SequencerSession::send(const QByteArray &frame)
{
    if (m_link.Write(frame)) {
        emit frameWritten(frame);
        return true;
    }
    // Only a link that is closed or failing refuses a request; its failure is
    // reported on its own. Nothing will answer: end the request now.
    m_receiver->reset();
    return false;
}

std::optional<QByteArray> SequencerSession::awaitReply(quint32 request, const QByteArray &frame,
                                                       QByteArrayList before)
{
    if (!send(frame))
        return std::nullopt;
    // The time-out counts from when the request reached the module's line.
    QPointer<SequencerSession> self(this);
    if (!m_link.settle() || !self)
        return std::nullopt;
    m_receiver->startReplyTimer();
    if (!m_receiver->WaitReply(request) || !self)
        return std::nullopt;
    const QByteArray reply = m_receiver->takeBuffer();
    before.append(frame);
    m_last = {before, QByteArray(1, char(ReplyState::StartByte)) + reply};
    return reply;
}

bool SequencerSession::awaitQuietLine()
{
    QPointer<SequencerSession> self(this);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const qint64 quiet = m_receiver->msSinceLastByte();
        if (quiet < 0 || quiet >= ReplyReceiver::SettleMs ||
            waited.elapsed() >= ReplyReceiver::TimeOutMs || !m_link.IsOpen())
            return true;
        Pause(int(ReplyReceiver::SettleMs - quiet));
        if (!self)
            return false;
    }
}

std::optional<QString> SequencerSession::identify()
{
    if (!awaitQuietLine())
        return std::nullopt;
    // Bytes that came before the request are never its answer.
    const quint32 request =
        m_receiver->BeginRequest(Sequencer::IdentifyReplyLength, ReplyReceiver::Earlier::Drop);
    std::optional<QByteArray> reply = awaitReply(request, Sequencer::identifyRequest());
    if (!reply)
        return std::nullopt;
    reply->chop(1); // the end byte, or the 50th byte of a reply without one
    return Sequencer::decodeText(*reply);
}

std::optional<Sequencer::Settings> SequencerSession::read()
{
    if (!awaitQuietLine())
        return std::nullopt;
    // Only an answer of the settings' exact shape, after the request: a late
    // answer to an earlier request (an identification) is never read as
    // settings.
    const quint32 request =
        m_receiver->BeginRequest(Sequencer::SettingsReplyLength, ReplyReceiver::Earlier::Drop,
                                 ReplyState::Shape::Exact, &Sequencer::couldBeSettings);
    const std::optional<QByteArray> reply = awaitReply(request, Sequencer::readRequest());
    if (!reply || reply->size() < Sequencer::SettingsReplyLength)
        return std::nullopt;
    return Sequencer::parseSettings(*reply);
}

std::optional<QByteArray> SequencerSession::write(const SettingsSource &settings)
{
    const Upload::Plan plan = Upload::sequencerWritePlan(settings);
    const QByteArray announce = plan.first().frame();
    if (!awaitQuietLine())
        return std::nullopt;
    // The announce asks for no reply: a request still waiting keeps the reply
    // state until the settings frame goes out.
    if (!send(announce))
        return std::nullopt;
    // The module counts its pause from the announce on the line: hand it to
    // the system before the pause starts.
    m_link.flush();
    QPointer<SequencerSession> self(this);
    if (!m_link.settle() || !self)
        return std::nullopt;
    Pause(plan.first().pauseAfterMs);
    if (!self)
        return std::nullopt;

    // The echo is what comes after the settings frame; whatever came before
    // (a late answer to a request that gave up) is no part of it.
    const quint32 request =
        m_receiver->BeginRequest(Sequencer::SettingsReplyLength, ReplyReceiver::Earlier::Drop,
                                 ReplyState::Shape::Exact, &Sequencer::couldBeSettings);
    return awaitReply(request, plan.last().frame(), {announce});
}

std::optional<QByteArray> SequencerSession::write(const Sequencer::Settings &settings)
{
    return write([&settings] { return settings; });
}

QByteArray SequencerSession::takeIncompleteReply()
{
    return m_receiver->takeIncomplete();
}

QByteArray SequencerSession::refusedReply() const
{
    return m_receiver->state().refused();
}
