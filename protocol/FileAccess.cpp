#include "FileAccess.h"

#include "SystemError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#endif

namespace FileAccess {

namespace {

// This unit's texts, translated in the "FileAccess" context.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(FileAccess)
};

// Links followed at most, as the system itself does.
constexpr int MaxLinkHops = 40;

QString defaultTooLarge(qint64 size, qint64 maxBytes)
{
    return Text::tr("le fichier fait %1 octets, au plus %2 sont permis").arg(size).arg(maxBytes);
}

QString systemText(int error)
{
    return SystemError::text(error);
}

#ifdef Q_OS_UNIX
QString notARegularFile(unsigned mode)
{
    return Text::tr("ce n'est pas un fichier ordinaire (%1)").arg(kindName(mode));
}

// Where `path` leads once every symbolic link on the last step is followed:
// the path itself when it is no link or leads nowhere yet.
QString linkTarget(const QString &path)
{
    // lstat() describes the link itself, where stat() would already have followed it. For a link
    // to a file that does not exist yet, the next round's lstat() fails and the target's path is
    // returned, so the file is created there.
    QString current = path;
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat st;
        if (::lstat(QFile::encodeName(current).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        const QString target = QFile::symLinkTarget(current);
        if (target.isEmpty())
            return current;
        current = target;
    }
    // Links that form a loop end here with `current` still a link, instead of going round for
    // good.
    return current;
}
#endif

} // namespace

QString kindName(unsigned mode)
{
#ifdef Q_OS_UNIX
    switch (mode & S_IFMT) {
    case S_IFIFO:
        return Text::tr("tube nommé");
    case S_IFCHR:
        return Text::tr("périphérique caractère");
    case S_IFBLK:
        return Text::tr("périphérique bloc");
    case S_IFDIR:
        return Text::tr("dossier");
    case S_IFSOCK:
        return Text::tr("socket");
    case S_IFLNK:
        return Text::tr("lien symbolique");
    default:
        break;
    }
#elif defined(Q_OS_WIN)
    // What the C runtime's stat tells apart: a folder, a device (NUL, CON, a
    // COM port) and a pipe.
    switch (mode & _S_IFMT) {
    case _S_IFIFO:
        return Text::tr("tube nommé");
    case _S_IFCHR:
        return Text::tr("périphérique caractère");
    case _S_IFDIR:
        return Text::tr("dossier");
    default:
        break;
    }
#else
    Q_UNUSED(mode);
#endif
    return Text::tr("fichier spécial");
}

QString notRegularReason(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    return notARegularFile(st.st_mode);
#elif defined(Q_OS_WIN)
    struct _stat64 st;
    if (::_wstat64(reinterpret_cast<const wchar_t *>(path.utf16()), &st) != 0 ||
        (st.st_mode & _S_IFMT) == _S_IFREG)
        return {};
    return Text::tr("ce n'est pas un fichier ordinaire (%1)").arg(kindName(st.st_mode));
#else
    const QFileInfo info(path);
    if (!info.exists() || info.isFile())
        return {};
    return Text::tr("ce n'est pas un fichier ordinaire (%1)").arg(kindName(0));
#endif
}

Read openForReading(const QString &path, QFile &file, qint64 *size)
{
    Read read;
    file.close();
#ifdef Q_OS_UNIX
    // A named pipe opened for reading without O_NONBLOCK waits for a writer,
    // for good if none comes.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        // A socket cannot be opened at all: say what it is.
        read.error = notRegularReason(path);
        read.refused = !read.error.isEmpty();
        if (!read.refused)
            read.error = systemText(error);
        return read;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        read.error = systemText(errno);
        ::close(fd);
        return read;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        read.refused = true;
        read.error = notARegularFile(st.st_mode);
        return read;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        read.error = file.errorString();
        return read;
    }
    if (size)
        *size = qint64(st.st_size);
#elif defined(Q_OS_WIN)
    // Opened once, then checked on the open descriptor: what is read is what
    // was checked. A directory cannot be opened at all: say what it is.
    const int fd = ::_wopen(reinterpret_cast<const wchar_t *>(path.utf16()),
                            _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        const int error = errno;
        read.error = notRegularReason(path);
        read.refused = !read.error.isEmpty();
        if (!read.refused)
            read.error = systemText(error);
        return read;
    }
    struct _stat64 st;
    if (::_fstat64(fd, &st) != 0) {
        read.error = systemText(errno);
        ::_close(fd);
        return read;
    }
    if ((st.st_mode & _S_IFMT) != _S_IFREG) {
        ::_close(fd);
        read.refused = true;
        read.error = Text::tr("ce n'est pas un fichier ordinaire (%1)").arg(kindName(st.st_mode));
        return read;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        read.error = file.errorString();
        return read;
    }
    if (size)
        *size = qint64(st.st_size);
#else
    file.setFileName(path);
    if (!QFileInfo(path).isFile() && QFileInfo::exists(path)) {
        read.refused = true;
        read.error = notRegularReason(path);
        return read;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        read.error = file.errorString();
        return read;
    }
    if (size)
        *size = file.size();
#endif
    return read;
}

