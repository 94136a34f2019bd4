/*
 * Reads four 16-bit version numbers from an executable and joins them into a dotted string.
 * Windows builds ask the system for the version resource; other builds walk the ELF structure by
 * hand, from file header to program header table to each note segment. Either reader fills a plain
 * array and reports success, and ReadFrom copies the array into the fields only then. Sizes found
 * in the file are checked before bytes are fetched, since ElfReader::read does no bounds check
 * itself.
 */
#include "Fonctions_Diverses_01.h"

#include <QFile>

#include <cstring>
#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

#ifndef Q_OS_WIN
// Reads integers of an ELF file in the file's own byte order.
class ElfReader
{
public:
    ElfReader(const QByteArray &bytes, bool bigEndian) : m_bytes(bytes), m_bigEndian(bigEndian) {}

    // Compares by subtraction so that a huge offset plus size cannot wrap round: with 64 bytes,
    // offset 60 and size 8 fail because 8 is more than the 4 left.
    bool has(quint64 offset, quint64 size) const
    {
        return offset <= quint64(m_bytes.size()) && size <= quint64(m_bytes.size()) - offset;
    }
    quint64 read(quint64 offset, int size) const
    {
        quint64 value = 0;
        for (int i = 0; i < size; ++i) {
            // Takes the most significant byte first in either order: the little-endian bytes 34 12
            // (hex) are read from the last to the first and give 0x1234.
            const quint64 byte =
                quint8(m_bytes[qsizetype(offset + (m_bigEndian ? i : size - 1 - i))]);
            value = (value << 8) | byte;
        }
        return value;
    }

private:
    // Held by reference: the byte array must outlive the reader.
    const QByteArray &m_bytes;
    bool m_bigEndian;
};

constexpr quint32 PtNote = 4;
// Bounds both the program header table and a note segment, so that a size field in a damaged file
// cannot ask for a huge read.
constexpr qint64 MaxHeaderBytes = qint64(64) * 1024;

