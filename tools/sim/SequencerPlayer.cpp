/*
 * Plays the sequencer's side of the exchange: a frame is sorted by its first byte, then checked
 * for size, and the outcome is report lines plus, where one is due, an answer. Identify and read
 * answer from the stored behaviour, while a write takes two frames, the announcement and then the
 * settings, linked by a flag that outlives the call. The pacing step then splits a finished answer
 * into timed pieces without changing its bytes.
 */
#include "SequencerPlayer.h"

namespace {

constexpr quint8 Request = 0xFD;
constexpr quint8 Identify = 0xFC;
constexpr quint8 Read = 0xFD;
constexpr quint8 WriteAnnounce = 0xFB;
constexpr quint8 Settings = 0x50; // 'P'
constexpr char StartByte = char(0xFF);

QString describeSettings(const QByteArray &settings)
{
    QStringList tempos;
    // Tempos start at index 1, after the channel count: 04 0A 14 reads as 4 channels, tempos 10
    // 20.
    for (qsizetype i = 1; i < settings.size(); ++i)
        tempos.append(QString::number(quint8(settings[i])));
    return QStringLiteral("%1 channels, tempos %2")
        .arg(quint8(settings[0]))
        .arg(tempos.join(QLatin1Char(' ')));
}

} // namespace

bool SequencerPlayer::accepts(const QByteArray &frame) const
{
    if (frame.isEmpty())
        return false;
    const auto first = quint8(frame[0]);
    return first == Request || first == Settings;
}

QByteArray SequencerPlayer::answer(const QByteArray &body) const
{
    QByteArray bytes = m_behaviour.noise + StartByte + body;
    // The cut counts noise and start byte too: with two noise bytes, a cut of 3 leaves no body.
    // Zero empties the answer, so nothing is sent.
    if (m_behaviour.cutTo >= 0)
        bytes.truncate(m_behaviour.cutTo);
    return bytes;
}

QStringList SequencerPlayer::describe(const QByteArray &frame, QByteArray *reply)
{
    QStringList lines;
    QByteArray body;
    bool answers = false;
    const auto first = quint8(frame[0]);

    if (first == Request) {
        if (frame.size() != 2)
            return {QStringLiteral("KESTA15: malformed request (%1 bytes, expected 2)")
                        .arg(frame.size())};
        const auto command = quint8(frame[1]);
        if (command == Identify) {
            lines.append(QStringLiteral("KESTA15: identify"));
            // With the start byte added later, the text goes out between two 0xFF bytes.
            body = m_behaviour.identification + StartByte;
            answers = true;
        } else if (command == Read) {
            lines.append(QStringLiteral("KESTA15: read settings (%1)")
                             .arg(describeSettings(m_behaviour.settings)));
            body = m_behaviour.settings;
            answers = true;
        } else if (command == WriteAnnounce) {
            lines.append(QStringLiteral("KESTA15: write announced, settings expected next"));
            m_announced = true;
            return lines;
        } else {
            return {QStringLiteral("KESTA15: unknown request FD %1").arg(hexBytes(frame.mid(1)))};
        }
    } else {
        if (frame.size() != 1 + SettingsLength)
            return {QStringLiteral("KESTA15: malformed settings frame (%1 bytes, expected %2)")
                        .arg(frame.size())
                        .arg(1 + SettingsLength)};
        if (!m_announced)
            return {QStringLiteral("KESTA15: settings frame without FD FB before it, ignored")};
        // One announcement covers one write; a settings frame of the wrong size returns earlier
        // and leaves it standing.
        m_announced = false;
        // Stored before the silent check, so a silent module still takes the write.
        m_behaviour.settings = frame.mid(1);
        lines.append(QStringLiteral("KESTA15: write settings (%1)")
                         .arg(describeSettings(m_behaviour.settings)));
        body = m_behaviour.settings;
        answers = true;
    }

    if (answers && m_behaviour.silent) {
        lines.append(QStringLiteral("KESTA15: silent, no answer"));
        return lines;
    }
    // Requests share their first byte, so the second one is the key.
    const quint8 command = first == Request ? quint8(frame[1]) : Settings;
    if (answers && m_behaviour.answers.contains(command)) {
        *reply = m_behaviour.answers.value(command);
        lines.append(reply->isEmpty() ? QStringLiteral("KESTA15: told not to answer")
                                      : QStringLiteral("KESTA15: answers as told"));
        return lines;
    }
    if (answers)
        *reply = answer(body);
    return lines;
}

QList<ReplyPart> SequencerPlayer::pace(const QByteArray &reply) const
{
    // No more pieces than bytes, so none is empty: 10 bytes in 3 pieces go as 4, 3 and 3.
    const int parts = int(qBound(qsizetype(1), qsizetype(m_behaviour.parts), reply.size()));
    QList<ReplyPart> out;
    qsizetype from = 0;
    for (int i = 0; i < parts; ++i) {
        // Pieces of nearly equal size, the larger ones first.
        const qsizetype size = reply.size() / parts + (i < reply.size() % parts ? 1 : 0);
        const int delay = i == 0 ? m_behaviour.lateMs : m_behaviour.partDelayMs;
        out.append({delay, reply.mid(from, size)});
        from += size;
    }
    return out;
}
