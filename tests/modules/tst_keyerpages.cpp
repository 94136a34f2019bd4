/*
 * Drives two upload pages of the main window through simulated clicks and keys, and checks both
 * the bytes that reach the far end of a pseudo-terminal and what the page shows meanwhile. A test
 * opens a page first, because the control helpers build object names from the prefix stored then.
 * Upload tests next attach the simulator, then press the send button. That press runs the whole
 * upload and its modal boxes before it returns, while callbacks fill the arrival list, the
 * simulator's report and the dialog record. The checks afterwards read those records, which are
 * emptied before each data row.
 */
#include "KeyerPlayer.h"
#include "MessageEdit.h"
#include "ModalHelper.h"
#include "PortCatalog.h"
#include "PseudoTerminal.h"
#include "RadioGroup.h"
#include "SerialLink.h"
#include "Simulator.h"
#include "WindowOnPty.h"
#include "ufrmPrincipale.h"

#include "Frames.h"

#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

using Frames::bytes;
using Frames::keyerTextFrames;

// Generous bounds on the 1000 ms between frames: they prove the pauses are
// there and the upload did not stall, nothing finer.
constexpr qint64 MinGapMs = 800;
constexpr qint64 MaxGapMs = 5000;
// Longer than the simulator's 40 ms gap that ends a frame.
constexpr int ReadingMs = 200;

// Only the start of the warning text. failedUpload() matches it as a prefix and then requires a
// longer text, so the wording of the reason itself is left open.
const QString ConnectionError =
    QStringLiteral("Erreur lors de la connexion au port de communication");

// One frame as the module saw it, with the page's progress at that moment.
struct Arrival
{
    QByteArray frame;
    // Counted from the press on the send button; only differences between arrivals are tested.
    qint64 ms = 0;
    // -1 lies outside the 0 to 4 that the tests expect, so an unset value can't pass for the 0 of
    // the wake-up frame.
    int progress = -1;
    bool progressShown = false;
};

// What the user saw in the modal boxes of one press on "Envoyer".
struct Dialogs
{
    bool chooserShown = false;
    // One entry is added per message box, so comparing with a one-element list also proves that no
    // second box came up.
    QStringList titles;
    QStringList texts;
    // This and the two fields below are overwritten by each box, so they describe the page as the
    // last one was about to close.
    bool heldAtLastBox = false;
    bool progressShownAtLastBox = false;
    int progressAtLastBox = -1;
};

} // namespace

// The ID keyer and mini repeater pages in the main window, uploading to a
// module played on a pseudo-terminal.
class tst_KeyerPages : public QObject, private WindowOnPty
{
    Q_OBJECT

private:
    // Stays null in the tests that read the terminal themselves.
    std::unique_ptr<Simulator> m_sim;
    QList<Arrival> m_arrivals;
    QStringList m_report;
    QElapsedTimer m_clock;
    QString m_prefix; // "kesta26" or "kesta37"

    // Finds a control of the open page by its object name: with the prefix "kesta26", the suffix
    // "pbEnvoi" gives "kesta26_pbEnvoi". openPage() has to run first, as it sets the prefix.
    template <typename T> T *control(const char *suffix) const
    {
        return child<T>(m_prefix + QLatin1Char('_') + QLatin1String(suffix));
    }
    // The text field needs its own lookup because its name on the ID keyer page carries no prefix,
    // so control() would not find it there.
    MessageEdit *messageEdit() const
    {
        return child<MessageEdit>(m_prefix == QLatin1String("kesta26")
                                      ? QStringLiteral("mmoTexte")
                                      : QStringLiteral("kesta37_mmoTexte"));
    }
    QProgressBar *bar() const { return control<QProgressBar>("pbEnvoi"); }
    QLabel *sendingLabel() const { return control<QLabel>("lblEnvoi"); }
    QPushButton *sendButton() const { return control<QPushButton>("btnEnvoyer"); }
    SerialLink *link() const { return control<SerialLink>("com"); }

    void openPage(const QString &prefix)
    {
        m_prefix = prefix;
        // Any prefix other than "kesta26" selects the repeater entry, so a third page would need
        // its own case here and in messageEdit().
        const int entry = prefix == QLatin1String("kesta26") ? Kesta26Entry : Kesta37Entry;
        selectEntry(entry);
        QVERIFY(messageEdit()->isVisible());
    }

