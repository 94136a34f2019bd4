#include "PortCatalog.h"
#include "PseudoTerminal.h"
#include "RuntimeFolder.h"
#include "SerialLink.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A bound that only proves that nothing hung.
constexpr qint64 HangMs = 15000;
} // namespace

// A link over a pseudo-terminal, answered by the test.
class tst_SerialLink : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PseudoTerminal> m_pty;
    std::unique_ptr<SerialLink> m_link;

    void openLink()
    {
        QVERIFY(m_link->Open());
        QVERIFY(m_link->IsOpen());
    }

    // "COM<PtyPort> (<device>) : <sentence>", then a line with the system's text.
    static void checkReason(const QString &reason, const QString &device, const QString &sentence)
    {
        const QStringList lines = reason.split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0),
                 QStringLiteral("COM%1 (%2) : %3").arg(PtyPort).arg(device, sentence));
        const QString system = QStringLiteral("Message du système : ");
        QVERIFY2(lines.size() == 2 && lines[1].startsWith(system) &&
                     lines[1].size() > system.size(),
                 qPrintable(reason));
    }

private slots:
    // The advice for a port the user may not open names a group only when
    // joining it would help: the group may read and write, and is not root's
    // (a 0600 root:root terminal gave « sudo usermod -aG root $USER »).
    void permissionAdvice_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("advice");
        QTest::newRow("group may read and write")
            << "dialout" << 0660
            << "ajoutez votre compte à ce groupe (par exemple « sudo "
               "usermod -aG dialout $USER »)";
        QTest::newRow("root's group, read and write")
            << "root" << 0660 << "appartient à root:root, mode 0660";
        QTest::newRow("owner only") << "root" << 0600 << "appartient à root:root, mode 0600";
        QTest::newRow("group may only read")
            << "dialout" << 0640 << "appartient à root:dialout, mode 0640";
    }
    void permissionAdvice()
    {
        QFETCH(QString, group);
        QFETCH(int, mode);
        QFETCH(QString, advice);
        const ::group *g = ::getgrnam(group.toLocal8Bit().constData());
        if (!g)
            QSKIP("no such group here");
        QTemporaryFile device; // a stand-in: only its owner and mode are looked at
        QVERIFY(device.open());
        const QByteArray path = QFile::encodeName(device.fileName());
        if (::chown(path.constData(), 0, g->gr_gid) != 0)
            QSKIP("only root may give the file away");
        QVERIFY(::chmod(path.constData(), mode_t(mode)) == 0);
        const QString text =
            SerialLink::permissionAdvice(QStringLiteral("COM7"), device.fileName());
        QVERIFY2(text.contains(advice), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("COM7")), qPrintable(text));
        if (advice.contains(QStringLiteral("appartient")))
            QVERIFY2(!text.contains(QStringLiteral("usermod")), qPrintable(text));
    }

    void init()
    {
        m_pty = std::make_unique<PseudoTerminal>();
        QVERIFY(m_pty->isValid());
        m_link = std::make_unique<SerialLink>(QStringLiteral("kesta23_com"),
                                              SerialLink::ControlLines::Asserted);
        m_link->setCatalog(PortCatalog({{PtyPort, m_pty->slavePath()}}));
        m_link->setPortPrompt([](const PortCatalog &) { return PtyPort; });
    }

    void cleanup()
    {
        m_link.reset();
        m_pty.reset();
    }

    // Opening without a port number asks for one; the answer is kept.
    void openAsksForPortAndKeepsIt()
    {
        int asked = 0;
        m_link->setPortPrompt([&asked](const PortCatalog &) { return ++asked, PtyPort; });
        QCOMPARE(m_link->PortNumber(), 0);
        openLink();
        QCOMPARE(asked, 1);
        QCOMPARE(m_link->PortNumber(), PtyPort);
        QCOMPARE(m_link->devicePath(), m_pty->slavePath());
        QVERIFY(m_link->Close());
        QVERIFY(!m_link->IsOpen());
        QCOMPARE(m_link->PortNumber(), PtyPort);
        openLink(); // the port is known now: no question
        QCOMPARE(asked, 1);
    }

    void openFailures_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("reasonPart");
        QTest::addColumn<int>("portAfter");
        QTest::newRow("cancelled") << 0 << QStringLiteral("Aucun port") << 0;
        QTest::newRow("not in the catalog") << 13 << QStringLiteral("COM13") << 13;
    }
    void openFailures()
    {
        QFETCH(int, answer);
        QFETCH(QString, reasonPart);
        QFETCH(int, portAfter);
        m_link->setPortPrompt([answer](const PortCatalog &) { return answer; });
        QVERIFY(!m_link->Open());
        QVERIFY(!m_link->IsOpen());
        QVERIFY2(m_link->errorString().contains(reasonPart), qPrintable(m_link->errorString()));
        QCOMPARE(m_link->PortNumber(), portAfter);
    }

    // Why an open failed: a French sentence first, then the system's own text.
    void openFailureReasons_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("missing device") << QStringLiteral("/nonexistent/ttyUSB9")
                                        << QStringLiteral("Ce port n'existe pas ou plus.");
        QTest::newRow("a device that is no terminal")
            << QStringLiteral("/dev/null")
            << QStringLiteral("Ce périphérique n'est pas un port série.");
        QTest::newRow("a plain file") << QStringLiteral("plain file")
                                      << QStringLiteral("Ce périphérique n'est pas un port série.");
    }
    void openFailureReasons()
    {
        QFETCH(QString, device);
        QFETCH(QString, sentence);
        QTemporaryFile plain;
        if (device == QLatin1String("plain file")) {
            QVERIFY(plain.open());
            device = plain.fileName();
        }
        m_link->setCatalog(PortCatalog({{PtyPort, device}}));
        QVERIFY(!m_link->Open());
        QVERIFY(!m_link->IsOpen());
        checkReason(m_link->errorString(), device, sentence);
    }

    // COM50, the simulator's port, checked again when it is opened, on what
    // was opened: the link is read once, and its target must be a terminal
    // of this user's. The link may have changed since the port was listed.
    void openSimulatorPort_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("sentence"); // empty: it opens
        QTest::newRow("our terminal") << QString() << QString();
        QTest::newRow("the link now points at /dev/null")
            << QStringLiteral("/dev/null")
            << QStringLiteral("Ce périphérique n'est pas un port série.");
        QTest::newRow("the link has gone")
            << QStringLiteral("gone") << QStringLiteral("Ce port n'existe pas ou plus.");
        QTest::newRow("the folder is now open to others") << QStringLiteral("folder") << QString();
        QTest::newRow("the terminal is now another account's")
            << QStringLiteral("owner")
            << QStringLiteral("Ce port appartient à un autre compte : kesta ne l'utilise pas.");
    }
    void openSimulatorPort()
    {
        QFETCH(QString, change);
        QFETCH(QString, sentence);
        if (change == QLatin1String("owner") && ::getuid() != 0)
            QSKIP("only root can give a terminal to another account");
        RuntimeFolder runtime;
        QVERIFY(runtime.isValid());
        QVERIFY(runtime.link(m_pty->slavePath()));
        m_link->setCatalog(PortCatalog::system());
        m_link->setPortPrompt([](const PortCatalog &) { return PortCatalog::SimulatorPort; });
        QCOMPARE(m_link->catalog().state(PortCatalog::SimulatorPort), DeviceState::Available);

        if (change == QLatin1String("/dev/null"))
            QVERIFY(runtime.link(QStringLiteral("/dev/null")));
        else if (change == QLatin1String("gone"))
            QCOMPARE(::unlink(QFile::encodeName(runtime.linkPath()).constData()), 0);
        else if (change == QLatin1String("folder"))
            QVERIFY(runtime.chmod(0777));
        else if (change == QLatin1String("owner"))
            QCOMPARE(::chown(QFile::encodeName(m_pty->slavePath()).constData(), 65534, 65534), 0);

        if (change.isEmpty()) {
            openLink();
            QCOMPARE(m_link->devicePath(), runtime.linkPath());
            return;
        }
        QVERIFY(!m_link->Open());
        QVERIFY(!m_link->IsOpen());
        if (change == QLatin1String("folder")) // no COM50 for this user at all
            QVERIFY2(m_link->errorString().contains(QStringLiteral("COM50")),
                     qPrintable(m_link->errorString()));
        else
            QVERIFY2(m_link->errorString().startsWith(
                         QStringLiteral("COM50 (%1) : %2").arg(runtime.linkPath(), sentence)),
                     qPrintable(m_link->errorString()));
    }

    // A device this user may not open, whose group may read and write it: the
    // reason says which group to join. (The owner's bits are the ones that
    // count for the owner, so its own terminal at 0060 is refused to it.)
    void openPermissionDeniedNamesTheGroup()
    {
        if (::getuid() == 0)
            QSKIP("root opens every device");
        QCOMPARE(::chmod(QFile::encodeName(m_pty->slavePath()).constData(), 0060), 0);
        QVERIFY(!m_link->Open());
        const QString reason = m_link->errorString();
        const group *owner = ::getgrgid(QFileInfo(m_pty->slavePath()).groupId());
        QVERIFY(owner);
        QVERIFY2(
            reason.contains(QStringLiteral("« %1 »").arg(QString::fromLocal8Bit(owner->gr_name))),
            qPrintable(reason));
        QVERIFY2(reason.contains(QStringLiteral("reconnectez-vous")), qPrintable(reason));
    }

    // Bytes written just before Close still reach the module, all of them.
    void closeDeliversEverythingWritten_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("frameSize");
        QTest::newRow("CTCSS frame") << 1 << 2;
        QTest::newRow("keyer text frame") << 1 << 65;
        QTest::newRow("full queue") << 1 << int(SerialLink::QueueSize);
        QTest::newRow("three text frames") << 3 << 65;
    }
    void closeDeliversEverythingWritten()
    {
        QFETCH(int, frames);
        QFETCH(int, frameSize);
        openLink();
        QByteArray expected;
        for (int f = 0; f < frames; ++f) {
            QByteArray frame(frameSize, Qt::Uninitialized);
            for (int i = 0; i < frameSize; ++i)
                frame[i] = char((i * 7 + f) & 0xFF);
            QVERIFY(m_link->Write(frame));
            expected += frame;
        }
        QVERIFY(m_link->Close());
        QCOMPARE(m_pty->readAtLeast(expected.size(), 2000), expected);
    }

    // The line has stopped taking bytes (a wedged adapter, a module side that
    // no longer reads), so the bytes cannot leave. Close() stops waiting once their time on the
    // line and the margin have passed, reports them as not delivered and releases the port; the
    // event loop keeps running all the while.
    void closeOnALineThatNeverSends()
    {
        openLink();
        QVERIFY(m_pty->stallProgramSide());
        QVERIFY(m_link->Write(QByteArray(65, 'x')));

        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(50);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!m_link->Close());
        const qint64 took = clock.elapsed();
        ticker.stop();

        QVERIFY(!m_link->IsOpen());
        QVERIFY2(!m_link->errorString().isEmpty(), "the reason is given");
        QVERIFY2(ticks > 0, "the event loop ran during the wait");
        QVERIFY2(took >= SerialLink::CloseMarginMs, qPrintable(QString::number(took)));
        QVERIFY2(took < HangMs, qPrintable(QString::number(took)));
        // The port was released: it opens again.
        openLink();
    }

    void writeFailures()
    {
        QVERIFY(!m_link->Write(QByteArrayLiteral("\x49\x09"))); // closed
        openLink();
        QVERIFY(m_link->Write(QByteArray())); // nothing to send is no error
        QVERIFY(m_link->Write(QByteArray(SerialLink::QueueSize - 10, 'a')));
        // Does not fit the rest of the queue: refused whole, nothing queued.
        QVERIFY(!m_link->Write(QByteArray(11, 'b')));
        QVERIFY(m_link->Write(QByteArray(10, 'c')));
        QVERIFY(m_link->Close());
        const QByteArray got = m_pty->readAtLeast(SerialLink::QueueSize, 3000);
        QCOMPARE(got, QByteArray(SerialLink::QueueSize - 10, 'a') + QByteArray(10, 'c'));
    }

    void readByteAndBytesAvailable()
    {
        openLink();
        QVERIFY(!m_link->ReadByte().has_value());

        QList<qsizetype> counts;
        QByteArray received;
        int depth = 0;
        int maxDepth = 0;
        bool takeAll = false;
        connect(m_link.get(), &SerialLink::bytesAvailable, this, [&](qsizetype count) {
            maxDepth = std::max(maxDepth, ++depth);
            counts.append(count);
            // Keep the handler busy while more bytes arrive: the link must not
            // raise the event again from inside it.
            QTest::qWait(30);
            const qsizetype take = takeAll ? count : 1;
            for (qsizetype i = 0; i < take; ++i) {
                const auto byte = m_link->ReadByte();
                QVERIFY(byte.has_value());
                received.append(char(*byte));
            }
            --depth;
        });

        // The handler reads one byte per event: the count includes the rest.
        QVERIFY(m_pty->write(QByteArrayLiteral("\xFF\x01\x02")));
        QTRY_VERIFY(!counts.isEmpty());
        QCOMPARE(counts.first(), qsizetype(3));
        takeAll = true;
        QVERIFY(m_pty->write(QByteArrayLiteral("\x03\x04")));
        QTRY_COMPARE(received, QByteArrayLiteral("\xFF\x01\x02\x03\x04"));
        QCOMPARE(maxDepth, 1);
        QVERIFY(!m_link->ReadByte().has_value());
    }

    // Unplugged while open: the link closes itself, says so once, and what was
    // written is reported as not delivered.
    void deviceGoneWhileOpen()
    {
        openLink();
        QSignalSpy failed(m_link.get(), &SerialLink::failed);
        QVERIFY(m_link->Write(QByteArrayLiteral("\x49\x09")));
        m_pty->closeMaster();
        QVERIFY(failed.wait(3000));
        QTest::qWait(100);
        QCOMPARE(failed.count(), 1);
        checkReason(failed.first().first().toString(), m_pty->slavePath(),
                    QStringLiteral("Le port a disparu (adaptateur débranché ?)."));
        QVERIFY(!m_link->IsOpen());
        QVERIFY(!m_link->Write(QByteArrayLiteral("\x49\x09")));
        QVERIFY(!m_link->Close());
        QVERIFY(!m_link->errorString().isEmpty());
    }

    void closeAfterDeviceGoneReportsFailure()
    {
        openLink();
        QVERIFY(m_link->Write(QByteArray(65, 'x')));
        m_pty->closeMaster();
        QVERIFY(!m_link->Close());
        QVERIFY(!m_link->IsOpen());
        QVERIFY(!m_link->errorString().isEmpty());
    }
};

QTEST_MAIN(tst_SerialLink)
#include "tst_seriallink.moc"
