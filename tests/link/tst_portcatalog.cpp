/*
 * Checks how port numbers map to device paths and how the state of the device behind a path is
 * judged. The tests of the built-in table call PortCatalog::system(), whose COM50 entry depends on
 * XDG_RUNTIME_DIR and on the folder and link prepared beforehand. The others pass a small table of
 * their own, filled with pseudo-terminals and deliberate misfits, and look at what existingPorts()
 * keeps. The class has no members: each slot builds its terminals, files and folders as locals,
 * which must outlive the catalog calls made on them.
 */
#include "PortCatalog.h"
#include "PseudoTerminal.h"
#include "RuntimeFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// Lets a DeviceState travel in a QVariant, which is how QTest stores the "state" column and how
// QFETCH reads it back. The macro has to stand outside any namespace and before the first such
// use.
Q_DECLARE_METATYPE(DeviceState)

namespace {
// An account that is not the test's (nobody).
constexpr uid_t OtherAccount = 65534;
} // namespace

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
        // The rows take both ends of each range, where an offset error would show: COM1 to COM8
        // give ttyS(number - 1), so 8 gives ttyS7, and COM9 starts again at ttyUSB0. COM50 is left
        // out because its path depends on the environment.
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

    // COM50 is the simulator's link in the user's private runtime folder: the
    // folder must be this user's and closed to the group and others, the link
    // must be this user's, and what it points at must be a terminal of this
    // user's. Only COM50 is probed: no real port is touched.
    void simulatorPort_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("link");
        // True when devicePath(50) should give the link's path, false when it should be empty. It
        // is separate from the state: with a link to /dev/null the path is still given, yet the
        // state is Absent.
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<DeviceState>("state");
        QTest::newRow("no link yet") << "private"
                                     << "none" << true << DeviceState::Absent;
        QTest::newRow("our link to our terminal") << "private"
                                                  << "terminal" << true << DeviceState::Available;
        QTest::newRow("the group may write the folder")
            << "group-writable"
            << "terminal" << false << DeviceState::Absent;
        QTest::newRow("others may write the folder") << "others-writable"
                                                     << "terminal" << false << DeviceState::Absent;
        QTest::newRow("another account's folder") << "another account's"
                                                  << "terminal" << false << DeviceState::Absent;
        QTest::newRow("another account's link")
            << "private"
            << "another account's link" << false << DeviceState::Absent;
        QTest::newRow("a link to /dev/null") << "private"
                                             << "/dev/null" << true << DeviceState::Absent;
        QTest::newRow("a link to a plain file") << "private"
                                                << "plain file" << true << DeviceState::Absent;
        QTest::newRow("a link to another account's terminal")
            << "private"
            << "another account's terminal" << true << DeviceState::Absent;
    }
    void simulatorPort()
    {
        QFETCH(QString, folder);
        QFETCH(QString, link);
        QFETCH(bool, trusted);
        QFETCH(DeviceState, state);
        // Matches the three rows that need a chown to a foreign account. Without root that call
        // would fail, so they are skipped rather than reported as errors.
        const bool asAnother = folder.startsWith(QLatin1String("another")) ||
                               link.startsWith(QLatin1String("another"));
        if (asAnother && ::getuid() != 0)
            QSKIP("only root can give a file to another account");

        RuntimeFolder runtime;
        QVERIFY(runtime.isValid());
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        const QByteArray linkPath = QFile::encodeName(runtime.linkPath());
        if (link == QLatin1String("/dev/null")) {
            QVERIFY(runtime.link(QStringLiteral("/dev/null")));
        } else if (link == QLatin1String("plain file")) {
            QFile file(runtime.path() + QStringLiteral("/plain"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(runtime.link(file.fileName()));
        } else if (link != QLatin1String("none")) {
            // Also taken by the two rows about another account's link or terminal: both start from
            // a good link and have just one owner changed below.
            QVERIFY(runtime.link(pty.slavePath()));
        }
        // lchown changes the link itself. chown would follow it and give away the terminal, which
        // is the next case.
        if (link == QLatin1String("another account's link"))
            QCOMPARE(::lchown(linkPath.constData(), OtherAccount, OtherAccount), 0);
        if (link == QLatin1String("another account's terminal"))
            QCOMPARE(
                ::chown(QFile::encodeName(pty.slavePath()).constData(), OtherAccount, OtherAccount),
                0);
        if (folder == QLatin1String("group-writable"))
            QVERIFY(runtime.chmod(0770));
        // 0703 gives write access to others and nothing to the group, so this row depends on the
        // others' bits alone.
        if (folder == QLatin1String("others-writable"))
            QVERIFY(runtime.chmod(0703));
        if (folder == QLatin1String("another account's"))
            QCOMPARE(
                ::chown(QFile::encodeName(runtime.path()).constData(), OtherAccount, OtherAccount),
                0);

        // Built only now, once owners and modes have their final values, so that the checks see
        // the altered folder, link and terminal.
        const PortCatalog catalog = PortCatalog::system();
        // The path reported is that of the link, not of its target; pathToOpen() below gives the
        // target.
        QCOMPARE(catalog.devicePath(50), trusted ? runtime.linkPath() : QString());
        QCOMPARE(catalog.state(50), state);
        if (state == DeviceState::Available)
            QCOMPARE(catalog.pathToOpen(50), pty.slavePath()); // the link, read once
    }

    void simulatorPortNeedsARuntimeFolder()
    {
        RuntimeFolder runtime;
        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(PortCatalog::system().devicePath(50), QString());
        // A relative value counts as no folder at all, just like the unset variable above.
        qputenv("XDG_RUNTIME_DIR", "relative/folder");
        QCOMPARE(PortCatalog::system().devicePath(50), QString());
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
        // The file stays behind, empty but existing, so it can only be left out for its type, not
        // for being missing.
        f.close();
        const QString alias = dir.filePath(QStringLiteral("ttyKESTA"));
        QVERIFY(QFile::link(b.slavePath(), alias));

        // The entries are given out of order on purpose. The second terminal appears twice,
        // directly as 30 and through the alias as 12, and both are expected: ports sharing a
        // device are not merged.
        const PortCatalog catalog({{30, b.slavePath()},
                                   {3, a.slavePath()},
                                   {4, QStringLiteral("/nonexistent/ttyUSB0")},
                                   {5, plainFile},
                                   {6, QStringLiteral("/dev/null")}, // a device, but no terminal
                                   {12, alias}});
        const QList<PortEntry> ports = catalog.existingPorts();
        // Checked before the indexing below: a failed QCOMPARE leaves the test, so a short list is
        // never read past its end.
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
        // A number without an entry gives an empty path, not an error.
        QCOMPARE(PortCatalog(QMap<int, QString>{}).devicePath(1), QString());
    }

    // A device this user may not open is still listed, marked as such.
    void permissionDeniedIsListed()
    {
        // Permission bits do not stop root, so mode 0 would not produce the refusal this test
        // needs.
        if (::getuid() == 0)
            QSKIP("root opens every device");
        PseudoTerminal pty;
        QCOMPARE(::chmod(QFile::encodeName(pty.slavePath()).constData(), 0), 0);
        // The probe is checked on its own first, then through the catalog, where the same state
        // becomes the permissionDenied flag of the entry.
        QCOMPARE(probeDevice(pty.slavePath()), DeviceState::PermissionDenied);
        const auto ports = PortCatalog({{9, pty.slavePath()}}).existingPorts();
        QCOMPARE(ports.size(), 1);
        QVERIFY(ports[0].permissionDenied);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_PortCatalog)
#include "tst_portcatalog.moc"
