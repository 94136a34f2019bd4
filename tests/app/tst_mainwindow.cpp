/*
 * Drives the main window through its real widgets, with a pseudo-terminal in place of the serial
 * port. Each test gets a fresh window from init, picks entries in the list, presses buttons and
 * then looks at the pages, the caption, the link and the bytes that reached the terminal. Dialogs
 * open while a click is still being handled, so their answers are queued with ModalHelper before
 * the click, and the checks after it rely on the dialogs being closed again. Tests about page
 * building or a missing version make a second window of their own.
 */
#include "Kesta23Page.h"
#include "ModalHelper.h"
#include "PortCatalog.h"
#include "PseudoTerminal.h"
#include "SerialLink.h"
#include "TemporaryMemory.h"
#include "WindowOnPty.h"
#include "ufrmPrincipale.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

namespace {

// Compared as a prefix only, because the warning goes on with the reason for the failure.
const QString ConnectionError =
    QStringLiteral("Erreur lors de la connexion au port de communication");

} // namespace

// QObject has to stay the first base class, as moc requires. The window, the terminal and the
// lookup helpers come from WindowOnPty.
class tst_MainWindow : public QObject, private WindowOnPty
{
    Q_OBJECT

private:
    SerialLink *ctcssLink() const { return child<SerialLink>(QStringLiteral("kesta23_com")); }
    QPushButton *ctcssSend() const
    {
        return child<QPushButton>(QStringLiteral("kesta23_btnEnvoyer"));
    }

private slots:
    void init()
    {
        // A failure here makes Qt Test skip the test function, so the tests can use m_window
        // without checking it.
        QVERIFY(showWindow(std::make_unique<TfrmPrincipale>(QStringLiteral(KESTA_EXECUTABLE))));
    }

    void cleanup() { closeWindow(); }

    void startsOnWelcomePage()
    {
        // The program selects no entry; a list that selects its first entry when
        // it takes the focus already shows the version.
        QVERIFY2(m_window->windowTitle() == QStringLiteral("Tamsel") ||
                     m_window->windowTitle() ==
                         QStringLiteral("Tamsel (Version: %1)").arg(QStringLiteral(KESTA_VERSION)),
                 qPrintable(m_window->windowTitle()));
        QCOMPARE(m_window->size(), QSize(892, 471));
        // On the screen's available area, even when it is narrower than the
        // window (a high scale factor): its title bar and left side stay on it.
        const QRect available = m_window->screen()->availableGeometry();
        // Only the top left corner is checked, since the window may be larger than the screen.
        QVERIFY2(available.contains(m_window->frameGeometry().topLeft()),
                 qPrintable(QStringLiteral("%1,%2 outside %3x%4")
                                .arg(m_window->frameGeometry().x())
                                .arg(m_window->frameGeometry().y())
                                .arg(available.width())
                                .arg(available.height())));
        // A window to a screen reader (its title is announced), not a filler.
        QCOMPARE(QAccessible::queryAccessibleInterface(m_window.get())->role(),
                 QAccessible::Window);
        QCOMPARE(list()->topLevelItemCount(), 5);
        auto *pages = child<QStackedWidget>(QStringLiteral("pltKESTA"));
        QCOMPARE(pages->count(), 5);
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("jspAccueil"));
        // Three dots mean four numbers, whatever the version is.
        QVERIFY(m_window->versionText().count(QLatin1Char('.')) == 3);
        // Without a close button on the frame, closing goes through « Quitter » or a request from
        // the desktop; closeRequestRefusedWhileLinkHeld covers the second.
        QVERIFY(!(m_window->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(m_window->windowFlags() & Qt::WindowMinMaxButtonsHint));
        QCOMPARE(quit()->focusPolicy(), Qt::NoFocus);
        QCOMPARE(child<QPushButton>(QStringLiteral("btnMiseAJour"))->focusPolicy(), Qt::NoFocus);
    }

