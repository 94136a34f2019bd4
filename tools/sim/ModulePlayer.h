#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One write of an answer: its bytes go out `delayMs` after the previous write
// (after the frame, for the first one).
struct ReplyPart
{
    int delayMs = 0;
    QByteArray bytes;
};

// One module as the simulator plays it. The simulator cuts what it receives
// into frames at the pauses the program leaves between them, and hands each
// frame to the player, which describes it and may answer.
//
// The players read the protocol on their own, byte by byte, without the
// program's encoders: they are a second reading of the same protocol.
class ModulePlayer
{
public:
    virtual ~ModulePlayer() = default;
    // Whether this player recognises the frame as one of its module's.
    virtual bool accepts(const QByteArray &frame) const = 0;
    // Lines describing the frame in plain words; `reply` receives any answer.
    virtual QStringList describe(const QByteArray &frame, QByteArray *reply) = 0;
    // How the answer goes out on the line: by default all of it at once.
    virtual QList<ReplyPart> pace(const QByteArray &reply) const { return {{0, reply}}; }
};

// Hex dump: "49 09".
QString hexBytes(const QByteArray &bytes);

// KESTA23 CTCSS generator: 'I' + tone position.
class Kesta23Player : public ModulePlayer
{
public:
    bool accepts(const QByteArray &frame) const override;
    QStringList describe(const QByteArray &frame, QByteArray *reply) override;
};
