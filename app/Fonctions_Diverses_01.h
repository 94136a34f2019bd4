#pragma once

#include <QString>
#include <QtGlobal>

// The fixed version block of an executable file: four 16-bit numbers.
//
// On Windows this is the file's version resource. Elsewhere the build embeds an
// ELF note named "KESTA" (type 1) whose 8-byte body holds major, minor, release
// and build as 16-bit numbers in the file's byte order; ReadFrom finds it
// through the file's note segments.
class TrsFileVersion
{
    // Kept names: the class, ReadFrom, Clear and the five fields. The rest is in Qt's style.
public:
    QString VersionString;
    quint16 Major = 0;
    quint16 Minor = 0;
    quint16 Release = 0;
    quint16 Build = 0;

    // Fills the fields from the file's version block; on failure clears them
    // and returns false.
    bool ReadFrom(const QString &fileName);
    void Clear();
};

// The version of the file as "major.minor.release.build", or empty.
QString FileVersionString(const QString &fileName);

// The note that carries the version in an ELF file.
namespace VersionNote {
inline constexpr char Name[] = "KESTA";
inline constexpr quint32 Type = 1;
inline constexpr quint32 DescriptorSize = 8;
} // namespace VersionNote
