/*
 * Hands out a new, independent SinkOutput or SourceInput on each call, owned by the caller.
 */
#include "SoundPlugin.h"

#include "SinkOutput.h"
#include "SourceInput.h"

std::unique_ptr<SoundOutput> SoundPlugin::createOutput()
{
    return std::make_unique<SinkOutput>();
}

std::unique_ptr<SoundInput> SoundPlugin::createInput()
{
    return std::make_unique<SourceInput>();
}
