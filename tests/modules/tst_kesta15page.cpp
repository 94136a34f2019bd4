#include "Journal.h"
#include "Kesta15Page.h"
#include "ModalHelper.h"
#include "PortAddress.h"
#include "PortCatalog.h"
#include "PseudoTerminal.h"
#include "RemoteSite.h"
#include "ReplyReceiver.h"
#include "SequencerPlayer.h"
#include "SerialLink.h"
#include "Simulator.h"
#include "WindowOnPty.h"
#include "ufrmPrincipale.h"

#include "Frames.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cerrno>
#include <poll.h>

Q_DECLARE_METATYPE(SequencerPlayer::Behaviour)

namespace {

using Frames::hex;

const QString ConnectionError =
    QStringLiteral("Erreur lors de la connexion au port de communication");
// Waits that must end at the reply time-out, give or take the event loop;
// and a bound that only proves that nothing hung.
constexpr qint64 TimeOutFloorMs = ReplyReceiver::TimeOutMs - 50;
constexpr qint64 HangMs = 15000;

using Values = QList<int>; // channel count, then Tempo 1 to Tempo 7

// Whether the descriptor has bytes to read within `ms`, without the event loop.
bool readableWithin(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, ms);
    } while (rc < 0 && errno == EINTR);
    return rc > 0 && (p.revents & POLLIN);
}

// The module on the pseudo-terminal's other side: kesta-sim's sequencer,
// told what to answer to each request (by default nothing), with the time
// each request began to arrive.
class ScriptedModule : public QObject
{
public:
    struct Request
    {
        qint64 atMs;
        QByteArray bytes;
    };

    explicit ScriptedModule(PseudoTerminal &pty)
        : m_pty(pty), m_sim(std::make_unique<Simulator>(pty.masterFd()))
    {
        SequencerPlayer::Behaviour behaviour;
        for (const quint8 command : {quint8(0xFC), quint8(0xFD), quint8(0x50)})
            behaviour.answers[command] = QByteArray();
        auto player = std::make_unique<SequencerPlayer>(behaviour);
        m_player = player.get();
        m_sim->addPlayer(std::move(player));
        m_clock.start();
        connect(m_sim.get(), &Simulator::frameStarted, this,
                [this] { m_frameStartMs = m_clock.elapsed(); });
        connect(m_sim.get(), &Simulator::frameReceived, this, [this](const QByteArray &frame) {
            m_requests.append({m_frameStartMs, frame});
        });
    }

    // What the module sends back to a request, by its command byte: 0xFC
    // identify, 0xFD read, 0x50 the settings frame. Without an answer of the
    // test's, the module answers as it does (the settings frame: the
    // settings it stored).
    void setAnswer(quint8 command, const QByteArray &reply)
    {
        m_player->behaviour().answers[command] = reply;
    }
    void answerAsTheModule(quint8 command) { m_player->behaviour().answers.remove(command); }
    const QList<Request> &requests() const { return m_requests; }
    // The module's clock, which dates the requests.
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    QList<QByteArray> requestBytes() const
    {
        QList<QByteArray> out;
        for (const Request &r : m_requests)
            out.append(r.bytes);
        return out;
    }
    // Unplugs the adapter.
    void unplug()
    {
        m_sim.reset();
        m_pty.closeMaster();
    }

private:
    PseudoTerminal &m_pty;
    std::unique_ptr<Simulator> m_sim;
    SequencerPlayer *m_player = nullptr; // owned by m_sim
    QElapsedTimer m_clock;
    qint64 m_frameStartMs = 0;
    QList<Request> m_requests;
};

// A button's text as the user reads it, without the '&' of its mnemonic.
QString shownText(const QPushButton *button)
{
    return QString(button->text()).remove(QLatin1Char('&'));
}

} // namespace

// The sequencer page in the main window, against a module played on a
// pseudo-terminal.
class tst_Kesta15Page : public QObject, private WindowOnPty
{
    Q_OBJECT

private:
    Kesta15Page *m_page = nullptr;

    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    QPushButton *connecter() const { return button("kesta15_Connecter"); }
    QPushButton *identifier() const { return button("kesta15_btnIdentifier"); }
    QPushButton *envoyer() const { return button("kesta15_btnEnvoyer"); }
    QPushButton *lecture() const { return button("kesta15_btnLecture"); }
    QLabel *lblConnexion() const { return child<QLabel>("lblConnexion"); }
    QLabel *lblModule() const { return child<QLabel>("lblModule"); }
    QTimer *replyTimer() const { return child<QTimer>("timTimeOut"); }

