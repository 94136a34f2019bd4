#include "Kesta15Page.h"
#include "MessageEdit.h"
#include "ModalHelper.h"
#include "RemoteSite.h"
#include "SequencerPlayer.h"
#include "SerialLink.h"
#include "Simulator.h"
#include "UploadPlan.h"
#include "WindowOnPty.h"

#include "Frames.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// Bounds that only prove that nothing hung: far above what each step needs,
// through a server that never answers too.
constexpr int HangMs = 90000;
constexpr int ArrivalMs = 20000;
// The user reads a message box a moment before closing it.
constexpr int ReadingMs = 200;

const QString ConnectionError =
    QStringLiteral("Erreur lors de la connexion au port de communication");
const QString Message = QStringLiteral("DE F0ABC/B QRV");

using Values = QList<int>; // channel count, then Tempo 1 to Tempo 7

// A message box as it showed: its text, and how many bytes had reached the
// module's side of the terminal at that moment.
struct Box
{
    QString text;
    qsizetype reachedBytes = -1;
};

// Notes every message box at the moment it shows (not when a test's poll
// finds it), with what the recorder says has reached the module by then.
class BoxWatch : public QObject
{
public:
    explicit BoxWatch(const LineRecorder *recorder) : m_recorder(recorder)
    {
        qApp->installEventFilter(this);
    }
    ~BoxWatch() override { qApp->removeEventFilter(this); }
    const QList<Box> &boxes() const { return m_boxes; }
    QStringList texts() const
    {
        QStringList out;
        for (const Box &box : m_boxes)
            out << box.text;
        return out;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched))
                m_boxes.append({box->text(), m_recorder ? m_recorder->reached() : -1});
        }
        return false;
    }

private:
    const LineRecorder *m_recorder;
    QList<Box> m_boxes;
};

} // namespace

// The main window programming a module at a remote site: the real port
// chooser given the site's address, the real ser2net in front of a
// pseudo-terminal the test plays, directly and through a network that holds
// every chunk 200 ± 100 ms each way.
class tst_RemoteWindow : public QObject, private WindowOnPty
{
    Q_OBJECT

private:
    SharedSite m_site;
    std::unique_ptr<DelayingProxy> m_proxy;

    // The site's address for the row, behind the slow network when asked.
    QString siteAddress(bool rfc2217, bool slowNetwork)
    {
        if (!slowNetwork)
            return rfc2217 ? m_site->rfc2217Address() : m_site->tcpAddress();
        m_proxy =
            std::make_unique<DelayingProxy>(rfc2217 ? m_site->rfc2217Port() : m_site->tcpPort());
        return QStringLiteral("%1://127.0.0.1:%2")
            .arg(rfc2217 ? QStringLiteral("rfc2217") : QStringLiteral("tcp"))
            .arg(m_proxy->port());
    }

    // The user types the address in the chooser's field and presses OK.
    static void typeAddress(QWidget *chooser, const QString &address, bool *typed)
    {
        auto *field = chooser->findChild<QLineEdit *>(QStringLiteral("edtAdresse"));
        if (!field || !field->isVisible())
            return;
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, address);
        *typed = ModalHelper::clickButton(chooser, QStringLiteral("OK"));
    }

    // Presses the button; the chooser is given `address`, and every message
    // box is read, then closed with OK.
    bool press(QPushButton *button, const QString &address)
    {
        bool typed = false;
        ModalHelper::Driver driver;
        driver.onChooser([&](QWidget *chooser) {
            typeAddress(chooser, address, &typed);
            if (!typed)
                ModalHelper::clickButton(chooser, QStringLiteral("Cancel"));
        });
        driver.onMessageBox([](QWidget *) {}, ReadingMs);
        QTest::mouseClick(button, Qt::LeftButton);
        return typed;
    }

    // Presses the button and reads what the chooser's field holds when it
    // opens, then cancels it (and closes the warning that follows).
    QString prefilledAddress(QPushButton *button)
    {
        QString prefilled = QStringLiteral("(no chooser)");
        ModalHelper::Driver driver;
        driver.onChooser([&prefilled](QWidget *chooser) {
            if (auto *field = chooser->findChild<QLineEdit *>(QStringLiteral("edtAdresse")))
                prefilled = field->text();
            ModalHelper::clickButton(chooser, QStringLiteral("Cancel"));
        });
        QTest::mouseClick(button, Qt::LeftButton);
        return prefilled;
    }

    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    QList<QSpinBox *> sequencerFields() const
    {
        QList<QSpinBox *> out{child<QSpinBox>(QStringLiteral("edtNbVoie"))};
        for (int i = 1; i <= 7; ++i)
            out.append(child<QSpinBox>(QStringLiteral("edtT%1").arg(i)));
        return out;
    }
    Values sequencerValues() const
    {
        Values out;
        for (const QSpinBox *field : sequencerFields())
            out.append(field->value());
        return out;
    }

    // The window gave the page back: the list, "Quitter" and the page's
    // button work again, the link is closed.
    bool released(QPushButton *pageButton, SerialLink *link) const
    {
        return list()->isEnabled() && quit()->isEnabled() && pageButton->isEnabled() &&
               !link->IsOpen();
    }

    static void addRoutes()
    {
        QTest::addColumn<bool>("rfc2217");
        QTest::addColumn<bool>("slowNetwork");
        QTest::newRow("rfc2217") << true << false;
        QTest::newRow("tcp") << false << false;
        QTest::newRow("rfc2217 behind a slow network") << true << true;
        QTest::newRow("tcp behind a slow network") << false << true;
    }

