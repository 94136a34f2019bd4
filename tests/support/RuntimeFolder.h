#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

// A private runtime folder of the test's own, made $XDG_RUNTIME_DIR for as long
// as it lives, so that the simulator's port (COM50) can be tried without
// touching the machine's.
class RuntimeFolder
{
public:
    RuntimeFolder()
        : m_saved(qgetenv("XDG_RUNTIME_DIR")),
          m_hadSaved(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    }
    ~RuntimeFolder()
    {
        if (m_hadSaved)
            qputenv("XDG_RUNTIME_DIR", m_saved);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    RuntimeFolder(const RuntimeFolder &) = delete;
    RuntimeFolder &operator=(const RuntimeFolder &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // Where the simulator puts its link.
    QString linkPath() const { return m_dir.filePath(QStringLiteral("kesta-sim")); }

    // Points the simulator's link at `target`, replacing any link there.
    bool link(const QString &target) const
    {
        ::unlink(QFile::encodeName(linkPath()).constData());
        return ::symlink(QFile::encodeName(target).constData(),
                         QFile::encodeName(linkPath()).constData()) == 0;
    }
    bool chmod(mode_t mode) const
    {
        return ::chmod(QFile::encodeName(path()).constData(), mode) == 0;
    }

private:
    QTemporaryDir m_dir; // made with mode 0700
    QByteArray m_saved;
    bool m_hadSaved;
};
