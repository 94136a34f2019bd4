#include "Controls.h"
#include "Journal.h"
#include "KeyerEncoding.h"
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
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr int TimeoutMs = 30000;
constexpr int Rate = 48000;

// An audio input that records nothing: on a timer it hands out the samples
// the test gave it, fast, then silence; it can be made to refuse or to fail.
class FakeInput : public SoundInput
{
public:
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
        m_timer.reset();
        m_block = nullptr;
        m_failed = nullptr;
    }
    bool isRecording() const override { return m_timer != nullptr; }
    int sampleRate() const override { return m_rate; }
    QString deviceDescription() const override { return QStringLiteral("Entrée ligne"); }

    // Fails as a device that went away does.
    void fail(const QString &reason)
    {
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

private:
    void tick()
    {
        std::vector<float> chunk(size_t(SamplesATick), 0.0f);
        for (qint64 i = 0; i < SamplesATick && position < qint64(sound.size()); ++i)
            chunk[size_t(i)] = sound[size_t(position++)];
        const Block block = m_block;
        block(chunk.data(), SamplesATick);
    }

    Block m_block;
    Failed m_failed;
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
        last = input.get();
        return input;
    }
    FakeInput *last = nullptr;
    std::vector<float> sound;
    QString refusal;
};

std::vector<float> sine(double hz, double seconds, float amplitude = 0.5f)
{
    std::vector<float> samples(size_t(seconds * Rate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * float(std::sin(2 * std::numbers::pi * hz * double(i) / Rate));
    return samples;
}

// A keyed message as the module sends it, in floats.
std::vector<float> keyed(const QString &text, double hz, int wpm)
{
    Morse::Synthesiser sound(Morse::Keying(text), hz, wpm);
    std::vector<qint16> samples(size_t(sound.sampleCount()));
    sound.read(samples.data(), sound.sampleCount());
    std::vector<float> out(size_t(Rate), 0.0f); // a second of silence first
    for (qint16 s : samples)
        out.push_back(float(s) / 32768.0f);
    return out;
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

    ListenWindow *openListening(int entry, const QString &prefix)
    {
        openPage(entry);
        child<QPushButton>(m_window.get(), prefix + QStringLiteral("_btnVerifier"))->click();
        return m_window->findChild<ListenWindow *>();
    }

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
        qputenv("PULSE_SERVER", "unix:/nonexistent/kesta-test-no-sound-server");
        SoundLoader::setInputFactory(&m_factory);
    }

    void init()
    {
        m_factory.sound.clear();
        m_factory.refusal.clear();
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
        m_window.reset();
        m_home.reset();
    }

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
        QTest::keyClick(m_window.get(), Qt::Key_V, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->findChild<ListenWindow *>(), TimeoutMs);
        ListenWindow *first = m_window->findChild<ListenWindow *>();
        QVERIFY(first->isVisible());
        QVERIFY(!first->isModal());
        QVERIFY(first->isListening());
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
        QCOMPARE(inputs->count(), 3);
        QCOMPARE(inputs->itemText(0),
                 QStringLiteral("Entrée par défaut du système (Entrée ligne)"));
        QCOMPARE(m_factory.last->startedWith, QByteArray());
        inputs->setCurrentIndex(1);
        emit inputs->activated(1);
        QCOMPARE(m_factory.last->startedWith, QByteArray("a"));
        QCOMPARE(QSettings(m_home->settingsFile(), QSettings::IniFormat)
                     .value(ListenWindow::InputKey)
                     .toByteArray(),
                 QByteArray("a"));
        window->close();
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

        m_factory.last->refusal.clear();
        listen->click();
        QVERIFY(window->isListening());
        QCOMPARE(listen->text(), QStringLiteral("&Arrêter"));
        m_factory.last->fail(QStringLiteral("L'entrée audio « Entrée ligne » a disparu."));
        QVERIFY(!window->isListening());
        QCOMPARE(window->statusText(),
                 QStringLiteral("L'entrée audio « Entrée ligne » a disparu."));
        QCOMPARE(listen->text(), QStringLiteral("É&couter"));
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
            const std::vector<float> tone = sine(conforming ? 1000.0 : 1200.0, 4.0);
            m_factory.sound.insert(m_factory.sound.end(), tone.begin(), tone.end());
        } else {
            QWidget *message = m_window->findChild<QWidget *>(
                prefix == QLatin1String("kesta26") ? QStringLiteral("mmoTexte")
                                                   : QStringLiteral("kesta37_mmoTexte"));
            QTest::keyClicks(message, QStringLiteral("TEST DE N0CALL"));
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
        QVERIFY(
            heard.profile ==
            m_window->findChild<ModulePage *>(QStringLiteral("jsp") + prefix.toUpper())->profile());
        QCOMPARE(window->verdictText(), heard.record.hearing.verdict);
        QCOMPARE(window->verdictText().startsWith(QStringLiteral("Conforme")), conforming);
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
        const QString wav = dir.filePath(QStringLiteral("id.wav"));
        QWidget *message = m_window->findChild<QWidget *>(QStringLiteral("mmoTexte"));
        openPage(Kesta26Entry);
        QTest::keyClicks(message, QStringLiteral("N0CALL/B"));
        Morse::Synthesiser sound(Morse::Keying(QStringLiteral("N0CALL/B")),
                                 Keyer::emittedToneHz(800), 20);
        QCOMPARE(WavFile::write(wav, sound), QString());
        const QString junk = dir.filePath(QStringLiteral("notes.wav"));
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a sound at all, just some text that is long enough");
        f.close();

        ListenWindow *window = openListening(Kesta26Entry, QStringLiteral("kesta26"));
        QVERIFY(!window->decodeFile(junk));
        QVERIFY2(window->statusText().contains(QStringLiteral("notes.wav")),
                 qPrintable(window->statusText()));
        QVERIFY(hearings().isEmpty());

        QVERIFY(window->decodeFile(wav));
        QVERIFY(!window->isListening());
        QVERIFY2(window->verdictText().startsWith(QStringLiteral("Conforme")),
                 qPrintable(window->verdictText()));
        const QList<JournalEntry> entries = hearings();
        QCOMPARE(entries.size(), 1);
        QVERIFY(entries.first().record.hearing.fromFile);
        QCOMPARE(entries.first().record.hearing.input, wav);
        QCOMPARE(entries.first().record.hearing.text, QStringLiteral("N0CALL/B"));
    }
};

QTEST_MAIN(tst_ListenWindow)
#include "tst_listenwindow.moc"
