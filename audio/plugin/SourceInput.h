#pragma once

#include "SoundInput.h"

#include <QAudio>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QObject>

#include <vector>

class QAudioSource;
class QMediaDevices;
class QThread;
class QTimer;
class SourceReceiver;

// SoundInput through Qt Multimedia's QAudioSource. The source writes what it
// records into a small device of ours (pull mode), which turns it into mono
// floats and hands them on. Three things end a recording by themselves, each
// with its reason: the source stops with an error, the device leaves the
// system's list, or no sound arrives for StallMs (FirstSoundMs before the
// first block: a sound server may take a moment to open the stream; a
// device that hangs must not leave the window waiting for ever).
//
// Opening may hang too: Qt 6.4's PulseAudio source waits without end for a
// stream that never gets ready, as a source the user suspended gives. So
// start() first opens the device on a thread of its own and gives up after
// OpenMs; only a device that opened there is opened for real. startLater()
// does the same without waiting: the event loop watches the trial.
class SourceInput : public QObject, public SoundInput
{
    Q_OBJECT
public:
    static constexpr int BufferMs = 100;
    static constexpr int StallMs = 3000;
    static constexpr int FirstSoundMs = 10000;
    static constexpr int OpenMs = 3000;

    SourceInput();
    ~SourceInput() override;

    QList<Device> devices() const override;
    QString start(const QByteArray &deviceId, int sampleRate, Block block, Failed failed) override;
    void startLater(const QByteArray &deviceId, int sampleRate, Block block, Failed failed,
                    const Started &started) override;
    bool isOpening() const override { return m_opening != nullptr; }
    void stop() override;
    bool isRecording() const override { return m_source != nullptr; }
    int sampleRate() const override { return m_format.sampleRate(); }
    QString deviceDescription() const override { return m_device.description(); }

private:
    friend class SourceReceiver;
    void received(const char *data, qint64 size);
    void sourceStateChanged(QAudio::State state);
    void inputsChanged();
    void fail(const QString &error);
    // The device and format for start(): empty, or why there are none.
    QString chooseDevice(const QByteArray &deviceId, int sampleRate, QAudioDevice *device,
                         QAudioFormat *format) const;
    // Opens it for real, once a trial opening returned.
    QString open(const QAudioDevice &device, const QAudioFormat &format, Block block,
                 Failed failed);
    static QString notOpenInTime(const QAudioDevice &device);
    // A thread that opens and closes the device, to see whether it returns.
    static QThread *trialOpening(const QAudioDevice &device, const QAudioFormat &format);
    static void keepHung(QThread *trial);
    static bool opensInTime(const QAudioDevice &device, const QAudioFormat &format);

    QMediaDevices *m_mediaDevices = nullptr;
    QAudioSource *m_source = nullptr;
    SourceReceiver *m_receiver = nullptr;
    QTimer *m_stallTimer = nullptr;
    QTimer *m_opening = nullptr; // startLater()'s deadline, while it waits
    QAudioDevice m_device;
    QAudioFormat m_format;
    Block m_block;
    Failed m_failed;
    bool m_sounded = false; // a block came since start()
    QByteArray m_partial;   // the start of a frame cut between two writes
    std::vector<float> m_samples;
    quint64 m_generation = 0; // counts stop()s
};
