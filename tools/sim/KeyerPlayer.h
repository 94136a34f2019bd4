#pragma once

#include "ModulePlayer.h"

#include <QElapsedTimer>

// The KESTA26 Morse ID keyer and the KESTA37 mini repeater. Both take the
// message in three 65-byte text frames (0x7C and 64 bytes of a 192-byte block
// padded with 0x00), one second apart, then a parameter frame: 9 bytes for the
// ID keyer, 10 for the repeater, which is woken up first by 0x7C 0xAA.
//
// The player puts the message back together from its three frames and says
// what each parameter means; a frame that breaks the protocol is reported as
// malformed, with the reason.
class KeyerPlayer : public ModulePlayer
{
public:
    // Text frames further apart than this belong to different uploads.
    static constexpr int UploadGapMs = 3000;

    bool accepts(const QByteArray &frame) const override;
    QStringList describe(const QByteArray &frame, QByteArray *reply) override;

private:
    QStringList describeText(const QByteArray &frame);
    QStringList describeParameters(const QByteArray &frame);
    // The message block so far; true when all three frames have come.
    bool messageComplete() const;

    QByteArray m_block;
    QElapsedTimer m_sinceLast;
};
