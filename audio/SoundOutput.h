#pragma once

#include <QString>
#include <QtPlugin>

#include <functional>
#include <memory>

// Plays a stream of 16-bit mono samples on the system's default audio output,
// pulling them as the device needs them. The implementation lives in a plugin
// loaded on first use (SoundLoader), so that the program starts without the
// audio libraries.
//
// Everything happens on the thread that made the output, through its event
// loop: the source is called from there and so is `finished`.
class SoundOutput
{
public:
    // Writes at most `maximum` samples to `samples` and returns how many it
    // wrote; 0 once the sound is over.
    using Source = std::function<qint64(qint16 *samples, qint64 maximum)>;
    // Called once, when everything the source gave has been heard (empty
    // `error`) or when the device gave up (a French reason). The output may be
    // started again from inside it, but not destroyed.
    using Finished = std::function<void(const QString &error)>;

    virtual ~SoundOutput() = default;

    // Starts playing `source` at `sampleRate` samples a second, in place of
    // whatever was playing (whose `finished` is then never called). Returns an
    // empty string when the sound has started, otherwise a French message
    // saying why nothing plays (no audio output, format refused...).
    virtual QString start(Source source, int sampleRate, Finished finished) = 0;
    // Silent at once; nothing is called afterwards. Harmless when idle.
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    // How many samples have been heard since start(), as far as the device
    // says (its latency taken off); never more than the source gave.
    virtual qint64 playedSamples() const = 0;
};

// What the plugin exports: a maker of outputs.
class SoundOutputFactory
{
public:
    virtual ~SoundOutputFactory() = default;
    virtual std::unique_ptr<SoundOutput> createOutput() = 0;
};

#define KestaSoundOutputFactory_iid "example.kesta.SoundOutputFactory/1.0"
Q_DECLARE_INTERFACE(SoundOutputFactory, KestaSoundOutputFactory_iid)
