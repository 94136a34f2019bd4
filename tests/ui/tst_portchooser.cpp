#include "ModalHelper.h"
#include "PortCatalog.h"
#include "PortChooser.h"
#include "PseudoTerminal.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

namespace {
// Generous: the chooser looks at its devices every WatchIntervalMs.
constexpr int FollowTimeoutMs = 10 * PortChooser::WatchIntervalMs;
} // namespace

// The chooser over a catalog of stable names in a temporary folder, each a
// link to a pseudo-terminal when its "adapter" is plugged in (the way udev
// names a USB adapter): plugging is making the pseudo-terminal and its link,
// unplugging is closing the pseudo-terminal and removing the link.
class tst_PortChooser : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::map<int, std::unique_ptr<PseudoTerminal>> m_ptys;

    QString nameOf(int number) const
    {
        return m_dir->filePath(QStringLiteral("tty%1").arg(number));
    }

    PortCatalog catalog() const
    {
        QMap<int, QString> table;
        for (const int n : {3, 5, 9, 12})
            table.insert(n, nameOf(n));
        return PortCatalog(table);
    }

    void plug(int number)
    {
        auto pty = std::make_unique<PseudoTerminal>();
        QVERIFY(pty->isValid());
        QVERIFY(QFile::link(pty->slavePath(), nameOf(number)));
        m_ptys[number] = std::move(pty);
    }

    // The device node goes, and so does its stable name, as udev removes it.
    // (Removing the link also keeps a pseudo-terminal that another test opens
    // meanwhile, which may get the freed /dev/pts number, out of our catalog.)
    void unplug(int number)
    {
        m_ptys.erase(number);
        QVERIFY(QFile::remove(nameOf(number)));
    }

    static QList<int> listed(const QComboBox *list)
    {
        QList<int> numbers;
        for (int i = 0; i < list->count(); ++i)
            numbers.append(list->itemData(i).toInt());
        return numbers;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        m_ptys.clear();
        m_dir.reset();
    }

    // The port selected when the chooser opens: the remembered one, else the
    // first USB or ACM adapter, else the simulator, else the first port.
    void preselection_data()
    {
        QTest::addColumn<QList<int>>("ports");
        QTest::addColumn<int>("remembered");
        QTest::addColumn<int>("selected");
        QTest::newRow("no port") << QList<int>{} << 0 << 0;
        QTest::newRow("built-in ports only: the first") << QList<int>{1, 2} << 0 << 1;
        QTest::newRow("a USB adapter before built-in ports") << QList<int>{1, 2, 9} << 0 << 9;
        QTest::newRow("an ACM device") << QList<int>{1, 25, 41} << 0 << 25;
        QTest::newRow("the first of several adapters") << QList<int>{1, 12, 30} << 0 << 12;
        QTest::newRow("the simulator when no adapter")
            << QList<int>{1, 41, 46, 50} << 0 << PortCatalog::SimulatorPort;
        QTest::newRow("an adapter before the simulator") << QList<int>{1, 10, 50} << 0 << 10;
        QTest::newRow("a remembered built-in port") << QList<int>{1, 2, 9, 50} << 2 << 2;
        QTest::newRow("the remembered simulator") << QList<int>{1, 9, 50} << 50 << 50;
        QTest::newRow("the remembered port is gone") << QList<int>{1, 9, 50} << 12 << 9;
    }
    void preselection()
    {
        QFETCH(QList<int>, ports);
        QFETCH(int, remembered);
        QFETCH(int, selected);
        QCOMPARE(PortChooser::preselection(ports, remembered), selected);
    }

    // Each row: the adapters present when the dialog opens, the port
    // remembered for the module and the one selected at first, the entry the
    // user picks (0: leaves the preselection), what is plugged in and
    // unplugged while it is open, then the list and the selection expected.
    void listFollowsAdapters_data()
    {
        QTest::addColumn<QList<int>>("present");
        QTest::addColumn<int>("remembered");
        QTest::addColumn<int>("selectedAtOpen");
        QTest::addColumn<int>("picked");
        QTest::addColumn<QList<int>>("plugged");
        QTest::addColumn<QList<int>>("unplugged");
        QTest::addColumn<QList<int>>("listAfter");
        QTest::addColumn<int>("selectedAfter");

        QTest::newRow("plugged into an empty list")
            << QList<int>{} << 0 << 0 << 0 << QList<int>{9} << QList<int>{} << QList<int>{9} << 9;
        QTest::newRow("plugged beside another port, after the user picked one")
            << QList<int>{3, 12} << 0 << 12 << 3 << QList<int>{9} << QList<int>{}
            << QList<int>{3, 9, 12} << 9;
        QTest::newRow("plugged in wins over the remembered port")
            << QList<int>{3, 5} << 5 << 5 << 0 << QList<int>{12} << QList<int>{}
            << QList<int>{3, 5, 12} << 12;
        QTest::newRow("another port removed: the pick stays")
            << QList<int>{3, 5, 9} << 0 << 9 << 5 << QList<int>{} << QList<int>{9}
            << QList<int>{3, 5} << 5;
        QTest::newRow("the picked port removed: back to the remembered one")
            << QList<int>{3, 5, 9, 12} << 5 << 5 << 9 << QList<int>{} << QList<int>{9}
            << QList<int>{3, 5, 12} << 5;
        QTest::newRow("the last port removed: nothing to choose")
            << QList<int>{5} << 0 << 5 << 0 << QList<int>{} << QList<int>{5} << QList<int>{} << 0;
        QTest::newRow("adapter moved to another number")
            << QList<int>{3, 9} << 0 << 9 << 3 << QList<int>{12} << QList<int>{9}
            << QList<int>{3, 12} << 12;
    }
    void listFollowsAdapters()
    {
        QFETCH(QList<int>, present);
        QFETCH(int, remembered);
        QFETCH(int, selectedAtOpen);
        QFETCH(int, picked);
        QFETCH(QList<int>, plugged);
        QFETCH(QList<int>, unplugged);
        QFETCH(QList<int>, listAfter);
        QFETCH(int, selectedAfter);

        for (const int n : present)
            plug(n);
        PortChooser dialog(catalog(), nullptr, remembered);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *list = dialog.findChild<QComboBox *>(QStringLiteral("cboPorts"));
        QVERIFY(list);
        QCOMPARE(listed(list), present);
        QCOMPARE(dialog.selectedPort(), selectedAtOpen);
        if (picked != 0)
            list->setCurrentIndex(list->findData(picked));

        for (const int n : plugged)
            plug(n);
        for (const int n : unplugged)
            unplug(n);
        QTRY_COMPARE_WITH_TIMEOUT(listed(list), listAfter, FollowTimeoutMs);
        QCOMPARE(dialog.selectedPort(), selectedAfter);
    }

    // A list that does not change keeps whatever the user picked, however
    // long the dialog stays open.
    void quietListKeepsThePick()
    {
        plug(3);
        plug(5);
        PortChooser dialog(catalog());
        dialog.show();
        auto *list = dialog.findChild<QComboBox *>(QStringLiteral("cboPorts"));
        list->setCurrentIndex(list->findData(5));
        QTest::qWait(3 * PortChooser::WatchIntervalMs);
        QCOMPARE(listed(list), (QList<int>{3, 5}));
        QCOMPARE(dialog.selectedPort(), 5);
    }

    // Through the real modal dialog: open the chooser with nothing plugged
    // in, plug the adapter, press OK: its number comes back, also over a
    // remote site's address remembered in the field (that site was chosen).
    void chooseReturnsPortPluggedInWhileOpen_data()
    {
        QTest::addColumn<QString>("remembered"); // the remote site's address
        QTest::newRow("no remote site") << QString();
        QTest::newRow("a remote site remembered") << QStringLiteral("rfc2217://site:2217");
    }
    void chooseReturnsPortPluggedInWhileOpen()
    {
        QFETCH(QString, remembered);
        bool appeared = false;
        QString caption;
        ModalHelper::answerNext([&](QWidget *modal) {
            caption = modal->windowTitle();
            plug(12);
            auto *list = modal->findChild<QComboBox *>(QStringLiteral("cboPorts"));
            appeared =
                list && QTest::qWaitFor([list] { return list->count() == 1; }, FollowTimeoutMs);
            ModalHelper::clickButton(modal, QStringLiteral("OK"));
        });
        const PortChoice chosen =
            PortChooser::chooseWhere(catalog(), nullptr, 0, PortAddress::parse(remembered).address);
        QCOMPARE(chosen.number, 12);
        QVERIFY(!chosen.address);
        QVERIFY(appeared);
        QCOMPARE(caption, QStringLiteral("Select Port"));
    }

    // The field under the list takes a remote site's address: a wrong one is
    // explained and the dialog stays open; a right one is what OK returns,
    // over the list's port. The remembered address opens in the field.
    void addressOfARemoteSite()
    {
        plug(12);
        QString explained;
        bool stayedOpen = false;
        QString prefilled;
        ModalHelper::answerNext([&](QWidget *modal) {
            auto *edit = modal->findChild<QLineEdit *>(QStringLiteral("edtAdresse"));
            auto *error = modal->findChild<QLabel *>(QStringLiteral("lblAdresseErreur"));
            QVERIFY(edit && error);
            prefilled = edit->text();
            QCOMPARE(edit->accessibleName(), QStringLiteral("Port distant"));
            edit->setText(QStringLiteral("rfc2217://site"));
            ModalHelper::clickButton(modal, QStringLiteral("OK"));
            stayedOpen = modal->isVisible();
            explained = error->text();
            edit->setText(QStringLiteral("tcp://[::1]:3001"));
            ModalHelper::clickButton(modal, QStringLiteral("OK"));
        });
        const PortChoice choice = PortChooser::chooseWhere(
            catalog(), nullptr, 12,
            PortAddress::parse(QStringLiteral("rfc2217://site:2217")).address);
        QCOMPARE(prefilled, QStringLiteral("rfc2217://site:2217"));
        QVERIFY(stayedOpen);
        QVERIFY2(explained.contains(QStringLiteral("le port réseau manque")),
                 qPrintable(explained));
        QCOMPARE(choice.number, 0);
        QVERIFY(choice.address);
        QCOMPARE(choice.address->toString(), QStringLiteral("tcp://[::1]:3001"));

        // Left empty, the list decides as before.
        ModalHelper::answerNext(
            [](QWidget *modal) { ModalHelper::clickButton(modal, QStringLiteral("OK")); });
        const PortChoice local = PortChooser::chooseWhere(catalog(), nullptr, 12, std::nullopt);
        QCOMPARE(local.number, 12);
        QVERIFY(!local.address);

        // A port picked in the list empties the field: it is the one meant.
        plug(9);
        PortChooser chooser(catalog(), nullptr, 12);
        chooser.setAddressText(QStringLiteral("rfc2217://site:2217"));
        auto *list = chooser.findChild<QComboBox *>(QStringLiteral("cboPorts"));
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(chooser.selectedPort(), 9);
        QCOMPARE(chooser.findChild<QLineEdit *>(QStringLiteral("edtAdresse"))->text(), QString());
        chooser.accept();
        QVERIFY(!chooser.chosenAddress());
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(tst_PortChooser)
#include "tst_portchooser.moc"
