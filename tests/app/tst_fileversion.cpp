/*
 * Checks that a program's version can be read back from its executable, through
 * TrsFileVersion::ReadFrom and the FileVersionString shortcut. One test reads a real built
 * program. The others assemble small ELF images in memory, write them to a temporary folder and
 * read them by path. An image is prepared by adding notes in file order and then asking for its
 * bytes, with word size and byte order fixed at construction. The failure cases damage such an
 * image or replace it, and expect no version.
 */
#include "Fonctions_Diverses_01.h"

#include <QTemporaryDir>
#include <QTest>

#include <QtEndian>

namespace {

// Builds a small ELF file whose single note segment holds the given notes,
// the way the linker lays out the program's version block.
class ElfFixture
{
public:
    ElfFixture(bool wide, bool bigEndian) : m_wide(wide), m_big(bigEndian) {}

    void addNote(const QByteArray &name, quint32 type, const QByteArray &desc)
    {
        // The terminating zero counts in the recorded name size, so "KESTA" is stored as 6.
        // Padding is not counted: the name then fills 8 bytes, and a version note takes 12 + 8 + 8
        // = 28 bytes.
        const QByteArray n = name + QByteArray(1, '\0');
        put32(m_notes, quint32(n.size()));
        put32(m_notes, quint32(desc.size()));
        put32(m_notes, type);
        m_notes += n;
        pad(m_notes);
        m_notes += desc;
        pad(m_notes);
    }

    // Encodes the numbers in the fixture's own byte order: 2, 10, 0, 3 gives 02 00 0A 00 00 00 03
    // 00 in little-endian and 00 02 00 0A 00 00 00 03 in big-endian.
    QByteArray version(quint16 a, quint16 b, quint16 c, quint16 d) const
    {
        QByteArray out;
        for (const quint16 v : {a, b, c, d})
            put16(out, v);
        return out;
    }

    // A negative argument keeps the notes whole. Otherwise only that many bytes of them are
    // written, while the program header still announces the full size, as in a file cut short.
    QByteArray bytes(qsizetype truncateNotesTo = -1) const
    {
        const int ehsize = m_wide ? 64 : 52;
        const int phsize = m_wide ? 56 : 32;
        const quint64 notesAt = quint64(ehsize) + quint64(phsize);
        QByteArray notes = m_notes;
        if (truncateNotesTo >= 0)
            notes.truncate(truncateNotesTo);

        QByteArray f;
        // The literal is split because a hex escape takes every hex digit that follows, so the E
        // of ELF would be read as part of it.
        f += QByteArray("\x7f"
                        "ELF",
                        4);
        f += char(m_wide ? 2 : 1);
        f += char(m_big ? 2 : 1);
        f += char(1);
        f += QByteArray(9, '\0');
        put16(f, 2);  // executable
        put16(f, 62); // machine
        put32(f, 1);
        putWord(f, 0);               // entry
        putWord(f, quint64(ehsize)); // phoff
        putWord(f, 0);               // shoff
        put32(f, 0);                 // flags
        put16(f, quint16(ehsize));
        put16(f, quint16(phsize));
        put16(f, 1); // phnum
        put16(f, 0);
        put16(f, 0);
        put16(f, 0);
        // 16 identification bytes, then 48 more in the wide layout or 36 in the narrow one, where
        // the three word-sized fields shrink from 8 bytes to 4.
        Q_ASSERT(f.size() == ehsize);

        put32(f, 4); // PT_NOTE
        if (m_wide) {
            // The flags come second in the 64-bit program header but next to last in the 32-bit
            // one, hence the two branches.
            put32(f, 4); // flags
            // File offset, virtual address and physical address get the same value: 64 + 56 = 120
            // here, 52 + 32 = 84 in the narrow layout.
            putWord(f, notesAt);
            putWord(f, notesAt);
            putWord(f, notesAt);
            putWord(f, quint64(m_notes.size()));
            putWord(f, quint64(m_notes.size()));
            putWord(f, 4);
        } else {
            putWord(f, notesAt);
            putWord(f, notesAt);
            putWord(f, notesAt);
            putWord(f, quint64(m_notes.size()));
            putWord(f, quint64(m_notes.size()));
            put32(f, 4); // flags
            putWord(f, 4);
        }
        Q_ASSERT(f.size() == qsizetype(notesAt));
        return f + notes;
    }

private:
    void put16(QByteArray &out, quint16 v) const
    {
        out += m_big ? char(v >> 8) : char(v & 0xFF);
        out += m_big ? char(v & 0xFF) : char(v >> 8);
    }
    void put32(QByteArray &out, quint32 v) const
    {
        for (int i = 0; i < 4; ++i)
            out += char((v >> (m_big ? 24 - 8 * i : 8 * i)) & 0xFF);
    }
    void put64(QByteArray &out, quint64 v) const
    {
        for (int i = 0; i < 8; ++i)
            out += char((v >> (m_big ? 56 - 8 * i : 8 * i)) & 0xFF);
    }
    // Writes a field whose width follows the ELF class; in the narrow layout the value is cut to
    // 32 bits.
    void putWord(QByteArray &out, quint64 v) const
    {
        if (m_wide)
            put64(out, v);
        else
            put32(out, quint32(v));
    }
    // Aligns the whole buffer, which also aligns the current note because each earlier one ended
    // on a multiple of 4.
    static void pad(QByteArray &out)
    {
        while (out.size() % 4)
            out += '\0';
    }

