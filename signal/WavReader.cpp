/*
 * Turns WAV bytes into mono float samples in two steps: open() walks the chunks up to the sound
 * and checks the format, then read() decodes the frames that follow from the same device. open()
 * must succeed first, because read() relies on the frame size and sample type it has checked and
 * on the device standing at the first sample. The count of frames left links the two: a positive
 * value is what the header still promises, -1 means reading until the device ends. readWav()
 * drives both on a file and collects the blocks in one vector.
 */
#include "WavReader.h"

#include "FileAccess.h"
#include "OutsideText.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// This unit's texts, translated in the "WavReader" context.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(WavReader)
};

constexpr quint16 FormatPcm = 1;
constexpr quint16 FormatFloat = 3;
// With this code the real coding is given further on in the "fmt " chunk; open() replaces it
// before judging the format.
constexpr quint16 FormatExtensible = 0xFFFE;
// Chunks before the sound (metadata) are skipped, up to this many bytes.
constexpr qint64 MaximumSkippedBytes = qint64(16) * 1024 * 1024;
// How long a stream (a pipe) may stay quiet before it counts as ended.
constexpr int StreamWaitMs = 30000;
// A file read whole is at most this large.
constexpr qint64 MaximumFileBytes = qint64(1) << 30;
constexpr qint64 BytesPerMegabyte = qint64(1024) * 1024;
// Frames readWav() asks for per call. With 8 channels of 32 bits this makes read() buffer 8192 *
// 32 = 262144 bytes at most.
constexpr qint64 ReadBlockFrames = 8192;

// Little-endian whatever the host: 0x44 0xAC gives 0xAC44, 44100. The quint8 casts matter where
// char is signed, since a byte such as 0xAC would otherwise be negative and fill the high bits
// with ones.
quint16 le16(const char *p)
{
    return quint16(quint8(p[0]) | quint8(p[1]) << 8);
}

// Each byte is widened to quint32 before its shift, so a top byte of 0x80 or more does not run
// into the sign bit of an int.
quint32 le32(const char *p)
{
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16 |
           quint32(quint8(p[3])) << 24;
}

