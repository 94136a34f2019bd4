#pragma once

#include <QString>

#include <vector>

class QIODevice;

// Reads RIFF/WAVE PCM sound as mono samples in [-1, 1]: 8-bit unsigned,
// 16/24/32-bit signed integer and 32-bit float samples, 1 to 8 channels (mixed
// down to mono by their mean), 8000 to 96000 samples a second. Streaming: the
// device may be a pipe (stdin), in which case the length may be unknown.
class WavReader
{
public:
    static constexpr int MinimumRate = 8000;
    static constexpr int MaximumRate = 96000;
    static constexpr int MaximumChannels = 8;

    // Parses the header from `device` (already open for reading), up to the
    // first sample. False with a French reason in `error` (« ce n'est pas un
    // fichier WAV », « format non pris en charge : … », « fréquence
    // d'échantillonnage de … Hz hors de 8000 à 96000 Hz », …).
    bool open(QIODevice *device, QString *error);

    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    int bitsPerSample() const { return m_bitsPerSample; }
    // Frames the header announces; -1 when it does not say (a stream).
    qint64 frameCount() const { return m_frameCount; }

    // Up to `maxFrames` mono samples into `mono`; 0 at the end, -1 on an error
    // (errorString(): « le fichier est tronqué : … »).
    qint64 read(float *mono, qint64 maxFrames);
    QString errorString() const { return m_error; }

private:
    bool readFully(char *data, qint64 size);

    QIODevice *m_device = nullptr;
    int m_sampleRate = 0;
    int m_channels = 0;
    int m_bitsPerSample = 0;
    bool m_float = false;
    qint64 m_frameCount = -1;
    qint64 m_framesLeft = -1; // -1: until the end of the device
    QString m_error;
    std::vector<char> m_buffer;
};

// Reads the WAV file at `path` whole: opened without blocking, checked to be a
// regular file of a bounded size. Returns an empty string on success, else a
// French message naming the file and the reason.
QString readWav(const QString &path, std::vector<float> *mono, int *sampleRate);