Read readFile(const QString &path, qint64 maxBytes, const std::function<QString(qint64)> &tooLarge)
{
    // Builds a fresh Read, so a refusal decided after the copy carries none of the bytes.
    const auto refuseSize = [&](qint64 size) {
        Read read;
        read.refused = true;
        read.error = tooLarge ? tooLarge(size) : defaultTooLarge(size, maxBytes);
        return read;
    };
    QFile file;
    qint64 size = 0;
    Read read = openForReading(path, file, &size);
    if (!read.ok())
        return read;
    if (size > maxBytes)
        return refuseSize(size);
    // One byte more than allowed, to see a file that grew meanwhile.
    read.bytes = file.read(maxBytes + 1);
    // The bytes are dropped on error, so a failed Read never holds part of a file.
    if (file.error() != QFileDevice::NoError) {
        read.bytes.clear();
        read.error = file.errorString();
        return read;
    }
    // With maxBytes 100, a file of 80 bytes at opening that has grown to 150 gives 101 bytes here
    // and is refused; the size passed on is then 101, not 150.
    if (read.bytes.size() > maxBytes)
        return refuseSize(read.bytes.size());
    return read;
}

Writer::Writer(const QString &path) : m_path(path) {}

// Without a commit(), a stream is closed here, while the QSaveFile discards what it wrote and
// leaves the former file as it was. After a commit() m_fd is -1, so nothing is closed twice.
Writer::~Writer()
{
#ifdef Q_OS_UNIX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

bool Writer::open()
{
    QString target = m_path;
#ifdef Q_OS_UNIX
    // A link is written through: the link stays, its target gets the bytes.
    target = linkTarget(m_path);
    const QByteArray native = QFile::encodeName(target);
    struct stat st;
    // A failing stat() mostly means a path that does not exist yet; it goes on to the QSaveFile
    // below, which creates the file or says why not.
    if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) {
            m_error = notARegularFile(st.st_mode);
            return false;
        }
        // Written into as a stream. A pipe nobody reads would make open()
        // wait for good: without O_NONBLOCK it would hang the program.
        m_fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0) {
            m_error = errno == ENXIO ? Text::tr("aucun programme ne lit ce tube nommé")
                                     : systemText(errno);
            return false;
        }
        // The path was examined before it was opened and may have been replaced in between.
        // Checking again on the descriptor keeps a regular file from being written in place,
        // outside the QSaveFile.
        struct stat opened;
        if (::fstat(m_fd, &opened) != 0 || !(S_ISFIFO(opened.st_mode) || S_ISCHR(opened.st_mode))) {
            m_error = Text::tr("le fichier a changé pendant son ouverture");
            ::close(m_fd);
            // Reset so that the destructor does not close the number again and isStream() answers
            // false.
            m_fd = -1;
            return false;
        }
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
        // The descriptor is blocking again, so a full pipe makes write() wait for its reader
        // rather than fail with EAGAIN.
        return true;
    }
#else
    const QFileInfo info(m_path);
    if (info.exists() && !info.isFile()) {
        m_error = notRegularReason(m_path);
        return false;
    }
#endif
    // The bytes go to a temporary file that takes the target's place at commit(); until then the
    // former content stays readable.
    m_file = std::make_unique<QSaveFile>(target);
    if (!m_file->open(QIODevice::WriteOnly)) {
        m_error = m_file->errorString();
        return false;
    }
    return true;
}

bool Writer::write(const char *data, qint64 size)
{
#ifdef Q_OS_UNIX
    if (m_fd >= 0) {
        qint64 done = 0;
        // The system may take fewer bytes than offered: if 4 of 10 are taken, the next round
        // offers the 6 that start at data + 4.
        while (done < size) {
            const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
            if (n < 0) {
                // Ctrl+C or SIGTERM ends a write that waits on a slow reader.
                m_error = errno == EINTR ? Text::tr("écriture interrompue") : systemText(errno);
                return false;
            }
            done += n;
        }
        return true;
    }
#endif
    if (!m_file)
        return false;
    if (m_file->write(data, size) != size) {
        m_error = m_file->errorString();
        return false;
    }
    return true;
}

bool Writer::commit()
{
#ifdef Q_OS_UNIX
    if (m_fd >= 0) {
        // m_fd is cleared before the close, so the destructor leaves the number alone even when
        // close() reports an error; the system may already have given it to another file.
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0 && errno != EINTR) {
            m_error = systemText(errno);
            return false;
        }
        // An earlier write() that failed left its reason in m_error, so the commit fails even
        // though the close succeeded.
        return m_error.isEmpty();
    }
#endif
    if (!m_file)
        return false;
    if (!m_file->commit()) {
        m_error = m_file->errorString();
        return false;
    }
    return true;
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    Writer writer(path);
    // Each step runs only if the one before succeeded, so the error returned is that of the first
    // failure; the Writer's destructor then drops the unfinished file.
    if (writer.open() && writer.write(bytes) && writer.commit())
        return {};
    return writer.errorString();
}

} // namespace FileAccess
