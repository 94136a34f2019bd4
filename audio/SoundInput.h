#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtPlugin>

#include <functional>
#include <memory>

// Records mono sound from an audio input (a line or microphone input, a
// receiver's audio through the sound card). Like SoundOutput it is made by
// the sound plugin, loaded on first use (SoundLoader).
//
// Everything happens on the thread that made the input, through its event
// loop: the blocks and `failed` are delivered there.
class SoundInput
{
public:
    struct Device
    {
        QByteArray id;       // stable for the session; what start() takes
        QString description; // what the system calls it, for people
        bool isDefault = false;
    };

    // A block of mono samples in [-1, 1], at sampleRate().
    using Block = std::function<void(const float *samples, qint64 count)>;
    // Called at most once, when the capture stopped by itself: a French
    // reason (the device went away, stopped answering...). The input may be
    // started again from inside it, but not destroyed.
    using Failed = std::function<void(const QString &error)>;

    virtual ~SoundInput() = default;

    // The inputs the system offers now, the default one first.
    virtual QList<Device> devices() const = 0;

    // Starts recording from the input `deviceId` (empty: the system's
    // default) at `sampleRate` samples a second when the device offers it,
    // otherwise at the device's own rate (see sampleRate()). Several channels
    // are mixed down to one. Returns an empty string once recording, otherwise
    // a French message saying why not (no audio input, the device is gone or
    // busy, format refused); nothing is recording then.
    virtual QString start(const QByteArray &deviceId, int sampleRate, Block block,
                          Failed failed) = 0;
    // Called once by startLater(), on the input's thread: empty once
    // recording, otherwise the reason, as start() returns it.
    using Started = std::function<void(const QString &error)>;
    // start() without waiting for the device to open (a window must not
    // freeze while a sound server wakes a source, or gives up on it):
    // `started` is called once when it is decided, maybe before this returns.
    // stop() before that cancels it, and `started` is not called then.
    virtual void startLater(const QByteArray &deviceId, int sampleRate, Block block, Failed failed,
                            const Started &started)
    {
        started(start(deviceId, sampleRate, std::move(block), std::move(failed)));
    }
    // startLater() is under way: neither recording nor refused yet.
    virtual bool isOpening() const { return false; }
    // Stops at once; nothing is called afterwards. Harmless when idle.
    virtual void stop() = 0;
    virtual bool isRecording() const = 0;
    // The rate of the blocks, once started.
    virtual int sampleRate() const = 0;
    // The description of the device recording, once started.
    virtual QString deviceDescription() const = 0;
};

// What the plugin exports beside its outputs: a maker of inputs.
class SoundInputFactory
{
public:
    virtual ~SoundInputFactory() = default;
    virtual std::unique_ptr<SoundInput> createInput() = 0;
};

#define KestaSoundInputFactory_iid "example.kesta.SoundInputFactory/1.1"
Q_DECLARE_INTERFACE(SoundInputFactory, KestaSoundInputFactory_iid)
