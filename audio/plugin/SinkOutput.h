#pragma once

#include "SoundOutput.h"

#include <QAudio>
#include <QByteArray>
#include <QObject>

#include <vector>

class QAudioSink;
class QIODevice;
class QTimer;

// SoundOutput through Qt Multimedia's QAudioSink. The output keeps the sink's
// buffer filled from the source: at once when the sound starts (the first
// samples reach the device inside start(), without waiting for the sink's
// first tick) and then every FeedIntervalMs. Once the source is over it adds
// one buffer of silence, so that the device plays even a sound shorter than
// what it waits for before it starts. The sound is over when the sink has
// played everything out and says it is idle (its play position alone runs
// ahead of the sound at the start and would cut a short message).
class SinkOutput : public QObject, public SoundOutput
{
    Q_OBJECT
public:
    static constexpr int BufferMs = 200;
    static constexpr int FeedIntervalMs = 20;

    SinkOutput();
    ~SinkOutput() override;

    QString start(Source source, int sampleRate, Finished finished) override;
    void stop() override;
    bool isPlaying() const override { return m_sink != nullptr; }
    qint64 playedSamples() const override;

private:
    void feed();
    // Puts up to `samples` next samples (the source's, then the tail's
    // silence) in m_pending; false once there is nothing left to write.
    bool refill(qint64 samples);
    void sinkStateChanged(QAudio::State state);
    void finish(const QString &error);

    QAudioSink *m_sink = nullptr;
    QIODevice *m_device = nullptr; // the sink's, for writing
    QTimer *m_feedTimer = nullptr;
    Source m_source;
    Finished m_finished;
    std::vector<qint16> m_buffer;
    QByteArray m_pending; // made, not yet taken by the sink
    int m_sampleRate = 0;
    qint64 m_sourceSamples = 0; // given by the source so far
    qint64 m_tailBytes = 0;     // silence still to write after the source
    bool m_sourceOver = false;
    bool m_allWritten = false;
    quint64 m_generation = 0; // counts stop()s
};