    QList<QSpinBox *> fields() const
    {
        QList<QSpinBox *> out{child<QSpinBox>("edtNbVoie")};
        for (int i = 1; i <= 7; ++i)
            out.append(child<QSpinBox>(QStringLiteral("edtT%1").arg(i)));
        return out;
    }
    Values values() const
    {
        Values out;
        for (const QSpinBox *f : fields())
            out.append(f->value());
        return out;
    }
    void setValues(const Values &v)
    {
        const auto f = fields();
        for (int i = 0; i < f.size(); ++i)
            f[i]->setValue(v[i]);
    }

    void usePortWithoutChooser()
    {
        m_page->link()->setPortPrompt([](const PortCatalog &) { return PtyPort; });
    }
    void connectPage()
    {
        usePortWithoutChooser();
        QTest::mouseClick(connecter(), Qt::LeftButton);
        QVERIFY(m_page->link()->IsOpen());
    }
    bool isDisconnected() const
    {
        return lblConnexion()->text() == QStringLiteral("Non connecté") &&
               shownText(connecter()) == QStringLiteral("Connecter") &&
               !identifier()->isEnabled() && !envoyer()->isEnabled() && !lecture()->isEnabled() &&
               list()->isEnabled() && quit()->isEnabled() && !m_page->link()->IsOpen();
    }
    // Clicks and returns how long the click took to return.
    static qint64 timedClick(QPushButton *b)
    {
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(b, Qt::LeftButton);
        return clock.elapsed();
    }

private slots:
    void init()
    {
        QVERIFY(showWindow());
        selectEntry(Kesta15Entry);
        m_page = m_window->findChild<Kesta15Page *>(QStringLiteral("jspKESTA15"));
        QVERIFY(m_page);
        QVERIFY(m_page->isVisible());
    }

    void cleanup() { closeWindow(); }

    void initialState()
    {
        QVERIFY(isDisconnected());
        QCOMPARE(values(), (Values{2, 0, 0, 0, 0, 0, 0, 0}));
        const auto f = fields();
        QCOMPARE(f[0]->minimum(), 2);
        QCOMPARE(f[0]->maximum(), 8);
        for (int i = 1; i < f.size(); ++i) {
            QCOMPARE(f[i]->minimum(), 0);
            QCOMPARE(f[i]->maximum(), 250);
        }
        QCOMPARE(lblModule()->text(), QString());
        QCOMPARE(lblModule()->textFormat(), Qt::PlainText);
        QCOMPARE(m_page->link()->objectName(), QStringLiteral("aCom"));
        QVERIFY(replyTimer()->isSingleShot());
        QCOMPARE(replyTimer()->interval(), 3000);
        QVERIFY(!replyTimer()->isActive());
    }

    // Through the real port chooser: connected, the page holds the window;
    // disconnected, it gives it back and forgets the port.
    void connectAndDisconnect()
    {
        bool chooserShown = false;
        ModalHelper::answerNext([&](QWidget *chooser) {
            chooserShown = chooser->windowTitle() == QStringLiteral("Select Port");
            QVERIFY(ModalHelper::choosePort(chooser, PtyPort));
        });
        QTest::mouseClick(connecter(), Qt::LeftButton);
        QVERIFY(chooserShown);

        QCOMPARE(lblConnexion()->text(), QStringLiteral("Connecté au COM12"));
        QCOMPARE(lblConnexion()->toolTip(), m_pty->slavePath());
        QCOMPARE(shownText(connecter()), QStringLiteral("Déconnecter"));
        QVERIFY(identifier()->isEnabled());
        QVERIFY(envoyer()->isEnabled());
        QVERIFY(lecture()->isEnabled());
        QVERIFY(!list()->isEnabled());
        QVERIFY(!quit()->isEnabled());
        QVERIFY(m_page->link()->IsOpen());
        QCOMPARE(m_page->link()->PortNumber(), PtyPort);
        // Closing the window is refused while connected.
        QVERIFY(!m_window->close());
        QVERIFY(m_window->isVisible());

        QTest::mouseClick(connecter(), Qt::LeftButton);
        QVERIFY(isDisconnected());
        QCOMPARE(lblConnexion()->toolTip(), QString());
        QCOMPARE(m_page->link()->PortNumber(), 0);
    }