private slots:
    void initTestCase() { m_site.start(); }
    void cleanupTestCase() { m_site.stop(); }
    void init() { QVERIFY(showWindow()); }
    void cleanup()
    {
        closeWindow();
        m_proxy.reset();
    }

    // A KESTA26 upload from its page: the frames at the module byte for
    // byte, then « Envoi effectué. », and the address offered again by the
    // next chooser. Over rfc2217:// the box shows only
    // once every byte has reached the module, and each frame is followed
    // there by the second the module needs (the recorder's times; the
    // frame's own time on the line, which a terminal does not take, is
    // slack here). Over tcp:// kesta only knows that the bytes were
    // acknowledged by whatever ends the TCP connection (the slow network
    // here, like an SSH tunnel): the times are not kesta's to hold.
    void idKeyerUpload_data() { addRoutes(); }
    void idKeyerUpload()
    {
        QFETCH(bool, rfc2217);
        QFETCH(bool, slowNetwork);
        if (!m_site.ready(HangMs))
            return;
        const QString where = siteAddress(rfc2217, slowNetwork);
        selectEntry(Kesta26Entry);
        QTest::keyClicks(child<MessageEdit>(QStringLiteral("mmoTexte")), Message);
        QPushButton *send = button("kesta26_btnEnvoyer");
        auto *link = child<SerialLink>(QStringLiteral("kesta26_com"));
        QVERIFY(send && link);

        const QList<QByteArray> frames =
            Frames::keyerTextFrames(Message.toLatin1())
            << Frames::bytes({0x7C, 0x71, 0x02, 0xC0, 0x14, 0x0F, 0x00, 0x00, 0x05});
        qsizetype total = 0;
        for (const QByteArray &frame : frames)
            total += frame.size();
        LineRecorder recorder(m_site->pty().masterFd());
        BoxWatch watch(&recorder);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(press(send, where));
        QVERIFY(clock.elapsed() < HangMs);

        QCOMPARE(watch.texts(), QStringList{QStringLiteral("Envoi effectué.")});
        QVERIFY(released(send, link));
        QCOMPARE(link->devicePath(), where);
        QVERIFY(recorder.waitFor(total, ArrivalMs));
        QByteArray expected;
        for (const QByteArray &frame : frames)
            expected += frame;
        QCOMPARE(recorder.bytes().toHex(' '), expected.toHex(' '));
        // The address worked: the chooser offers it next time.
        QCOMPARE(prefilledAddress(send), where);
        if (!rfc2217)
            return;

        QCOMPARE(watch.boxes().first().reachedBytes, total);
        const QList<LineRecorder::Arrival> arrivals = recorder.arrivals();
        qsizetype at = 0;
        for (qsizetype k = 0; k + 1 < frames.size(); ++k) {
            at += frames[k].size();
            // The recorder's bounds: a busy machine only makes this lenient.
            const qint64 gap = LineRecorder::msAfter(arrivals, at - 1);
            QVERIFY2(
                gap >= Upload::KeyerBetweenFramesMs,
                qPrintable(
                    QStringLiteral("after frame %1: %2 ms at the module").arg(k + 1).arg(gap)));
        }
    }

    // The sequencer from its page: « Connecter » through the chooser given
    // the address, then « Identifier », « Lecture » and « Envoyer », each
    // shown from the module's answers as on a local port, and
    // « Déconnecter ».
    void sequencer_data() { addRoutes(); }
    void sequencer()
    {
        QFETCH(bool, rfc2217);
        QFETCH(bool, slowNetwork);
        if (!m_site.ready(HangMs))
            return;
        const QString where = siteAddress(rfc2217, slowNetwork);
        Simulator simulator(m_site->pty().masterFd());
        auto owned = std::make_unique<SequencerPlayer>();
        SequencerPlayer *player = owned.get();
        simulator.addPlayer(std::move(owned));
        QList<QByteArray> requests;
        connect(&simulator, &Simulator::frameReceived, this,
                [&requests](const QByteArray &frame) { requests << frame; });

        selectEntry(Kesta15Entry);
        auto *page = m_window->findChild<Kesta15Page *>(QStringLiteral("jspKESTA15"));
        QVERIFY(page);
        QPushButton *connecter = button("kesta15_Connecter");
        auto *status = child<QLabel>(QStringLiteral("lblConnexion"));
        BoxWatch watch(nullptr);

        QVERIFY(press(connecter, where));
        QCOMPARE(status->text(), QStringLiteral("Connecté à %1").arg(where));
        QVERIFY(page->link()->IsOpen());

        QTest::mouseClick(button("kesta15_btnIdentifier"), Qt::LeftButton);
        QCOMPARE(child<QLabel>(QStringLiteral("lblModule"))->text(),
                 QStringLiteral("KESTA15 simulateur"));
        QTest::mouseClick(button("kesta15_btnLecture"), Qt::LeftButton);
        QCOMPARE(sequencerValues(), (Values{4, 10, 20, 30, 40, 50, 60, 70}));

        const Values written{6, 1, 2, 3, 250, 0, 7, 9};
        const QList<QSpinBox *> fields = sequencerFields();
        for (qsizetype i = 0; i < fields.size(); ++i)
            fields[i]->setValue(written[i]);
        QTest::mouseClick(button("kesta15_btnEnvoyer"), Qt::LeftButton);
        QCOMPARE(player->settings().toHex(' '),
                 Frames::bytes({6, 1, 2, 3, 250, 0, 7, 9}).toHex(' '));
        QCOMPARE(sequencerValues(), written);
        QCOMPARE(requests,
                 (QList<QByteArray>{Frames::bytes({0xFD, 0xFC}), Frames::bytes({0xFD, 0xFD}),
                                    Frames::bytes({0xFD, 0xFB}),
                                    Frames::bytes({0x50, 6, 1, 2, 3, 250, 0, 7, 9})}));

        QTest::mouseClick(connecter, Qt::LeftButton);
        QCOMPARE(status->text(), QStringLiteral("Non connecté"));
        QVERIFY(released(connecter, page->link()));
        QCOMPARE(watch.texts(), QStringList());
    }

    // A site that cannot be reached, and one that goes away while the page
    // uses it: the warning with the reason (and, once frames went out, that
    // the module may have part of them), never « Envoi effectué. », the
    // page given back, the window never held past a bound.
    void faults_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("ID keyer, connection refused")
            << Kesta26Entry << "refused" << QStringList{QStringLiteral("connexion refusée")};
        QTest::newRow("ID keyer, server closes mid-upload")
            << Kesta26Entry << "closes"
            << QStringList{QStringLiteral("le serveur a fermé la connexion"),
                           QStringLiteral("Le module a pu recevoir une partie de l'envoi.")};
        QTest::newRow("sequencer, connection refused")
            << Kesta15Entry << "refused" << QStringList{QStringLiteral("connexion refusée")};
        QTest::newRow("sequencer, server closes while connected")
            << Kesta15Entry << "closes"
            << QStringList{QStringLiteral("le serveur a fermé la connexion")};
    }
    void faults()
    {
        QFETCH(int, entry);
        QFETCH(QString, fault);
        QFETCH(QStringList, said);
        ClosingServer closing;
        const QString where = fault == QLatin1String("refused")
                                  ? QStringLiteral("rfc2217://127.0.0.1:%1").arg(freeLocalPort())
                                  : closing.address("tcp");
        selectEntry(entry);
        const bool keyer = entry == Kesta26Entry;
        if (keyer)
            QTest::keyClicks(child<MessageEdit>(QStringLiteral("mmoTexte")), Message);
        QPushButton *pageButton =
            keyer ? button("kesta26_btnEnvoyer") : button("kesta15_Connecter");
        auto *link =
            child<SerialLink>(keyer ? QStringLiteral("kesta26_com") : QStringLiteral("aCom"));
        BoxWatch watch(nullptr);

        QElapsedTimer clock;
        clock.start();
        QVERIFY(press(pageButton, where));
        if (!keyer && fault == QLatin1String("closes")) {
            // Connected; the server goes when the identification is asked.
            QVERIFY(link->IsOpen());
            ModalHelper::Driver driver;
            driver.onMessageBox([](QWidget *) {}, ReadingMs);
            QTest::mouseClick(button("kesta15_btnIdentifier"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!watch.boxes().isEmpty() && !ModalHelper::activeModal(),
                                     HangMs);
        }
        QVERIFY(clock.elapsed() < HangMs);

        QCOMPARE(watch.boxes().size(), 1);
        const QString text = watch.boxes().first().text;
        QVERIFY2(text.startsWith(ConnectionError), qPrintable(text));
        QVERIFY2(text.contains(where + QStringLiteral(" : ")), qPrintable(text));
        for (const QString &part : std::as_const(said))
            QVERIFY2(text.contains(part), qPrintable(text));
        QVERIFY(released(pageButton, link));
        if (!keyer)
            QCOMPARE(child<QLabel>(QStringLiteral("lblConnexion"))->text(),
                     QStringLiteral("Non connecté"));
    }
};

QTEST_MAIN(tst_RemoteWindow)
#include "tst_remotewindow.moc"
