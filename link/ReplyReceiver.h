#pragma once

#include "ReplyState.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

class QEventLoop;
class SerialLink;

// Receives the sequencer's replies on its link: takes the bytes of every
// bytes-available event into the one shared ReplyState, and ends a request
// that gets no complete reply within TimeOutMs with the single-shot timer
// timTimeOut.
//
// A request goes: BeginRequest, write the request's frame(s), StartTimer,
// WaitReply. WaitReply runs a nested event loop (the window keeps handling
// repaints, timers, button presses and the link's bytes) and sleeps until the
// reply completes or the timer fires; it never polls.
//
// The page's buttons stay usable during a wait, so a request can start inside
// another's wait and take the shared state over. The waits are nested event
// loops: the inner one returns first; the outer one returns as soon as the
// inner has, and reports that its request got no reply of its own.
class ReplyReceiver : public QObject
{
    // Kept names: BeginRequest, WaitReply. The rest is in Qt's style.
    Q_OBJECT
public:
    static constexpr int TimeOutMs = 3000;
    // How long the line must stay quiet after an answer of the exact shape
    // for it to count (ReplyState::Shape::Exact): a dozen bytes at 2400
    // baud, and more than a USB adapter's 16 ms delivery delay.
    static constexpr int SettleMs = 50;

    // What becomes of the bytes that came before a request begins.
    enum class Earlier {
        Keep, // bytes collected after a stray start byte count toward the reply
        Drop, // the reply is only what comes from now on
    };

    ReplyReceiver(SerialLink &link, QObject *parent = nullptr);
    ~ReplyReceiver() override;

    // A new request expecting `expected` bytes after the start byte; it takes
    // the state over from any request still waiting. Returns its number. With
    // Earlier::Drop, every byte received so far, collected or still unread on
    // the link, is discarded first.
    quint32 BeginRequest(int expected, Earlier earlier = Earlier::Keep,
                         ReplyState::Shape shape = ReplyState::Shape::Open,
                         ReplyState::Check check = nullptr);
    // Starts (or restarts) timTimeOut for the current request.
    void startReplyTimer();
    // Waits until the reply of `request` is complete (true), or until it timed
    // out, was taken over or abandoned (false). Returns at once when the
    // request no longer waits.
    bool WaitReply(quint32 request);
    // The collected reply, leaving the buffer empty.
    QByteArray takeBuffer() { return m_state.takeBuffer(); }
    // What came of an answer cut short, once (see ReplyState::incomplete()).
    QByteArray takeIncomplete() { return m_state.takeIncomplete(); }
    // Connecting, disconnecting or losing the link: every request is
    // abandoned, the timer stopped and the collected bytes dropped.
    void reset();

    const ReplyState &state() const { return m_state; }
    // How long ago the last byte came from the module; -1 before any did.
    qint64 msSinceLastByte() const { return m_lastByte.isValid() ? m_lastByte.elapsed() : -1; }
    QTimer *timer() { return &m_timTimeOut; }

    // The link's bytes-available handler: reads exactly `count` bytes.
    void aComTriggerAvail(qsizetype count);
    // timTimeOut's handler.
    void timTimeOutTimer();

signals:
    // The reply of the waiting request has just completed.
    void replyCompleted();

private:
    void wakeWaits();
    void completed();

    SerialLink &m_link;
    ReplyState m_state;
    QTimer m_timTimeOut;
    QTimer m_settle;
    QElapsedTimer m_lastByte;
    // The event loops of the waits in progress, innermost last.
    QList<QEventLoop *> m_waits;
};
