#include "Controls.h"
#include "HeardStrip.h"
#include "Journal.h"
#include "KeyerEncoding.h"
#include "KeyingStrip.h"
#include "ListenWindow.h"
#include "ModulePage.h"
#include "Morse.h"
#include "MorseSynthesiser.h"
#include "PortCatalog.h"
#include "SoundLoader.h"
#include "TemporaryMemory.h"
#include "WavFile.h"
#include "ufrmPrincipale.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

namespace {

constexpr int TimeoutMs = 30000;
constexpr int Rate = 48000;

// An audio input that records nothing: on a timer it hands out the samples
// the test gave it, fast, then silence; it can be made to refuse or to fail.
class FakeInput : public SoundInput
{
public:
    // A tenth of a second of sound every 2 ms, so up to 50 times real time: 30 seconds of sound
    // take at least 0.6 seconds of test time.
    static constexpr qint64 SamplesATick = 4800;
    static constexpr int TickMs = 2;

    QList<Device> devices() const override { return deviceList; }
    QString start(const QByteArray &deviceId, int sampleRate, Block block, Failed failed) override
    {
        stop();
        if (!refusal.isEmpty())
            return refusal;
        startedWith = deviceId;
        m_rate = sampleRate;
        m_block = std::move(block);
        m_failed = std::move(failed);
        m_timer = std::make_unique<QTimer>();
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { tick(); });
        m_timer->start(TickMs);
        return {};
    }
    void stop() override
    {
        m_opening = nullptr;
        m_timer.reset();
        m_block = nullptr;
        m_failed = nullptr;
    }
    // opensLater: startLater() leaves it opening until opened() is called,
    // as a sound server that takes its time does.
    void startLater(const QByteArray &deviceId, int sampleRate, Block block, Failed failed,
                    const Started &started) override
    {
        if (!opensLater) {
            SoundInput::startLater(deviceId, sampleRate, std::move(block), std::move(failed),
                                   started);
            return;
        }
        stop();
        m_opening = [=, this] { started(start(deviceId, sampleRate, block, failed)); };
    }
    bool isOpening() const override { return m_opening != nullptr; }
    void opened() { std::exchange(m_opening, nullptr)(); }
    bool isRecording() const override { return m_timer != nullptr; }
    int sampleRate() const override { return m_rate; }
    QString deviceDescription() const override { return QStringLiteral("Entrée ligne"); }

    // Fails as a device that went away does.
    void fail(const QString &reason)
    {
        // Taken out before stop() clears it, and called last so that the receiver finds the input
        // already stopped. The input must have been started, or the callback is empty and calling
        // it throws.
        Failed failed = std::move(m_failed);
        stop();
        failed(reason);
    }

    QList<Device> deviceList{{"a", QStringLiteral("Micro"), false},
                             {"b", QStringLiteral("Entrée ligne"), true}};
    std::vector<float> sound;
    qint64 position = 0;
    QString refusal;
    QByteArray startedWith = "none";
    // Past this many samples, nothing more is delivered (-1: never stalls).
    qint64 stallAt = -1;
    // Delivered a tick: a block this long is heard with nothing of the window in between.
    qint64 samplesATick = SamplesATick;
    bool opensLater = false;
    // Called once, right after the block that holds the last sample of `sound`.
    std::function<void()> soundEnded;

private:
    void tick()
    {
        if (stallAt >= 0 && position >= stallAt)
            return;
        std::vector<float> chunk(size_t(samplesATick), 0.0f);
        for (qint64 i = 0; i < samplesATick && position < qint64(sound.size()); ++i)
            chunk[size_t(i)] = sound[size_t(position++)];
        const Block block = m_block;
        block(chunk.data(), samplesATick);
        if (soundEnded && position >= qint64(sound.size()))
            std::exchange(soundEnded, nullptr)();
    }

    Block m_block;
    Failed m_failed;
    std::function<void()> m_opening;
    std::unique_ptr<QTimer> m_timer;
    int m_rate = 0;
};

class FakeInputFactory : public SoundInputFactory
{
public:
    std::unique_ptr<SoundInput> createInput() override
    {
        auto input = std::make_unique<FakeInput>();
        input->sound = sound;
        input->refusal = refusal;
        input->stallAt = stallAt;
        input->samplesATick = samplesATick;
        input->soundEnded = soundEnded;
        last = input.get();
        return input;
    }
    FakeInput *last = nullptr;
    std::vector<float> sound;
    QString refusal;
    qint64 stallAt = -1;
    qint64 samplesATick = FakeInput::SamplesATick;
    std::function<void()> soundEnded;
};

