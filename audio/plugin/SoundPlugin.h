#pragma once

#include "SoundInput.h"
#include "SoundOutput.h"

#include <QObject>

// The plugin's one object: it makes the outputs (QAudioSink) and the inputs
// (QAudioSource).
class SoundPlugin : public QObject, public SoundOutputFactory, public SoundInputFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KestaSoundOutputFactory_iid)
    Q_INTERFACES(SoundOutputFactory SoundInputFactory)
public:
    std::unique_ptr<SoundOutput> createOutput() override;
    std::unique_ptr<SoundInput> createInput() override;
};
