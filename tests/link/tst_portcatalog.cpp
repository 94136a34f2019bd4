#include "PortCatalog.h"
#include "PseudoTerminal.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class tst_PortCatalog : public QObject
{
    Q_OBJECT

private slots:
    // The fixed table: a number always names the same device. Only paths are
    // computed here; no device is opened.
    void systemTable_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("path");
        QTest::newRow("COM0 is no port") << 0 << QString();
        QTest::newRow("COM1") << 1 << "/dev/ttyS0";
        QTest::newRow("COM8") << 8 << "/dev/ttyS7";
        QTest::newRow("COM9") << 9 << "/dev/ttyUSB0";
        QTest::newRow("COM24") << 24 << "/dev/ttyUSB15";
        QTest::newRow("COM25") << 25 << "/dev/ttyACM0";
        QTest::newRow("COM40") << 40 << "/dev/ttyACM15";
        QTest::newRow("COM41") << 41 << "/dev/ttyAMA0";
        QTest::newRow("COM45") << 45 << "/dev/ttyAMA4";
        QTest::newRow("COM46") << 46 << "/dev/rfcomm0";
        QTest::newRow("COM49") << 49 << "/dev/rfcomm3";
        QTest::newRow("COM51 is no port") << 51 << QString();
        QTest::newRow("negative") << -3 << QString();
    }
    void systemTable()
    {
        QFETCH(int, number);
        QFETCH(QString, path);
        QCOMPARE(PortCatalog::system().devicePath(number), path);
    }

    // COM50 is the simulator's link in the user's private runtime folder, and
    // only when this user made it.
    void simulatorPort()
    {
        QTemporaryDir runtime;
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const QString link = runtime.filePath(QStringLiteral("kesta-sim"));
        QCOMPARE(PortCatalog::system().devicePath(50), link);

        PseudoTerminal pty;
        QVERIFY(QFile::link(pty.slavePath(), link));
        QCOMPARE(PortCatalog::system().devicePath(50), link);
        QCOMPARE(probeDevice(link), DeviceState::Available);

        if (::getuid() == 0) {
            // A link owned by another account is ignored.
            QCOMPARE(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
            QCOMPARE(PortCatalog::system().devicePath(50), QString());
        }

        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(PortCatalog::system().devicePath(50), QString());
        if (!saved.isEmpty())
            qputenv("XDG_RUNTIME_DIR", saved);
    }

    // Existing ports are listed in increasing order with their device; absent
    // devices and files that are not devices are left out.
    void existingPorts()
    {
        PseudoTerminal a;
        PseudoTerminal b;
        QTemporaryDir dir;
        const QString plainFile = dir.filePath(QStringLiteral("not-a-device"));
        QFile f(plainFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QString alias = dir.filePath(QStringLiteral("ttyKESTA"));
        QVERIFY(QFile::link(b.slavePath(), alias));

        const PortCatalog catalog({{30, b.slavePath()},
                                   {3, a.slavePath()},
                                   {4, QStringLiteral("/nonexistent/ttyUSB0")},
                                   {5, plainFile},
                                   {12, alias}});
        const QList<PortEntry> ports = catalog.existingPorts();
        QCOMPARE(ports.size(), 3);
        QCOMPARE(ports[0].number, 3);
        QCOMPARE(ports[0].devicePath, a.slavePath());
        QCOMPARE(ports[1].number, 12); // a symlink, as udev aliases are
        QCOMPARE(ports[1].devicePath, alias);
        QCOMPARE(ports[2].number, 30);
        for (const PortEntry &p : ports)
            QVERIFY(!p.permissionDenied);
    }

    void emptyCatalog()
    {
        QVERIFY(PortCatalog(QMap<int, QString>{}).existingPorts().isEmpty());
        QCOMPARE(PortCatalog(QMap<int, QString>{}).devicePath(1), QString());
    }

    // A device this user may not open is still listed, marked as such.
    void permissionDeniedIsListed()
    {
        if (::getuid() == 0)
            QSKIP("root opens every device");
        PseudoTerminal pty;
        QCOMPARE(::chmod(QFile::encodeName(pty.slavePath()).constData(), 0), 0);
        QCOMPARE(probeDevice(pty.slavePath()), DeviceState::PermissionDenied);
        const auto ports = PortCatalog({{9, pty.slavePath()}}).existingPorts();
        QCOMPARE(ports.size(), 1);
        QVERIFY(ports[0].permissionDenied);
    }
};

QTEST_GUILESS_MAIN(tst_PortCatalog)
#include "tst_portcatalog.moc"
