#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <utility>

// Framing of the KESTA15 sequencer's replies, fed the bytes of each
// bytes-available event of the link.
//
// On the wire every reply opens with the start byte 0xFF. Bytes before it are
// dropped; the start byte itself is not stored; the bytes after it are
// collected in `buffer`. Whether the reply is complete is decided once per
// event, after all of its bytes were taken: complete when `expectedLength`
// bytes have been collected, or earlier when the last collected byte is 0xFF
// (the end byte, which stays in the buffer). So the bytes of the completing
// event that follow the last expected one are still collected, and after
// completion every byte is dropped until the next start byte.
//
// All requests share one state: a request started while another waits takes it
// over. Each request gets a number, so that the request that was taken over
// can tell that the reply it sees is no longer its own.
//
// The buffer is not emptied when a request begins: bytes collected after a
// stray start byte while no reply was complete count toward the next reply.
// A complete reply, however, belongs to the request it completed and to no
// other:
// - a reply that completes while no request waits for it (a late answer after
//   a time-out, or an unsolicited one) is dropped instead of being handed to
//   the next request;
// - until the page has taken a completed reply, further bytes are dropped, so
//   they cannot change it, and a request that begins before it was taken (the
//   request that completed was taken over) drops it.
//
// A request may instead expect an answer of one exact shape (Shape::Exact,
// the settings answers): the start byte and exactly `expected` bytes, none of
// them 0xFF. A 0xFF among them starts the answer again from there; a byte
// that comes right after the last one shows that the bytes were something
// else (the late answer to an earlier request): they are dropped up to the
// next start byte, and the request keeps waiting. So bytes of the right
// count are only a candidate until the line has stayed quiet a moment:
// settle() then makes them the reply, and any byte received before that
// drops them.
//
// An Exact request may also be given a check of what its answer can be:
// a candidate that fails it is no answer either (refused()); it is dropped
// and the request keeps waiting, for the real answer may still follow.
//
// When the request times out, the bytes that came while it waited are kept
// (incomplete()): a module that answered only in part, or with something
// that was not the answer, is told apart from one that did not answer.
//
// The buffer never holds more than MaxBufferLength bytes. The longest reply is
// 50 bytes; a module that streams more can never have them used, and since
// expectedLength never exceeds the bound, a full buffer is a complete one:
// dropping the excess does not change when a reply completes.
class ReplyState
{
    // Kept names: BeginRequest. The rest is in Qt's style.
public:
    static constexpr quint8 StartByte = 0xFF;
    static constexpr quint8 EndByte = 0xFF;
    static constexpr qsizetype MaxBufferLength = 256;

    enum class Shape {
        Open, // complete at `expected` bytes, or earlier at an end byte
        Exact // exactly `expected` bytes, none 0xFF, nothing right after
    };

    // Whether the bytes of an Exact candidate can be the answer.
    using Check = bool (*)(const QByteArray &reply);

    // A new request expecting `expected` bytes after the start byte (clamped
    // to 0 .. MaxBufferLength). Returns the request's number.
    quint32 BeginRequest(int expected, Shape shape = Shape::Open, Check check = nullptr);

    // An Exact request's candidate: the line stayed quiet after it, so it
    // becomes the waiting request's reply. Returns whether it did.
    bool settle();

    // Forgets the bytes collected so far, and a completed reply nobody took:
    // the next reply starts at the next start byte.
    void dropCollected();

    // The bytes of one bytes-available event. Returns whether they completed
    // the reply of the waiting request (never for Shape::Exact: see
    // candidate() and settle()).
    bool receive(const QByteArray &chunk);

    // The reply timer expired: the waiting request has timed out and the bytes
    // collected so far are dropped.
    void timeOut();

    // Connecting or disconnecting: no request waits any more, and whatever was
    // collected is dropped. A request that was waiting counts as abandoned.
    void reset();

    // The collected bytes, leaving the buffer empty.
    QByteArray takeBuffer();

    // Whether `request` is the current request and still waits for its reply.
    bool isWaiting(quint32 request) const;
    // Whether `request` is the current request and its reply is complete.
    bool isComplete(quint32 request) const;

    bool pending() const { return m_pending; }
    bool syncSeen() const { return m_syncSeen; }
    const QByteArray &buffer() const { return m_buffer; }
    int expectedLength() const { return m_expectedLength; }
    bool timedOut() const { return m_timedOut; }
    quint32 currentRequest() const { return m_request; }
    // A completed reply waits in the buffer for the page to take it.
    bool replyReady() const { return m_replyReady; }
    // Bytes of the right count wait for settle() (Shape::Exact).
    bool candidate() const { return m_candidate; }
    // After a time-out: the bytes that came while the request waited (at most
    // MaxBufferLength), as they came; empty when none did.
    const QByteArray &incomplete() const { return m_incomplete; }
    // The same, leaving it empty: it is told once.
    QByteArray takeIncomplete() { return std::exchange(m_incomplete, {}); }
    // The last candidate of the current request that failed its check, from
    // its start byte; empty when none did.
    const QByteArray &refused() const { return m_refused; }

private:
    bool receiveExact(const QByteArray &chunk);

    bool m_pending = false;
    bool m_syncSeen = false;
    QByteArray m_buffer;
    int m_expectedLength = 0;
    bool m_timedOut = false;
    bool m_replyReady = false;
    bool m_exact = false;
    bool m_candidate = false;
    QByteArray m_incomplete;
    Check m_check = nullptr;
    QByteArray m_refused;
    QByteArray m_received; // every byte while the request waits
    quint32 m_request = 0;
};
