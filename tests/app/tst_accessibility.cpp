#include "KeyerPlayer.h"
#include "MessageEdit.h"
#include "ModalHelper.h"
#include "PortCatalog.h"
#include "PseudoTerminal.h"
#include "SequencerPlayer.h"
#include "SerialLink.h"
#include "Simulator.h"
#include "Translations.h"
#include "WindowOnPty.h"
#include "ufrmPrincipale.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <memory>

namespace {

constexpr int ModalTimeoutMs = 30000;
// How long a key that must do nothing is given to do something anyway.
constexpr int NoClickWaitMs = 300;
const QString Confirmation = QStringLiteral("Envoi effectué.");
const QString JournalTitle = QStringLiteral("Journal");

// What the user saw in the modal windows one key opened.
struct Dialogs
{
    bool chooserShown = false;
    QStringList boxes;   // the texts of the message boxes
    QStringList windows; // the titles of the other dialogs (journal, file dialogs)
};

QString withoutAmpersand(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// What a control shows as its value: the text of a field, the entry of a
// list.
QString shownValue(const QWidget *w)
{
    if (auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
        return spin->text();
    if (auto *edit = qobject_cast<const QPlainTextEdit *>(w))
        return edit->toPlainText();
    if (auto *tree = qobject_cast<const QTreeWidget *>(w))
        return tree->currentItem() ? tree->currentItem()->text(0) : QString();
    if (auto *bar = qobject_cast<const QProgressBar *>(w))
        return bar->text();
    return {};
}

// The Alt+letter a text gives its control, or empty.
QKeySequence mnemonicOf(const QString &text)
{
    return QKeySequence::mnemonic(text);
}

} // namespace

// The window from the keyboard alone and through what a screen reader gets:
// every action has its key, every control its name.
class tst_Accessibility : public QObject, private WindowOnPty
{
    Q_OBJECT

private:
    std::unique_ptr<Simulator> m_sim;
    QList<QByteArray> m_received; // frames as the module got them
    QList<QUrl> m_opened;         // addresses the window asked the desktop to open
    QList<bool> m_fileChooser;    // each file dialog asked for: saving or not

    QWidget *currentPage() const
    {
        return child<QStackedWidget>(QStringLiteral("pltKESTA"))->currentWidget();
    }

    void showEntry(int entry)
    {
        if (entry == WelcomeEntry)
            selectEntry(Kesta15Entry);
        selectEntry(entry);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    // Types `key` in the window and answers every modal window it opens: the
    // port chooser with the pseudo-terminal, a message box with OK, any other
    // dialog with Escape.
    //
    // Returns once a button of the window has been clicked and its action is
    // over, or, for a key that must click nothing (`clicks` false), after a
    // moment's wait.
    Dialogs press(int key, Qt::KeyboardModifiers modifiers, bool clicks = true)
    {
        Dialogs dialogs;
        ModalHelper::Driver driver;
        driver.onChooser([&dialogs](QWidget *chooser) {
            dialogs.chooserShown = true;
            ModalHelper::choosePort(chooser, PtyPort);
        });
        driver.onMessageBox(
            [&dialogs](QWidget *box) { dialogs.boxes << ModalHelper::messageText(box); });
        driver.onOtherDialog([&dialogs](QWidget *dialog) {
            dialogs.windows << dialog->windowTitle();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        // As the desktop does once a dialog has closed.
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window.get()))
            qWarning("the window is not active");
        // Connected after the window's own actions, so it hears of the click
        // once the action is over.
        bool clicked = false;
        QList<QMetaObject::Connection> connections;
        const auto buttons = m_window->findChildren<QAbstractButton *>();
        for (QAbstractButton *b : buttons)
            connections << connect(b, &QAbstractButton::clicked, this,
                                   [&clicked] { clicked = true; });
        QTest::keyClick(m_window.get(), Qt::Key(key), modifiers);
        // A mnemonic clicks its button a moment later, as a press would.
        if (clicks) {
            if (!QTest::qWaitFor([&clicked] { return clicked; }, ModalTimeoutMs))
                qWarning("the key clicked no button");
        } else {
            QTest::qWait(NoClickWaitMs);
        }
        for (const QMetaObject::Connection &c : std::as_const(connections))
            disconnect(c);
        return dialogs;
    }

    QPushButton *button(const char *name) const { return child<QPushButton>(QLatin1String(name)); }

    // Every control of the page shown and of the window's bottom bar that
    // the user may act on.
    QList<QWidget *> controlsInView() const
    {
        QList<QWidget *> out;
        const auto all = m_window->findChildren<QWidget *>();
        for (QWidget *w : all) {
            if (w->isVisibleTo(m_window.get()))
                out << w;
        }
        return out;
    }

    // The mnemonic of every caption and button in view, with the text that
    // carries it; fails on two alike.
    void checkMnemonicsUnique(const QString &state)
    {
        QHash<QKeySequence, QString> seen;
        for (QWidget *w : controlsInView()) {
            QString text;
            if (auto *b = qobject_cast<QAbstractButton *>(w))
                text = b->text();
            else if (auto *l = qobject_cast<QLabel *>(w); l && l->buddy())
                text = l->text();
            else if (auto *g = qobject_cast<QGroupBox *>(w))
                text = g->title();
            const QKeySequence key = mnemonicOf(text);
            if (qobject_cast<QPushButton *>(w))
                QVERIFY2(!key.isEmpty(),
                         qPrintable(QStringLiteral("%1: « %2 » has no mnemonic").arg(state, text)));
            if (key.isEmpty())
                continue;
            QVERIFY2(!seen.contains(key),
                     qPrintable(QStringLiteral("%1: %2 is both « %3 » and « %4 »")
                                    .arg(state, key.toString(), seen.value(key), text)));
            seen.insert(key, text);
        }
    }

    // A new window, as the tests start with.
    void makeWindow()
    {
        auto window = std::make_unique<TfrmPrincipale>();
        window->setUrlOpener([this](const QUrl &url) { m_opened << url; });
        window->setFileChooser([this](bool save, const QString &) {
            m_fileChooser << save;
            return QString();
        });
        QVERIFY(showWindow(std::move(window)));
    }

private slots:
    void init()
    {
        m_pty = std::make_unique<PseudoTerminal>();
        QVERIFY(m_pty->isValid());
        m_sim = std::make_unique<Simulator>(m_pty->masterFd());
        m_sim->addPlayer(std::make_unique<KeyerPlayer>());
        m_sim->addPlayer(std::make_unique<SequencerPlayer>(SequencerPlayer::Behaviour{}));
        connect(m_sim.get(), &Simulator::frameReceived, this,
                [this](const QByteArray &frame) { m_received << frame; });
        makeWindow();
        m_received.clear();
        m_opened.clear();
        m_fileChooser.clear();
    }

    void cleanup()
    {
        removeTranslations(*QCoreApplication::instance());
        m_window.reset();
        m_sim.reset();
        closeWindow();
    }

    // Each action's key does what a click on its button does.
    void keysDoWhatClicksDo_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("effect");
        const int alt = int(Qt::AltModifier);
        const int ctrl = int(Qt::ControlModifier);
        QTest::newRow("welcome, Alt+Q") << WelcomeEntry << int(Qt::Key_Q) << alt << "quits";
        QTest::newRow("welcome, Ctrl+Q") << WelcomeEntry << int(Qt::Key_Q) << ctrl << "quits";
        QTest::newRow("KESTA26, Ctrl+Q") << Kesta26Entry << int(Qt::Key_Q) << ctrl << "quits";
        QTest::newRow("welcome, Alt+M") << WelcomeEntry << int(Qt::Key_M) << alt << "nothing";
        QTest::newRow("welcome, Alt+J") << WelcomeEntry << int(Qt::Key_J) << alt << "journal";
        QTest::newRow("KESTA15, Alt+C") << Kesta15Entry << int(Qt::Key_C) << alt << "connects";
        QTest::newRow("KESTA15, Alt+I") << Kesta15Entry << int(Qt::Key_I) << alt << "identifies";
        QTest::newRow("KESTA15, Alt+L") << Kesta15Entry << int(Qt::Key_L) << alt << "reads";
        QTest::newRow("KESTA15, Alt+E") << Kesta15Entry << int(Qt::Key_E) << alt << "writes";
        QTest::newRow("KESTA23, Alt+E") << Kesta23Entry << int(Qt::Key_E) << alt << "uploads";
        QTest::newRow("KESTA26, Alt+E") << Kesta26Entry << int(Qt::Key_E) << alt << "uploads";
        QTest::newRow("KESTA37, Alt+E") << Kesta37Entry << int(Qt::Key_E) << alt << "uploads";
        QTest::newRow("KESTA37, Alt+E, no text")
            << Kesta37Entry << int(Qt::Key_E) << alt << "asks for a text";
        QTest::newRow("KESTA23, Alt+O") << Kesta23Entry << int(Qt::Key_O) << alt << "open";
        QTest::newRow("KESTA23, Alt+S") << Kesta23Entry << int(Qt::Key_S) << alt << "save";
        QTest::newRow("KESTA26, Alt+R") << Kesta26Entry << int(Qt::Key_R) << alt << "last sent";
        QTest::newRow("KESTA37, Alt+J") << Kesta37Entry << int(Qt::Key_J) << alt << "journal";
    }
    void keysDoWhatClicksDo()
    {
        QFETCH(int, entry);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, effect);
        showEntry(entry);
        const auto mods = Qt::KeyboardModifiers(modifiers);
        const bool sequencerRequest = entry == Kesta15Entry && effect != QLatin1String("connects");
        if (sequencerRequest) {
            // Connected first, with its own key.
            QCOMPARE(press(Qt::Key_C, Qt::AltModifier).chooserShown, true);
            QVERIFY(child<SerialLink>(QStringLiteral("aCom"))->IsOpen());
        }
        if (effect == QLatin1String("uploads") && entry != Kesta23Entry) {
            auto *edit = entry == Kesta26Entry
                             ? child<MessageEdit>(QStringLiteral("mmoTexte"))
                             : child<MessageEdit>(QStringLiteral("kesta37_mmoTexte"));
            QTest::keyClicks(edit, QStringLiteral("CQ"));
            // Typed in the field, the key still sends.
            edit->setFocus();
        }
        if (effect == QLatin1String("uploads") && entry == Kesta23Entry)
            child<QComboBox>(QStringLiteral("kesta23_Frequence"))->setFocus();
        QSignalSpy update(button("btnMiseAJour"), &QPushButton::clicked);
        const QString title = m_window->windowTitle();

        const Dialogs d = press(key, mods);

        if (effect == QLatin1String("quits")) {
            QVERIFY(!m_window->isVisible());
        } else if (effect == QLatin1String("nothing")) {
            QCOMPARE(update.count(), 1);
            QCOMPARE(m_window->windowTitle(), title);
            QVERIFY(m_window->isVisible());
        } else if (effect == QLatin1String("journal")) {
            QCOMPARE(d.windows, QStringList{JournalTitle});
        } else if (effect == QLatin1String("connects")) {
            QVERIFY(d.chooserShown);
            auto *connect = button("kesta15_Connecter");
            QVERIFY(child<SerialLink>(QStringLiteral("aCom"))->IsOpen());
            QCOMPARE(withoutAmpersand(connect->text()), QStringLiteral("Déconnecter"));
            // The same key disconnects.
            QVERIFY(!press(key, mods).chooserShown);
            QVERIFY(!child<SerialLink>(QStringLiteral("aCom"))->IsOpen());
            QCOMPARE(withoutAmpersand(connect->text()), QStringLiteral("Connecter"));
        } else if (effect == QLatin1String("identifies")) {
            QTRY_COMPARE(child<QLabel>(QStringLiteral("lblModule"))->text(),
                         QStringLiteral("KESTA15 simulateur"));
        } else if (effect == QLatin1String("reads")) {
            QTRY_COMPARE(child<QSpinBox>(QStringLiteral("edtT7"))->value(), 70);
            QCOMPARE(child<QSpinBox>(QStringLiteral("edtNbVoie"))->value(), 4);
        } else if (effect == QLatin1String("writes")) {
            QTRY_VERIFY(!m_received.isEmpty() && m_received.last().startsWith('P'));
        } else if (effect == QLatin1String("uploads")) {
            QVERIFY(d.chooserShown);
            QCOMPARE(d.boxes, QStringList{Confirmation});
            const int frames = entry == Kesta23Entry ? 1 : entry == Kesta26Entry ? 4 : 5;
            QTRY_COMPARE(m_received.size(), frames);
        } else if (effect == QLatin1String("asks for a text")) {
            QVERIFY(!d.chooserShown);
            QCOMPARE(d.boxes, QStringList{QStringLiteral("Vous devez saisir un texte")});
        } else if (effect == QLatin1String("open") || effect == QLatin1String("save")) {
            QCOMPARE(m_fileChooser, QList<bool>{effect == QLatin1String("save")});
        } else if (effect == QLatin1String("last sent")) {
            QCOMPARE(d.boxes.size(), 1);
            QVERIFY2(d.boxes.first().startsWith(QStringLiteral("Le journal ne contient")),
                     qPrintable(d.boxes.first()));
        } else {
            QFAIL(qPrintable(effect));
        }
    }

    // While a page holds its link, neither key quits.
    void noQuitWhileLinkHeld()
    {
        showEntry(Kesta15Entry);
        QVERIFY(press(Qt::Key_C, Qt::AltModifier).chooserShown);
        press(Qt::Key_Q, Qt::ControlModifier, false);
        press(Qt::Key_Q, Qt::AltModifier, false);
        QVERIFY(m_window->isVisible());
        press(Qt::Key_C, Qt::AltModifier);
        QVERIFY(!child<SerialLink>(QStringLiteral("aCom"))->IsOpen());
    }

    // The welcome links: Tab reaches them from the module list, Return, Enter
    // and Space open them.
    void welcomeLinksFromKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void welcomeLinksFromKeyboard()
    {
        QFETCH(int, key);
        showEntry(WelcomeEntry);
        list()->setFocus();
        auto *email = child<QLabel>(QStringLiteral("lblEmail"));
        auto *site = child<QLabel>(QStringLiteral("lblSite"));
        QTest::keyClick(list(), Qt::Key_Tab);
        QTRY_VERIFY(email->hasFocus());
        QTest::keyClick(email, Qt::Key(key));
        QTest::keyClick(email, Qt::Key_Tab);
        QTRY_VERIFY(site->hasFocus());
        QTest::keyClick(site, Qt::Key(key));
        QCOMPARE(m_opened.size(), 2);
        QCOMPARE(m_opened[0].scheme(), QStringLiteral("mailto"));
        QCOMPARE(m_opened[1].host(), site->text());

        // A screen reader finds two links it can press.
        QAccessibleInterface *link = QAccessible::queryAccessibleInterface(site);
        QVERIFY(link);
        QCOMPARE(link->role(), QAccessible::Link);
        QCOMPARE(link->text(QAccessible::Name), site->text());
        QVERIFY(!link->text(QAccessible::Description).isEmpty());
        QVERIFY(link->state().focusable);
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(m_opened.size(), 3);
    }

    // Every control the user can reach, and every progress bar, has a name
    // that is not its value; every button tells its key.
    void everyControlNamed_data()
    {
        QTest::addColumn<int>("entry");
        QTest::newRow("welcome") << WelcomeEntry;
        QTest::newRow("KESTA15") << Kesta15Entry;
        QTest::newRow("KESTA23") << Kesta23Entry;
        QTest::newRow("KESTA26") << Kesta26Entry;
        QTest::newRow("KESTA37") << Kesta37Entry;
    }
    void everyControlNamed()
    {
        QFETCH(int, entry);
        showEntry(entry);
        // A message makes the preview's buttons usable.
        if (auto *edit = currentPage()->findChild<MessageEdit *>())
            QTest::keyClicks(edit, QStringLiteral("CQ"));
        // The progress bars too, which only show during an upload.
        QList<QWidget *> controls = controlsInView();
        const auto bars = currentPage()->findChildren<QProgressBar *>();
        for (QProgressBar *bar : bars) {
            if (!controls.contains(bar))
                controls << bar;
        }
        int checked = 0;
        for (QWidget *w : std::as_const(controls)) {
            const bool reachable = (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
            const bool action = qobject_cast<QAbstractButton *>(w) != nullptr;
            const bool progress = qobject_cast<QProgressBar *>(w) != nullptr;
            if (!reachable && !action && !progress)
                continue;
            // Parts of a compound control: the control itself is named.
            if (qobject_cast<QAbstractSpinBox *>(w->parentWidget()) ||
                qobject_cast<QComboBox *>(w->parentWidget()))
                continue;
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
            QVERIFY(iface);
            const QString name = iface->text(QAccessible::Name);
            const QString what =
                QStringLiteral("%1 (%2)").arg(w->objectName(), w->metaObject()->className());
            if (auto *combo = qobject_cast<QComboBox *>(w)) {
                // Exception: on Linux Qt names a drop-down list after its
                // entry and gives its caption as the "labelled by" relation,
                // which screen readers say first.
                const auto labels = iface->relations(QAccessible::Label);
                QVERIFY2(!labels.isEmpty(), qPrintable(what));
                QVERIFY2(!labels.first().first->text(QAccessible::Name).isEmpty(),
                         qPrintable(what));
                QVERIFY2(labels.first().first->text(QAccessible::Name) != combo->currentText(),
                         qPrintable(what));
                ++checked;
                continue;
            }
            QVERIFY2(!name.trimmed().isEmpty(), qPrintable(what + QStringLiteral(": no name")));
            QVERIFY2(
                name != shownValue(w),
                qPrintable(QStringLiteral("%1 is named after its value « %2 »").arg(what, name)));
            if (qobject_cast<QAbstractSpinBox *>(w)) {
                // Its unit and bounds.
                QVERIFY2(iface->text(QAccessible::Description).contains(QStringLiteral(" à ")),
                         qPrintable(what));
                QCOMPARE(w->toolTip(), iface->text(QAccessible::Description));
            }
            if (qobject_cast<QPushButton *>(w)) {
                const QStringList keys = iface->actionInterface()->keyBindingsForAction(
                    QAccessibleActionInterface::pressAction());
                QVERIFY2(!keys.isEmpty() && keys.first().startsWith(QStringLiteral("Alt+")),
                         qPrintable(what + QStringLiteral(": ") + keys.join(',')));
            }
            ++checked;
        }
        QVERIFY(checked > 0);
    }

    // A label whose text changes (the message's duration, counters, status
    // texts) lets a screen reader hear that text, not only a fixed caption.
    void changingLabelsSayTheirText_data()
    {
        QTest::addColumn<int>("entry");
        QTest::newRow("KESTA26") << Kesta26Entry;
        QTest::newRow("KESTA37") << Kesta37Entry;
    }
    void changingLabelsSayTheirText()
    {
        QFETCH(int, entry);
        showEntry(entry);
        const QList<QLabel *> labels = currentPage()->findChildren<QLabel *>();
        QHash<QLabel *, QString> before;
        for (QLabel *label : labels)
            before.insert(label, label->text());
        auto *edit = currentPage()->findChild<MessageEdit *>();
        QVERIFY(edit);
        QTest::keyClicks(edit, QStringLiteral("CQ DE F1ABC"));

        int changed = 0;
        for (QLabel *label : labels) {
            if (label->text() == before.value(label) || label->text().isEmpty())
                continue;
            ++changed;
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
            QVERIFY(iface);
            const QString heard =
                iface->text(QAccessible::Name) + QLatin1Char(' ') + iface->text(QAccessible::Value);
            for (const QString &line : label->text().split(QLatin1Char('\n'))) {
                QVERIFY2(heard.contains(line),
                         qPrintable(QStringLiteral("%1 shows « %2 », a screen reader hears « %3 »")
                                        .arg(label->objectName(), line, heard)));
            }
        }
        QVERIFY(changed > 0);
    }

    // The fields named in words, not after their group or value, with their
    // unit and bounds.
    void fieldNamesAndDescriptions_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::newRow("channels") << "edtNbVoie"
                                  << "Nombre de voies"
                                  << "Nombre de voies, de 2 à 8";
        QTest::newRow("tempo 7") << "edtT7"
                                 << "Tempo 7"
                                 << "Tempo 7, de 0 à 250";
        QTest::newRow("tone") << "kesta26_edtTonalite"
                              << "Tonalité"
                              << "Tonalité en Hz, de 800 à 3000, par pas de 100";
        QTest::newRow("beep duration, in its group") << "kesta26_edtduree"
                                                     << "Durée en seconde"
                                                     << "Durée du beep en secondes, de 1 à 10";
        QTest::newRow("hours") << "kesta37_edtHeure"
                               << "Heure"
                               << "Heures de l'intervalle de transmission, de 0 à 99";
        QTest::newRow("speed") << "kesta26_edtVitesse"
                               << "Vitesse de transmission du message"
                               << "Vitesse en mots par minute (WPM), de 5 à 50";
        QTest::newRow("message") << "kesta37_mmoTexte"
                                 << "Texte à envoyer (192 caractères maximum)"
                                 << "Message Morse de 192 caractères au plus";
        QTest::newRow("module list") << "tvListe"
                                     << "Modules"
                                     << "";
        QTest::newRow("progress") << "kesta26_pbEnvoi"
                                  << "Progression de l'envoi"
                                  << "";
    }
    void fieldNamesAndDescriptions()
    {
        QFETCH(QString, field);
        QFETCH(QString, name);
        QFETCH(QString, description);
        auto *w = child<QWidget>(field);
        QVERIFY(w);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QVERIFY2(description.isEmpty() ||
                     iface->text(QAccessible::Description).startsWith(description),
                 qPrintable(iface->text(QAccessible::Description)));
    }

    void squelchInTheFieldsDecimals()
    {
        auto *squelch = child<QWidget>(QStringLiteral("kesta37_edtSquelch"));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(squelch);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Tempo Squelch"));
        const QLocale locale = squelch->locale();
        QCOMPARE(iface->text(QAccessible::Description),
                 QStringLiteral("Tempo squelch en secondes, de %1 à %2, par pas de %1")
                     .arg(locale.toString(0.5, 'f', 1), locale.toString(10.0, 'f', 1)));
    }

    // No two mnemonics alike on a page, the window's bar included; every
    // button has one.
    void mnemonicsUnique_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QLocale>("locale");
        const QList<QPair<const char *, int>> pages = {{"welcome", WelcomeEntry},
                                                       {"KESTA15", Kesta15Entry},
                                                       {"KESTA23", Kesta23Entry},
                                                       {"KESTA26", Kesta26Entry},
                                                       {"KESTA37", Kesta37Entry}};
        for (const QLocale &locale : {QLocale::c(), QLocale(QStringLiteral("en_GB"))}) {
            for (const auto &[page, entry] : pages)
                QTest::addRow("%s, %s", page, qPrintable(locale.name())) << entry << locale;
        }
    }
    void mnemonicsUnique()
    {
        QFETCH(int, entry);
        QFETCH(QLocale, locale);
        if (locale != QLocale::c()) {
            // The window in the desktop's language: its own keys.
            installTranslations(*QCoreApplication::instance(), locale);
            makeWindow();
            QCOMPARE(withoutAmpersand(button("btnQuitter")->text()), QStringLiteral("Quit"));
        }
        showEntry(entry);
        checkMnemonicsUnique(QStringLiteral("page %1").arg(entry));
        if (entry == Kesta15Entry) {
            // Connected, « Déconnecter » keeps the key of « Connecter ».
            const QKeySequence key = mnemonicOf(button("kesta15_Connecter")->text());
            QVERIFY(press(Qt::Key_C, Qt::AltModifier).chooserShown);
            QCOMPARE(mnemonicOf(button("kesta15_Connecter")->text()), key);
            checkMnemonicsUnique(QStringLiteral("page %1, connected").arg(entry));
            press(Qt::Key_C, Qt::AltModifier);
        }
    }
};

QTEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
