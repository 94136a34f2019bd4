// Every file kesta reads or writes goes through FileAccess: named pipes,
// devices, folders and sockets can neither hang it nor be replaced by a file.
// The pipes and devices are made in a temporary folder, never in /dev.
#include "FileAccess.h"
#include "Journal.h"
#include "MorseSynthesiser.h"
#include "ProfileFile.h"
#include "WavFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A short but valid profile, so that ProfileFile::load() accepts the regular file while its bytes
// can be compared exactly.
const QByteArray ProfileText =
    R"({"kesta": "profile", "version": 1, "module": "KESTA23", "settings": {"tone": "88.5"}})";

// What is compared before and after a write: the type tells whether a pipe became a file, and the
// inode whether the same object is still there. The default state means that the path could not be
// examined.
struct Stat
{
    bool exists = false;
    mode_t type = 0;
    ino_t inode = 0;
};

// Looks at the name itself: for a symbolic link it describes the link, not its target.
Stat lstatOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // S_IFMT keeps the file type and drops the permission bits, so a change of permissions does
    // not count as a change of type.
    return {true, st.st_mode & S_IFMT, st.st_ino};
}

// Follows symbolic links, so it describes what the name leads to. For anything but a link it
// agrees with lstatOf().
Stat statOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, st.st_mode & S_IFMT, st.st_ino};
}

} // namespace

