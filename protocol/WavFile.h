#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

namespace Morse {
class Synthesiser;
}

// WAV files of the Morse preview: 16-bit PCM, mono, Morse::SampleRate.
namespace WavFile {

inline constexpr int HeaderLength = 44;

// The 44-byte header (RIFF, "fmt " and "data" chunk heads, little-endian) of a
// file holding `sampleCount` samples.
QByteArray header(qint64 sampleCount);

// Writes what `sound` has left to play (from its position to its end) to
// `path`, in chunks, through a QSaveFile: the file appears whole or not at
// all, and an existing file is replaced only once the new one is complete.
// A named pipe or a character device is written into as a stream, a link
// through to its target; anything else that is not a file is refused.
// Returns an empty string when the file is written, otherwise a French
// message naming the file and the reason.
//
// `stop`, asked between chunks, ends the writing early when it answers true:
// the file is then not created (an existing one is left as it was) and the
// message says the writing was stopped.
using Stop = std::function<bool()>;
QString write(const QString &path, Morse::Synthesiser &sound, const Stop &stop = {});
// The same to a device already open for writing (a pipe, the standard
// output), which `name` names in the message. What was written before a
// failure or a stop stays written.
QString write(QIODevice &device, const QString &name, Morse::Synthesiser &sound,
              const Stop &stop = {});

} // namespace WavFile
