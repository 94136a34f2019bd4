/*
 * Writes the rest of a Morse sound as a WAV file, to a path or to an open device. Both write()
 * functions work out the size first, since the header announces it before any sample is produced,
 * then hand writeSound() a `put` function that hides where the bytes go. An empty string means
 * success; failures and stops come back as a message.
 */
#include "WavFile.h"

#include "FileAccess.h"
#include "MorseSynthesiser.h"
#include "OutsideText.h"

#include <QCoreApplication>
#include <QDir>
#include <QtEndian>

#include <array>
#include <functional>

namespace WavFile {

namespace {

constexpr int BytesPerSample = 2;
constexpr int BitsPerSample = 16;
constexpr int Channels = 1;
constexpr quint16 PcmFormat = 1;
constexpr quint32 FmtChunkLength = 16;
// RIFF sizes are 32-bit: the whole file less its first 8 bytes must fit.
constexpr qint64 MaxDataBytes = 0xFFFFFFFFLL - (HeaderLength - 8);
// One chunk is 16384 bytes, and is also the interval at which `stop` is asked.
constexpr qint64 ChunkSamples = 8192;

void appendLittle32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof bytes);
}

void appendLittle16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof bytes);
}

// This unit's texts, translated in the "WavFile" context.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(WavFile)
};

// Both arguments go into a single arg() call, so a "%2" inside a path is not mistaken for the
// place of the reason.
QString failure(const QString &path, const QString &reason)
{
    return Text::tr("Impossible d'enregistrer le fichier %1 : %2")
        .arg(OutsideText::shown(QDir::toNativeSeparators(path)), reason);
}

} // namespace

QByteArray header(qint64 sampleCount)
{
    // The cast is exact only up to MaxDataBytes, which both write() functions check beforehand.
    // For 1000 samples, the data chunk announces 2000 bytes and the RIFF size is 2036, for a file
    // of 2044.
    const auto dataBytes = quint32(sampleCount * BytesPerSample);
    QByteArray h;
    h.reserve(HeaderLength);
    h.append("RIFF");
    appendLittle32(h, dataBytes + HeaderLength - 8);
    h.append("WAVE");
    h.append("fmt ");
    appendLittle32(h, FmtChunkLength);
    appendLittle16(h, PcmFormat);
    appendLittle16(h, Channels);
    appendLittle32(h, Morse::SampleRate);
    appendLittle32(h, Morse::SampleRate * Channels * BytesPerSample); // bytes a second
    appendLittle16(h, Channels * BytesPerSample);                     // bytes a frame
    appendLittle16(h, BitsPerSample);
    h.append("data");
    appendLittle32(h, dataBytes);
    return h;
}

namespace {

enum class Written { Whole, Failed, Stopped };

// The header and the samples, each part through `put` (false: failed).
Written writeSound(const std::function<bool(const char *, qint64)> &put, Morse::Synthesiser &sound,
                   qint64 count, const Stop &stop)
{
    const QByteArray head = header(count);
    if (!put(head.constData(), head.size()))
        return Written::Failed;
    std::array<qint16, ChunkSamples> samples{};
    std::array<char, ChunkSamples * BytesPerSample> bytes{};
    qint64 n = 0;
    while (true) {
        // Asked before each read, the first included, so an early stop may leave nothing but the
        // header written.
        if (stop && stop())
            return Written::Stopped;
        if ((n = sound.read(samples.data(), ChunkSamples)) <= 0)
            return Written::Whole;
        // WAV samples are little-endian whatever the machine. Only the n samples just read are
        // converted and written, as the last chunk is usually shorter.
        qToLittleEndian<qint16>(samples.data(), n, bytes.data());
        if (!put(bytes.data(), n * BytesPerSample))
            return Written::Failed;
    }
}

// Only the command line stops a writing: its texts stay French.
QString stopped(const QString &path)
{
    return failure(path, QStringLiteral("écriture interrompue"));
}

} // namespace

QString write(const QString &path, Morse::Synthesiser &sound, const Stop &stop)
{
    // Taken before any read, because reading moves the position.
    const qint64 count = sound.sampleCount() - sound.position();
    // The limit comes to 2147483629 samples.
    if (count * BytesPerSample > MaxDataBytes)
        return failure(path, Text::tr("le son est trop long pour un fichier WAV"));

    // A pipe or a device (/dev/null) is written into; nothing but a file is
    // ever replaced.
    FileAccess::Writer file(path);
    if (!file.open())
        return failure(path, file.errorString());
    if (writeSound([&file](const char *data, qint64 size) { return file.write(data, size); }, sound,
                   count, stop) == Written::Stopped)
        return stopped(path); // a file that was not committed is left as it was
    // A failed write is recognised by the writer's error text, not by writeSound()'s result, and
    // is looked for before the commit so that an incomplete file does not replace the old one.
    if (!file.errorString().isEmpty())
        return failure(path, file.errorString());
    if (!file.commit())
        return failure(path, file.errorString());
    return {};
}

QString write(QIODevice &device, const QString &name, Morse::Synthesiser &sound, const Stop &stop)
{
    const qint64 count = sound.sampleCount() - sound.position();
    if (count * BytesPerSample > MaxDataBytes)
        return failure(name, Text::tr("le son est trop long pour un fichier WAV"));
    const auto put = [&device](const char *data, qint64 size) {
        // A partial write counts as a failure.
        return device.write(data, size) == size;
    };
    switch (writeSound(put, sound, count, stop)) {
    case Written::Whole:
        return {};
    case Written::Stopped:
        return stopped(name);
    case Written::Failed:
        break;
    }
    return failure(name, device.errorString());
}

} // namespace WavFile