    // A port that cannot be opened (adapter unplugged): the warning, the page
    // stays disconnected and forgets the port, so the next "Connecter" asks
    // for one again instead of failing on the same device for ever.
    void failedOpenForgetsThePort()
    {
        int asked = 0;
        m_page->link()->setPortPrompt([&asked](const PortCatalog &) { return ++asked, PtyPort; });
        m_page->setPortCatalog(
            PortCatalog({{PtyPort, m_pty->slavePath() + QStringLiteral("-gone")}}));
        QString warning;
        ModalHelper::answerNext([&](QWidget *box) {
            warning = ModalHelper::messageText(box);
            QCOMPARE(box->windowTitle(), QStringLiteral("Avertissement"));
            ModalHelper::clickButton(box, QStringLiteral("OK"));
        });
        QTest::mouseClick(connecter(), Qt::LeftButton);
        QVERIFY2(warning.startsWith(ConnectionError), qPrintable(warning));
        QVERIFY(isDisconnected());
        QCOMPARE(asked, 1);
        QCOMPARE(m_page->link()->PortNumber(), 0);

        m_page->setPortCatalog(PortCatalog({{PtyPort, m_pty->slavePath()}}));
        QTest::mouseClick(connecter(), Qt::LeftButton);
        QCOMPARE(asked, 2);
        QCOMPARE(lblConnexion()->text(), QStringLiteral("Connecté au COM12"));
    }

