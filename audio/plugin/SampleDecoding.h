#pragma once

#include <QAudioFormat>

#include <algorithm>
#include <cmath>
#include <cstring>

// The samples a sound input records, as the decoders take them: mono, in
// [-1, 1]. Floats are cleaned as a WAV file's are: what cannot be sound (NaN,
// an infinity) is silence, and anything beyond full scale is full scale, so
// that one bad sample can neither poison a filter nor drown a message.
namespace SampleDecoding {

// One sample of `kind` at `p`; 0 for a kind that is not read.
inline float sampleAt(const char *p, QAudioFormat::SampleFormat kind)
{
    switch (kind) {
    case QAudioFormat::UInt8:
        return (float(quint8(*p)) - 128.0f) / 128.0f;
    case QAudioFormat::Int16: {
        qint16 v;
        std::memcpy(&v, p, sizeof v);
        return float(v) / 32768.0f;
    }
    case QAudioFormat::Int32: {
        qint32 v;
        std::memcpy(&v, p, sizeof v);
        return float(double(v) / 2147483648.0);
    }
    case QAudioFormat::Float: {
        float v;
        std::memcpy(&v, p, sizeof v);
        return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
    }
    default:
        return 0;
    }
}

// `frames` frames of `format` (its channels interleaved) at `data`, each
// mixed down to one sample (the channels' mean) into `mono`.
inline void mixDown(const char *data, qint64 frames, const QAudioFormat &format, float *mono)
{
    const int bytesPerSample = format.bytesPerSample();
    const int channels = format.channelCount();
    const QAudioFormat::SampleFormat kind = format.sampleFormat();
    const char *p = data;
    for (qint64 i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c, p += bytesPerSample)
            sum += sampleAt(p, kind);
        mono[i] = sum / float(channels);
    }
}

} // namespace SampleDecoding
