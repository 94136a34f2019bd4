/*
 * Builds uploads as lists of steps and sends nothing itself: the sender calls each step's
 * function, writes the bytes and waits. Text and announce frames are computed while planning,
 * whereas parameter frames call the settings function when their step is run.
 */
#include "UploadPlan.h"

#include "CtcssFrame.h"

namespace Upload {

namespace {

Step fixed(const QByteArray &frame, int pauseAfterMs, int progress)
{
    // The closure holds its own copy of the frame, so it outlives the caller's buffer.
    return {[frame] { return frame; }, pauseAfterMs, progress};
}

void appendTextFrames(Plan &plan, const QByteArray &block)
{
    // Frames count from 1, which lets k serve as the progress value too.
    for (int k = 1; k <= Keyer::TextFrameCount; ++k)
        plan.append(fixed(Keyer::ChunkFrame(block, k), KeyerBetweenFramesMs, k));
}

} // namespace

int progressSteps(const Plan &plan)
{
    // Starting at 0 hides the -1 of steps without progress.
    int steps = 0;
    for (const Step &step : plan)
        steps = qMax(steps, step.progress);
    return steps;
}

Plan ctcssPlan(int position)
{
    return {fixed(Ctcss::frame(position), CtcssAfterFrameMs, -1)};
}

Plan idKeyerPlan(const QByteArray &block, std::function<Keyer::IdKeyerSettings()> settings)
{
    Plan plan;
    appendTextFrames(plan, block);
    plan.append(
        {[settings = std::move(settings)] { return Keyer::idKeyerParameterFrame(settings()); }, 0,
         KeyerUploadSteps});
    return plan;
}

Plan repeaterPlan(const QByteArray &block, std::function<Keyer::RepeaterSettings()> settings)
{
    Plan plan{fixed(Keyer::wakeUpFrame(), KeyerBetweenFramesMs, -1)};
    appendTextFrames(plan, block);
    plan.append(
        {[settings = std::move(settings)] { return Keyer::repeaterParameterFrame(settings()); }, 0,
         KeyerUploadSteps});
    return plan;
}

Plan sequencerWritePlan(std::function<Sequencer::Settings()> settings)
{
    return {
        fixed(Sequencer::writeAnnounce(), Sequencer::WriteAnnounceMs, -1),
        {[settings = std::move(settings)] { return Sequencer::settingsFrame(settings()); }, 0, -1}};
}

} // namespace Upload
