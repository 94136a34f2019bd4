// The remembered ports live in a settings file that may have been replaced by
// something else: kesta neither waits on it nor replaces it.
#include "PortMemory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

class tst_PortMemory : public QObject
{
    Q_OBJECT

private slots:
    void remembersInAFile()
    {
        QTemporaryDir dir;
        PortMemory memory(dir.filePath(QStringLiteral("kesta.conf")));
        QVERIFY(memory.remember(QStringLiteral("KESTA26"), 9));
        QCOMPARE(PortMemory(memory.settingsFile()).port(QStringLiteral("KESTA26")), 9);
    }

    // The address of a remote site is kept beside the port number, written
    // back in its own form; a stored text that is no address counts as none.
    void remembersAnAddress()
    {
        QTemporaryDir dir;
        PortMemory memory(dir.filePath(QStringLiteral("kesta.conf")));
        const PortAddress site =
            *PortAddress::parse(QStringLiteral("RFC2217://[::1]:2217")).address;
        QVERIFY(memory.remember(QStringLiteral("KESTA26"), 9));
        QVERIFY(memory.rememberAddress(QStringLiteral("KESTA26"), site));
        const PortMemory again(memory.settingsFile());
        QCOMPARE(again.address(QStringLiteral("KESTA26")), site);
        QCOMPARE(again.port(QStringLiteral("KESTA26")), 9);
        QVERIFY(!again.address(QStringLiteral("KESTA23")));

        QFile file(memory.settingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[addresses]\nKESTA26=rfc2217://me@site:2217\n");
        file.close();
        QVERIFY(!PortMemory(memory.settingsFile()).address(QStringLiteral("KESTA26")));
    }

    // A named pipe in place of the settings file: before, QSettings opened
    // it and waited for a writer for good.
    void leavesAPipeAlone()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows has no named pipes among its files");
#else
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kesta.conf"));
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        PortMemory memory(path);
        QCOMPARE(memory.port(QStringLiteral("KESTA26")), 0);
        QVERIFY(!memory.remember(QStringLiteral("KESTA26"), 9));
        struct stat st;
        QVERIFY(::lstat(QFile::encodeName(path).constData(), &st) == 0);
        QVERIFY(S_ISFIFO(st.st_mode));
#endif
    }
};

QTEST_GUILESS_MAIN(tst_PortMemory)
#include "tst_portmemory.moc"