std::vector<float> sine(double hz, double seconds, float amplitude = 0.5f)
{
    std::vector<float> samples(size_t(seconds * Rate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * float(std::sin(2 * std::numbers::pi * hz * double(i) / Rate));
    return samples;
}

// Joins two sounds end to end; it does not mix them. The first is taken by value and extended, so
// the caller's vector is left as it was.
std::vector<float> operator+(std::vector<float> a, const std::vector<float> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<float> quiet(double seconds)
{
    return std::vector<float>(size_t(seconds * Rate), 0.0f);
}

// A keyed message as the module sends it, in floats.
std::vector<float> keyed(const QString &text, double hz, int wpm)
{
    Morse::Synthesiser sound(Morse::Keying(text), hz, wpm);
    std::vector<qint16> samples(size_t(sound.sampleCount()));
    sound.read(samples.data(), sound.sampleCount());
    std::vector<float> out(size_t(Rate), 0.0f); // a second of silence first
    // Scales 16-bit samples to the range from -1 to just under 1: 16384 becomes 0.5 and -32768
    // becomes -1.
    for (qint16 s : samples)
        out.push_back(float(s) / 32768.0f);
    return out;
}

// In `dir`: « N0CALL/B » keyed as a KESTA26 at 800 Hz and 20 WPM sends it
// (id.wav), and a file named as a recording that holds no sound (notes.wav).
struct Recordings
{
    QString wav;
    QString junk;
};
Recordings recordings(const QTemporaryDir &dir)
{
    Recordings r{dir.filePath(QStringLiteral("id.wav")), dir.filePath(QStringLiteral("notes.wav"))};
    Morse::Synthesiser sound(Morse::Keying(QStringLiteral("N0CALL/B")), Keyer::emittedToneHz(800),
                             20);
    if (!WavFile::write(r.wav, sound).isEmpty())
        return {};
    QFile f(r.junk);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write("not a sound at all, just some text that is long enough") < 0)
        return {};
    return r;
}

} // namespace

// « Vérifier à l'écoute… » on the KESTA23, KESTA26 and KESTA37 pages, with a
// stand-in audio input.
class tst_ListenWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TemporaryMemory> m_home;
    std::unique_ptr<TfrmPrincipale> m_window;
    FakeInputFactory m_factory;

    void openPage(int entry)
    {
        auto *list = child<QTreeWidget>(m_window.get(), QStringLiteral("tvListe"));
        list->setCurrentItem(list->topLevelItem(entry));
    }

    // Opening the window starts the listening at once, so the factory must be set up before this
    // call. The result is null when no window was opened.
    ListenWindow *openListening(int entry, const QString &prefix)
    {
        openPage(entry);
        child<QPushButton>(m_window.get(), prefix + QStringLiteral("_btnVerifier"))->click();
        return m_window->findChild<ListenWindow *>();
    }

    // Reads the folder again on each call, so polling it sees what the window has just written.
    // Entries of other kinds are left out.
    QList<JournalEntry> hearings() const
    {
        QList<JournalEntry> found;
        for (const JournalEntry &e : Journal(m_home->journalFolder()).entries()) {
            if (e.record.kind == JournalRecord::Kind::Heard)
                found << e;
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        // An address where no server answers, so the tests do not depend on the machine's sound
        // server.
        qputenv("PULSE_SERVER", "unix:/nonexistent/kesta-test-no-sound-server");
        SoundLoader::setInputFactory(&m_factory);
    }

    void init()
    {
        m_factory.sound.clear();
        m_factory.refusal.clear();
        m_factory.stallAt = -1;
        m_factory.samplesATick = FakeInput::SamplesATick;
        m_factory.soundEnded = nullptr;
        m_factory.last = nullptr;
        m_home = std::make_unique<TemporaryMemory>();
        m_window = std::make_unique<TfrmPrincipale>();
        m_home->attach(*m_window);
        m_window->setPortCatalog(PortCatalog(QMap<int, QString>{}));
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup()
    {
        // The window was attached to the temporary memory and goes before it.
        m_window.reset();
        m_home.reset();
    }

    // Withdraws the address before m_factory is destroyed with the test object.
    void cleanupTestCase() { SoundLoader::setInputFactory(nullptr); }

    // The button is on the three pages that cannot be read back; Alt+V opens
    // one window per module, not modal, raised again when already open.
    void oneWindowPerModule_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("KESTA23") << Kesta23Entry << QStringLiteral("kesta23");
        QTest::newRow("KESTA26") << Kesta26Entry << QStringLiteral("kesta26");
        QTest::newRow("KESTA37") << Kesta37Entry << QStringLiteral("kesta37");
    }
    void oneWindowPerModule()
    {
        QFETCH(int, entry);
        QFETCH(QString, prefix);
        openPage(entry);
        auto *button = child<QPushButton>(m_window.get(), prefix + QStringLiteral("_btnVerifier"));
        QVERIFY(button && button->isVisible());
        QCOMPARE(button->text(), QStringLiteral("&Vérifier à l'écoute…"));
        // The ampersand before the V in the button's text makes this key its shortcut; the key is
        // sent to the main window, not to the button.
        QTest::keyClick(m_window.get(), Qt::Key_V, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->findChild<ListenWindow *>(), TimeoutMs);
        ListenWindow *first = m_window->findChild<ListenWindow *>();
        QVERIFY(first->isVisible());
        QVERIFY(!first->isModal());
        QVERIFY(first->isListening());
        // A second request while the window is open must find the existing one, so the count stays
        // at 1.
        button->click();
        QCOMPARE(m_window->findChildren<ListenWindow *>().size(), 1);
        QVERIFY(m_window->isEnabled()); // the main window stays usable
    }

    // The system's default input first, then each input; the choice is
    // remembered in the settings and used the next time.
    void inputChoiceRemembered()
    {
        ListenWindow *window = openListening(Kesta23Entry, QStringLiteral("kesta23"));
        QVERIFY(window);
        auto *inputs = child<QComboBox>(window, QStringLiteral("cbEntree"));
        // The default entry, then the two devices of the fake input.
        QCOMPARE(inputs->count(), 3);
        QCOMPARE(inputs->itemText(0),
                 QStringLiteral("Entrée par défaut du système (Entrée ligne)"));
        QCOMPARE(m_factory.last->startedWith, QByteArray());
        inputs->setCurrentIndex(1);
        // Changing the index from code does not emit activated, which Qt keeps for a choice made
        // by the user, so it is emitted by hand.
        emit inputs->activated(1);
        QCOMPARE(m_factory.last->startedWith, QByteArray("a"));
        QCOMPARE(QSettings(m_home->settingsFile(), QSettings::IniFormat)
                     .value(ListenWindow::InputKey)
                     .toByteArray(),
                 QByteArray("a"));
        window->close();
        // The closed window is deleted from the event loop. Without this wait the next opening
        // could find the old one, and the stored choice would not be tested.
        QTRY_VERIFY(!m_window->findChild<ListenWindow *>());

        window = openListening(Kesta23Entry, QStringLiteral("kesta23"));
        QCOMPARE(child<QComboBox>(window, QStringLiteral("cbEntree"))->currentIndex(), 1);
        QCOMPARE(m_factory.last->startedWith, QByteArray("a"));
    }

    // A refused or failing input says why in the window, never blocks it, and
    // a recording can still be checked.
    void inputFailures()
    {
        m_factory.refusal = QStringLiteral("L'entrée audio « Micro » est occupée.");
        ListenWindow *window = openListening(Kesta26Entry, QStringLiteral("kesta26"));
        QVERIFY(!window->isListening());
        QVERIFY2(window->statusText().startsWith(m_factory.refusal),
                 qPrintable(window->statusText()));
        QVERIFY(window->statusText().contains(QStringLiteral("Ouvrir un enregistrement")));
        auto *listen = child<QPushButton>(window, QStringLiteral("btnArreterEcoute"));
        QCOMPARE(listen->text(), QStringLiteral("É&couter"));

        // Cleared on the live input and not on the factory: the factory would still refuse, so
        // listening again shows that the window reuses the input it has.
        m_factory.last->refusal.clear();
        listen->click();
        QVERIFY(window->isListening());
        QCOMPARE(listen->text(), QStringLiteral("&Arrêter"));
        // The failure is reported within this call, so the window's state is checked straight
        // after, without waiting.
        m_factory.last->fail(QStringLiteral("L'entrée audio « Entrée ligne » a disparu."));
        QVERIFY(!window->isListening());
        QCOMPARE(window->statusText(),
                 QStringLiteral("L'entrée audio « Entrée ligne » a disparu."));
        QCOMPARE(listen->text(), QStringLiteral("É&couter"));
    }

    // An input that takes its time to open: the window says so and answers
    // meanwhile; « Arrêter » gives up on it, and once it opens the window
    // listens.
    void inputOpensLater()
    {
        ListenWindow *window = openListening(Kesta26Entry, QStringLiteral("kesta26"));
        QVERIFY(window->isListening()); // opened at once
        m_factory.last->opensLater = true;
        auto *listen = child<QPushButton>(window, QStringLiteral("btnArreterEcoute"));
        QVERIFY(window->startListening());
        QVERIFY(m_factory.last->isOpening());
        QCOMPARE(window->statusText(), QStringLiteral("Ouverture de l'entrée audio…"));
        QCOMPARE(listen->text(), QStringLiteral("&Arrêter"));
        listen->click();
        QVERIFY(!window->isListening());
        QVERIFY(!m_factory.last->isOpening());
        QCOMPARE(window->statusText(), QStringLiteral("Écoute arrêtée."));
        QCOMPARE(listen->text(), QStringLiteral("É&couter"));

        listen->click();
        QVERIFY(window->isListening());
        QCOMPARE(window->statusText(), QStringLiteral("Ouverture de l'entrée audio…"));
        m_factory.last->opened();
        QVERIFY(m_factory.last->isRecording());
        QCOMPARE(window->statusText(), QStringLiteral("Écoute de « Entrée ligne »…"));
        QTRY_VERIFY(window->listenedSeconds() > 0.2);
    }

    // What the input hears is compared with the page; the verdict is kept
    // once in the journal, with the page's values as what was expected, and
    // a screen reader reads it from the verdict's name.
    void liveVerdictJournaledOnce_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("conforming");
        QTest::newRow("KESTA23, right tone") << Kesta23Entry << QStringLiteral("kesta23") << true;
        QTest::newRow("KESTA23, wrong tone") << Kesta23Entry << QStringLiteral("kesta23") << false;
        QTest::newRow("KESTA26, right text") << Kesta26Entry << QStringLiteral("kesta26") << true;
        QTest::newRow("KESTA37, wrong text") << Kesta37Entry << QStringLiteral("kesta37") << false;
    }
    void liveVerdictJournaledOnce()
    {
        QFETCH(int, entry);
        QFETCH(QString, prefix);
        QFETCH(bool, conforming);
        openPage(entry);
        if (entry == Kesta23Entry) {
            // The page's first tone is 1 kHz, after a silent input (the
            // module not yet keyed).
            m_factory.sound = std::vector<float>(size_t(2 * Rate), 0.0f);
            // The wrong tone is 200 Hz above the 1000 Hz expected, far from any doubt about
            // rounding.
            const std::vector<float> tone = sine(conforming ? 1000.0 : 1200.0, 4.0);
            m_factory.sound.insert(m_factory.sound.end(), tone.begin(), tone.end());
        } else {
            // The KESTA26 message field has no prefix in its name, while the KESTA37 one has.
            QWidget *message = m_window->findChild<QWidget *>(
                prefix == QLatin1String("kesta26") ? QStringLiteral("mmoTexte")
                                                   : QStringLiteral("kesta37_mmoTexte"));
            QTest::keyClicks(message, QStringLiteral("TEST DE N0CALL"));
            // The wrong text differs in its last letter alone, so a single character is enough to
            // refuse it.
            m_factory.sound = keyed(conforming ? QStringLiteral("TEST DE N0CALL")
                                               : QStringLiteral("TEST DE N0CALM"),
                                    Keyer::emittedToneHz(800), 20);
        }
        ListenWindow *window = openListening(entry, prefix);
        QVERIFY(window->isListening());
        QTRY_COMPARE_WITH_TIMEOUT(hearings().size(), 1, TimeoutMs);
        const JournalEntry heard = hearings().first();
        QCOMPARE(heard.record.hearing.conforms, conforming);
        QCOMPARE(heard.record.hearing.input, QStringLiteral("Entrée ligne"));
        QVERIFY(!heard.record.hearing.fromFile);
        // The entry must hold the settings of the page it was checked against. The page is found
        // by its name, the upper-case prefix after "jsp".
        QVERIFY(
            heard.profile ==
            m_window->findChild<ModulePage *>(QStringLiteral("jsp") + prefix.toUpper())->profile());
        QVERIFY2(window->verdictText().contains(heard.record.hearing.verdict),
                 qPrintable(window->verdictText()));
        // The wording and the stored flag must agree, in both directions.
        QCOMPARE(heard.record.hearing.verdict.startsWith(QStringLiteral("Conforme")), conforming);
        auto *verdict = child<QLabel>(window, QStringLiteral("lblVerdict"));
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(verdict);
        QVERIFY(spoken->text(QAccessible::Name).contains(heard.record.hearing.verdict));

        // More sound, same run: no second entry.
        QTest::qWait(500);
        QCOMPARE(hearings().size(), 1);
    }

    // A recording is checked in place of the input; what is not a WAV file is
    // refused with a message naming it, and nothing is journaled.
    void recording()
    {
        QTemporaryDir dir;
        const auto [wav, junk] = recordings(dir);
        QVERIFY(!wav.isEmpty());
        QWidget *message = m_window->findChild<QWidget *>(QStringLiteral("mmoTexte"));
        openPage(Kesta26Entry);
        QTest::keyClicks(message, QStringLiteral("N0CALL/B"));

        ListenWindow *window = openListening(Kesta26Entry, QStringLiteral("kesta26"));
        QVERIFY(!window->decodeFile(junk));
        QVERIFY2(window->statusText().contains(QStringLiteral("notes.wav")),
                 qPrintable(window->statusText()));
        QVERIFY(hearings().isEmpty());

        QVERIFY(window->decodeFile(wav));
        QVERIFY(!window->isListening());
        QTRY_VERIFY_WITH_TIMEOUT(!window->isReadingFile(), TimeoutMs);
        QVERIFY2(window->verdictText().startsWith(QStringLiteral("Conforme")),
                 qPrintable(window->verdictText()));
        const QList<JournalEntry> entries = hearings();
        QCOMPARE(entries.size(), 1);
        QVERIFY(entries.first().record.hearing.fromFile);
        QCOMPARE(entries.first().record.hearing.input, wav);
        QCOMPARE(entries.first().record.hearing.text, QStringLiteral("N0CALL/B"));
    }

    // The page's values as they are now: a speed changed while the window
    // is open is the one checked.
    void followsThePage()
    {
        openPage(Kesta26Entry);
        QTest::keyClicks(m_window->findChild<QWidget *>(QStringLiteral("mmoTexte")),
                         QStringLiteral("N0CALL"));
        // The 20 seconds of silence, and the one keyed() adds, hold the message back until the
        // speed has been changed below.
        m_factory.sound =
            quiet(20) + keyed(QStringLiteral("N0CALL"), Keyer::emittedToneHz(800), 25);
        ListenWindow *window = openListening(Kesta26Entry, QStringLiteral("kesta26"));
        child<QSpinBox>(m_window.get(), QStringLiteral("kesta26_edtVitesse"))->setValue(25);
        QTRY_COMPARE_WITH_TIMEOUT(hearings().size(), 1, TimeoutMs);
        const JournalRecord::Hearing heard = hearings().first().record.hearing;
        QVERIFY2(heard.conforms, qPrintable(heard.verdict));
        QVERIFY2(heard.verdict.contains(QStringLiteral("réglé : 25")), qPrintable(heard.verdict));
        // The journal entry also keeps the new speed, not the one the page had when the window was
        // opened.
        QCOMPARE(hearings().first().profile.timing.wordsPerMinute, 25);
        QVERIFY(window->verdictText().contains(QStringLiteral("réglé : 25")));
    }

    // « Envoyer » starts a new check: a verdict reached since the last
    // refresh goes with the old one, journaled before it begins. The message
    // is heard in one block, and the page sent right after it.
    void verdictKeptWhenSent()
    {
        openPage(Kesta26Entry);
        QTest::keyClicks(m_window->findChild<QWidget *>(QStringLiteral("mmoTexte")),
                         QStringLiteral("N0CALL"));
        m_factory.sound = keyed(QStringLiteral("N0CALL"), Keyer::emittedToneHz(800), 20) + quiet(5);
        m_factory.samplesATick = qint64(m_factory.sound.size());
        auto *page = m_window->findChild<ModulePage *>(QStringLiteral("jspKESTA26"));
        QVERIFY(page);
        m_factory.soundEnded = [page] { emit page->sentToModule(); };
        ListenWindow *window = openListening(Kesta26Entry, QStringLiteral("kesta26"));
        QTRY_VERIFY_WITH_TIMEOUT(
            window->statusText().contains(QStringLiteral("nouvelle vérification")), TimeoutMs);
        QTest::qWait(3 * ListenWindow::RefreshIntervalMs);
        const QList<JournalEntry> kept = hearings();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().record.hearing.text, QStringLiteral("N0CALL"));
        QVERIFY2(kept.first().record.hearing.conforms,
                 qPrintable(kept.first().record.hearing.verdict));
    }

    // Each identification is judged on its own and kept: a later one that
    // differs is in the journal too, and the window says it waits for the
    // next one. The screen reader is told once per verdict reached.
    void eachIdentificationKept()
    {
        openPage(Kesta26Entry);
        QTest::keyClicks(m_window->findChild<QWidget *>(QStringLiteral("mmoTexte")),
                         QStringLiteral("N0CALL"));
        const double hz = Keyer::emittedToneHz(800);
        // With the second keyed() puts first, 31 seconds of silence separate the two messages, so
        // they are judged as two; the closing 4 seconds let the second one end.
        m_factory.sound = keyed(QStringLiteral("N0CALL"), hz, 20) + quiet(30) +
                          keyed(QStringLiteral("N0CALM"), hz, 20) + quiet(4);
        ListenWindow *window = openListening(Kesta26Entry, QStringLiteral("kesta26"));
        auto *verdict = child<QLabel>(window, QStringLiteral("lblVerdict"));
        // Set up before the event loop delivers enough sound for a verdict, so both announcements
        // are counted.
        QSignalSpy told(window, &ListenWindow::announced);
        QTRY_COMPARE_WITH_TIMEOUT(hearings().size(), 2, TimeoutMs);
        // Time for an unwanted third entry or announcement to show up before the counts are
        // checked.
        QTest::qWait(300);
        // Kept within the same second: told apart by what was heard.
        QMap<QString, JournalRecord::Hearing> kept;
        // Sorted by heard text, so the checks do not depend on the order in which the journal
        // lists its entries.
        for (const JournalEntry &entry : hearings())
            kept.insert(entry.record.hearing.text, entry.record.hearing);
        QCOMPARE(kept.keys(), QStringList({"N0CALL", "N0CALM"}));
        QVERIFY2(kept.value("N0CALL").conforms, qPrintable(kept.value("N0CALL").verdict));
        QVERIFY(!kept.value("N0CALM").conforms);
        QVERIFY2(window->verdictText().startsWith(QStringLiteral("Dernier message : 1 différence")),
                 qPrintable(window->verdictText()));
        QVERIFY(window->verdictText().endsWith(QStringLiteral("en attente du prochain message")));
        QVERIFY(verdict->font().bold());
        QVERIFY2(verdict->accessibleName().contains(kept.value("N0CALM").verdict),
                 qPrintable(verdict->accessibleName()));
        QCOMPARE(told.size(), 2);
        // The heard strip is told like the sent one: each character's code.
        auto *heardStrip = child<QWidget>(window, QStringLiteral("stripEntendu"));
        // The letter M is in the second message and not in the one typed on the page, so its code
        // can come only from what was heard.
        QVERIFY2(heardStrip->accessibleDescription().contains(QStringLiteral("M : --")),
                 qPrintable(heardStrip->accessibleDescription()));
    }

    // « Surveiller »: each identification listed with its time and verdict,
    // the page's interval checked (one missing named), the next time shown,
    // each told once to a screen reader; an input that fails is started
    // again and the gap listed.
    void watch()
    {
        openPage(Kesta26Entry);
        auto *page = m_window->findChild<ModulePage *>(QStringLiteral("jspKESTA26"));
        Profile profile = page->profile();
        profile.message = QStringLiteral("F4ABC");
        profile.timing = {800, 20, 0, 1};
        page->applyProfile(profile);
        const double hz = Keyer::emittedToneHz(800);
        // keyed() starts with a second of silence: the messages start at 1,
        // 61 and 181 s; the one due at 121 s is missing; the third differs.
        const std::vector<float> id = keyed(QStringLiteral("F4ABC"), hz, 20);
        const std::vector<float> other = keyed(QStringLiteral("F4ABD"), hz, 20);
        const std::vector<float> sound = id + quiet(60.0 - double(id.size()) / Rate) + id +
                                         quiet(120.0 - double(id.size()) / Rate) + other +
                                         quiet(10);
        m_factory.sound.clear(); // silence until the watch is on
        ListenWindow *window = openListening(Kesta26Entry, QStringLiteral("kesta26"));
        auto *button = child<QPushButton>(window, QStringLiteral("btnSurveiller"));
        QAccessibleInterface *named = QAccessible::queryAccessibleInterface(button);
        QVERIFY(named->text(QAccessible::Name).startsWith(QStringLiteral("Surveiller")));
        QCOMPARE(named->actionInterface()
                     ->keyBindingsForAction(QAccessibleActionInterface::pressAction())
                     .value(0),
                 QStringLiteral("Alt+S"));
        QSignalSpy told(window, &ListenWindow::announced);
        // The offscreen platform keeps the main window active; a mnemonic
        // clicks after a short animation.
        QApplication::setActiveWindow(window);
        QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(window->isWatching());
        m_factory.last->sound = sound;
        auto *list = child<QListWidget>(window, QStringLiteral("lstSurveillance"));
        QVERIFY(list->isVisible());
        // The start, three identifications and the missing one.
        QTRY_COMPARE_WITH_TIMEOUT(window->watchLines().size(), 5, TimeoutMs);
        const QStringList lines = window->watchLines();
        QVERIFY2(lines.at(1).contains(QStringLiteral("« F4ABC »")), qPrintable(lines.at(1)));
        QVERIFY2(lines.at(1).contains(QStringLiteral("premier message")), qPrintable(lines.at(1)));
        QVERIFY2(lines.at(2).contains(QStringLiteral("À l'heure")), qPrintable(lines.at(2)));
        QVERIFY2(lines.at(3).contains(QStringLiteral("Identification manquante")),
                 qPrintable(lines.at(3)));
        QVERIFY2(lines.at(4).contains(QStringLiteral("« F4ABD »")) &&
                     lines.at(4).contains(QStringLiteral("1 différence")),
                 qPrintable(lines.at(4)));
        QVERIFY(list->item(3)->font().bold());
        QVERIFY(!list->item(2)->font().bold());
        QVERIFY2(window->nextExpectedText().contains(QStringLiteral("attendue à")),
                 qPrintable(window->nextExpectedText()));
        QVERIFY2(window->nextExpectedText().contains(QStringLiteral("2 différence(s)")),
                 qPrintable(window->nextExpectedText()));
        // One announcement per entry, never per character.
        QCOMPARE(told.size(), 4);
        QCOMPARE(told.at(3).at(0).toString(), lines.at(4));
        // The missing one is in the journal beside the three verdicts.
        QTRY_COMPARE_WITH_TIMEOUT(hearings().size(), 4, TimeoutMs);

        m_factory.last->fail(QStringLiteral("L'entrée audio « Entrée ligne » a disparu."));
        QVERIFY2(window->statusText().contains(QStringLiteral("reprendra")),
                 qPrintable(window->statusText()));
        QTRY_VERIFY_WITH_TIMEOUT(window->isListening(), TimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            window->watchLines().constLast().contains(QStringLiteral("Trou dans l'écoute")),
            TimeoutMs);
        QApplication::setActiveWindow(window);
        QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(!window->isWatching());
        QVERIFY(!list->isVisible());
    }

    // While a message is heard its verdict is provisional (not bold, not
    // kept); once the listening stops it says so, never « En écoute… ».
    void provisionalWhileHeard()
    {
        openPage(Kesta37Entry);
        QTest::keyClicks(m_window->findChild<QWidget *>(QStringLiteral("kesta37_mmoTexte")),
                         QStringLiteral("TEST DE N0CALL"));
        m_factory.sound = keyed(QStringLiteral("TEST DE N0CALL"), Keyer::emittedToneHz(800), 20);
        // Three quarters of the samples, leading silence included. After that not even silence is
        // delivered, so the message stays unfinished.
        m_factory.stallAt = qint64(m_factory.sound.size() * 3 / 4);
        ListenWindow *window = openListening(Kesta37Entry, QStringLiteral("kesta37"));
        auto *verdict = child<QLabel>(window, QStringLiteral("lblVerdict"));
        QTRY_VERIFY_WITH_TIMEOUT(window->verdictText().startsWith(QStringLiteral("En écoute… ")) &&
                                     window->verdictText().contains(QStringLiteral("TEST")),
                                 TimeoutMs);
        QVERIFY(!verdict->font().bold());
        // Enough ticks for a wrongly kept entry to appear, although no more sound is coming.
        QTest::qWait(500);
        QVERIFY(hearings().isEmpty());
        window->stopListening();
        QCOMPARE(window->statusText(), QStringLiteral("Écoute arrêtée."));
        QVERIFY2(window->verdictText().startsWith(QStringLiteral("Incomplet, l'écoute s'est "
                                                                 "arrêtée")),
                 qPrintable(window->verdictText()));
    }

    // A file that is refused leaves nothing of the last result on screen.
    void refusedFileClears()
    {
        QTemporaryDir dir;
        const auto [wav, junk] = recordings(dir);
        QVERIFY(!wav.isEmpty());
        openPage(Kesta26Entry);
        QTest::keyClicks(m_window->findChild<QWidget *>(QStringLiteral("mmoTexte")),
                         QStringLiteral("N0CALL/B"));
        ListenWindow *window = openListening(Kesta26Entry, QStringLiteral("kesta26"));
        QVERIFY(window->decodeFile(wav));
        QTRY_VERIFY_WITH_TIMEOUT(!window->isReadingFile(), TimeoutMs);
        QVERIFY(window->verdictText().startsWith(QStringLiteral("Conforme")));
        QVERIFY(!window->decodeFile(junk));
        QCOMPARE(window->verdictText(), QStringLiteral("Pas encore de verdict."));
        QCOMPARE(child<QLabel>(window, QStringLiteral("lblNiveau"))->text(),
                 QStringLiteral("pas d'écoute"));
        QCOMPARE(child<QLabel>(window, QStringLiteral("lblTexteDecode"))->text(), QString());
    }

    // A recording is read away from the window, with its progress and
    // « Annuler »; a name with control or bidi characters is shown escaped.
    void recordingInTheBackground()
    {
        QTemporaryDir dir;
        // U+202E makes the text after it display from right to left, so the extension seen could
        // differ from the real one. The file keeps the character in its name; the window must show
        // it as an escape.
        const QString wav = dir.filePath(QStringLiteral("long\u202eVAW.wav"));
        openPage(Kesta26Entry);
        // At 5 words a minute a dot lasts 240 ms in standard timing, and each E with the gap after
        // it four dots. 180 of them make nearly three minutes of sound, long enough to be still
        // reading when « Annuler » is pressed.
        Morse::Synthesiser sound(Morse::Keying(QString(180, QLatin1Char('E'))), 800, 5);
        QCOMPARE(WavFile::write(wav, sound), QString());
        ListenWindow *window = openListening(Kesta26Entry, QStringLiteral("kesta26"));
        QVERIFY(window->decodeFile(wav));
        QVERIFY(window->isReadingFile());
        auto *cancel = child<QPushButton>(window, QStringLiteral("btnAnnulerLecture"));
        QVERIFY(cancel->isVisible());
        QVERIFY(child<QWidget>(window, QStringLiteral("pbLectureEnregistrement"))->isVisible());
        QVERIFY(!window->statusText().contains(QChar(0x202E)));
        QVERIFY2(window->statusText().contains(QStringLiteral("\\u202e")),
                 qPrintable(window->statusText()));
        cancel->click();
        // Cancelling takes effect within the click, and nothing is kept of the part already read.
        QVERIFY(!window->isReadingFile());
        QVERIFY2(window->statusText().contains(QStringLiteral("annulée")),
                 qPrintable(window->statusText()));
        QCOMPARE(window->verdictText(), QStringLiteral("Pas encore de verdict."));
        QVERIFY(!cancel->isVisible());
        QVERIFY(hearings().isEmpty());
        // Read to its end, the result names the file escaped too.
        QVERIFY(window->decodeFile(wav));
        // The same file can be read again after a cancelled reading, this time to its end.
        QTRY_VERIFY_WITH_TIMEOUT(!window->isReadingFile(), TimeoutMs);
        QVERIFY2(window->statusText().startsWith(QStringLiteral("Enregistrement vérifié : ")),
                 qPrintable(window->statusText()));
        QVERIFY(!window->statusText().contains(QChar(0x202E)));
    }

    // A long message with one difference: the verdict says where; the text
    // wraps (the window does not grow); both strips show the difference.
    void differenceWhereItIs()
    {
        const QString sentText = QStringLiteral(
            "F4XYZ/R RELAIS DE LA COLLINE JN18 ENTREE 145.650 MHZ 10W HB9CV CTCSS 88.5 QRV TOUS "
            "LES SOIRS 73 DE F4XYZ");
        QString heardText = sentText;
        // Index 53 counts from 0, so this is the 54th character named in the verdict: the 1 of
        // 10W, which becomes 20W.
        heardText[53] = QLatin1Char('2');
        openPage(Kesta26Entry);
        QTest::keyClicks(m_window->findChild<QWidget *>(QStringLiteral("mmoTexte")), sentText);
        m_factory.sound = keyed(heardText, Keyer::emittedToneHz(800), 20) + quiet(4);
        ListenWindow *window = openListening(Kesta26Entry, QStringLiteral("kesta26"));
        // Taken before any verdict is shown, so a long text that widens the window is noticed.
        const int width = window->width();
        QTRY_COMPARE_WITH_TIMEOUT(hearings().size(), 1, TimeoutMs);
        QVERIFY2(window->verdictText().contains(QStringLiteral(
                     "1 différence dans le message, 54e caractère : « 2 » entendu au lieu de "
                     "« 1 » (… 145.650 MHZ [2]0W HB9CV CTC …)")),
                 qPrintable(window->verdictText()));
        QVERIFY2(window->width() <= width, qPrintable(QString::number(window->width())));
        auto *heardStrip = child<HeardStrip>(window, QStringLiteral("stripEntendu"));
        auto *sentStrip = child<KeyingStrip>(window, QStringLiteral("stripEnvoye"));
        // The strips scroll together, so the sent and heard characters can be compared one above
        // the other. An offset above 0 shows that they have moved on from the start of the
        // message.
        QCOMPARE(heardStrip->scrollOffset(), sentStrip->scrollOffset());
        QVERIFY(sentStrip->scrollOffset() > 0);
        // The sent character that differs is in view.
        const Morse::Keying keying(sentText);
        // The same index finds the differing character in the keying; its start is turned into a
        // position in the strip, which must fall within the visible width.
        const double x = sentStrip->xOf(keying.characters().at(53).start);
        QVERIFY2(x >= 0 && x < sentStrip->width(), qPrintable(QString::number(x)));

        // « Copier » puts the result on the clipboard; it has a key and a name.
        auto *copy = child<QPushButton>(window, QStringLiteral("btnCopierVerdict"));
        QCOMPARE(copy->text(), QStringLiteral("Co&pier"));
        QVERIFY(!copy->accessibleName().isEmpty());
        copy->click();
        // The copy holds both where the difference is and the whole text heard.
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("54e caractère")));
        QVERIFY(QGuiApplication::clipboard()->text().contains(heardText));
    }

    // Esc closes the window; it is told to screen readers as a window.
    void escapeAndRole()
    {
        ListenWindow *window = openListening(Kesta23Entry, QStringLiteral("kesta23"));
        // Asked of the accessibility interface, since that is what a screen reader uses.
        QCOMPARE(QAccessible::queryAccessibleInterface(window)->role(), QAccessible::Window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Escape);
        // The window is deleted after closing, from the event loop, so its absence is polled for.
        QTRY_VERIFY(!m_window->findChild<ListenWindow *>());
    }

    // The input list names the system's default as it is when listening
    // starts, not as it was when the window opened.
    void defaultInputNamedNow()
    {
        ListenWindow *window = openListening(Kesta23Entry, QStringLiteral("kesta23"));
        auto *inputs = child<QComboBox>(window, QStringLiteral("cbEntree"));
        QCOMPARE(inputs->itemText(0),
                 QStringLiteral("Entrée par défaut du système (Entrée ligne)"));
        // The default moves from the second device to the first on the input the window already
        // holds.
        m_factory.last->deviceList = {{"a", QStringLiteral("Micro"), true},
                                      {"b", QStringLiteral("Entrée ligne"), false}};
        window->stopListening();
        // Starting again is what refreshes the list: the name is checked without reopening the
        // window.
        QVERIFY(window->startListening());
        QCOMPARE(inputs->itemText(0), QStringLiteral("Entrée par défaut du système (Micro)"));
    }

    // KESTA23: the frequency in large digits, whatever the font's unit.
    void largeFrequency()
    {
        const QFont before = QApplication::font();
        QFont pixels = before;
        // A font set in pixels has a point size of -1 in Qt, so a large font worked out from the
        // point size alone would come out wrong.
        pixels.setPixelSize(13);
        QApplication::setFont(pixels);
        ListenWindow *window = openListening(Kesta23Entry, QStringLiteral("kesta23"));
        auto *frequency = child<QLabel>(window, QStringLiteral("lblFrequenceMesuree"));
        // QFontInfo gives the size in pixels whether the font was set in points or in pixels.
        const int big = QFontInfo(frequency->font()).pixelSize();
        // Restored before the check, because a failing check leaves the function and the later
        // tests would keep the changed font.
        QApplication::setFont(before);
        // At least three times the application's font, so 39 pixels here.
        QVERIFY2(big >= 3 * 13, qPrintable(QString::number(big)));
    }
};

QTEST_MAIN(tst_ListenWindow)
#include "tst_listenwindow.moc"
