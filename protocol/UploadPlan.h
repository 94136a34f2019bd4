#pragma once

#include "KeyerEncoding.h"
#include "SequencerProtocol.h"

#include <QByteArray>
#include <QList>

#include <functional>

// The frames of one upload to a write-only module, in order, with the pause
// each needs after it and the progress it completes. The window and the
// command line send the same plan, so the bytes, their order and the pauses
// are the same whichever sends them.
namespace Upload {

struct Step
{
    // The frame, built when its turn comes: the parameter frames take the
    // fields as they are at that moment, not as they were at the press.
    std::function<QByteArray()> frame;
    // How long the module needs after this frame before the next one.
    int pauseAfterMs = 0;
    // The progress reached once the frame is written, or -1 to leave it.
    int progress = -1;
};
using Plan = QList<Step>;

// The highest progress a plan reaches (0 for a plan without progress).
int progressSteps(const Plan &plan);

// KESTA23: the tone's frame, then a moment for the module before the port goes.
inline constexpr int CtcssAfterFrameMs = 100;
Plan ctcssPlan(int position);

// The keyers store each frame before they can take the next one.
inline constexpr int KeyerBetweenFramesMs = 1000;
// Progress steps of a keyer upload: the three text frames and the parameters.
inline constexpr int KeyerUploadSteps = Keyer::TextFrameCount + 1;
// KESTA26: the three text frames of the 192-byte block (progress 1 to 3,
// a pause after each), then the parameter frame (progress 4).
Plan idKeyerPlan(const QByteArray &block, std::function<Keyer::IdKeyerSettings()> settings);
// KESTA37: the wake-up frame and its pause (no progress), then as the ID keyer
// with the repeater's parameter frame.
Plan repeaterPlan(const QByteArray &block, std::function<Keyer::RepeaterSettings()> settings);

// KESTA15 write: the announce and the module's pause, then the settings
// frame, asked for once the pause is over. The sequencer session writes these
// frames, waiting for the echo after the last one; a dry run prints them.
Plan sequencerWritePlan(std::function<Sequencer::Settings()> settings);

} // namespace Upload