// Each row names a kind of file system object, which make() creates under a fresh name before the
// readers or writers are run on it. The descriptors that a kind needs stay open in the members
// until cleanup() closes them after the row.
class tst_FileAccess : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_elsewhere; // a link's target in another folder
    // -1 stands for no descriptor in both members, and cleanup() relies on it.
    int m_socket = -1;
    int m_reader = -1; // keeps a pipe open for reading

    // Makes the thing of `kind` and returns its path ("" when the system does
    // not allow it here: the test is then skipped).
    QString make(const QString &kind)
    {
        // Counts across rows, since the temporary folders live as long as the test object and
        // earlier things stay in them. For "missing" the unused name is the whole result.
        static int serial = 0;
        const QString path = m_dir.filePath(QStringLiteral("t%1.kesta").arg(++serial));
        const QByteArray native = QFile::encodeName(path);
        const auto fifoAt = [](const QString &at) {
            return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0;
        };
        if (kind == QLatin1String("regular")) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(ProfileText) < 0)
                return {};
        } else if (kind == QLatin1String("missing")) {
        } else if (kind == QLatin1String("too large")) {
            QFile file(path);
            // One byte over the limit is the smallest size that must be refused. resize() gives
            // the file that length without writing any content.
            if (!file.open(QIODevice::WriteOnly) || !file.resize(ProfileFile::MaxBytes + 1))
                return {};
        } else if (kind == QLatin1String("fifo") || kind == QLatin1String("fifo, read")) {
            if (!fifoAt(path))
                return {};
            // O_NONBLOCK lets the open succeed although no program has the pipe open for writing.
            // A blocking open would wait forever, as the writer runs later in this same thread.
            if (kind == QLatin1String("fifo, read"))
                m_reader = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        } else if (kind == QLatin1String("link to a fifo elsewhere")) {
            // The pipe is put in the second folder, so the link and its target do not share a
            // directory.
            const QString fifo = m_elsewhere.filePath(QStringLiteral("f%1").arg(serial));
            if (!fifoAt(fifo) || !QFile::link(fifo, path))
                return {};
        } else if (kind == QLatin1String("link to a file elsewhere")) {
            const QString file = m_elsewhere.filePath(QStringLiteral("r%1.kesta").arg(serial));
            QFile target(file);
            if (!target.open(QIODevice::WriteOnly) || target.write(ProfileText) < 0 ||
                !QFile::link(file, path))
                return {};
        } else if (kind == QLatin1String("null device") || kind == QLatin1String("zero device")) {
            // On Linux, character device 1:3 is the null device and 1:5 the zero device. Creating
            // device nodes normally needs privileges, so an ordinary user gets "" here and the row
            // is skipped.
            const unsigned minorNumber = kind == QLatin1String("null device") ? 3 : 5;
            if (::mknod(native.constData(), S_IFCHR | 0666, makedev(1, minorNumber)) != 0)
                return {};
        } else if (kind == QLatin1String("folder")) {
            if (!QDir().mkdir(path))
                return {};
        } else if (kind == QLatin1String("socket")) {
            m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // A path as long as sun_path is refused as well, because the terminating zero needs a
            // place.
            if (size_t(native.size()) >= sizeof address.sun_path)
                return {};
            // `address` was zero-initialised, so the bytes after the copied path already terminate
            // it.
            std::copy(native.cbegin(), native.cend(), address.sun_path);
            // bind() is what creates the socket's name in the folder. The descriptor is kept in
            // m_socket, so cleanup() closes it on the failure paths too.
            if (::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
                return {};
        }
        return path;
    }

    // Empties the pipe without waiting. The loop ends on 0, when the writer has closed, and on -1,
    // when a non-blocking read finds nothing.
    QByteArray drainReader()
    {
        QByteArray bytes;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(m_reader, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, n);
        return bytes;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid() && m_elsewhere.isValid()); }
    // Qt Test calls this after each data row, also after a failed or skipped one, so a descriptor
    // never carries over into the next.
    void cleanup()
    {
        if (m_socket >= 0)
            ::close(m_socket);
        if (m_reader >= 0)
            ::close(m_reader);
        m_socket = m_reader = -1;
    }

    // Every reader refuses, without blocking, what is not a regular file,
    // and says what it is.
    void reading_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("refusal"); // empty: the file is read
        QTest::newRow("regular file") << "regular" << QString();
        QTest::newRow("link to a regular file") << "link to a file elsewhere" << QString();
        // No program writes to this pipe, so a reader that opened it in the ordinary blocking way
        // would hang the test instead of failing it.
        QTest::newRow("named pipe") << "fifo"
                                    << "n'est pas un fichier ordinaire (tube nommé)";
        QTest::newRow("link to a named pipe") << "link to a fifo elsewhere"
                                              << "n'est pas un fichier ordinaire (tube nommé)";
        QTest::newRow("endless device")
            << "zero device"
            << "n'est pas un fichier ordinaire (périphérique caractère)";
        QTest::newRow("folder") << "folder"
                                << "n'est pas un fichier ordinaire (dossier)";
        QTest::newRow("socket") << "socket"
                                << "n'est pas un fichier ordinaire (socket)";
        // 65537 is ProfileFile::MaxBytes + 1, so this text has to change if the limit does.
        QTest::newRow("too large") << "too large"
                                   << "le fichier fait 65537 octets";
    }
    void reading()
    {
        QFETCH(QString, kind);
        QFETCH(QString, refusal);
        const QString path = make(kind);
        if (path.isEmpty())
            QSKIP("this system does not let the test make it");

        // The same path goes through three readers: the general one with a limit, the profile
        // loader and the journal. A hang in one of them would show here.
        const FileAccess::Read read = FileAccess::readFile(path, ProfileFile::MaxBytes);
        const ProfileFile::Read profile = ProfileFile::load(path);
        const std::optional<JournalEntry> entry = Journal::readEntry(path);
        if (refusal.isEmpty()) {
            QVERIFY2(read.ok(), qPrintable(read.error));
            QCOMPARE(read.bytes, ProfileText);
            QVERIFY2(profile.ok(), qPrintable(profile.error));
        } else {
            QVERIFY(read.refused);
            // section() from field 1 drops the first word, so "n'est pas un fichier ordinaire" is
            // looked for as "pas un fichier ordinaire". The first word of the message is thus not
            // checked.
            QVERIFY2(read.error.contains(refusal.section(QLatin1Char(' '), 1)),
                     qPrintable(read.error));
            QVERIFY(read.bytes.isEmpty());
            // The profile's refusal names the file.
            QVERIFY2(profile.error.contains(QFileInfo(path).fileName()) &&
                         profile.error.contains(refusal.section(QLatin1Char(' '), 1)),
                     qPrintable(profile.error));
        }
        QVERIFY(!entry); // no file here is a journal entry
    }

    // Every writer replaces a regular file atomically, writes through a link,
    // streams into a pipe or a character device, and refuses the rest; what
    // was there stays what it was.
    void writing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("refusal"); // empty: written
        QTest::addColumn<bool>("replaced");   // a new regular file took the name
        QTest::newRow("regular file") << "regular" << QString() << true;
        QTest::newRow("new file") << "missing" << QString() << true;
        QTest::newRow("link to a file elsewhere")
            << "link to a file elsewhere" << QString() << false;
        QTest::newRow("named pipe with a reader") << "fifo, read" << QString() << false;
        // A blocking open for writing would wait for a reader that never comes, so the writer has
        // to report the missing reader instead.
        QTest::newRow("named pipe nobody reads") << "fifo"
                                                 << "aucun programme ne lit ce tube nommé" << false;
        QTest::newRow("link to a named pipe nobody reads")
            << "link to a fifo elsewhere"
            << "aucun programme ne lit ce tube nommé" << false;
        QTest::newRow("discarding device") << "null device" << QString() << false;
        QTest::newRow("folder") << "folder"
                                << "n'est pas un fichier ordinaire (dossier)" << false;
        QTest::newRow("socket") << "socket"
                                << "n'est pas un fichier ordinaire (socket)" << false;
    }
    void writing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, refusal);
        QFETCH(bool, replaced);
        const QString path = make(kind);
        if (path.isEmpty())
            QSKIP("this system does not let the test make it");
        // Both states are taken before the first write, and the three writes below are compared
        // with them. For a link, `before` is the link and `targetBefore` what it points to.
        const Stat before = lstatOf(path);
        const Stat targetBefore = statOf(path);

        const Profile profile = Profile::defaults(Module::Kesta23);
        const QByteArray bytes = ProfileFile::encode(profile);
        // Runs after each of the three writers. A failed check returns from the lambda only, so
        // the remaining writers still run, but Qt Test has recorded the failure.
        const auto check = [&](const QString &error, const QByteArray &expected) {
            const QString what = QStringLiteral("%1: %2").arg(kind, error);
            if (refusal.isEmpty())
                QVERIFY2(error.isEmpty(), qPrintable(what));
            else
                QVERIFY2(error.contains(refusal.section(QLatin1Char(' '), 1)), qPrintable(what));
            const Stat after = lstatOf(path);
            // A replaced file gets no inode check, only that a regular file has the name. The row
            // for a missing file has nothing earlier to compare with.
            if (replaced) {
                QCOMPARE(after.type, mode_t(S_IFREG));
            } else {
                // The link, the pipe, the device, the folder are still there.
                QCOMPARE(after.type, before.type);
                QCOMPARE(after.inode, before.inode);
                // What it leads to too, but a file, which is replaced whole.
                if (targetBefore.type != S_IFREG)
                    QCOMPARE(statOf(path).inode, targetBefore.inode);
            }
            // Reading back is limited to regular files and links that were written. Opening a pipe
            // here could block, and the null device keeps nothing to compare.
            if (refusal.isEmpty() && (replaced || kind.startsWith(QLatin1String("link")))) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                QCOMPARE(file.readAll(), expected);
            }
            // Draining after each write leaves the pipe empty, so the next comparison sees only
            // the bytes of its own writer.
            if (m_reader >= 0)
                QCOMPARE(drainReader(), expected);
        };

        QString error = FileAccess::writeFile(path, bytes);
        check(error, bytes);
        // A message left by the first writer would otherwise be taken for one from
        // ProfileFile::save().
        error.clear();
        ProfileFile::save(profile, path, &error);
        check(error, bytes);

        // A single E is one dot in Morse, which keeps the sound short enough for the pipe.
        const Morse::Keying keying(QStringLiteral("E"));
        // Two synthesisers with equal settings are needed: `again` is read here to build the
        // expected bytes, while `sound` is handed to the writer still unread.
        Morse::Synthesiser sound(keying, 800, 20);
        Morse::Synthesiser again(keying, 800, 20);
        QByteArray wav = WavFile::header(again.sampleCount());
        std::vector<qint16> samples(size_t(again.sampleCount()));
        again.read(samples.data(), qint64(samples.size()));
        // The samples are appended as they lie in memory, so the expected file follows the byte
        // order of the machine running the test.
        wav.append(reinterpret_cast<const char *>(samples.data()),
                   qsizetype(samples.size()) * qsizetype(sizeof(qint16)));
        // Nothing reads the pipe while the writer runs, since drainReader() comes afterwards in
        // the same thread. A file larger than the pipe's buffer, 64 KiB by default on Linux, could
        // not be written in full.
        QVERIFY2(wav.size() < 60000, "the pipe must hold the whole file");
        check(WavFile::write(path, sound), wav);
    }
};

QTEST_GUILESS_MAIN(tst_FileAccess)
#include "tst_fileaccess.moc"