    void pickingAnEntryShowsItsPageAndCaption_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("text");
        // Qt Test turns these plain literals into QString as UTF-8, which the accented captions
        // need.
        QTest::newRow("welcome") << WelcomeEntry << "jspAccueil"
                                 << "Tamsel";
        QTest::newRow("sequencer") << Kesta15Entry << "jspKESTA15"
                                   << "KESTA15 - Séquenceur programmables 8 voies";
        QTest::newRow("ctcss") << Kesta23Entry << "jspKESTA23"
                               << "KESTA23 - Micro générateur CTCSS";
        QTest::newRow("id keyer") << Kesta26Entry << "jspKESTA26"
                                  << "KESTA26 - ID Keyer";
        QTest::newRow("repeater") << Kesta37Entry << "jspKESTA37"
                                  << "KESTA37 - Mini répéteur";
    }
    void pickingAnEntryShowsItsPageAndCaption()
    {
        QFETCH(int, index);
        QFETCH(QString, page);
        QFETCH(QString, text);
        if (index == WelcomeEntry)
            selectEntry(Kesta15Entry); // the welcome entry must change the selection too
        selectEntry(index);
        auto *pages = child<QStackedWidget>(QStringLiteral("pltKESTA"));
        QCOMPARE(pages->currentWidget()->objectName(), page);
        QCOMPARE(m_window->windowTitle(), text + QStringLiteral(" (Version: ") +
                                              QStringLiteral(KESTA_VERSION) + QStringLiteral(")"));
    }

    void captionWithoutVersionBlock()
    {
        // A source file stands in for the program: it exists but holds no version block. The
        // caption then keeps its brackets with nothing after the colon.
        TfrmPrincipale window(QStringLiteral(KESTA_TEST_SOURCE_FILE));
        QCOMPARE(window.versionText(), QString());
        // The inherited child takes only a name, so a test with its own window uses the global
        // function and passes the window.
        auto *tree = ::child<QTreeWidget>(&window, QStringLiteral("tvListe"));
        tree->setCurrentItem(tree->topLevelItem(Kesta26Entry));
        QCOMPARE(window.windowTitle(), QStringLiteral("KESTA26 - ID Keyer (Version: )"));
    }

    // The program builds the hidden module pages once the window has shown
    // its first frame; what was set before reaches them.
    void pagesBuiltAfterFirstFrame()
    {
        TfrmPrincipale window(QStringLiteral(KESTA_EXECUTABLE), nullptr,
                              TfrmPrincipale::PageBuilding::AfterFirstFrame);
        const TemporaryMemory memory;
        memory.attach(window);
        // Set while the module pages do not exist yet; the link's catalog further down shows that
        // the setting was kept for them.
        window.setPortCatalog(PortCatalog({{PtyPort, m_pty->slavePath()}}));
        QVERIFY(!window.pagesBuilt());
        QVERIFY(!window.findChild<QWidget *>(QStringLiteral("jspKESTA23")));
        QCOMPARE(::child<QStackedWidget>(&window, QStringLiteral("pltKESTA"))
                     ->currentWidget()
                     ->objectName(),
                 QStringLiteral("jspAccueil"));

        window.show();
        // show() returns before the first frame is drawn, so the check has to let the event loop
        // run and try again.
        QTRY_VERIFY(window.pagesBuilt());
        auto *link = ::child<SerialLink>(&window, QStringLiteral("kesta23_com"));
        QVERIFY(link);
        QCOMPARE(link->catalog().devicePath(PtyPort), m_pty->slavePath());
        auto *tree = ::child<QTreeWidget>(&window, QStringLiteral("tvListe"));
        tree->setCurrentItem(tree->topLevelItem(Kesta23Entry));
        QCOMPARE(::child<QStackedWidget>(&window, QStringLiteral("pltKESTA"))
                     ->currentWidget()
                     ->objectName(),
                 QStringLiteral("jspKESTA23"));
    }

    // Picking a module before the first frame builds the pages at once.
    void pickingAModuleBuildsThePages()
    {
        // This window is never shown, so no first frame can build the pages and only the selection
        // is left to do it.
        TfrmPrincipale window(QStringLiteral(KESTA_EXECUTABLE), nullptr,
                              TfrmPrincipale::PageBuilding::AfterFirstFrame);
        auto *tree = ::child<QTreeWidget>(&window, QStringLiteral("tvListe"));
        tree->setCurrentItem(tree->topLevelItem(Kesta37Entry));
        // Checked without waiting: the pages have to exist by the time setCurrentItem returns.
        QVERIFY(window.pagesBuilt());
        QCOMPARE(::child<QStackedWidget>(&window, QStringLiteral("pltKESTA"))
                     ->currentWidget()
                     ->objectName(),
                 QStringLiteral("jspKESTA37"));
        QCOMPARE(window.windowTitle(), QStringLiteral("KESTA37 - Mini répéteur (Version: %1)")
                                           .arg(QStringLiteral(KESTA_VERSION)));
    }

    void linksOpenMailAndWeb()
    {
        QList<QUrl> opened;
        // Recording the addresses keeps the test from starting a mail program or a browser.
        m_window->setUrlOpener([&opened](const QUrl &url) { opened.append(url); });
        QTest::mouseClick(child<QLabel>(QStringLiteral("lblEmail")), Qt::LeftButton);
        QTest::mouseClick(child<QLabel>(QStringLiteral("lblSite")), Qt::LeftButton);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0].scheme(), QStringLiteral("mailto"));
        // In a mailto address the recipient is the path, as there is no host part.
        QCOMPARE(opened[0].path(), child<QLabel>(QStringLiteral("lblEmail"))->text());
        // A bare host name opens nothing outside Windows: it gets its scheme.
        QCOMPARE(opened[1].scheme(), QStringLiteral("https"));
        QCOMPARE(opened[1].host(), child<QLabel>(QStringLiteral("lblSite"))->text());
    }

    void updateButtonChangesNothing()
    {
        const QString title = m_window->windowTitle();
        QTest::mouseClick(child<QPushButton>(QStringLiteral("btnMiseAJour")), Qt::LeftButton);
        QCOMPARE(m_window->windowTitle(), title);
        QVERIFY(m_window->isVisible());
    }

    void quitCloses()
    {
        QTest::mouseClick(quit(), Qt::LeftButton);
        // Closing only hides the window here; the object lives on until cleanup, so it can still
        // be asked.
        QVERIFY(!m_window->isVisible());
    }

    // Entry 2, tone "88.5", "Envoyer", the port picked in the real chooser:
    // the module gets exactly 'I' and position 9, and the window stays held
    // until the confirmation is closed.
    void ctcssUploadEndToEnd()
    {
        selectEntry(Kesta23Entry);
        QCOMPARE(m_window->windowTitle(),
                 QStringLiteral("KESTA23 - Micro générateur CTCSS (Version: %1)")
                     .arg(QStringLiteral(KESTA_VERSION)));
        auto *tones = child<QComboBox>(QStringLiteral("kesta23_Frequence"));
        QCOMPARE(tones->count(), 64);
        QCOMPARE(tones->maxVisibleItems(), 16);
        QCOMPARE(tones->currentIndex(), 0);
        // findText gives -1 for a text that is not in the list, which would leave no tone
        // selected; the frame check below would then fail on its second byte.
        tones->setCurrentIndex(tones->findText(QStringLiteral("88.5")));

        QByteArray received;
        QString confirmation;
        bool heldDuringConfirmation = false;
        // The confirmation's answer is queued inside the chooser's, before choosePort accepts it,
        // because the confirmation shows while the same click is still running.
        ModalHelper::answerNext([&](QWidget *chooser) {
            // A failing check inside a lambda leaves only the lambda, not the test, and the dialog
            // then stays unanswered.
            QCOMPARE(chooser->windowTitle(), QStringLiteral("Select Port"));
            ModalHelper::answerNext([&](QWidget *box) {
                confirmation = ModalHelper::messageText(box);
                // Read while the box is still open, which shows that the frame was out before the
                // upload was confirmed.
                received = m_pty->readAvailable();
                // The controls are enabled again once the box closes, so their state has to be
                // taken here and checked later.
                heldDuringConfirmation =
                    !list()->isEnabled() && !quit()->isEnabled() && !ctcssSend()->isEnabled();
                ModalHelper::clickButton(box, QStringLiteral("OK"));
            });
            QVERIFY(ModalHelper::choosePort(chooser, PtyPort));
        });
        QTest::mouseClick(ctcssSend(), Qt::LeftButton);

        QCOMPARE(confirmation, QStringLiteral("Envoi effectué."));
        // 0x49 is 'I'; 0x09 is the list position of "88.5", counted from 0, not the frequency.
        QCOMPARE(received, QByteArrayLiteral("\x49\x09"));
        QVERIFY(heldDuringConfirmation);
        QVERIFY(list()->isEnabled());
        QVERIFY(quit()->isEnabled());
        QVERIFY(ctcssSend()->isEnabled());
        // Port 0 on a closed link is the released state, which the failed uploads below have to
        // reach as well.
        QCOMPARE(ctcssLink()->PortNumber(), 0);
        QVERIFY(!ctcssLink()->IsOpen());
    }

    void ctcssCancelledChooser()
    {
        selectEntry(Kesta23Entry);
        QString warning;
        ModalHelper::answerNext([&](QWidget *chooser) {
            // Cancelling leads to a second dialog, the warning, so its answer is queued before the
            // click on Cancel.
            ModalHelper::answerNext([&](QWidget *box) {
                warning = ModalHelper::messageText(box);
                QCOMPARE(box->windowTitle(), QStringLiteral("Avertissement"));
                ModalHelper::clickButton(box, QStringLiteral("OK"));
            });
            ModalHelper::clickButton(chooser, QStringLiteral("Cancel"));
        });
        QTest::mouseClick(ctcssSend(), Qt::LeftButton);
        QVERIFY2(warning.startsWith(ConnectionError), qPrintable(warning));
        // Leaves time for a stray byte to arrive; without the pause an empty read could just be
        // too early.
        QTest::qWait(50);
        QCOMPARE(m_pty->readAvailable(), QByteArray());
        QVERIFY(list()->isEnabled());
        QVERIFY(quit()->isEnabled());
        QVERIFY(ctcssSend()->isEnabled());
        QCOMPARE(ctcssLink()->PortNumber(), 0);
    }

    // The adapter is pulled out while the frame is on its way: no
    // "Envoi effectué.", but the warning with the system's reason.
    void ctcssDeviceGoneIsNotConfirmed()
    {
        selectEntry(Kesta23Entry);
        // The prompt answers in place of the chooser, so the only dialog left is a message box and
        // one queued answer is enough.
        ctcssLink()->setPortPrompt([](const PortCatalog &) { return PtyPort; });
        QStringList messages;
        // Unplug as soon as the frame has arrived, during the pause after it.
        QTimer unplug;
        connect(&unplug, &QTimer::timeout, this, [&] {
            // Reading takes the bytes out of the terminal, so this test can't check the frame's
            // content afterwards.
            if (m_pty->readAvailable().size() > 0) {
                m_pty->closeMaster();
                // Stopped at once, so that no later tick reads from the closed terminal.
                unplug.stop();
            }
        });
        unplug.start(1);
        std::function<void(QWidget *)> answer = [&](QWidget *box) {
            messages.append(ModalHelper::messageText(box));
            ModalHelper::clickButton(box, QStringLiteral("OK"));
        };
        ModalHelper::answerNext(answer);
        QTest::mouseClick(ctcssSend(), Qt::LeftButton);
        // One answer handles one box. If an upload were wrongly confirmed, that text would be the
        // one recorded here and the prefix check would fail.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith(ConnectionError), qPrintable(messages.first()));
        QVERIFY(messages.first().size() > ConnectionError.size()); // carries the reason
        QVERIFY(list()->isEnabled());
        QVERIFY(quit()->isEnabled());
        QCOMPARE(ctcssLink()->PortNumber(), 0);
        QVERIFY(!ctcssLink()->IsOpen());
    }

    // While a page holds its link the desktop cannot close the window either.
    void closeRequestRefusedWhileLinkHeld()
    {
        selectEntry(Kesta23Entry);
        ctcssLink()->setPortPrompt([](const PortCatalog &) { return PtyPort; });
        // Starts as true so that the test fails if the box never shows and the handler never runs.
        bool closedWhileHeld = true;
        ModalHelper::answerNext([&](QWidget *box) {
            // The confirmation box is open, so the page still holds its link. A refused request
            // shows as a window that is still visible.
            m_window->close();
            closedWhileHeld = !m_window->isVisible();
            ModalHelper::clickButton(box, QStringLiteral("OK"));
        });
        QTest::mouseClick(ctcssSend(), Qt::LeftButton);
        QVERIFY(!closedWhileHeld);
        // close() returns true only when the window accepts the request, so the earlier refusal
        // was due to the link and not a lasting state.
        QVERIFY(m_window->close()); // accepted once the link is released
    }

    // Destroying the window closes a link still open, delivering its bytes.
    void destroyingWindowClosesLinks()
    {
        SerialLink *link = ctcssLink();
        link->setPortPrompt([](const PortCatalog &) { return PtyPort; });
        // The link is opened directly, without a press on « Envoyer », so no page is there to
        // close it when the upload ends.
        QVERIFY(link->Open());
        QVERIFY(link->Write(QByteArray(65, 'k')));
        // The link belongs to the window, so the pointer must not be used from here on. Nothing
        // has been read yet: the bytes have to survive the closing. cleanup then runs with
        // m_window already empty.
        m_window.reset();
        QCOMPARE(m_pty->readAtLeast(65, 2000), QByteArray(65, 'k'));
    }
};

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