    // The identification belongs to one connection's module: every
    // "Connecter" and every end of a connection empties it.
    void identificationEmptied_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("Déconnecter") << QStringLiteral("disconnect");
        QTest::newRow("adapter unplugged") << QStringLiteral("unplug");
        QTest::newRow("Connecter") << QStringLiteral("connect");
        QTest::newRow("failed Connecter") << QStringLiteral("failed connect");
    }
    void identificationEmptied()
    {
        QFETCH(QString, action);
        ScriptedModule module(*m_pty);
        module.setAnswer(0xFC, hex("ff414243ff"));
        usePortWithoutChooser();
        if (action == QStringLiteral("disconnect") || action == QStringLiteral("unplug")) {
            connectPage();
            timedClick(identifier());
            QCOMPARE(lblModule()->text(), QStringLiteral("ABC"));
        } else {
            lblModule()->setText(QStringLiteral("ABC")); // left from a connection before
        }
        if (action == QStringLiteral("unplug") || action == QStringLiteral("failed connect"))
            ModalHelper::answerNext(
                [](QWidget *box) { ModalHelper::clickButton(box, QStringLiteral("OK")); });

        if (action == QStringLiteral("unplug")) {
            module.unplug();
            QTRY_VERIFY_WITH_TIMEOUT(isDisconnected(), 5000);
        } else {
            if (action == QStringLiteral("failed connect"))
                m_page->setPortCatalog(PortCatalog({{PtyPort, QStringLiteral("/nonexistent")}}));
            QTest::mouseClick(connecter(), Qt::LeftButton);
        }
        QCOMPARE(lblModule()->text(), QString());
    }

    void identify_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ABC") << hex("ff414243ff") << QStringLiteral("ABC");
        QTest::newRow("noise first") << hex("123456ff414243ff") << QStringLiteral("ABC");
        const QByteArray fifty = QByteArray("0123456789").repeated(5);
        QTest::newRow("50 bytes without end byte")
            << QByteArray(hex("ff") + fifty) << QString::fromLatin1(fifty.left(49));
        QTest::newRow("markup") << QByteArray("\xff<b>x</b>\xff") << QStringLiteral("<b>x</b>");
        QTest::newRow("picture") << QByteArray("\xff<img src=\"file:///etc/passwd\">\xff")
                                 << QStringLiteral("<img src=\"file:///etc/passwd\">");
        QTest::newRow("Windows-1252") << hex("ff80e9ff") << QStringLiteral("€é");
        // The module's own bytes: shown, never obeyed by whatever shows them.
        QTest::newRow("control characters")
            << hex("ff411b5b316d0a8142ff") << QStringLiteral("A\\x1b[1m\\n\\x81B");
        QTest::newRow("empty text") << hex("ffff") << QString();
    }
    void identify()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        ScriptedModule module(*m_pty);
        module.setAnswer(0xFC, reply);
        connectPage();
        lblModule()->setText(QStringLiteral("before"));

        const qint64 took = timedClick(identifier());
        QVERIFY2(took < ReplyReceiver::TimeOutMs, qPrintable(QString::number(took)));
        QCOMPARE(module.requestBytes(), QList<QByteArray>{hex("fdfc")});
        QCOMPARE(lblModule()->text(), shown);
        QCOMPARE(lblModule()->textFormat(), Qt::PlainText);
        QCOMPARE(lblModule()->geometry().right() + 1, 441);
        QVERIFY(!replyTimer()->isActive());
        QCOMPARE(m_page->receiver()->state().buffer(), QByteArray());
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Values>("shown");
        QTest::newRow("4 and 1 to 7")
            << hex("ff0401020304050607") << Values{4, 1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("channel count 0 and tempo 251")
            << hex("ff00fb000000000000") << Values{2, 250, 0, 0, 0, 0, 0, 0};
        QTest::newRow("channel count 1, tempos at the bounds")
            << hex("ff01fa0000000000fa") << Values{2, 250, 0, 0, 0, 0, 0, 250};
        QTest::newRow("channel count 9")
            << hex("ff0901010101010101") << Values{8, 1, 1, 1, 1, 1, 1, 1};
        QTest::newRow("channel count 251")
            << hex("fffb00000000000000") << Values{8, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("noise before the start byte")
            << hex("0102ff0504030201000a0b") << Values{5, 4, 3, 2, 1, 0, 10, 11};
    }
    void read()
    {
        QFETCH(QByteArray, reply);
        QFETCH(Values, shown);
        ScriptedModule module(*m_pty);
        module.setAnswer(0xFD, reply);
        connectPage();
        setValues({3, 9, 9, 9, 9, 9, 9, 9});

        const qint64 took = timedClick(lecture());
        QVERIFY2(took < ReplyReceiver::TimeOutMs, qPrintable(QString::number(took)));
        QCOMPARE(module.requestBytes(), QList<QByteArray>{hex("fdfd")});
        QCOMPARE(values(), shown);
    }

    // The write: 0xFD 0xFB, then at least 800 ms later the settings frame; the
    // fields then show what the module answers.
    void write_data()
    {
        QTest::addColumn<QByteArray>("echo");
        QTest::addColumn<Values>("shown");
        QTest::newRow("stored as sent")
            << hex("ff080a141e28323c46") << Values{8, 10, 20, 30, 40, 50, 60, 70};
        QTest::newRow("module keeps other values")
            << hex("ff0501020304050607") << Values{5, 1, 2, 3, 4, 5, 6, 7};
    }
    void write()
    {
        QFETCH(QByteArray, echo);
        QFETCH(Values, shown);
        ScriptedModule module(*m_pty);
        module.setAnswer(0x50, echo);
        connectPage();
        setValues({8, 10, 20, 30, 40, 50, 60, 70});

        // The pause is counted from the announce handed to the system: when
        // the pause dispatches its first event, the module can read the
        // announce without the page's thread doing anything more.
        bool announceBeforePause = false;
        QTimer::singleShot(
            0, this, [&] { announceBeforePause = readableWithin(m_pty->masterFd(), HangMs); });
        const qint64 pressedAt = module.elapsedMs();
        QTest::mouseClick(envoyer(), Qt::LeftButton);
        QVERIFY(announceBeforePause);
        QCOMPARE(module.requestBytes(),
                 (QList<QByteArray>{hex("fdfb"), hex("50080a141e28323c46")}));
        // The settings frame arrives at least 800 ms after the press (load only
        // ever makes that later).
        const qint64 settingsAfter = module.requests()[1].atMs - pressedAt;
        QVERIFY2(settingsAfter >= 800, qPrintable(QString::number(settingsAfter)));
        QCOMPARE(values(), shown);
    }

    // A number still being typed when "Envoyer" is pressed (the buttons never
    // take the focus): the settings frame carries what the field shows once
    // held within its bounds.
    void typedValueIsSentAsShown_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("channel count below the minimum")
            << QStringLiteral("edtNbVoie") << QStringLiteral("1") << hex("50020a141e28323c46");
        QTest::newRow("tempo above the maximum")
            << QStringLiteral("edtT1") << QStringLiteral("300") << hex("5008fa141e28323c46");
        QTest::newRow("tempo emptied")
            << QStringLiteral("edtT7") << QString() << hex("50080a141e28323c00");
    }
    void typedValueIsSentAsShown()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QByteArray, frame);
        ScriptedModule module(*m_pty);
        module.answerAsTheModule(0x50); // stores what it gets and echoes it
        connectPage();
        setValues({8, 10, 20, 30, 40, 50, 60, 70});
        auto *edit = m_window->findChild<QSpinBox *>(field);
        QVERIFY(edit);
        edit->setFocus();
        edit->findChild<QLineEdit *>()->selectAll();
        if (typed.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, typed); // over the selection
        timedClick(envoyer());
        QCOMPARE(module.requestBytes(), (QList<QByteArray>{hex("fdfb"), frame}));
        Values sent;
        for (const char byte : frame.mid(1))
            sent.append(quint8(byte));
        QCOMPARE(values(), sent);
        QCOMPARE(edit->text(), QString::number(edit->value()));
    }

    // The module answers a read that gave up while the write waits after its
    // announce: that late answer is no part of the write's echo, and the
    // fields show what the module stored.
    void lateAnswerDuringWritePause_data()
    {
        QTest::addColumn<QByteArray>("late");
        QTest::newRow("whole late answer") << hex("ff0401010101010101");
        QTest::newRow("late answer cut short") << hex("ff04010101");
        QTest::newRow("noise and a stray start byte") << hex("1234ff");
    }
    void lateAnswerDuringWritePause()
    {
        QFETCH(QByteArray, late);
        ScriptedModule module(*m_pty);
        connectPage();
        timedClick(lecture()); // no answer in time: the read gives up
        module.setAnswer(0x50, hex("ff07463c32281e140a"));
        QTimer::singleShot(300, this, [&] { m_pty->write(late); });
        setValues({7, 70, 60, 50, 40, 30, 20, 10});

        timedClick(envoyer());
        QCOMPARE(module.requestBytes(),
                 (QList<QByteArray>{hex("fdfd"), hex("fdfb"), hex("5007463c32281e140a")}));
        QCOMPARE(values(), (Values{7, 70, 60, 50, 40, 30, 20, 10}));
    }

    // No complete reply: the request ends after the time-out and changes
    // nothing. The window keeps handling events meanwhile. When bytes came
    // that were not a whole answer, the page says so, with what came.
    void noReply_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("silent read") << QStringLiteral("kesta15_btnLecture") << QByteArray();
        QTest::newRow("read cut short")
            << QStringLiteral("kesta15_btnLecture") << hex("ff0102030405");
        QTest::newRow("read cut short by an end byte")
            << QStringLiteral("kesta15_btnLecture") << hex("ff05ff");
        // Settings answers are exactly 8 bytes: more is something else.
        QTest::newRow("bytes after the 8th")
            << QStringLiteral("kesta15_btnLecture") << hex("ff0504030201000a0b0c");
        QTest::newRow("a 0xFF among the 8")
            << QStringLiteral("kesta15_btnLecture") << hex("ff01fa0000000000ff");
        QTest::newRow("identify without start byte")
            << QStringLiteral("kesta15_btnIdentifier") << hex("414243");
        QTest::newRow("silent write") << QStringLiteral("kesta15_btnEnvoyer") << QByteArray();
        QTest::newRow("echo cut short by an end byte")
            << QStringLiteral("kesta15_btnEnvoyer") << hex("ff06ff");
    }
    void noReply()
    {
        QFETCH(QString, request);
        QFETCH(QByteArray, reply);
        QString warning;
        if (!reply.isEmpty()) {
            ModalHelper::answerNext([&](QWidget *box) {
                warning = ModalHelper::messageText(box);
                ModalHelper::clickButton(box, QStringLiteral("OK"));
            });
        }
        ScriptedModule module(*m_pty);
        for (const quint8 command : {quint8(0xFC), quint8(0xFD), quint8(0x50)})
            module.setAnswer(command, reply);
        connectPage();
        const Values before{5, 1, 2, 3, 4, 5, 6, 7};
        setValues(before);
        lblModule()->setText(QStringLiteral("before"));

        int ticks = 0;
        bool timerRunning = false;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            ++ticks;
            timerRunning = timerRunning || replyTimer()->isActive();
        });
        ticker.start(100);
        const qint64 took = timedClick(m_window->findChild<QPushButton *>(request));
        ticker.stop();

        QVERIFY2(took >= TimeOutFloorMs && took < HangMs, qPrintable(QString::number(took)));
        QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));
        QVERIFY(timerRunning);
        QVERIFY(!replyTimer()->isActive());
        QCOMPARE(values(), before);
        QCOMPARE(lblModule()->text(), QStringLiteral("before"));
        QVERIFY(m_page->receiver()->state().buffer().isEmpty());
        if (!reply.isEmpty()) {
            QVERIFY2(warning.contains(QStringLiteral("Le module a répondu de façon incomplète : ") +
                                      QString::fromLatin1(reply.toHex(' ').toUpper())),
                     qPrintable(warning));
        }
        // Still connected, and the next request works.
        module.setAnswer(0xFD, hex("ff0401020304050607"));
        timedClick(lecture());
        QCOMPARE(values(), (Values{4, 1, 2, 3, 4, 5, 6, 7}));
    }

    // The module answers after the time-out: its late answer is not taken for
    // the answer to the next request.
    void lateAnswerIsNotTheNextAnswer()
    {
        ScriptedModule module(*m_pty);
        connectPage();
        timedClick(lecture()); // no answer: times out
        m_pty->write(hex("ff0801010101010101"));
        QTest::qWait(100);
        module.setAnswer(0xFD, hex("ff0402020202020202"));
        timedClick(lecture());
        QCOMPARE(values(), (Values{4, 2, 2, 2, 2, 2, 2, 2}));
    }

    // A module that answers the identification only after the time-out: the
    // text arrives while « Lecture » waits, and is not read as settings (the
    // fields showed 8 / 69 83 84 65 49 53 32, journaled as a read), not even
    // when it comes in pieces with the line quiet between them (the first
    // piece, the start byte and 8 letters, was read as 65 / 66 ... 72).
    void lateIdentificationIsNotRead_data()
    {
        QTest::addColumn<QByteArrayList>("pieces"); // 100 ms apart
        QTest::addColumn<Values>("shown");
        QTest::addColumn<QString>("warning"); // empty: none
        const Values before{5, 1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("whole") << QByteArrayList{"\xffKESTA15 test\xff"} << before
                               << QStringLiteral("FF 4B 45 53 54 41 31 35");
        QTest::newRow("in pieces")
            << QByteArrayList{"\xff"
                              "ABCDEFGH",
                              "IJKLMNOP\xff"}
            << before
            << QStringLiteral("Réponse incohérente du module : FF 41 42 43 44 45 46 47 48 ne peut "
                              "pas être ses réglages");
        QTest::newRow("in pieces, then the answer")
            << QByteArrayList{"\xff"
                              "ABCDEFGH",
                              "IJKLMNOP\xff", hex("ff0401020304050607")}
            << Values{4, 1, 2, 3, 4, 5, 6, 7} << QString();
    }
    void lateIdentificationIsNotRead()
    {
        QFETCH(QByteArrayList, pieces);
        QFETCH(Values, shown);
        QFETCH(QString, warning);
        ScriptedModule module(*m_pty);
        connectPage();
        setValues({5, 1, 2, 3, 4, 5, 6, 7});
        timedClick(identifier()); // no answer: times out
        for (qsizetype i = 0; i < pieces.size(); ++i)
            QTimer::singleShot(200 + 100 * int(i), this,
                               [this, piece = pieces.at(i)] { m_pty->write(piece); });
        QString said;
        if (!warning.isEmpty()) {
            ModalHelper::answerNext([&](QWidget *box) {
                said = ModalHelper::messageText(box);
                ModalHelper::clickButton(box, QStringLiteral("OK"));
            });
        }
        timedClick(lecture());
        QCOMPARE(values(), shown);
        QVERIFY2(said.contains(warning), qPrintable(said));
    }

    // The adapter is unplugged while connected, idle or during a request: the
    // page closes the link, disconnects and says why.
    void unpluggedWhileConnected_data()
    {
        QTest::addColumn<bool>("duringRequest");
        QTest::newRow("idle") << false;
        QTest::newRow("during a read") << true;
    }
    void unpluggedWhileConnected()
    {
        QFETCH(bool, duringRequest);
        ScriptedModule module(*m_pty);
        connectPage();
        setValues({5, 1, 2, 3, 4, 5, 6, 7});

        QString warning;
        bool disconnectedDuringWarning = false;
        ModalHelper::answerNext([&](QWidget *box) {
            warning = ModalHelper::messageText(box);
            disconnectedDuringWarning = isDisconnected();
            ModalHelper::clickButton(box, QStringLiteral("OK"));
        });
        QElapsedTimer clock;
        clock.start();
        if (duringRequest) {
            QTimer::singleShot(100, this, [&module] { module.unplug(); });
            QTest::mouseClick(lecture(), Qt::LeftButton);
            QVERIFY2(clock.elapsed() < ReplyReceiver::TimeOutMs,
                     qPrintable(QString::number(clock.elapsed())));
        } else {
            module.unplug();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!warning.isEmpty(), 5000);
        QVERIFY2(warning.startsWith(ConnectionError), qPrintable(warning));
        QVERIFY2(warning.size() > ConnectionError.size(), "the reason is shown");
        QVERIFY(disconnectedDuringWarning);
        QVERIFY(isDisconnected());
        QCOMPARE(values(), (Values{5, 1, 2, 3, 4, 5, 6, 7}));
        QVERIFY(!replyTimer()->isActive());
    }

    // "Déconnecter" pressed while a request waits: the request ends at once
    // and changes nothing.
    void disconnectDuringRequest()
    {
        ScriptedModule module(*m_pty);
        connectPage();
        setValues({5, 1, 2, 3, 4, 5, 6, 7});
        QTimer::singleShot(100, this, [this] { QTest::mouseClick(connecter(), Qt::LeftButton); });
        const qint64 took = timedClick(lecture());
        QVERIFY2(took < ReplyReceiver::TimeOutMs, qPrintable(QString::number(took)));
        QVERIFY(isDisconnected());
        QCOMPARE(values(), (Values{5, 1, 2, 3, 4, 5, 6, 7}));
        QVERIFY(!replyTimer()->isActive());
    }

    // A request started while another waits takes the shared state over. The
    // inner request gets the reply; the outer one returns as soon as the inner
    // has, without a reply of its own and without changing anything.
    void requestInsideAnotherWait_data()
    {
        QTest::addColumn<bool>("innerAnswered");
        QTest::newRow("inner answered") << true;
        QTest::newRow("inner times out") << false;
    }
    void requestInsideAnotherWait()
    {
        QFETCH(bool, innerAnswered);
        ScriptedModule module(*m_pty); // never answers the read
        if (innerAnswered)
            module.setAnswer(0xFC, hex("ff414243ff"));
        connectPage();
        const Values before{5, 1, 2, 3, 4, 5, 6, 7};
        setValues(before);

        qint64 innerReturnedAt = -1;
        QElapsedTimer clock;
        clock.start();
        QTimer::singleShot(200, this, [&] {
            QTest::mouseClick(identifier(), Qt::LeftButton);
            innerReturnedAt = clock.elapsed();
        });
        QTest::mouseClick(lecture(), Qt::LeftButton);
        const qint64 outerReturnedAt = clock.elapsed();

        QVERIFY(innerReturnedAt > 0);
        QVERIFY2(outerReturnedAt - innerReturnedAt < 1000,
                 qPrintable(QStringLiteral("%1 %2").arg(innerReturnedAt).arg(outerReturnedAt)));
        if (innerAnswered) {
            QVERIFY2(outerReturnedAt < ReplyReceiver::TimeOutMs,
                     qPrintable(QString::number(outerReturnedAt)));
            QCOMPARE(lblModule()->text(), QStringLiteral("ABC"));
        } else {
            QVERIFY2(outerReturnedAt >= 200 + TimeOutFloorMs,
                     qPrintable(QStringLiteral("%1 %2").arg(innerReturnedAt).arg(outerReturnedAt)));
            QCOMPARE(lblModule()->text(), QString());
        }
        QCOMPARE(values(), before);
        QCOMPARE(module.requestBytes(), (QList<QByteArray>{hex("fdfd"), hex("fdfc")}));
        QVERIFY(!replyTimer()->isActive());

        // The shared state is sound afterwards.
        module.setAnswer(0xFD, hex("ff0401020304050607"));
        timedClick(lecture());
        QCOMPARE(values(), (Values{4, 1, 2, 3, 4, 5, 6, 7}));
    }

    // "Lecture" during the write's pause takes the state over: the write still
    // sends its settings frame, but does not take the read's reply, nor zero
    // the fields, for an answer of its own.
    void readDuringWritePause()
    {
        ScriptedModule module(*m_pty);
        module.setAnswer(0xFD, hex("ff0401020304050607"));
        connectPage();
        setValues({8, 10, 20, 30, 40, 50, 60, 70});
        QTimer::singleShot(200, this, [this] { QTest::mouseClick(lecture(), Qt::LeftButton); });
        timedClick(envoyer());
        QCOMPARE(values(), (Values{4, 1, 2, 3, 4, 5, 6, 7}));
        QTRY_COMPARE(module.requestBytes(),
                     (QList<QByteArray>{hex("fdfb"), hex("fdfd"), hex("500401020304050607")}));
        QCOMPARE(values(), (Values{4, 1, 2, 3, 4, 5, 6, 7}));
    }

    // The page goes away while a request waits (its window destroyed from an
    // event the wait dispatched): the wait ends and nothing touches the dead
    // page.
    void pageDestroyedDuringWait()
    {
        ScriptedModule module(*m_pty);
        connectPage();
        QPointer<Kesta15Page> page(m_page);
        QTimer::singleShot(100, this, [this] { m_window.reset(); });
        QElapsedTimer clock;
        clock.start();
        page->kesta15_btnLectureClick();
        QVERIFY(!page);
        QVERIFY2(clock.elapsed() < ReplyReceiver::TimeOutMs,
                 qPrintable(QString::number(clock.elapsed())));
    }

    // kesta-sim's sequencer through the page: identification, read, write
    // and the stored settings read back, with answers split and late.
    void simulatedModule_data()
    {
        QTest::addColumn<SequencerPlayer::Behaviour>("behaviour");
        SequencerPlayer::Behaviour plain;
        plain.identification = "KESTA15 test";
        QTest::newRow("plain") << plain;
        SequencerPlayer::Behaviour spoiled = plain;
        spoiled.noise = hex("1234");
        spoiled.parts = 4;
        spoiled.partDelayMs = 30;
        spoiled.lateMs = 300;
        QTest::newRow("noise, split, late") << spoiled;
    }
    void simulatedModule()
    {
        QFETCH(SequencerPlayer::Behaviour, behaviour);
        behaviour.settings = hex("0302040608000000");
        Simulator sim(m_pty->masterFd());
        sim.addPlayer(std::make_unique<SequencerPlayer>(behaviour));
        connectPage();

        timedClick(identifier());
        QCOMPARE(lblModule()->text(), QStringLiteral("KESTA15 test"));
        timedClick(lecture());
        QCOMPARE(values(), (Values{3, 2, 4, 6, 8, 0, 0, 0}));
        setValues({7, 70, 60, 50, 40, 30, 20, 10});
        timedClick(envoyer());
        QCOMPARE(values(), (Values{7, 70, 60, 50, 40, 30, 20, 10}));
        setValues({2, 0, 0, 0, 0, 0, 0, 0});
        timedClick(lecture());
        QCOMPARE(values(), (Values{7, 70, 60, 50, 40, 30, 20, 10}));
    }

    // The module at a remote site (ser2net in front of a pseudo-terminal,
    // which has no control lines to confirm): a read is journaled with what
    // the link told, as the keyers' uploads and kesta-cli's exchanges are.
    void remoteSiteReadKeepsTheLinksNotice()
    {
        if (RemoteSite::ser2netPath().isEmpty())
            QSKIP("ser2net is not installed (scripts/deps.sh installs it)");
        RemoteSite site;
        QString why;
        QVERIFY2(site.start(&why), qPrintable(why));
        Simulator sim(site.pty().masterFd());
        sim.addPlayer(std::make_unique<SequencerPlayer>());
        const PortAddress where = *PortAddress::parse(site.rfc2217Address()).address;
        m_page->link()->setPortChoicePrompt([where](const PortCatalog &) {
            return PortChoice{0, where};
        });
        QTest::mouseClick(connecter(), Qt::LeftButton);
        QVERIFY2(m_page->link()->IsOpen(), qPrintable(m_page->link()->errorString()));
        QCOMPARE(lblConnexion()->text(), QStringLiteral("Connecté à %1").arg(where.toString()));
        QCOMPARE(m_page->link()->notices().size(), 1);

        timedClick(lecture());
        QCOMPARE(values(), (Values{4, 10, 20, 30, 40, 50, 60, 70}));
        const QList<JournalEntry> entries = Journal(m_memory->journalFolder()).entries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].record.device, where.toString());
        QCOMPARE(entries[0].record.notes, m_page->link()->notices());
        QTest::mouseClick(connecter(), Qt::LeftButton);
        QVERIFY(isDisconnected());
    }
};

QTEST_MAIN(tst_Kesta15Page)
#include "tst_kesta15page.moc"
