#pragma once

#include "ModulePlayer.h"

#include <QHash>

// KESTA15 sequencer: answers identify (0xFD 0xFC) with its identification text
// and 0xFF, read (0xFD 0xFD) with its settings, and the write sequence (0xFD
// 0xFB, then 'P' and eight bytes) by storing the eight bytes and echoing them.
// Every answer opens with 0xFF.
//
// The way it answers can be spoiled on purpose, to try the program against a
// misbehaving module.
class SequencerPlayer : public ModulePlayer
{
public:
    static constexpr int SettingsLength = 8;

    struct Behaviour
    {
        QByteArray identification = QByteArrayLiteral("KESTA15 simulateur");
        // Channel count, then Tempo 1 to Tempo 7.
        QByteArray settings = QByteArray("\x04\x0A\x14\x1E\x28\x32\x3C\x46", SettingsLength);
        bool silent = false; // never answers
        QByteArray noise;    // sent before the start byte of every answer
        int cutTo = -1;      // when >= 0, only this many bytes of each answer go out
        int parts = 1;       // each answer is written in this many pieces...
        int partDelayMs = 0; // ...this long apart
        int lateMs = 0;      // the first byte of an answer waits this long
        // Answers given in place of the module's own, by command (0xFC
        // identify, 0xFD read, 0x50 the settings frame), sent as they stand:
        // no start byte, noise or cut added. An empty one: no answer.
        QHash<quint8, QByteArray> answers;
    };

    SequencerPlayer() = default;
    explicit SequencerPlayer(Behaviour behaviour) : m_behaviour(std::move(behaviour)) {}

    bool accepts(const QByteArray &frame) const override;
    QStringList describe(const QByteArray &frame, QByteArray *reply) override;
    QList<ReplyPart> pace(const QByteArray &reply) const override;

    // What the module holds now.
    QByteArray settings() const { return m_behaviour.settings; }
    // The way it answers, which may change while it plays.
    Behaviour &behaviour() { return m_behaviour; }

private:
    QByteArray answer(const QByteArray &body) const;

    Behaviour m_behaviour;
    bool m_announced = false; // 0xFD 0xFB came: the next frame is the settings
};