    bool m_wide;
    bool m_big;
    QByteArray m_notes;
};

} // namespace

class tst_FileVersion : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests and deleted with this object. Rows that reuse a name overwrite the
    // previous row's file.
    QTemporaryDir m_dir;

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(bytes);
        // The file is closed, and so flushed, as f goes out of scope, before the caller opens it
        // by this name.
        return f.fileName();
    }

private slots:
    void builtProgramCarriesProjectVersion()
    {
        TrsFileVersion v;
        QVERIFY(v.ReadFrom(QStringLiteral(KESTA_EXECUTABLE)));
        QCOMPARE(v.VersionString, QStringLiteral(KESTA_VERSION));
        QCOMPARE(
            QStringLiteral("%1.%2.%3.%4").arg(v.Major).arg(v.Minor).arg(v.Release).arg(v.Build),
            QStringLiteral(KESTA_VERSION));
        QCOMPARE(FileVersionString(QStringLiteral(KESTA_EXECUTABLE)),
                 QStringLiteral(KESTA_VERSION));
    }

    void fixtures_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("bigEndian");
        QTest::newRow("64-bit little-endian") << true << false;
        QTest::newRow("32-bit little-endian") << false << false;
        QTest::newRow("64-bit big-endian") << true << true;
        QTest::newRow("32-bit big-endian") << false << true;
    }
    // Numbers are printed without leading zeros, whatever the file's layout;
    // other notes before ours are skipped.
    void fixtures()
    {
#ifdef Q_OS_WIN
        QSKIP("the ELF note is the Linux programs' version block; Windows' own, the "
              "VERSIONINFO resource, is read in builtProgramCarriesProjectVersion");
#endif
        QFETCH(bool, wide);
        QFETCH(bool, bigEndian);
        ElfFixture elf(wide, bigEndian);
        elf.addNote("GNU", 3, QByteArray(20, '\x5a'));
        // If the type were ignored, this earlier note would win and the test would see 9.9.9.9.
        elf.addNote("KESTA", 2, elf.version(9, 9, 9, 9)); // another type: not ours
        elf.addNote("KESTA", 1, elf.version(2, 10, 0, 3));
        TrsFileVersion v;
        QVERIFY(v.ReadFrom(writeFile(QStringLiteral("fixture"), elf.bytes())));
        QCOMPARE(v.VersionString, QStringLiteral("2.10.0.3"));
        QCOMPARE(v.Major, quint16(2));
        QCOMPARE(v.Minor, quint16(10));
        QCOMPARE(v.Release, quint16(0));
        QCOMPARE(v.Build, quint16(3));
    }

    void largestNumbers()
    {
#ifdef Q_OS_WIN
        QSKIP("the ELF note is the Linux programs' version block");
#endif
        ElfFixture elf(true, false);
        // 65535 is the top of the 16-bit range; read as signed it would come out as -1.
        elf.addNote("KESTA", 1, elf.version(65535, 0, 65535, 1));
        QCOMPARE(FileVersionString(writeFile(QStringLiteral("max"), elf.bytes())),
                 QStringLiteral("65535.0.65535.1"));
    }

    // Every file without a readable block gives false and a cleared state.
    void filesWithoutVersion_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        ElfFixture other(true, false);
        other.addNote("GNU", 3, QByteArray(20, '\x5a'));
        ElfFixture cut(true, false);
        cut.addNote("KESTA", 1, cut.version(2, 10, 0, 3));
        ElfFixture wrongSize(true, false);
        wrongSize.addNote("KESTA", 1, QByteArray(6, '\1'));
        QTest::newRow("text file") << QByteArray("not a program\n");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("ELF magic only") << QByteArray("\x7f"
                                                      "ELF",
                                                      4);
        QTest::newRow("ELF without our note") << other.bytes();
        // 20 bytes keep the 12-byte note header and the padded name, so the announced 8 bytes of
        // version are absent.
        QTest::newRow("note cut short") << cut.bytes(20);
        QTest::newRow("note of the wrong size") << wrongSize.bytes();
        QByteArray garbage = cut.bytes();
        // The first 16 bytes stay, so the file still identifies itself as 64-bit little-endian ELF
        // while its offsets, sizes and counts are at their maximum.
        for (qsizetype i = 16; i < garbage.size(); ++i)
            garbage[i] = char(0xFF);
        QTest::newRow("header full of 0xFF") << garbage;
    }
    void filesWithoutVersion()
    {
        QFETCH(QByteArray, bytes);
        TrsFileVersion v;
        // Filled beforehand so that a failed read that merely left the object alone would show:
        // the sum below would be 28, not 0.
        v.VersionString = QStringLiteral("stale");
        v.Major = v.Minor = v.Release = v.Build = 7;
        QVERIFY(!v.ReadFrom(writeFile(QStringLiteral("broken"), bytes)));
        QCOMPARE(v.VersionString, QString());
        QCOMPARE(v.Major + v.Minor + v.Release + v.Build, 0);
    }

    void missingFile()
    {
        QCOMPARE(FileVersionString(m_dir.filePath(QStringLiteral("absent"))), QString());
    }
};

QTEST_MAIN(tst_FileVersion)
#include "tst_fileversion.moc"
