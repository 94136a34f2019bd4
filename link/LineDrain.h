#pragma once

#include <QSerialPort>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

// Waits, on a thread of its own, until the device has put every byte handed to
// it on the line (tcdrain, FlushFileBuffers). That call has no time limit and a
// wedged adapter can hold it for ever, so the caller only polls finished() and
// may stop waiting: the thread works on a duplicate of the port's descriptor,
// which it closes itself when the call returns, so the port can be released at
// any time. Destroying an unfinished drain leaves its thread to end on its own.
class LineDrain
{
public:
    explicit LineDrain(QSerialPort &port);
    ~LineDrain();
    LineDrain(const LineDrain &) = delete;
    LineDrain &operator=(const LineDrain &) = delete;

    bool finished() const { return m_state->done.load(std::memory_order_acquire); }
    // Read only once finished: whether the drain failed, its system error
    // number (errno on Unix) and the system's text for it.
    bool failed() const { return m_state->failed; }
    int errorCode() const { return m_state->errorCode; }
    QString systemText() const { return m_state->systemText; }

    // Bytes the system holds for the line, not yet sent: with what Qt still
    // holds, what a drain has to wait for.
    static qint64 queuedInSystem(QSerialPort &port);

private:
    struct State
    {
        std::atomic<bool> done{false};
        bool failed = false;
        int errorCode = 0;
        QString systemText;

        void fail(int code, const QString &text)
        {
            failed = true;
            errorCode = code;
            systemText = text;
        }
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::thread m_thread;
};
