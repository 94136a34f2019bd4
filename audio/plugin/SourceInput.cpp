#include "SourceInput.h"

#include "OutsideText.h"
#include "SampleDecoding.h"

#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

// Where the source writes what it records (its pull mode): passed straight to
// the input, or through the input's thread's event loop when a backend writes
// from a thread of its own.
class SourceReceiver : public QIODevice
{
public:
    explicit SourceReceiver(SourceInput *input) : QIODevice(input), m_input(input) {}

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (QThread::currentThread() == m_input->thread()) {
            m_input->received(data, size);
        } else {
            // The source's bytes are only sure to last for this call, so the queued one carries
            // its own copy.
            const QByteArray copy(data, size);
            QMetaObject::invokeMethod(
                m_input,
                [input = m_input, copy] { input->received(copy.constData(), copy.size()); },
                Qt::QueuedConnection);
        }
        // Reports everything as taken, so the source has nothing to offer again; incomplete frames
        // are kept by received().
        return size;
    }

private:
    SourceInput *m_input;
};

namespace {

constexpr int MsPerSecond = 1000;

// Where a trial opening writes what it records: nowhere.
class Discard : public QIODevice
{
protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override { return size; }
};

// A format of `device` to record in: mono at `rate` in floats or 16-bit
// integers when it takes them, otherwise the device's own preferred format
// (any channel count) as long as its samples are of a kind we read.
QAudioFormat chooseFormat(const QAudioDevice &device, int rate)
{
    // Floats are tried first. Both attempts keep the requested rate, while the fallback below may
    // have another, which is why callers read sampleRate().
    for (const QAudioFormat::SampleFormat kind : {QAudioFormat::Float, QAudioFormat::Int16}) {
        QAudioFormat format;
        format.setSampleRate(rate);
        format.setChannelCount(1);
        format.setSampleFormat(kind);
        if (device.isFormatSupported(format))
            return format;
    }
    const QAudioFormat preferred = device.preferredFormat();
    if (preferred.isValid() && preferred.sampleFormat() != QAudioFormat::Unknown &&
        preferred.channelCount() >= 1)
        return preferred;
    return {};
}

} // namespace

SourceInput::SourceInput()
{
    m_mediaDevices = new QMediaDevices(this);
    connect(m_mediaDevices, &QMediaDevices::audioInputsChanged, this, &SourceInput::inputsChanged);
    m_stallTimer = new QTimer(this);
    m_stallTimer->setSingleShot(true);
    connect(m_stallTimer, &QTimer::timeout, this, [this] {
        if (m_sounded)
            fail(tr("L'entrée audio « %1 » ne donne plus de son.")
                     .arg(OutsideText::shown(m_device.description())));
        else
            fail(tr("L'entrée audio « %1 » n'a donné aucun son en %2 s : elle est peut-être "
                    "coupée dans le mixeur du système.")
                     .arg(OutsideText::shown(m_device.description()))
                     .arg(FirstSoundMs / MsPerSecond));
    });
}

QThread *SourceInput::trialOpening(const QAudioDevice &device, const QAudioFormat &format)
{
    return QThread::create([device, format] {
        Discard sink;
        sink.open(QIODevice::WriteOnly);
        QAudioSource source(device, format);
        source.start(&sink);
        source.stop();
    });
}

void SourceInput::keepHung(QThread *trial)
{
    // A running thread must not be destroyed: one that never returns stays
    // blocked until the program ends, held here (never freed, not even at
    // exit, when the program's other statics go).
    static auto *const hung = new QList<QThread *>;
    hung->append(trial);
}

bool SourceInput::opensInTime(const QAudioDevice &device, const QAudioFormat &format)
{
    QThread *trial = trialOpening(device, format);
    trial->start();
    if (trial->wait(QDeadlineTimer(OpenMs))) {
        delete trial;
        return true;
    }
    keepHung(trial);
    return false;
}

SourceInput::~SourceInput()
{
    stop();
}

QList<SoundInput::Device> SourceInput::devices() const
{
    const QAudioDevice preferred = QMediaDevices::defaultAudioInput();
    QList<Device> list;
    for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
        const bool isDefault = !preferred.isNull() && device.id() == preferred.id();
        const Device entry{device.id(), device.description(), isDefault};
        if (isDefault)
            list.prepend(entry);
        else
            list.append(entry);
    }
    return list;
}

QString SourceInput::chooseDevice(const QByteArray &deviceId, int sampleRate, QAudioDevice *device,
                                  QAudioFormat *format) const
{
    if (deviceId.isEmpty()) {
        *device = QMediaDevices::defaultAudioInput();
        if (device->isNull())
            return tr("Aucune entrée audio n'est disponible sur cet ordinateur (pas de carte son "
                      "ni de serveur de son).");
    } else {
        for (const QAudioDevice &candidate : QMediaDevices::audioInputs()) {
            if (candidate.id() == deviceId)
                *device = candidate;
        }
        if (device->isNull())
            return tr("L'entrée audio « %1 » n'est plus disponible.")
                .arg(OutsideText::shown(QString::fromUtf8(deviceId)));
    }
    *format = chooseFormat(*device, sampleRate);
    if (!format->isValid())
        return tr("L'entrée audio « %1 » n'offre aucun format d'enregistrement lisible.")
            .arg(OutsideText::shown(device->description()));
    return {};
}

QString SourceInput::notOpenInTime(const QAudioDevice &device)
{
    return tr("L'entrée audio « %1 » ne s'ouvre pas en %2 s : le système de son l'a "
              "peut-être suspendue ; reprenez-la ou choisissez-en une autre.")
        .arg(OutsideText::shown(device.description()))
        .arg(OpenMs / MsPerSecond);
}