    // Selects by a real click on the button whose text equals the item exactly, so the page reacts
    // as it would to the user. A text that no button carries fails the test rather than leaving
    // the old choice in place.
    void chooseItem(RadioGroup *group, const QString &item)
    {
        const auto buttons = group->findChildren<QRadioButton *>();
        for (QRadioButton *b : buttons) {
            if (b->text() == item) {
                // On the round indicator: the row beyond the text is no target.
                QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no item %1 in %2").arg(item, group->objectName())));
    }

    // The module: the simulator with the keyer player on the other side.
    void playModule()
    {
        m_sim = std::make_unique<Simulator>(m_pty->masterFd());
        m_sim->addPlayer(std::make_unique<KeyerPlayer>());
        connect(m_sim.get(), &Simulator::report, this,
                [this](const QString &line) { m_report.append(line); });
        // The bar is read inside the signal handler, while the upload is still running; read after
        // press() it would show only the final state. The handler uses the window's widgets, so
        // the simulator must not outlive them.
        connect(m_sim.get(), &Simulator::frameReceived, this, [this](const QByteArray &frame) {
            m_arrivals.append({frame, m_clock.elapsed(), bar()->value(), bar()->isVisible()});
        });
    }

    // True only when all three controls are disabled. Its negation proves merely that one of them
    // is enabled, which is why the tests also call checkReleased(), where each is checked alone.
    bool held() const
    {
        return !list()->isEnabled() && !quit()->isEnabled() && !sendButton()->isEnabled();
    }

    // Presses "Envoyer", answers the real port chooser when it shows (picks
    // the pseudo-terminal, or cancels) and closes every message box with OK.
    Dialogs press(bool cancelChooser = false)
    {
        Dialogs dialogs;
        // Declared after the record its handlers refer to, so it is destroyed before that record's
        // lifetime can end. The handlers must be in place before the click, because the click does
        // not return until the modal boxes are answered.
        ModalHelper::Driver driver;
        driver.onChooser([&dialogs, cancelChooser](QWidget *chooser) {
            dialogs.chooserShown = true;
            // A port that can't be chosen is handled like a cancel, so the chooser never stays
            // open and blocks the run; the upload tests then fail on the text of the box. When
            // cancelling is asked for, no port is tried at all.
            if (cancelChooser || !ModalHelper::choosePort(chooser, PtyPort))
                ModalHelper::clickButton(chooser, QStringLiteral("Cancel"));
        });
        // The user reads the box a moment: the module has its last frame by
        // the time it closes. Any box after it is answered too (a
        // confirmation after a warning would show up here).
        driver.onMessageBox(
            [this, &dialogs](QWidget *box) {
                dialogs.titles << box->windowTitle();
                dialogs.texts << ModalHelper::messageText(box);
                dialogs.heldAtLastBox = held();
                dialogs.progressShownAtLastBox = bar()->isVisible();
                dialogs.progressAtLastBox = bar()->value();
            },
            ReadingMs);
        // Restarted at each press, before the click, so that it is already running when the first
        // frame arrives.
        m_clock.start();
        QTest::mouseClick(sendButton(), Qt::LeftButton);
        return dialogs;
    }

    // The state a page must return to after success, failure or refusal alike: controls usable,
    // progress hidden, link closed and its port number back to 0.
    void checkReleased()
    {
        QVERIFY(list()->isEnabled());
        QVERIFY(quit()->isEnabled());
        QVERIFY(sendButton()->isEnabled());
        QVERIFY(!bar()->isVisible());
        QVERIFY(!sendingLabel()->isVisible());
        QVERIFY(!link()->IsOpen());
        QCOMPARE(link()->PortNumber(), 0);
    }

    // Compares each frame with the one before it: arrivals at 1200 and 2210 ms give a gap of 1010,
    // which passes. With fewer than two frames it checks nothing, so callers compare the frame
    // list with the expected one first.
    void checkGaps()
    {
        for (qsizetype i = 1; i < m_arrivals.size(); ++i) {
            const qint64 gap = m_arrivals[i].ms - m_arrivals[i - 1].ms;
            QVERIFY2(gap >= MinGapMs && gap <= MaxGapMs,
                     qPrintable(QStringLiteral("frame %1 came %2 ms after the one before")
                                    .arg(i + 1)
                                    .arg(gap)));
        }
    }

private slots:
    void init()
    {
        QVERIFY(showWindow());
        // The same test object serves all rows, so frames and report lines of the previous row
        // would otherwise be counted again.
        m_arrivals.clear();
        m_report.clear();
    }

    void cleanup()
    {
        // The simulator goes first: it works on the descriptor taken from the pseudo-terminal, and
        // its handler reads the progress bar of the window closed next.
        m_sim.reset();
        closeWindow();
    }

    void controlsAndDefaults_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("ID keyer") << QStringLiteral("kesta26");
        QTest::newRow("mini repeater") << QStringLiteral("kesta37");
    }
    void controlsAndDefaults()
    {
        QFETCH(QString, prefix);
        openPage(prefix);
        QVERIFY(messageEdit()->toPlainText().isEmpty());
        QCOMPARE(sendButton()->focusPolicy(), Qt::NoFocus);
        QCOMPARE(sendButton()->geometry(), QRect(504, 328, 73, 25));
        QVERIFY(!bar()->isVisible());
        QVERIFY(!sendingLabel()->isVisible());
        // Three text frames and one parameter frame. The repeater's wake-up frame is not counted,
        // so both pages share this maximum.
        QCOMPARE(bar()->maximum(), 4);
        QCOMPARE(control<QSpinBox>("edtTonalite")->value(), 800);
        QCOMPARE(control<QSpinBox>("edtTonalite")->singleStep(), 100);
        QCOMPARE(control<QSpinBox>("edtVitesse")->value(), 20);
        // The defaults of 0 h 15 come back in the parameter frames as 15 minutes, 0x0F, just as
        // the 20 above comes back as 0x14.
        QCOMPARE(control<QSpinBox>("edtHeure")->value(), 0);
        QCOMPARE(control<QSpinBox>("edtMinute")->value(), 15);
        QCOMPARE(control<RadioGroup>("gboKBeep")->itemIndex(), 0);
        if (prefix == QLatin1String("kesta26")) {
            QCOMPARE(control<RadioGroup>("rgoDemandeActif")->itemIndex(), 0);
            QCOMPARE(control<RadioGroup>("rgoBaliseActif")->itemIndex(), 0);
            // Always sent with their first values: end of message, 5 seconds.
            QVERIFY(!control<RadioGroup>("rgoMessage")->isEnabled());
            QCOMPARE(control<RadioGroup>("rgoMessage")->itemIndex(), 0);
            QVERIFY(!control<QSpinBox>("edtduree")->isEnabled());
            QCOMPARE(control<QSpinBox>("edtduree")->value(), 5);
            QVERIFY(!control<QLabel>("lblDuree")->isEnabled());
        } else {
            auto *squelch = control<QDoubleSpinBox>("edtSquelch");
            QCOMPARE(squelch->value(), 3.0);
            QCOMPARE(squelch->decimals(), 1);
            QCOMPARE(squelch->singleStep(), 0.5);
            QCOMPARE(squelch->minimum(), 0.5);
            QCOMPARE(squelch->maximum(), 10.0);
            // Formatted with the system locale, so the check holds whether the decimal separator
            // is a point or a comma.
            QCOMPARE(squelch->text(), QLocale::system().toString(3.0, 'f', 1));
        }
    }

    // Defaults and a message: the three text frames and the parameter frame,
    // a second apart, with the progress at 1, 2, 3 and 4 as each goes out.
    void idKeyerUpload_data()
    {
        QTest::addColumn<bool>("options");
        QTest::addColumn<QByteArray>("parameters");
        // The speed of 20 is 0x14, the 15 minutes are 0x0F and the closing 0x05 is the fixed 5
        // seconds. In the second row 2 h 05 is 2 * 60 + 5 = 125 minutes, 0x7D.
        QTest::newRow("defaults") << false
                                  << bytes({0x7C, 0x71, 0x02, 0xC0, 0x14, 0x0F, 0x00, 0x00, 0x05});
        // K beep, on demand and beacon beep on; 1000 Hz; 2 h 05.
        QTest::newRow("options") << true
                                 << bytes({0x7C, 0xF3, 0x01, 0xC0, 0x14, 0x7D, 0x00, 0x0B, 0x05});
    }
    void idKeyerUpload()
    {
        QFETCH(bool, options);
        QFETCH(QByteArray, parameters);
        openPage(QStringLiteral("kesta26"));
        playModule();
        // The outer spaces must not be sent: 15 characters are typed, but the frames and the
        // simulator's report are expected to hold the inner 11.
        QTest::keyClicks(messageEdit(), QStringLiteral("  CQ DE F1ABC  "));
        if (options) {
            chooseItem(control<RadioGroup>("gboKBeep"), QStringLiteral("Actif"));
            chooseItem(control<RadioGroup>("rgoDemandeActif"), QStringLiteral("Activé"));
            chooseItem(control<RadioGroup>("rgoBaliseActif"), QStringLiteral("Activé"));
            control<QSpinBox>("edtTonalite")->setValue(1000);
            control<QSpinBox>("edtHeure")->setValue(2);
            control<QSpinBox>("edtMinute")->setValue(5);
        }

        const Dialogs dialogs = press();
        QVERIFY(dialogs.chooserShown);
        QCOMPARE(dialogs.texts, QStringList{QStringLiteral("Envoi effectué.")});
        QVERIFY(dialogs.heldAtLastBox);
        QVERIFY(dialogs.progressShownAtLastBox);
        QCOMPARE(dialogs.progressAtLastBox, 4);
        checkReleased();

        const QList<QByteArray> expected = keyerTextFrames("CQ DE F1ABC") << parameters;
        QList<QByteArray> frames;
        QList<int> progress;
        for (const Arrival &a : std::as_const(m_arrivals)) {
            frames << a.frame;
            progress << a.progress;
            QVERIFY(a.progressShown);
        }
        QCOMPARE(frames, expected);
        // Frame n must find the bar already at n, so the page has to advance the progress before
        // the module has the complete frame.
        QCOMPARE(progress, (QList<int>{1, 2, 3, 4}));
        checkGaps();
        QVERIFY2(
            m_report.contains(QStringLiteral("   keyer: message (11 characters): \"CQ DE F1ABC\"")),
            qPrintable(m_report.join('\n')));
        QVERIFY2(!m_report.join('\n').contains(QStringLiteral("malformed")),
                 qPrintable(m_report.join('\n')));
    }

    // The wake-up frame, a second's pause with the progress still at 0, the
    // three text frames and the parameter frame.
    void repeaterUpload_data()
    {
        QTest::addColumn<bool>("options");
        QTest::addColumn<QByteArray>("parameters");
        // The default squelch of 3.0 is sent as 30 tenths, 0x1E. In the second row 1 h 30 becomes
        // 90 minutes, 0x5A, 2.3 becomes 23, 0x17, and the K beep turns 0x06 into 0x07.
        QTest::newRow("defaults") << false
                                  << bytes({0x7C, 0x71, 0x02, 0xC0, 0x14, 0x0F, 0x00, 0x06, 0x00,
                                            0x1E});
        // K beep on; squelch 2.3 typed with the user's decimal separator,
        // sent as 23 tenths; 1 h 30.
        QTest::newRow("K beep, squelch 2.3")
            << true << bytes({0x7C, 0x71, 0x02, 0xC0, 0x14, 0x5A, 0x00, 0x07, 0x00, 0x17});
    }
    void repeaterUpload()
    {
        QFETCH(bool, options);
        QFETCH(QByteArray, parameters);
        openPage(QStringLiteral("kesta37"));
        playModule();
        QTest::keyClicks(messageEdit(), QStringLiteral("QRV? 73"));
        if (options) {
            chooseItem(control<RadioGroup>("gboKBeep"), QStringLiteral("Actif"));
            auto *squelch = control<QDoubleSpinBox>("edtSquelch");
            squelch->setFocus();
            // Selecting the old text makes the typed keys replace it instead of being inserted
            // into "3.0".
            squelch->selectAll();
            QTest::keyClicks(squelch, QStringLiteral("2") + QLocale::system().decimalPoint() +
                                          QStringLiteral("3"));
            // Checked before the upload, so a misread separator shows up here and not as a
            // puzzling difference in the last byte of the frame.
            QCOMPARE(squelch->value(), 2.3);
            control<QSpinBox>("edtHeure")->setValue(1);
            control<QSpinBox>("edtMinute")->setValue(30);
        }

        const Dialogs dialogs = press();
        QVERIFY(dialogs.chooserShown);
        QCOMPARE(dialogs.texts, QStringList{QStringLiteral("Envoi effectué.")});
        QVERIFY(dialogs.heldAtLastBox);
        QCOMPARE(dialogs.progressAtLastBox, 4);
        checkReleased();

        const QList<QByteArray> expected = QList<QByteArray>{bytes({0x7C, 0xAA})}
                                           << keyerTextFrames("QRV? 73") << parameters;
        QList<QByteArray> frames;
        QList<int> progress;
        for (const Arrival &a : std::as_const(m_arrivals)) {
            frames << a.frame;
            progress << a.progress;
            QVERIFY(a.progressShown);
        }
        QCOMPARE(frames, expected);
        QCOMPARE(progress, (QList<int>{0, 1, 2, 3, 4}));
        // Covers the pause after the wake-up frame too, since that frame is the first arrival.
        checkGaps();
        QVERIFY2(m_report.contains(QStringLiteral("   KESTA37: wake-up")),
                 qPrintable(m_report.join('\n')));
        QVERIFY2(!m_report.join('\n').contains(QStringLiteral("malformed")),
                 qPrintable(m_report.join('\n')));
    }

    // A blank message stops before the port chooser: nothing is opened.
    void blankMessage_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("typed");
        QTest::newRow("ID keyer, empty") << QStringLiteral("kesta26") << QString();
        QTest::newRow("ID keyer, spaces") << QStringLiteral("kesta26") << QStringLiteral("    ");
        QTest::newRow("repeater, empty") << QStringLiteral("kesta37") << QString();
        QTest::newRow("repeater, spaces") << QStringLiteral("kesta37") << QStringLiteral("  ");
        QTest::newRow("repeater, refused characters only")
            << QStringLiteral("kesta37") << QStringLiteral("!!! @@@");
    }
    void blankMessage()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, typed);
        openPage(prefix);
        // For the empty rows this types nothing, and the field keeps its initial empty text.
        QTest::keyClicks(messageEdit(), typed);
        const Dialogs dialogs = press();
        QVERIFY(!dialogs.chooserShown);
        QCOMPARE(dialogs.titles, QStringList{QStringLiteral("Information")});
        QCOMPARE(dialogs.texts, QStringList{QStringLiteral("Vous devez saisir un texte")});
        QVERIFY(!dialogs.heldAtLastBox);
        QVERIFY(!dialogs.progressShownAtLastBox);
        checkReleased();
        // No simulator is attached in this test, so anything the page had written would still be
        // waiting here to be read.
        QCOMPARE(m_pty->readAvailable(), QByteArray());
    }

    // The module side goes away after the first frame: the warning with the
    // reason, never "Envoi effectué.", and the page is given back. A cancelled
    // chooser gives the warning and writes nothing.
    void failedUpload_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("fault");
        QTest::newRow("ID keyer, module gone") << QStringLiteral("kesta26") << "unplugged";
        QTest::newRow("repeater, module gone") << QStringLiteral("kesta37") << "unplugged";
        QTest::newRow("ID keyer, chooser cancelled") << QStringLiteral("kesta26") << "cancelled";
        // A wedged adapter: the frames never leave, and closing gives up.
        QTest::newRow("repeater, line stalled") << QStringLiteral("kesta37") << "stalled";
    }
    void failedUpload()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, fault);
        const bool cancel = fault == QLatin1String("cancelled");
        openPage(prefix);
        QTest::keyClicks(messageEdit(), QStringLiteral("CQ"));
        if (fault == QLatin1String("stalled"))
            QVERIFY(m_pty->stallProgramSide());

        QByteArray received;
        // Polls the terminal while press() is busy with the upload and closes the module side as
        // soon as any bytes arrive. It stops itself then, so the closed side is not read again. No
        // simulator is attached, as it would take the bytes first.
        QTimer unplug;
        connect(&unplug, &QTimer::timeout, this, [&] {
            received += m_pty->readAvailable();
            if (!received.isEmpty()) {
                m_pty->closeMaster();
                unplug.stop();
            }
        });
        if (fault == QLatin1String("unplugged"))
            unplug.start(1);
        const Dialogs dialogs = press(cancel);
        // If nothing ever arrived the timer is still running; it must not take bytes from the
        // final read below.
        unplug.stop();

        QVERIFY(dialogs.chooserShown);
        QCOMPARE(dialogs.titles, QStringList{QStringLiteral("Avertissement")});
        QVERIFY2(dialogs.texts.first().startsWith(ConnectionError),
                 qPrintable(dialogs.texts.first()));
        QVERIFY(dialogs.texts.first().size() > ConnectionError.size()); // with the reason
        QVERIFY(!dialogs.texts.contains(QStringLiteral("Envoi effectué.")));
        checkReleased();
        // Proves that the line worked before it was cut, so the warning comes from the loss and
        // not from a failure to open. In the other two cases the timer never ran, and nothing may
        // have reached the module side.
        if (fault == QLatin1String("unplugged"))
            QVERIFY(!received.isEmpty());
        else
            QCOMPARE(received + m_pty->readAvailable(), QByteArray());
    }
};

// Supplies main() with the application object that the widgets need. The include after it brings
// in the meta-object code, required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_KeyerPages)
#include "tst_keyerpages.moc"
