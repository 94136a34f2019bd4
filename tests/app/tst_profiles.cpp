#include "Controls.h"
#include "Journal.h"
#include "KeyerPlayer.h"
#include "MessageEdit.h"
#include "ModalHelper.h"
#include "ModuleMemory.h"
#include "ModulePage.h"
#include "PortCatalog.h"
#include "PseudoTerminal.h"
#include "RadioGroup.h"
#include "SequencerPlayer.h"
#include "Simulator.h"
#include "TemporaryMemory.h"
#include "ufrmPrincipale.h"

#include "Frames.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <memory>

Q_DECLARE_METATYPE(Module)

namespace {

// The user reads a box a moment: the module has every frame by then.
constexpr int ReadingMs = 200;
// Longer than the simulator's gap that ends a frame.
constexpr int SettleMs = 300;

const QString Confirmation = QStringLiteral("Envoi effectué.");
const QString JournalWarning = QStringLiteral("Le journal des envois n'a pas pu être tenu");

// What the chooser should do when it shows.
enum class Chooser { PickPty, KeepPreselection, Cancel };

// What the user saw during one press.
struct Dialogs
{
    bool chooserShown = false;
    int preselected = 0;
    QStringList texts;
};

// A profile file's text with the given settings.
QByteArray profileText(const char *module, const QByteArray &settings)
{
    return "{\"kesta\": \"profile\", \"version\": 1, \"module\": \"" + QByteArray(module) +
           "\", \"settings\": {" + settings + "}}";
}

int entryOf(Module module)
{
    return Kesta15Entry + int(module);
}

} // namespace