QString SourceInput::start(const QByteArray &deviceId, int sampleRate, Block block, Failed failed)
{
    stop();
    QAudioDevice device;
    QAudioFormat format;
    const QString error = chooseDevice(deviceId, sampleRate, &device, &format);
    if (!error.isEmpty())
        return error;
    if (!opensInTime(device, format))
        return notOpenInTime(device);
    return open(device, format, std::move(block), std::move(failed));
}

void SourceInput::startLater(const QByteArray &deviceId, int sampleRate, Block block, Failed failed,
                             const Started &started)
{
    stop();
    QAudioDevice device;
    QAudioFormat format;
    const QString error = chooseDevice(deviceId, sampleRate, &device, &format);
    if (!error.isEmpty()) {
        started(error);
        return;
    }
    // The trial opening of start(), on its own thread, watched from the
    // event loop instead of waited for.
    QThread *trial = trialOpening(device, format);
    auto *deadline = new QTimer(this);
    deadline->setSingleShot(true);
    m_opening = deadline;
    // Once: by the trial's end or by the deadline, whichever comes first,
    // and not at all after stop() or another start.
    const auto decided = [this, deadline] {
        const bool current = m_opening == deadline;
        if (current)
            m_opening = nullptr;
        deadline->stop();
        deadline->deleteLater();
        return current;
    };
    connect(trial, &QThread::finished, deadline,
            [this, decided, device, format, block, failed, started] {
                if (decided())
                    started(open(device, format, block, failed));
            });
    connect(deadline, &QTimer::timeout, deadline, [trial, decided, device, started] {
        // Never freed if it never returns (see opensInTime()).
        keepHung(trial);
        if (decided())
            started(notOpenInTime(device));
    });
    // Once out of its thread, whenever that is, the trial goes.
    connect(trial, &QThread::finished, trial, &QObject::deleteLater);
    trial->start();
    deadline->start(OpenMs);
}

QString SourceInput::open(const QAudioDevice &device, const QAudioFormat &format, Block block,
                          Failed failed)
{
    m_device = device;
    m_format = format;
    m_sounded = false;
    m_partial.clear();
    m_source = new QAudioSource(device, format, this);
    m_source->setBufferSize(format.bytesForDuration(qint64(BufferMs) * MsPerSecond));
    m_receiver = new SourceReceiver(this);
    m_receiver->open(QIODevice::WriteOnly);
    m_source->start(m_receiver);
    if (m_source->error() != QAudio::NoError) {
        stop();
        return tr("L'entrée audio « %1 » est occupée ou refuse d'enregistrer.")
            .arg(OutsideText::shown(device.description()));
    }
    m_block = std::move(block);
    m_failed = std::move(failed);
    connect(m_source, &QAudioSource::stateChanged, this, &SourceInput::sourceStateChanged);
    m_stallTimer->start(FirstSoundMs);
    return {};
}

void SourceInput::stop()
{
    ++m_generation;
    m_opening = nullptr; // what it decides is not called
    m_stallTimer->stop();
    m_block = nullptr;
    m_failed = nullptr;
    if (!m_source)
        return;
    QAudioSource *source = m_source;
    SourceReceiver *receiver = m_receiver;
    m_source = nullptr;
    m_receiver = nullptr;
    source->disconnect(this);
    source->stop();
    // Later: this may be called from inside the source's own write.
    source->deleteLater();
    receiver->deleteLater();
}

void SourceInput::received(const char *data, qint64 size)
{
    if (!m_source || !m_block)
        return;
    m_stallTimer->start(StallMs);
    m_sounded = true;
    const int bytesPerSample = m_format.bytesPerSample();
    const int channels = m_format.channelCount();
    const int frameBytes = bytesPerSample * channels;
    if (frameBytes <= 0)
        return;
    m_partial.append(data, size);
    const qint64 frames = m_partial.size() / frameBytes;
    if (frames == 0)
        return;
    m_samples.resize(size_t(frames));
    SampleDecoding::mixDown(m_partial.constData(), frames, m_format, m_samples.data());
    m_partial.remove(0, frames * frameBytes);
    // The block may stop or restart the input: call a copy.
    const Block block = m_block;
    block(m_samples.data(), frames);
}

void SourceInput::sourceStateChanged(QAudio::State state)
{
    // A stop without an error is an ordinary one and is not reported.
    if (!m_source || state != QAudio::StoppedState || m_source->error() == QAudio::NoError)
        return;
    if (m_source->error() == QAudio::OpenError)
        fail(tr("L'entrée audio « %1 » est occupée ou refuse d'enregistrer.")
                 .arg(OutsideText::shown(m_device.description())));
    else
        fail(tr("L'entrée audio « %1 » s'est interrompue.")
                 .arg(OutsideText::shown(m_device.description())));
}

void SourceInput::inputsChanged()
{
    if (!m_source)
        return;
    // The signal tells of any change in the list; it matters here only if the device being
    // recorded is no longer in it.
    for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
        if (device.id() == m_device.id())
            return;
    }
    fail(tr("L'entrée audio « %1 » a disparu.").arg(OutsideText::shown(m_device.description())));
}

void SourceInput::fail(const QString &error)
{
    // Taken before stop(), which would clear it. The generation is also read before, so the queued
    // call expects exactly one more.
    Failed failed = std::move(m_failed);
    const quint64 generation = m_generation;
    stop();
    // Once out of the source's own signal, unless restarted meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this, failed, error, generation] {
            // If the generation was 4, the stop() above made it 5 and 4 + 1 matches. A later
            // stop() or start() makes it at least 6, and the report is dropped.
            if (generation + 1 != m_generation || !failed)
                return;
            failed(error);
        },
        Qt::QueuedConnection);
}