// Whether `p` holds a chunk's name: four printable ASCII characters.
bool isChunkName(const char *p)
{
    // The space counts as printable because "fmt " ends with one. Bytes from 0x80 up fail whether
    // char is signed or not.
    return std::all_of(p, p + 4, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// A chunk's name, as the file gives it.
QString chunkName(const char *p)
{
    // The length is given because the four bytes have no terminating zero.
    return QString::fromLatin1(p, 4);
}

} // namespace

// Fills all of `data` or fails. A short read is not an error by itself, as a pipe hands over its
// bytes in pieces; the loop asks again for the rest.
bool WavReader::readFully(char *data, qint64 size)
{
    qint64 got = 0;
    while (got < size) {
        const qint64 n = m_device->read(data + got, size - got);
        if (n < 0)
            return false;
        // Zero bytes mean the end on a file, but on a pipe perhaps only that nothing has arrived
        // yet, so a pipe is waited for before giving up.
        if (n == 0) {
            if (!m_device->isSequential() || !m_device->waitForReadyRead(StreamWaitMs))
                return false;
            continue;
        }
        got += n;
    }
    return true;
}

// Keeps `device` without owning it: it has to stay alive and open as long as read() is called. All
// header state is reset first, so one reader can open several devices in turn.
bool WavReader::open(QIODevice *device, QString *error)
{
    m_device = device;
    m_sampleRate = m_channels = m_bitsPerSample = 0;
    m_frameCount = m_framesLeft = -1;
    m_error.clear();
    // Every refusal goes through here. Dropping the device makes a later read() return -1, with
    // the reason still in errorString().
    const auto fail = [&](const QString &reason) {
        m_error = reason;
        if (error)
            *error = reason;
        m_device = nullptr;
        return false;
    };
    const QString notWav = Text::tr("ce n'est pas un fichier WAV");
    if (!device || !device->isReadable())
        return fail(notWav);

    // Bytes 4 to 7, the size of the whole RIFF, are not looked at; the end is found from the
    // "data" chunk or the device.
    char head[12];
    if (!readFully(head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return fail(notWav);

    bool haveFormat = false;
    quint16 format = 0;
    quint16 blockAlign = 0;
    qint64 skipped = 0;
    // The chunk skipped last when its size was odd, and the byte read as its
    // padding: a writer that left the padding out shifts every later chunk
    // by one byte.
    QByteArray oddChunk;
    char pad = 0;
    for (;;) {
        char chunk[8];
        // Running out of chunks before any "fmt " is reported as not being a WAV file; after one,
        // as a WAV file without sound.
        if (!readFully(chunk, sizeof chunk))
            return fail(haveFormat ? Text::tr("le fichier est tronqué : pas de données sonores")
                                   : notWav);
        // Tests whether the supposed padding byte was really the first letter of the next name. If
        // 'd' was taken as padding, `chunk` starts with "ata" and `shifted` reads "data". The
        // comparisons with "data" and "fmt " are needed for when the size byte after "ata" is
        // itself printable, which makes `chunk` look like a name too. A zero padding byte makes
        // `shifted` no name, so well-formed files pass.
        if (!oddChunk.isEmpty()) {
            const char shifted[4] = {pad, chunk[0], chunk[1], chunk[2]};
            if (isChunkName(shifted) &&
                (!isChunkName(chunk) || std::memcmp(shifted, "data", 4) == 0 ||
                 std::memcmp(shifted, "fmt ", 4) == 0))
                return fail(Text::tr("le bloc « %1 » a une taille impaire sans l'octet de "
                                     "remplissage qui doit la suivre")
                                .arg(OutsideText::shown(chunkName(oddChunk.constData()))));
            oddChunk.clear();
        }
        const quint32 size = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (haveFormat)
                return fail(Text::tr("le fichier a deux en-têtes « fmt » : son format est ambigu"));
            // The fields read below reach up to byte 16, and the upper bound limits what is
            // allocated on the header's word.
            if (size < 16 || size > 1024)
                return fail(
                    Text::tr("format non pris en charge : en-tête « fmt » de %1 octets").arg(size));
            // An odd size is rounded up so the padding byte is consumed too: 17 announced, 18
            // read.
            QByteArray body(qsizetype(size + (size & 1)), '\0');
            if (!readFully(body.data(), body.size()))
                return fail(Text::tr("le fichier est tronqué : en-tête incomplet"));
            format = le16(body.constData());
            m_channels = le16(body.constData() + 2);
            // A rate above the range of int turns negative here and is refused by the MinimumRate
            // check.
            m_sampleRate = int(le32(body.constData() + 4));
            blockAlign = le16(body.constData() + 12);
            m_bitsPerSample = le16(body.constData() + 14);
            if (format == FormatExtensible) {
                if (size < 40)
                    return fail(Text::tr("format non pris en charge : en-tête étendu incomplet"));
                format = le16(body.constData() + 24);
            }
            haveFormat = true;
            continue;
        }
        if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return fail(Text::tr("les données sonores précèdent l'en-tête « fmt »"));
            // 0 and 0xFFFFFFFF: written by a recorder that did not know the
            // length (a stream); read up to the end.
            if (size != 0 && size != 0xFFFFFFFFu && blockAlign > 0) {
                // Only whole frames count: 1002 bytes in frames of 4 give 250, and the last 2
                // bytes are not read.
                m_frameCount = size / blockAlign;
                m_framesLeft = m_frameCount;
            }
            break;
        }
        // Any other chunk (LIST, fact, cue...) is skipped.
        const qint64 skip = qint64(size) + (size & 1);
        // The total runs over all skipped chunks, so many small ones hit the limit as well. It is
        // checked before reading, and in 64 bits a size of 0xFFFFFFFF plus its padding does not
        // wrap.
        skipped += skip;
        if (skipped > MaximumSkippedBytes)
            return fail(Text::tr("format non pris en charge : bloc « %1 » de %2 octets avant le "
                                 "son (au plus %3 Mo d'informations y sont sautés)")
                            .arg(OutsideText::shown(chunkName(chunk)))
                            .arg(size)
                            .arg(MaximumSkippedBytes / BytesPerMegabyte));
        char buffer[4096];
        // Read and thrown away rather than seeked over, since a pipe cannot seek. The padding byte
        // is left out and read on its own below, as the next round needs its value.
        for (qint64 left = size; left > 0;) {
            const qint64 n = qMin<qint64>(left, sizeof buffer);
            if (!readFully(buffer, n))
                return fail(Text::tr("le fichier est tronqué : en-tête incomplet"));
            left -= n;
        }
        if (size & 1) {
            if (!readFully(&pad, 1))
                return fail(Text::tr("le fichier est tronqué : en-tête incomplet"));
            oddChunk = QByteArray(chunk, 4);
        }
    }

    // Reached only through a "data" chunk that followed a "fmt " one, so the format fields are
    // filled in.
    if (format == FormatPcm) {
        m_float = false;
        if (m_bitsPerSample != 8 && m_bitsPerSample != 16 && m_bitsPerSample != 24 &&
            m_bitsPerSample != 32)
            return fail(Text::tr("format non pris en charge : échantillons de %1 bits")
                            .arg(m_bitsPerSample));
    } else if (format == FormatFloat) {
        m_float = true;
        if (m_bitsPerSample != 32)
            return fail(Text::tr("format non pris en charge : échantillons flottants de %1 bits")
                            .arg(m_bitsPerSample));
    } else {
        return fail(
            Text::tr("format non pris en charge : codage %1 (seul le PCM est lu)").arg(format));
    }
    if (m_channels < 1 || m_channels > MaximumChannels)
        return fail(Text::tr("format non pris en charge : %1 voies (de 1 à %2)")
                        .arg(m_channels)
                        .arg(MaximumChannels));
    if (m_sampleRate < MinimumRate || m_sampleRate > MaximumRate)
        return fail(Text::tr("fréquence d'échantillonnage de %1 Hz hors de %2 à %3 Hz")
                        .arg(m_sampleRate)
                        .arg(MinimumRate)
                        .arg(MaximumRate));
    // Samples must be packed without gaps, as read() steps by bits / 8: 2 channels of 16 bits need
    // blocks of 4 bytes. With the checks above, this also ensures a frame is at least one byte, so
    // the divisions by it are valid.
    if (blockAlign != m_channels * m_bitsPerSample / 8)
        return fail(
            Text::tr("format non pris en charge : blocs de %1 octets pour %2 voies de %3 bits")
                .arg(blockAlign)
                .arg(m_channels)
                .arg(m_bitsPerSample));
    if (error)
        error->clear();
    return true;
}

qint64 WavReader::read(float *mono, qint64 maxFrames)
{
    if (!m_device)
        return -1;
    // Stopping at zero without touching the device keeps chunks placed after the sound from being
    // decoded as samples.
    if (maxFrames <= 0 || m_framesLeft == 0)
        return 0;
    const int bytesPerSample = m_bitsPerSample / 8;
    const int frameBytes = bytesPerSample * m_channels;
    qint64 frames = maxFrames;
    if (m_framesLeft > 0)
        frames = qMin(frames, m_framesLeft);
    m_buffer.resize(size_t(frames * frameBytes));

    // Whatever is there, up to `frames` frames.
    qint64 got = 0;
    const qint64 wanted = frames * frameBytes;
    // Goes on until the request is met, so fewer frames than asked for come back only at the end
    // of the sound.
    while (got < wanted) {
        const qint64 n = m_device->read(m_buffer.data() + got, wanted - got);
        if (n < 0) {
            m_error = Text::tr("lecture impossible : %1").arg(m_device->errorString());
            return -1;
        }
        if (n == 0) {
            if (m_device->isSequential() && m_device->waitForReadyRead(StreamWaitMs))
                continue;
            break;
        }
        got += n;
    }
    // With frames of 4 bytes, 10 bytes give 2 whole frames and 2 bytes over.
    const qint64 whole = got / frameBytes;
    const bool ended = got < wanted;
    // The header promised more than the device held. With 1000 frames announced, 400 left and 150
    // whole ones obtained, the message says 750 of 1000. Those 150 are not delivered.
    if (ended && m_framesLeft > 0) {
        m_error = Text::tr("le fichier est tronqué : %1 échantillons sur %2")
                      .arg(m_frameCount - m_framesLeft + whole)
                      .arg(m_frameCount);
        return -1;
    }
    // With an unknown length, ending between two frames is a normal end; ending inside one is an
    // error.
    if (ended && got % frameBytes != 0) {
        m_error = Text::tr("le fichier est tronqué : échantillon incomplet à la fin");
        return -1;
    }

    const float scale = 1.0f / float(m_channels);
    const char *p = m_buffer.data();
    for (qint64 i = 0; i < whole; ++i) {
        float sum = 0;
        for (int c = 0; c < m_channels; ++c, p += bytesPerSample) {
            float v = 0;
            if (m_float) {
                // The bits are assembled in host order, then copied, as `p` need not be aligned
                // for a float.
                quint32 bits = le32(p);
                std::memcpy(&v, &bits, sizeof v);
                // A single NaN or infinity would otherwise spoil the mean of the whole frame.
                if (!std::isfinite(v))
                    v = 0;
                v = qBound(-1.0f, v, 1.0f);
            } else if (m_bitsPerSample == 8) {
                // Unsigned with silence at 128: 0 gives -1, 128 gives 0, 255 gives 0.9921875.
                v = (float(quint8(p[0])) - 128.0f) / 128.0f;
            } else if (m_bitsPerSample == 16) {
                v = float(qint16(le16(p))) / 32768.0f;
            } else if (m_bitsPerSample == 24) {
                // The three bytes go to the top of 32 bits so that the shift back down carries the
                // sign: FF FF FF becomes 0xFFFFFF00, which is -256, then -1.
                const qint32 s = qint32(quint32(quint8(p[0])) << 8 | quint32(quint8(p[1])) << 16 |
                                        quint32(quint8(p[2])) << 24) >>
                                 8;
                v = float(s) / 8388608.0f;
            } else {
                // Divided as a double because a float cannot hold every 32-bit integer; rounding
                // happens once, at the conversion.
                v = float(double(qint32(le32(p))) / 2147483648.0);
            }
            sum += v;
        }
        mono[i] = sum * scale;
    }
    // An unknown length stays at -1. A known one cannot drop below zero, as the request was cut to
    // what is left.
    if (m_framesLeft > 0)
        m_framesLeft -= whole;
    return whole;
}

QString readWav(const QString &path, std::vector<float> *mono, int *sampleRate)
{
    const QString name = QFileInfo(path).fileName();
    const auto failure = [&](const QString &reason) {
        // Both texts go in with one arg() call, so a "%2" inside the file name is not taken for a
        // placeholder.
        return Text::tr("Impossible de lire l'enregistrement « %1 » : %2")
            .arg(OutsideText::shown(name), reason);
    };
    // A pipe or a device is refused before anything is read, and so is a
    // file too large to hold.
    QFile file;
    qint64 size = 0;
    const FileAccess::Read opened = FileAccess::openForReading(path, file, &size);
    if (!opened.ok())
        return failure(opened.error);
    if (size > MaximumFileBytes)
        return failure(Text::tr("le fichier est trop grand (plus de %1 Mo)")
                           .arg(MaximumFileBytes / BytesPerMegabyte));
    WavReader reader;
    QString error;
    if (!reader.open(&file, &error))
        return failure(error);
    // Room for what the header announces, but never more than the file can
    // hold: a header may claim gigabytes in a file of a few bytes.
    std::vector<float> samples;
    // After open() the file stands at the first sample, so size minus position is what the sound
    // can fill. If 400 bytes remain in 16-bit mono, room is made for 200 samples even if the
    // header claims millions.
    if (reader.frameCount() > 0) {
        const qint64 frameBytes = qint64(reader.channels()) * reader.bitsPerSample() / 8;
        const qint64 held = std::max<qint64>(0, size - file.pos()) / frameBytes;
        samples.reserve(size_t(std::min(reader.frameCount(), held)));
    }
    std::vector<float> block(ReadBlockFrames);
    for (;;) {
        const qint64 n = reader.read(block.data(), ReadBlockFrames);
        if (n < 0)
            return failure(reader.errorString());
        if (n == 0)
            break;
        samples.insert(samples.end(), block.begin(), block.begin() + n);
    }
    // The outputs are written only once everything has been read, so a failure leaves the caller's
    // values as they were. Either pointer may be null.
    if (mono)
        *mono = std::move(samples);
    if (sampleRate)
        *sampleRate = reader.sampleRate();
    return {};
}