// The alignment must not be zero. With 4, 18 becomes 20 and 20 stays 20.
quint64 alignUp(quint64 value, quint64 alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Looks for the version note in one note segment.
bool findNote(const ElfReader &elf, quint64 begin, quint64 size, quint64 alignment, quint16 out[4])
{
    const quint64 end = begin + size;
    quint64 at = begin;
    while (at + 12 <= end) {
        const quint64 nameSize = elf.read(at, 4);
        const quint64 descSize = elf.read(at + 4, 4);
        const quint64 type = elf.read(at + 8, 4);
        const quint64 nameAt = at + 12;
        // For a 6-byte name at offset 0 and alignment 4, the name starts at 12 and ends at 18, the
        // body starts at 20, and an 8-byte body puts the next note at 28.
        const quint64 descAt = alignUp(nameAt + nameSize, alignment);
        const quint64 next = alignUp(descAt + descSize, alignment);
        // Ends the search on a note that overruns the segment; past this test the name and body
        // reads below stay inside it.
        if (nameSize > size || descSize > size || next > end)
            return false;
        // The size of Name includes its terminating zero, so the stored name must count 6 bytes
        // and end with that zero too.
        if (nameSize == sizeof(VersionNote::Name) && type == VersionNote::Type &&
            descSize == VersionNote::DescriptorSize) {
            bool same = true;
            for (quint64 i = 0; i < nameSize; ++i)
                same = same && elf.read(nameAt + i, 1) == quint8(VersionNote::Name[i]);
            if (same) {
                for (int i = 0; i < 4; ++i)
                    out[i] = quint16(elf.read(descAt + 2 * quint64(i), 2));
                return true;
            }
        }
        at = next;
    }
    return false;
}

bool readElfVersion(const QString &fileName, quint16 out[4])
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(64);
    // A 64-bit header takes 64 bytes, a 32-bit one 52, hence the lower limit here and the second
    // test below. The magic is two literals because the hex escape would otherwise swallow the E.
    if (head.size() < 52 || !head.startsWith("\x7f"
                                             "ELF"))
        return false;
    const int elfClass = quint8(head[4]); // 1: 32-bit, 2: 64-bit
    const int encoding = quint8(head[5]); // 1: little-endian, 2: big-endian
    if ((elfClass != 1 && elfClass != 2) || (encoding != 1 && encoding != 2))
        return false;
    const bool wide = elfClass == 2;
    const bool bigEndian = encoding == 2;
    const ElfReader header(head, bigEndian);
    if (wide && head.size() < 64)
        return false;
    const quint64 phoff = wide ? header.read(32, 8) : header.read(28, 4);
    const quint64 phentsize = wide ? header.read(54, 2) : header.read(42, 2);
    const quint64 phnum = wide ? header.read(56, 2) : header.read(44, 2);
    if (phentsize < (wide ? 56u : 32u) || phnum == 0 || phentsize * phnum > MaxHeaderBytes)
        return false;

    if (!file.seek(qint64(phoff)))
        return false;
    const QByteArray table = file.read(qint64(phentsize * phnum));
    const ElfReader headers(table, bigEndian);
    if (!headers.has(0, phentsize * phnum))
        return false;
    for (quint64 i = 0; i < phnum; ++i) {
        const quint64 ph = i * phentsize;
        if (headers.read(ph, 4) != PtNote)
            continue;
        const quint64 offset = wide ? headers.read(ph + 8, 8) : headers.read(ph + 4, 4);
        const quint64 size = wide ? headers.read(ph + 32, 8) : headers.read(ph + 16, 4);
        const quint64 align = wide ? headers.read(ph + 48, 8) : headers.read(ph + 28, 4);
        // An unusable segment is skipped rather than fatal: a later one may still hold the
        // version.
        if (size == 0 || size > MaxHeaderBytes || !file.seek(qint64(offset)))
            continue;
        const QByteArray notes = file.read(qint64(size));
        if (quint64(notes.size()) != size)
            continue;
        const ElfReader reader(notes, bigEndian);
        // Any alignment but 8, including 0 and 1, counts as 4, which also keeps alignUp from
        // dividing by zero.
        if (findNote(reader, 0, size, align == 8 ? 8 : 4, out))
            return true;
    }
    return false;
}
#endif

#ifdef Q_OS_WIN
bool readWindowsVersion(const QString &fileName, quint16 out[4])
{
    const std::wstring path = fileName.toStdWString();
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        return false;
    std::unique_ptr<char[]> buffer(new char[size]);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, buffer.get()))
        return false;
    // Will point into the buffer, so the numbers are copied out before the buffer is freed.
    VS_FIXEDFILEINFO *info = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(buffer.get(), L"\\", reinterpret_cast<void **>(&info), &length) || !info)
        return false;
    // Each 32-bit half packs two numbers: 0x00020005 gives 2 and 5.
    out[0] = HIWORD(info->dwFileVersionMS);
    out[1] = LOWORD(info->dwFileVersionMS);
    out[2] = HIWORD(info->dwFileVersionLS);
    out[3] = LOWORD(info->dwFileVersionLS);
    return true;
}
#endif

} // namespace

bool TrsFileVersion::ReadFrom(const QString &fileName)
{
    quint16 numbers[4] = {};
#ifdef Q_OS_WIN
    const bool found = readWindowsVersion(fileName, numbers);
#else
    const bool found = readElfVersion(fileName, numbers);
#endif
    if (!found) {
        Clear();
        return false;
    }
    Major = numbers[0];
    Minor = numbers[1];
    Release = numbers[2];
    Build = numbers[3];
    VersionString = QStringLiteral("%1.%2.%3.%4").arg(Major).arg(Minor).arg(Release).arg(Build);
    return true;
}

void TrsFileVersion::Clear()
{
    VersionString.clear();
    Major = Minor = Release = Build = 0;
}

QString FileVersionString(const QString &fileName)
{
    const auto version = std::make_unique<TrsFileVersion>();
    // The result can be ignored: a failed read leaves the string empty.
    version->ReadFrom(fileName);
    return version->VersionString;
}
