/*
 * Gathers the bytes that follow a start byte into one shared buffer and decides whether they
 * answer the current request. BeginRequest() sets length, shape and check; receive() then
 * completes an open reply itself, while an exact one only becomes a candidate for settle(). A
 * completed reply blocks further bytes until it is taken, dropped or replaced by a new request.
 */
#include "ReplyState.h"

#include <utility>

quint32 ReplyState::BeginRequest(int expected, Shape shape, Check check)
{
    m_exact = shape == Shape::Exact;
    // Only exact replies pass through settle(), so a check given with an open shape is discarded.
    m_check = m_exact ? check : nullptr;
    m_refused.clear();
    m_candidate = false;
    m_incomplete.clear();
    m_received.clear();
    if (m_replyReady) {
        // The reply of the request this one takes over was never used.
        m_buffer.clear();
        m_replyReady = false;
    }
    m_timedOut = false;
    m_pending = true;
    m_expectedLength = int(qBound(qsizetype(0), qsizetype(expected), MaxBufferLength));
    m_syncSeen = false;
    return ++m_request;
}

void ReplyState::dropCollected()
{
    // A waiting request goes on waiting: m_pending and its number are left alone.
    m_candidate = false;
    m_syncSeen = false;
    m_buffer.clear();
    m_replyReady = false;
}

bool ReplyState::receiveExact(const QByteArray &chunk)
{
    for (const char c : chunk) {
        const auto byte = quint8(c);
        if (m_candidate) {
            // More came right after the last byte: not the answer.
            m_candidate = false;
            m_buffer.clear();
            m_syncSeen = false;
        }
        // The byte that broke a candidate is still looked at here, so a 0xFF opens a new answer at
        // once.
        if (!m_syncSeen) {
            m_syncSeen = byte == StartByte;
        } else if (byte == StartByte) {
            m_buffer.clear(); // no setting is 0xFF: the answer starts again here
        } else if (m_buffer.size() < m_expectedLength) {
            m_buffer.append(char(byte));
        } else {
            m_buffer.clear(); // one byte too many: something else
            m_syncSeen = false;
        }
    }
    // Judged after the whole chunk: with 8 expected, 0xFF and 8 bytes make a candidate, but a
    // ninth byte has already emptied the buffer.
    m_candidate = m_syncSeen && m_buffer.size() == m_expectedLength;
    return false;
}

bool ReplyState::settle()
{
    if (!m_candidate)
        return false;
    m_candidate = false;
    m_syncSeen = false;
    if (!m_pending || m_timedOut) {
        m_buffer.clear();
        return false;
    }
    if (m_check && !m_check(m_buffer)) {
        // m_pending stays set, so the request can still accept a later candidate.
        m_refused = QByteArray(1, char(StartByte)) + std::exchange(m_buffer, {});
        return false;
    }
    m_pending = false;
    m_replyReady = true;
    return true;
}

bool ReplyState::receive(const QByteArray &chunk)
{
    if (m_replyReady)
        return false;
    // Recorded before framing, so bytes ahead of a start byte also show up in incomplete().
    if (m_pending && !m_timedOut)
        m_received.append(chunk.left(MaxBufferLength - m_received.size()));
    if (m_exact)
        return receiveExact(chunk);

    for (const char c : chunk) {
        const auto byte = quint8(c);
        if (m_syncSeen) {
            if (m_buffer.size() < MaxBufferLength)
                m_buffer.append(char(byte));
        } else {
            m_syncSeen = byte == StartByte;
        }
    }

    // With 50 expected, a chunk of 0xFF, 'O', 'K', 0xFF completes at three stored bytes.
    const bool complete = m_buffer.size() >= m_expectedLength ||
                          (!m_buffer.isEmpty() && quint8(m_buffer.back()) == EndByte);
    if (!complete)
        return false;

    const bool forWaitingRequest = m_pending && !m_timedOut;
    m_syncSeen = false;
    m_pending = false;
    if (forWaitingRequest)
        m_replyReady = true;
    else
        m_buffer.clear(); // nobody asked for it any more
    return forWaitingRequest;
}

void ReplyState::timeOut()
{
    if (m_replyReady)
        return; // the reply came first
    if (settle())
        return; // it came in time; the line had no time to stay quiet
    m_incomplete = std::exchange(m_received, {});
    m_syncSeen = false;
    m_buffer.clear();
    // m_pending stays true; this flag alone makes isWaiting() and isComplete() false.
    m_timedOut = true;
}

void ReplyState::reset()
{
    m_pending = false;
    m_refused.clear();
    m_incomplete.clear();
    m_received.clear();
    dropCollected();
    // Without a new number, the abandoned request would look complete, since m_pending is now
    // false.
    ++m_request;
}

QByteArray ReplyState::takeBuffer()
{
    m_replyReady = false;
    return std::exchange(m_buffer, {});
}

bool ReplyState::isWaiting(quint32 request) const
{
    return request == m_request && m_pending && !m_timedOut;
}

bool ReplyState::isComplete(quint32 request) const
{
    return request == m_request && !m_pending && !m_timedOut;
}
