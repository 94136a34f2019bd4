#pragma once

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <functional>
#include <memory>

// How kesta reads and writes the files the user names (profiles, WAV files,
// journal entries, settings), so that no path can hang it or make it destroy
// what is not a file.
//
// Reading: the file is opened without blocking (a named pipe with no writer
// must not hang), checked with fstat() on the open descriptor to be a regular
// file, and its size bounded before a byte is read.
//
// Writing: a regular file (or a path that does not exist yet) is replaced
// atomically through a QSaveFile; a symbolic link is written through to its
// target and stays a link; a named pipe or a character device that exists is
// written into as a stream (« -o /dev/null » discards); a directory, a socket
// or a block device is refused. Nothing that is not a regular file is ever
// replaced by one.
//
// Every failure comes back as a French reason, to follow the file's name in
// the caller's sentence.
namespace FileAccess {

struct Read
{
    QByteArray bytes;
    QString error; // empty when the file was read
    // The file opened, but is not one to read: not a regular file, or too
    // large. Otherwise the error is the system's.
    bool refused = false;
    bool ok() const { return error.isEmpty(); }
};

// Opens the regular file `path` for reading into `file` (closed beforehand),
// as readFile() does: without blocking, checked on the open descriptor, the
// size known before a byte is read (`*size`, when asked). For a file read as
// a stream (a long recording). `read.bytes` stays empty; `read.error` and
// `read.refused` say why the file is not open.
Read openForReading(const QString &path, QFile &file, qint64 *size = nullptr);

// Reads the whole regular file `path`, refusing one larger than `maxBytes`
// before reading it. `tooLarge(size)` words the refusal of a file too large.
Read readFile(const QString &path, qint64 maxBytes,
              const std::function<QString(qint64)> &tooLarge = {});

// Why `path`, which exists, cannot be read as a file: empty for a regular file
// (a link is followed), otherwise « ce n'est pas un fichier ordinaire (tube
// nommé) » and the like. Never opens anything.
QString notRegularReason(const QString &path);

// The French name of a kind of file that is not a regular one: « tube
// nommé », « dossier »... for a stat() mode.
QString kindName(unsigned mode);

// One file being written. open(), then write() as often as needed, then
// commit(): a regular file appears whole or not at all.
class Writer
{
public:
    explicit Writer(const QString &path);
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    bool open();
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    bool commit();
    // Why the last step failed, in French.
    QString errorString() const { return m_error; }
    // Whether the path led to a pipe or a device, written as a stream.
    bool isStream() const { return m_fd >= 0; }

private:
    QString m_path;
    QString m_error;
    std::unique_ptr<QSaveFile> m_file;
    int m_fd = -1;
};

// Writes `bytes` to `path` as Writer does. Returns an empty string, or why not.
QString writeFile(const QString &path, const QByteArray &bytes);

} // namespace FileAccess
