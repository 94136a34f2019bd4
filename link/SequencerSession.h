#pragma once

#include "SequencerProtocol.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ReplyReceiver;
class SerialLink;

// The KESTA15 sequencer's exchanges over its link, without widgets: the window's
// sequencer page and the command line both talk to the module through here.
//
// Each request writes its frame, starts the reply timer and waits in a nested
// event loop (the window keeps handling its events, so a request may start
// inside another's wait and take the shared reply state over) until the reply
// completes or ReplyReceiver::TimeOutMs passes.
//
// What a caller may rely on:
// - A request returns nothing when no complete reply came in time, when another
//   request took its place, when the link was closed or lost meanwhile, or when
//   the session itself was destroyed during the wait (the caller must then not
//   touch whatever owned it).
// - The write's echo is only what the module sent after the settings frame was
//   written: a late answer to an earlier request that arrives during the pause
//   after the announce is discarded, never taken for the echo.
// - Bytes that were waiting when the link opened, or that came before a
//   request was written, are never its answer.
// - A settings answer (read, write's echo) is the start byte and exactly
//   SettingsReplyLength bytes, none 0xFF, with nothing right after them:
//   anything else (a late identification) is no answer, and the request
//   waits on until its time-out.
// - Whatever the module still sends of an earlier request's answer is not the
//   next request's: before a request is written, the line must have stayed
//   quiet for ReplyReceiver::SettleMs (longer than the module's spacing
//   between the pieces of one answer), or ReplyReceiver::TimeOutMs have
//   passed; what came meanwhile is discarded.
// - A settings answer whose bytes cannot be settings (Sequencer::
//   couldBeSettings: text, as a piece of a late identification) is refused:
//   never returned; the request waits on for the real answer, and when none
//   comes, refusedReply() holds what was refused.
// - When a request timed out after part of an answer came, takeIncompleteReply()
//   holds what came.
// - The pause after the write's announce starts only once the announce has been
//   handed to the system, and at a remote site once it has reached the
//   module's line (SerialLink::settle()); there the reply timer too starts
//   once the request has.
class SequencerSession : public QObject
{
    Q_OBJECT
public:
    // The settings to write, asked for once the pause after the announce is
    // over (the window's fields may have changed meanwhile).
    using SettingsSource = std::function<Sequencer::Settings()>;

    explicit SequencerSession(SerialLink &link, QObject *parent = nullptr);
    ~SequencerSession() override;

    SerialLink &link() const { return m_link; }
    ReplyReceiver *receiver() const { return m_receiver; }

    // Opens the link (asking for the port when none is set) with no request
    // pending. On failure the link stays closed, its errorString() says why,
    // and its port is forgotten, so that the next connectLink() asks again.
    bool connectLink();
    // Closes the link, forgets its port and abandons any request. Returns
    // false when the bytes written could not all be delivered (errorString()
    // of the link says why); the link is closed either way. The close waits
    // for the line with the event loop running (see SerialLink::Close()).
    bool disconnectLink();

    // 0xFD 0xFC: the module's identification text (without its end byte, or
    // the first 49 bytes of a reply without one).
    std::optional<QString> identify();
    // 0xFD 0xFD: the module's settings; nothing also when the reply was too
    // short to hold them.
    std::optional<Sequencer::Settings> read();
    // 0xFD 0xFB, the pause, then the settings frame: the bytes the module
    // echoed after the start byte.
    std::optional<QByteArray> write(const SettingsSource &settings);
    std::optional<QByteArray> write(const Sequencer::Settings &settings);

    // The last request that got its reply: its frames exactly as written, and
    // the reply as received from its start byte (for the journal).
    struct Exchange
    {
        QByteArrayList written;
        QByteArray reply;
    };
    const Exchange &lastExchange() const { return m_last; }

    // The bytes that came while the last request waited, when it timed out
    // without a whole answer; empty otherwise, and once taken.
    QByteArray takeIncompleteReply();
    // The last settings answer the current request refused, from its start
    // byte; empty when none was.
    QByteArray refusedReply() const;

signals:
    // A request's frame was handed to the link (the command line's -v shows it).
    void frameWritten(const QByteArray &frame);

private:
    // Writes the request's last frame, starts the reply timer and waits.
    // `before` holds the request's frames already written.
    std::optional<QByteArray> awaitReply(quint32 request, const QByteArray &frame,
                                         QByteArrayList before = {});
    bool send(const QByteArray &frame);
    // Lets the rest of an earlier answer pass (see above). False when the
    // session was destroyed meanwhile.
    bool awaitQuietLine();

    SerialLink &m_link;
    ReplyReceiver *m_receiver = nullptr;
    Exchange m_last;
};