// Profiles, the journal and the remembered port, in the main window, with the
// modules played by the simulator on a pseudo-terminal. Every test keeps its
// journal, settings and profile files in a temporary folder.
class tst_Profiles : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TemporaryMemory> m_home;
    std::unique_ptr<PseudoTerminal> m_pty;
    std::unique_ptr<Simulator> m_sim;
    std::unique_ptr<TfrmPrincipale> m_window;
    QList<QByteArray> m_received; // frames as the module got them
    QByteArrayList m_replies;     // bytes the module sent back
    QString m_nextFile;           // what the file dialog answers
    QStringList m_openedUrls;

    QString journalFolder() const { return m_home->journalFolder(); }
    QString profilePath(const QString &name) const { return m_home->filePath(name); }

    std::unique_ptr<TfrmPrincipale> makeWindow(const PortCatalog &catalog)
    {
        auto window = std::make_unique<TfrmPrincipale>();
        m_home->attach(*window);
        window->setPortCatalog(catalog);
        window->setFileChooser([this](bool, const QString &) { return m_nextFile; });
        window->setUrlOpener([this](const QUrl &url) { m_openedUrls << url.toLocalFile(); });
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("window not exposed");
        return window;
    }

    void restart()
    {
        m_window.reset();
        m_window = makeWindow(PortCatalog({{PtyPort, m_pty->slavePath()}}));
    }

    void playModules(PseudoTerminal &pty)
    {
        m_sim = std::make_unique<Simulator>(pty.masterFd());
        m_sim->addPlayer(std::make_unique<KeyerPlayer>());
        m_sim->addPlayer(std::make_unique<SequencerPlayer>(SequencerPlayer::Behaviour{}));
        connect(m_sim.get(), &Simulator::frameReceived, this,
                [this](const QByteArray &frame) { m_received << frame; });
        connect(m_sim.get(), &Simulator::replySent, this,
                [this](const QByteArray &bytes) { m_replies << bytes; });
    }

    template <typename T> T *child(const QString &name) const
    {
        return ::child<T>(m_window.get(), name);
    }
    QPushButton *button(const char *name) const { return child<QPushButton>(QLatin1String(name)); }
    QTreeWidget *list() const { return child<QTreeWidget>(QStringLiteral("tvListe")); }
    QWidget *shownPage() const
    {
        return child<QStackedWidget>(QStringLiteral("pltKESTA"))->currentWidget();
    }
    ModulePage *page(Module module) const
    {
        return child<ModulePage>(QStringLiteral("jspKESTA%1").arg(moduleName(module).mid(5)));
    }
    void showPage(Module module) { list()->setCurrentItem(list()->topLevelItem(entryOf(module))); }
    QList<Profile> allProfiles() const
    {
        QList<Profile> out;
        for (const Module m : {Module::Kesta15, Module::Kesta23, Module::Kesta26, Module::Kesta37})
            out << page(m)->profile();
        return out;
    }

    // Fills a page's fields through its controls, away from their start-up
    // values.
    void setFields(Module module)
    {
        const auto spin = [this](const QString &name, int value) {
            child<QSpinBox>(name)->setValue(value);
        };
        const auto choose = [this](const QString &group, const QString &item) {
            const auto buttons = child<RadioGroup>(group)->findChildren<QRadioButton *>();
            for (QRadioButton *b : buttons) {
                if (b->text() == item)
                    b->click();
            }
        };
        switch (module) {
        case Module::Kesta15:
            spin(QStringLiteral("edtNbVoie"), 6);
            for (int i = 1; i <= 7; ++i)
                spin(QStringLiteral("edtT%1").arg(i), 30 * i);
            break;
        case Module::Kesta23:
            child<QComboBox>(QStringLiteral("kesta23_Frequence"))->setCurrentIndex(27);
            break;
        case Module::Kesta26:
            QTest::keyClicks(child<MessageEdit>(QStringLiteral("mmoTexte")),
                             QStringLiteral("DE F1ABC/P QRV"));
            spin(QStringLiteral("kesta26_edtTonalite"), 1200);
            spin(QStringLiteral("kesta26_edtVitesse"), 28);
            spin(QStringLiteral("kesta26_edtHeure"), 1);
            spin(QStringLiteral("kesta26_edtMinute"), 30);
            choose(QStringLiteral("kesta26_gboKBeep"), QStringLiteral("Actif"));
            choose(QStringLiteral("kesta26_rgoBaliseActif"), QStringLiteral("Activé"));
            break;
        case Module::Kesta37:
            QTest::keyClicks(child<MessageEdit>(QStringLiteral("kesta37_mmoTexte")),
                             QStringLiteral("QRV? 73"));
            spin(QStringLiteral("kesta37_edtTonalite"), 2500);
            spin(QStringLiteral("kesta37_edtMinute"), 5);
            child<QDoubleSpinBox>(QStringLiteral("kesta37_edtSquelch"))->setValue(2.3);
            choose(QStringLiteral("kesta37_gboKBeep"), QStringLiteral("Actif"));
            break;
        }
    }

    // Presses a button and answers what shows: the port chooser as asked,
    // every message box with OK after a moment. The dialogs are watched for
    // this press alone, so nothing keeps watching once it returns.
    Dialogs press(QPushButton *target, Chooser chooser = Chooser::PickPty, int port = PtyPort)
    {
        Dialogs dialogs;
        ModalHelper::Driver driver;
        driver.onChooser([&dialogs, chooser, port](QWidget *modal) {
            dialogs.chooserShown = true;
            auto *ports = modal->findChild<QComboBox *>(QStringLiteral("cboPorts"));
            dialogs.preselected = ports ? ports->currentData().toInt() : -1;
            if (chooser == Chooser::PickPty && ModalHelper::choosePort(modal, port))
                return;
            ModalHelper::clickButton(modal, chooser == Chooser::KeepPreselection
                                                ? QStringLiteral("OK")
                                                : QStringLiteral("Cancel"));
        });
        driver.onMessageBox(
            [&dialogs](QWidget *box) { dialogs.texts << ModalHelper::messageText(box); },
            ReadingMs);
        QTest::mouseClick(target, Qt::LeftButton);
        QTest::qWait(SettleMs);
        return dialogs;
    }

    // What « Envoyer » sends on a page: the upload, or for the sequencer a
    // connection, a write and the disconnection. Returns the frames received.
    QList<QByteArray> send(Module module)
    {
        m_received.clear();
        if (module == Module::Kesta15) {
            press(button("kesta15_Connecter"));
            press(button("kesta15_btnEnvoyer"));
            press(button("kesta15_Connecter"));
        } else {
            const Dialogs d = press(button(
                qPrintable(QStringLiteral("kesta%1_btnEnvoyer").arg(moduleName(module).mid(5)))));
            if (d.texts != QStringList{Confirmation})
                qWarning("boxes: %s", qPrintable(d.texts.join(" | ")));
        }
        return m_received;
    }

    // Ctrl+<key>, as the user types it in the window.
    void shortcut(Qt::Key key)
    {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::keyClick(m_window.get(), key, Qt::ControlModifier);
    }

    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Drops one file on a widget of the window, as a file manager does.
    void drop(QWidget *target, const QString &path)
    {
        // Qt gives a drag to the widget under the pointer that takes drops,
        // or its nearest parent that does.
        while (!target->acceptDrops() && !target->isWindow())
            target = target->parentWidget();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        data.setText(QUrl::fromLocalFile(path).toString());
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        QVERIFY(dropped.isAccepted());
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_home = std::make_unique<TemporaryMemory>();
        m_pty = std::make_unique<PseudoTerminal>();
        QVERIFY(m_pty->isValid());
        playModules(*m_pty);
        m_window = makeWindow(PortCatalog({{PtyPort, m_pty->slavePath()}}));
        m_received.clear();
        m_replies.clear();
        m_openedUrls.clear();
    }

    void cleanup()
    {
        m_window.reset();
        m_sim.reset();
        m_pty.reset();
        m_home.reset();
    }

    // The bottom bar between « Mise à jour » and « Quitter »: places, keys,
    // and what each may do on the page shown.
    void bottomBar()
    {
        struct Expected
        {
            const char *name;
            QString text;
            QRect geometry;
        };
        const Expected expected[] = {
            {"btnOuvrir", QStringLiteral("&Ouvrir…"), QRect(88, 440, 73, 25)},
            {"btnEnregistrer", QStringLiteral("Enregi&strer…"), QRect(168, 440, 81, 25)},
            {"btnDernierEnvoi", QStringLiteral("De&rnier envoi"), QRect(256, 440, 81, 25)},
            {"btnJournal", QStringLiteral("&Journal…"), QRect(344, 440, 73, 25)},
        };
        for (const Expected &e : expected) {
            QPushButton *b = button(e.name);
            QCOMPARE(b->text(), e.text);
            QCOMPARE(b->geometry(), e.geometry);
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
            QVERIFY(!b->accessibleName().isEmpty());
            // The text fits the button.
            QVERIFY(b->fontMetrics().horizontalAdvance(QString(e.text).remove('&')) + 8 <
                    b->width());
        }
        QCOMPARE(button("btnMiseAJour")->geometry(), QRect(8, 440, 73, 25));
        QCOMPARE(button("btnQuitter")->geometry(), QRect(504, 440, 73, 25));

        // The welcome page has no profile: only the journal can open.
        QVERIFY(!button("btnOuvrir")->isEnabled());
        QVERIFY(!button("btnEnregistrer")->isEnabled());
        QVERIFY(!button("btnDernierEnvoi")->isEnabled());
        QVERIFY(button("btnJournal")->isEnabled());
        showPage(Module::Kesta23);
        for (const Expected &e : expected)
            QVERIFY(button(e.name)->isEnabled());

        // While a page holds its link, nothing may change the pages.
        showPage(Module::Kesta15);
        bool heldWhileConnected = true;
        ModalHelper::answerNext(
            [&](QWidget *chooser) { QVERIFY(ModalHelper::choosePort(chooser, PtyPort)); });
        QTest::mouseClick(button("kesta15_Connecter"), Qt::LeftButton);
        for (const Expected &e : expected)
            heldWhileConnected = heldWhileConnected && !button(e.name)->isEnabled();
        QVERIFY(heldWhileConnected);
        m_nextFile = profilePath(QStringLiteral("never.kesta"));
        shortcut(Qt::Key_S);
        QVERIFY(!QFile::exists(m_nextFile));
        QTest::mouseClick(button("kesta15_Connecter"), Qt::LeftButton);
        for (const Expected &e : expected)
            QVERIFY(button(e.name)->isEnabled());
    }

    // Fields set, sent and saved; a fresh window opened from the file shows
    // the same fields and sends the same frames. The first send keeps one
    // journal entry: the page's profile and exactly the frames the module
    // received, with the port.
    void roundTrip_data()
    {
        QTest::addColumn<Module>("module");
        QTest::newRow("KESTA15") << Module::Kesta15;
        QTest::newRow("KESTA23") << Module::Kesta23;
        QTest::newRow("KESTA26") << Module::Kesta26;
        QTest::newRow("KESTA37") << Module::Kesta37;
    }
    void roundTrip()
    {
        QFETCH(Module, module);
        showPage(module);
        setFields(module);
        const Profile before = page(module)->profile();
        QVERIFY(!(before == Profile::defaults(module)));
        const QList<QByteArray> sentBefore = send(module);
        QVERIFY(!sentBefore.isEmpty());
        const QList<JournalEntry> entries = Journal(journalFolder()).entries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().record.kind, JournalRecord::Kind::Sent);
        QVERIFY(entries.first().profile == before);
        QCOMPARE(QList<QByteArray>(entries.first().record.written), sentBefore);
        QCOMPARE(entries.first().record.port, PtyPort);
        QCOMPARE(entries.first().record.device, m_pty->slavePath());

        m_nextFile = profilePath(QStringLiteral("club.kesta"));
        shortcut(Qt::Key_S); // Enregistrer
        QVERIFY(QFile::exists(m_nextFile));

        restart();
        QVERIFY(page(module)->profile() == Profile::defaults(module)); // nothing restored
        showPage(module);
        shortcut(Qt::Key_O); // Ouvrir
        QVERIFY(page(module)->profile() == before);
        QCOMPARE(send(module), sentBefore);
    }

    // A refused file is explained, naming the file, and changes nothing on
    // any page, whichever module it names.
    void refusedFileChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("not JSON") << QByteArray("kesta") << "pas du JSON";
        QTest::newRow("too new")
            << profileText("KESTA26", "").replace("\"version\": 1", "\"version\": 3")
            << "créé par une version plus récente de kesta";
        QTest::newRow("unknown module")
            << profileText("KESTA99", "") << "module « KESTA99 » inconnu";
        // Valid up to the last setting: nothing of it may show.
        QTest::newRow("last setting out of range")
            << profileText("KESTA37", "\"message\": \"NEW\", \"tone\": 2000, \"squelch\": 12")
            << "« squelch » vaut 12";
        QTest::newRow("a character the keyers cannot send")
            << profileText("KESTA26", "\"wpm\": 30, \"message\": \"CQ #1\"")
            << "« # » en position 4";
        QTest::newRow("another module's page, out of range")
            << profileText("KESTA15", "\"channels\": 4, \"tempo\": [1, 2, 3, 4, 5, 6, 999]")
            << "« tempo » vaut 999";
        QTest::newRow("over 64 KiB") << QByteArray(70000, ' ') << "65536 octets";
    }
    void refusedFileChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fragment);
        showPage(Module::Kesta26);
        setFields(Module::Kesta26);
        const QList<Profile> before = allProfiles();
        m_nextFile = profilePath(QStringLiteral("bad.kesta"));
        writeFile(m_nextFile, bytes);

        const Dialogs d = press(button("btnOuvrir"));
        QCOMPARE(d.texts.size(), 1);
        QVERIFY2(d.texts.first().contains(QStringLiteral("« bad.kesta »")) &&
                     d.texts.first().contains(fragment),
                 qPrintable(d.texts.first()));
        QCOMPARE(shownPage(), page(Module::Kesta26));
        QVERIFY(allProfiles() == before);
        QVERIFY(m_received.isEmpty());
    }

    // A profile opens into its own module's page, switching to it first,
    // from « Ouvrir… », Ctrl+O, or dropped anywhere on the window; it sends
    // nothing.
    void openingShowsTheModulesPage_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<Module>("from");
        QTest::newRow("Ouvrir, from another page") << "button" << Module::Kesta23;
        QTest::newRow("Ctrl+O, same page") << "shortcut" << Module::Kesta37;
        QTest::newRow("dropped on the list") << "drop on list" << Module::Kesta15;
        QTest::newRow("dropped on the other keyer's message field")
            << "drop on message" << Module::Kesta26;
    }
    void openingShowsTheModulesPage()
    {
        QFETCH(QString, how);
        QFETCH(Module, from);
        Profile profile = Profile::defaults(Module::Kesta37);
        profile.message = QStringLiteral("TEST");
        profile.timing = {900, 12, 3, 45};
        profile.squelchTenths = 75;
        m_nextFile = profilePath(QStringLiteral("repeater.kesta"));
        QVERIFY(ProfileFile::save(profile, m_nextFile, nullptr));
        showPage(from);
        const QString messageBefore = child<MessageEdit>(QStringLiteral("mmoTexte"))->toPlainText();

        if (how == QLatin1String("button"))
            QTest::mouseClick(button("btnOuvrir"), Qt::LeftButton);
        else if (how == QLatin1String("shortcut"))
            shortcut(Qt::Key_O);
        else if (how == QLatin1String("drop on list"))
            drop(list()->viewport(), m_nextFile);
        else
            drop(child<MessageEdit>(QStringLiteral("mmoTexte"))->viewport(), m_nextFile);

        QTRY_COMPARE(shownPage(), page(Module::Kesta37));
        QVERIFY(m_window->windowTitle().startsWith(QStringLiteral("KESTA37 - Mini répéteur")));
        QVERIFY(page(Module::Kesta37)->profile() == profile);
        QCOMPARE(child<QDoubleSpinBox>(QStringLiteral("kesta37_edtSquelch"))->value(), 7.5);
        // The field it was dropped on did not take the file's name as text.
        QCOMPARE(child<MessageEdit>(QStringLiteral("mmoTexte"))->toPlainText(), messageBefore);
        QTest::qWait(SettleMs);
        QVERIFY(m_received.isEmpty());
    }

    // « Dernier envoi » fills the page with its module's newest entry; with
    // none it says so and changes nothing.
    void lastUpload()
    {
        const Journal journal(journalFolder());
        JournalRecord record;
        record.port = 9;
        record.time = QDateTime::currentDateTime().addDays(-2);
        Profile older = Profile::defaults(Module::Kesta26);
        older.message = QStringLiteral("OLDER");
        QVERIFY(journal.add(older, record, nullptr));
        Profile newer = older;
        newer.message = QStringLiteral("NEWER");
        newer.timing.wordsPerMinute = 33;
        record.time = record.time.addDays(1);
        QVERIFY(journal.add(newer, record, nullptr));
        Profile other = Profile::defaults(Module::Kesta37);
        other.message = QStringLiteral("NEWEST BUT ANOTHER MODULE");
        record.time = QDateTime::currentDateTime();
        QVERIFY(journal.add(other, record, nullptr));

        showPage(Module::Kesta26);
        QTest::mouseClick(button("btnDernierEnvoi"), Qt::LeftButton);
        QVERIFY(page(Module::Kesta26)->profile() == newer);

        showPage(Module::Kesta23);
        const QList<Profile> before = allProfiles();
        const Dialogs d = press(button("btnDernierEnvoi"));
        QCOMPARE(d.texts,
                 QStringList{QStringLiteral("Le journal ne contient encore aucun échange avec le "
                                            "KESTA23.")});
        QVERIFY(allProfiles() == before);
        QVERIFY(m_received.isEmpty());
    }

    // The « Journal » window lists every entry newest first; Return opens the
    // selected one into its page; « Afficher le dossier » shows the folder.
    void journalWindow()
    {
        const Journal journal(journalFolder());
        JournalRecord record;
        record.port = 9;
        record.device = QStringLiteral("/dev/ttyUSB0");
        const QDateTime now = QDateTime::currentDateTime();
        Profile ctcss = Profile::defaults(Module::Kesta23);
        ctcss.tonePosition = 9;
        record.time = now.addSecs(-60);
        QVERIFY(journal.add(ctcss, record, nullptr));
        Profile keyer = Profile::defaults(Module::Kesta26);
        keyer.message = QStringLiteral("DE N0CALL QRV");
        record.time = now;
        QVERIFY(journal.add(keyer, record, nullptr));

        QStringList rows;
        QStringList folderButton;
        ModalHelper::answerNext([&](QWidget *window) {
            auto *entries = window->findChild<QTreeWidget *>(QStringLiteral("tvJournal"));
            QVERIFY(entries);
            QVERIFY(!entries->accessibleName().isEmpty());
            for (int i = 0; i < entries->topLevelItemCount(); ++i) {
                const QTreeWidgetItem *item = entries->topLevelItem(i);
                rows << QStringList{item->text(1), item->text(2), item->text(3)}.join(" | ");
            }
            QCOMPARE(entries->topLevelItem(0)->text(0),
                     now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            window->findChild<QPushButton *>(QStringLiteral("btnAfficherDossier"))->click();
            entries->setCurrentItem(entries->topLevelItem(1));
            QTest::keyClick(entries, Qt::Key_Return);
        });
        QTest::mouseClick(button("btnJournal"), Qt::LeftButton);

        QCOMPARE(rows, (QStringList{"KESTA26 | COM9 | DE N0CALL QRV · 800 Hz · 20 WPM · 0:15",
                                    "KESTA23 | COM9 | Tonalité 88.5"}));
        QCOMPARE(m_openedUrls, QStringList{journalFolder()});
        QCOMPARE(shownPage(), page(Module::Kesta23));
        QVERIFY(page(Module::Kesta23)->profile() == ctcss);
    }

    // Nothing confirmed, nothing kept.
    void noEntryWithoutConfirmation_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("chooser cancelled") << "cancel";
        QTest::newRow("unplugged during the upload") << "unplug";
        QTest::newRow("module gone before the press") << "gone";
    }
    void noEntryWithoutConfirmation()
    {
        QFETCH(QString, fault);
        showPage(Module::Kesta26);
        setFields(Module::Kesta26);
        if (fault == QLatin1String("gone")) {
            m_sim.reset();
            m_pty->closeMaster();
        }
        QTimer unplug;
        if (fault == QLatin1String("unplug")) {
            connect(&unplug, &QTimer::timeout, this, [this, &unplug] {
                if (!m_received.isEmpty()) {
                    m_sim.reset();
                    m_pty->closeMaster();
                    unplug.stop();
                }
            });
            unplug.start(1);
        }
        const Dialogs d =
            press(button("kesta26_btnEnvoyer"),
                  fault == QLatin1String("cancel") ? Chooser::Cancel : Chooser::KeepPreselection);
        QVERIFY(!d.texts.contains(Confirmation));
        QVERIFY(Journal(journalFolder()).entries().isEmpty());
        QVERIFY(!QFile::exists(journalFolder()) || QDir(journalFolder()).isEmpty());
    }

    // A journal that cannot be written never fails an upload: it is
    // confirmed, and the user is told once.
    void unwritableJournalWarnsOnce()
    {
        writeFile(m_home->filePath(QStringLiteral("plain")), "a file, not a folder");
        m_window->memory().setJournalFolder(m_home->filePath(QStringLiteral("plain/journal")));
        showPage(Module::Kesta23);
        const Dialogs first = press(button("kesta23_btnEnvoyer"));
        QCOMPARE(first.texts.size(), 2);
        QCOMPARE(first.texts.first(), Confirmation);
        QVERIFY2(first.texts.last().startsWith(JournalWarning), qPrintable(first.texts.last()));
        QVERIFY(first.texts.last().contains(QStringLiteral("plain/journal")));
        QCOMPARE(m_received.size(), 1);

        const Dialogs second = press(button("kesta23_btnEnvoyer"));
        QCOMPARE(second.texts, QStringList{Confirmation});
        QCOMPARE(m_received.size(), 2);
    }

    // The sequencer: each read and each echoed write keeps an entry with the
    // frames written and the reply as received; identifying keeps none.
    void sequencerExchanges()
    {
        showPage(Module::Kesta15);
        press(button("kesta15_Connecter"));
        press(button("kesta15_btnIdentifier"));
        QVERIFY(Journal(journalFolder()).entries().isEmpty());

        m_replies.clear();
        press(button("kesta15_btnLecture"));
        QList<JournalEntry> entries = Journal(journalFolder()).entries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().record.kind, JournalRecord::Kind::Read);
        QCOMPARE(entries.first().record.written, QByteArrayList{Frames::bytes({0xFD, 0xFD})});
        QCOMPARE(entries.first().record.received, QByteArrayList{m_replies.join()});
        QVERIFY(entries.first().profile == page(Module::Kesta15)->profile());

        setFields(Module::Kesta15);
        m_received.clear();
        m_replies.clear();
        press(button("kesta15_btnEnvoyer"));
        press(button("kesta15_Connecter"));
        entries = Journal(journalFolder()).entries();
        QCOMPARE(entries.size(), 2);
        const JournalEntry &write = entries.first();
        QCOMPARE(write.record.kind, JournalRecord::Kind::Sent);
        QCOMPARE(QList<QByteArray>(write.record.written), m_received);
        QCOMPARE(write.record.received, QByteArrayList{m_replies.join()});
        QVERIFY(write.profile.sequencer.tempos ==
                (std::array<int, 7>{30, 60, 90, 120, 150, 180, 210}));
    }

    // Without a remembered port the chooser prefers the simulator to a
    // built-in port that may have nothing behind it, so « Envoyer » then OK
    // reaches it; once a port worked it is preselected after a restart.
    void preselectedPort()
    {
        PseudoTerminal builtIn;
        PseudoTerminal other;
        QVERIFY(builtIn.isValid() && other.isValid());
        const PortCatalog catalog({{1, builtIn.slavePath()},
                                   {5, other.slavePath()},
                                   {PortCatalog::SimulatorPort, m_pty->slavePath()}});
        m_window = makeWindow(catalog);
        showPage(Module::Kesta23);
        Dialogs d = press(button("kesta23_btnEnvoyer"), Chooser::KeepPreselection);
        QCOMPARE(d.preselected, PortCatalog::SimulatorPort);
        QCOMPARE(d.texts, QStringList{Confirmation});
        QCOMPARE(m_received, QList<QByteArray>{Frames::bytes({0x49, 0x00})});

        // The user picks COM5 once; after a restart COM5 comes preselected.
        d = press(button("kesta23_btnEnvoyer"), Chooser::PickPty, 5);
        QCOMPARE(d.texts, QStringList{Confirmation});
        QCOMPARE(other.readAvailable(), Frames::bytes({0x49, 0x00}));
        m_window.reset();
        m_window = makeWindow(catalog);
        showPage(Module::Kesta23);
        d = press(button("kesta23_btnEnvoyer"), Chooser::KeepPreselection);
        QCOMPARE(d.preselected, 5);
        QCOMPARE(other.readAvailable(), Frames::bytes({0x49, 0x00}));
        // Each page remembers its own port.
        QCOMPARE(m_window->memory().rememberedPort(Module::Kesta26), 0);
        QVERIFY(builtIn.readAvailable().isEmpty());
    }
};

QTEST_MAIN(tst_Profiles)
#include "tst_profiles.moc"
