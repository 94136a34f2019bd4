#pragma once

#include "ModulePlayer.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>
#include <vector>

// Reads what the program sends on a file descriptor (the master side of a
// pseudo-terminal, or a serial device at 2400 8N1), cuts it into frames at the
// pauses between them, lets the players describe each frame and writes their
// answers back.
class Simulator : public QObject
{
    Q_OBJECT
public:
    // A frame ends when no byte has come for this long; the program pauses
    // 100 ms or more between frames, while bytes of one frame follow each other
    // within a few milliseconds.
    static constexpr int FrameGapMs = 40;
    // The longest frame: bytes that keep coming without a pause are cut into
    // frames of this size, so that a flood neither piles up nor stops the
    // answers.
    static constexpr qsizetype MaxFrameBytes = 4096;
    // The most one wake-up reads before the event loop turns again.
    static constexpr qsizetype MaxReadBytes = 4 * MaxFrameBytes;
    // How long an answer waits for the program to make room for it; when the
    // other side reads nothing for that long, the rest of the answer is
    // dropped (and the report says so).
    static constexpr int WriteWaitMs = 1000;
    // Frames longer than this are shown in the report by their start only.
    static constexpr qsizetype MaxShownBytes = 256;

    explicit Simulator(int fd, QObject *parent = nullptr);

    void addPlayer(std::unique_ptr<ModulePlayer> player);
    int fd() const { return m_fd; }

    // Writes bytes to the program, waiting at most WriteWaitMs whenever the
    // other side has no room; a signal also ends the wait. Returns how many
    // bytes were written.
    qsizetype send(const QByteArray &bytes);

signals:
    // One line of the simulator's report (raw hex and plain words).
    void report(const QString &line);
    // The first bytes of a frame have just been read: the frame itself
    // follows once it has ended.
    void frameStarted();
    void frameReceived(const QByteArray &frame);
    // A player's answer, or one part of it, has just been written.
    void replySent(const QByteArray &bytes);

private:
    void onReadable();
    void endFrame();
    void handleFrame(const QByteArray &frame, bool cut);
    void sendReply(const QByteArray &bytes);
    // Sends the parts due now and arms a timer for the next one: each part
    // leaves its delay after the one before it, so that a busy machine never
    // runs two parts together.
    void sendParts(QList<ReplyPart> parts);

    int m_fd;
    QSocketNotifier m_notifier;
    QTimer m_gap;
    QByteArray m_frame;
    std::vector<std::unique_ptr<ModulePlayer>> m_players;
};
