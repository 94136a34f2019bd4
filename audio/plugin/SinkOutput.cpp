/*
 * Moves samples from a source callback to an audio sink through a small pending buffer. start()
 * opens the sink and feeds it once, then a timer repeats feed(), which calls refill() whenever the
 * pending bytes run out. When source and closing silence are both written, feeding stops and the
 * sink's idle state leads to finish(). stop() clears the callbacks and raises a generation count,
 * which cancels a finish still queued.
 */
#include "SinkOutput.h"

#include "OutsideText.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

constexpr int BytesPerSample = 2;
constexpr int MsPerSecond = 1000;
constexpr qint64 MicrosecondsPerSecond = 1000000;

} // namespace

SinkOutput::SinkOutput()
{
    m_feedTimer = new QTimer(this);
    m_feedTimer->setInterval(FeedIntervalMs);
    connect(m_feedTimer, &QTimer::timeout, this, &SinkOutput::feed);
}

SinkOutput::~SinkOutput()
{
    stop();
}

QString SinkOutput::start(Source source, int sampleRate, Finished finished)
{
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return tr("Aucune sortie audio n'est disponible sur cet ordinateur (pas de carte son ni "
                  "de serveur de son) : l'écoute est impossible.");
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return tr("La sortie audio « %1 » ne sait pas jouer du son mono 16 bits à %2 Hz.")
            .arg(OutsideText::shown(device.description()))
            .arg(sampleRate);

    // Bytes for BufferMs of mono sound: at 48000 Hz, 48000 * 2 * 200 / 1000 = 19200.
    const qint64 bufferBytes = qint64(sampleRate) * BytesPerSample * BufferMs / MsPerSecond;
    m_sink = new QAudioSink(device, format, this);
    m_sink->setBufferSize(bufferBytes);
    m_device = m_sink->start();
    if (!m_device || m_sink->error() != QAudio::NoError) {
        stop();
        return tr("La sortie audio « %1 » refuse de jouer.")
            .arg(OutsideText::shown(device.description()));
    }
    // The callbacks are kept only once the sink has opened, so a failed start is told by the
    // return value alone and `finished` is not called.
    m_source = std::move(source);
    m_finished = std::move(finished);
    m_sampleRate = sampleRate;
    m_sourceSamples = 0;
    // The sink may settle on a larger buffer than requested; the silence has to fill the real one.
    m_tailBytes = std::max<qint64>(m_sink->bufferSize(), bufferBytes);
    m_sourceOver = false;
    m_allWritten = false;
    m_pending.clear();
    // Connected after the sink's own start, with all the state for this sound already set, since
    // feed() below calls the source at once.
    connect(m_sink, &QAudioSink::stateChanged, this, &SinkOutput::sinkStateChanged);
    feed();
    m_feedTimer->start();
    return {};
}

void SinkOutput::feed()
{
    if (!m_sink || m_allWritten)
        return;
    qint64 room = m_sink->bytesFree();
    while (room > 0) {
        if (m_pending.isEmpty() && !refill(room / BytesPerSample)) {
            m_allWritten = true; // the sink plays it out and goes idle
            m_feedTimer->stop();
            return;
        }
        const qint64 written =
            m_device->write(m_pending.constData(), std::min<qint64>(m_pending.size(), room));
        if (written <= 0)
            return; // full after all: the rest goes at the next round
        // A partial write leaves the remainder at the front of m_pending, so no sample is lost or
        // reordered.
        m_pending.remove(0, written);
        room -= written;
    }
}

bool SinkOutput::refill(qint64 samples)
{
    if (samples <= 0)
        return true; // nothing fits now; more later
    m_buffer.resize(size_t(samples));
    qint64 n = 0;
    if (!m_sourceOver) {
        n = std::max<qint64>(0, m_source(m_buffer.data(), samples));
        m_sourceSamples += n;
        // A short read does not end the sound, only a read of nothing does. From then on the
        // source is not called again.
        m_sourceOver = n == 0;
    }
    if (m_sourceOver) {
        // With 19200 bytes of tail and room for 6000 samples, this round gives 6000 zeros and
        // leaves 7200 bytes; the next gives 3600, and the one after gives 0, which makes refill()
        // return false.
        n = std::min(samples, m_tailBytes / BytesPerSample);
        std::fill_n(m_buffer.begin(), n, qint16(0));
        m_tailBytes -= n * BytesPerSample;
    }
    m_pending = QByteArray(reinterpret_cast<const char *>(m_buffer.data()), n * BytesPerSample);
    return n > 0;
}

void SinkOutput::stop()
{
    ++m_generation; // a finish on its way is no longer wanted
    m_feedTimer->stop();
    m_source = nullptr;
    m_finished = nullptr;
    if (!m_sink)
        return;
    QAudioSink *sink = m_sink;
    // Cleared before the sink is stopped, so that a call coming back in meanwhile finds the output
    // idle.
    m_sink = nullptr;
    m_device = nullptr;
    sink->disconnect(this);
    sink->stop();
    // Later: a sink may run the event loop as it goes, and this may be called
    // from one of its own signals.
    sink->deleteLater();
}

qint64 SinkOutput::playedSamples() const
{
    if (!m_sink)
        return 0;
    // 500000 µs at 48000 Hz gives 24000 samples. The cap keeps the closing silence out of the
    // count.
    const qint64 heard = m_sink->processedUSecs() * m_sampleRate / MicrosecondsPerSecond;
    return std::min(heard, m_sourceSamples);
}

void SinkOutput::sinkStateChanged(QAudio::State state)
{
    if (!m_sink)
        return;
    // Idle before everything is written only means the sink ran dry for a moment; the next feed()
    // fills it again.
    if (state == QAudio::IdleState && m_allWritten)
        finish({});
    else if (state == QAudio::StoppedState && m_sink->error() != QAudio::NoError)
        finish(tr("La sortie audio s'est interrompue."));
}

void SinkOutput::finish(const QString &error)
{
    // Taken out of the member, because stop() clears m_finished before the queued call gets to use
    // it.
    Finished finished = std::move(m_finished);
    m_finished = nullptr;
    // Once out of the sink's own signal, unless stopped meanwhile.
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, finished, error, generation] {
            if (generation != m_generation)
                return;
            stop();
            if (finished)
                finished(error);
        },
        Qt::QueuedConnection);
}
