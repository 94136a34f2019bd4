#include "ReplyReceiver.h"

#include "SerialLink.h"

#include <QEventLoop>
#include <QPointer>

ReplyReceiver::ReplyReceiver(SerialLink &link, QObject *parent) : QObject(parent), m_link(link)
{
    m_timTimeOut.setObjectName(QStringLiteral("timTimeOut"));
    m_timTimeOut.setParent(this);
    m_timTimeOut.setSingleShot(true);
    // A coarse timer may fire 5 % early; a request gets its full 3 s.
    m_timTimeOut.setTimerType(Qt::PreciseTimer);
    m_timTimeOut.setInterval(TimeOutMs);
    connect(&m_timTimeOut, &QTimer::timeout, this, &ReplyReceiver::timTimeOutTimer);
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        if (m_state.settle())
            completed();
    });
    connect(&m_link, &SerialLink::bytesAvailable, this, &ReplyReceiver::aComTriggerAvail);
}

ReplyReceiver::~ReplyReceiver()
{
    // A wait still running on the stack must not sleep on: it finds this
    // object gone when its loop returns and reports no reply.
    wakeWaits();
}

quint32 ReplyReceiver::BeginRequest(int expected, Earlier earlier, ReplyState::Shape shape,
                                    ReplyState::Check check)
{
    // The request being taken over no longer owns the timer; this one starts
    // it once its frame is written.
    m_timTimeOut.stop();
    m_settle.stop();
    if (earlier == Earlier::Drop) {
        m_link.discardInput();
        m_state.dropCollected();
    }
    return m_state.BeginRequest(expected, shape, check);
}

void ReplyReceiver::startReplyTimer()
{
    m_timTimeOut.start();
}

bool ReplyReceiver::WaitReply(quint32 request)
{
    if (m_state.isWaiting(request)) {
        if (!m_timTimeOut.isActive())
            m_timTimeOut.start(); // never wait without an end
        QPointer<ReplyReceiver> self(this);
        QEventLoop loop;
        m_waits.append(&loop);
        // Returns when wakeWaits() quits it, or at once when the application
        // is quitting.
        loop.exec();
        if (!self)
            return false;
        m_waits.removeOne(&loop);
    }
    return m_state.isComplete(request);
}

void ReplyReceiver::reset()
{
    m_timTimeOut.stop();
    m_settle.stop();
    m_state.reset();
    wakeWaits();
}

void ReplyReceiver::aComTriggerAvail(qsizetype count)
{
    QByteArray chunk;
    chunk.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const std::optional<quint8> byte = m_link.ReadByte();
        if (!byte)
            break;
        chunk.append(char(*byte));
    }
    if (!chunk.isEmpty())
        m_lastByte.start();
    if (m_state.receive(chunk)) {
        completed();
        return;
    }
    // Bytes of the exact shape count once the line stays quiet; a byte
    // that came meanwhile has dropped them.
    if (m_state.candidate())
        m_settle.start();
    else
        m_settle.stop();
}

void ReplyReceiver::completed()
{
    m_timTimeOut.stop();
    wakeWaits();
    emit replyCompleted();
}

void ReplyReceiver::timTimeOutTimer()
{
    m_timTimeOut.stop();
    m_settle.stop();
    const bool candidate = m_state.candidate();
    m_state.timeOut(); // a candidate that came in time is the reply
    wakeWaits();
    if (candidate && m_state.replyReady())
        emit replyCompleted();
}

void ReplyReceiver::wakeWaits()
{
    // Every wait shares the one state, so whatever ends the current request
    // ends them all: the inner loops return first, and each outer loop
    // returns as soon as the call stack unwinds to it.
    for (QEventLoop *loop : std::as_const(m_waits))
        loop->quit();
}
