#include "Controls.h"
#include "KeyingStrip.h"
#include "MessageEdit.h"
#include "ModalHelper.h"
#include "Morse.h"
#include "MorseSynthesiser.h"
#include "PortCatalog.h"
#include "SoundLoader.h"
#include "ufrmPrincipale.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QtEndian>

#include <memory>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Upper bound for a dialog, a mnemonic click or a start of sound to show up. The waits end as soon
// as their condition holds, so a large value costs time only when a test fails.
constexpr int ModalTimeoutMs = 30000;
// Long enough for any sound these tests play through the stand-in output.
constexpr int PlayTimeoutMs = 30000;

// An audio output that plays nothing: it pulls the samples on a timer, as a
// device would, keeps them, and says it is done when the source is.
class FakeOutput : public SoundOutput
{
public:
    // With TickMs this allows up to 4800 samples every 5 ms, or 960000 a second. At a rate of
    // 48000 Hz, for example, that is 100 ms of sound per tick, so a message is over well before
    // its real duration.
    static constexpr int SamplesATick = 4800;
    static constexpr int TickMs = 5;

    QString start(Source source, int sampleRate, Finished finished) override
    {
        // Must come before the new source is stored: a sound still running is ended first, its
        // callback is dropped, and it counts as one stop.
        stop();
        m_source = std::move(source);
        m_finished = std::move(finished);
        playedRate = sampleRate;
        // Each start records from scratch, while stop() leaves the samples in place so that a test
        // can read them afterwards.
        playedSound.clear();
        m_timer = std::make_unique<QTimer>();
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { pull(); });
        m_timer->start(TickMs);
        ++starts;
        return {};
    }
    void stop() override
    {
        // Counts only calls that cut a running sound. A stop while idle, or a sound that reaches
        // its end in pull(), leaves the count alone.
        if (m_timer)
            ++stops;
        m_timer.reset();
        // A sound that is stopped never reports that it finished; only pull() calls the callback,
        // when the source runs dry.
        m_finished = nullptr;
    }
    // The timer's existence is the whole playing state: start() creates it, and stop() or the end
    // of the source destroys it.
    bool isPlaying() const override { return m_timer != nullptr; }
    qint64 playedSamples() const override { return qint64(playedSound.size()); }

    std::vector<qint16> playedSound;
    int playedRate = 0;
    int starts = 0;
    int stops = 0;

private:
    // One tick of the pretend device. A chunk shorter than SamplesATick does not end the sound;
    // the end is the later tick on which the source gives 0 samples.
    void pull()
    {
        qint16 chunk[SamplesATick];
        const qint64 n = m_source(chunk, SamplesATick);
        playedSound.insert(playedSound.end(), chunk, chunk + n);
        if (n == 0) {
            m_timer.reset();
            // The callback is moved out and the timer already gone before the call, so the
            // callback sees isPlaying() false and may call stop() or start() without disturbing
            // what is running here.
            Finished finished = std::move(m_finished);
            if (finished)
                finished({});
        }
    }

    Source m_source;
    Finished m_finished;
    std::unique_ptr<QTimer> m_timer;
};

// Hands out the one FakeOutput the test looks at.
class FakeFactory : public SoundOutputFactory
{
public:
    // Ownership goes to the caller; `last` is only a borrowed pointer to the newest output. It
    // dangles once the owner destroys that output, which is why init() clears it before each test.
    std::unique_ptr<SoundOutput> createOutput() override
    {
        auto output = std::make_unique<FakeOutput>();
        last = output.get();
        return output;
    }
    FakeOutput *last = nullptr;
};

// Lets the expected labels show no-break spaces as underscores: "2,6_s" becomes 2,6, U+00A0, s.
// Every underscore is replaced, so the text cannot hold a real one.
QString nbsp(const char *text)
{
    return QString::fromUtf8(text).replace(QLatin1Char('_'), QChar(0x00A0));
}

} // namespace

// The preview controls of the ID keyer and mini repeater pages, in the main
// window.
class tst_MessagePreview : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TfrmPrincipale> m_window;
    FakeFactory m_factory;
    // Set by openPage(), and needed by control(), page() and messageEdit(), so a test opens its
    // page before it touches a control.
    QString m_prefix;

    template <typename T> T *child(const QString &name) const
    {
        // The leading :: is needed because this member template hides the global one of the same
        // name.
        return ::child<T>(m_window.get(), name);
    }
    template <typename T> T *control(const char *suffix) const
    {
        // Joins prefix and suffix with an underscore: "kesta26" and "btnWav" give
        // "kesta26_btnWav".
        return child<T>(m_prefix + QLatin1Char('_') + QLatin1String(suffix));
    }
    QWidget *page() const
    {
        return child<QWidget>(m_prefix == QLatin1String("kesta26") ? QStringLiteral("jspKESTA26")
                                                                   : QStringLiteral("jspKESTA37"));
    }
    // The editor does not go through control(): on the kesta26 page its name carries no prefix, on
    // the other page it does.
    MessageEdit *messageEdit() const
    {
        return child<MessageEdit>(m_prefix == QLatin1String("kesta26")
                                      ? QStringLiteral("mmoTexte")
                                      : QStringLiteral("kesta37_mmoTexte"));
    }
    QPushButton *listen() const { return control<QPushButton>("btnEcouter"); }
    QPushButton *save() const { return control<QPushButton>("btnWav"); }
    QLabel *duration() const { return control<QLabel>("lblDureeMessage"); }
    KeyingStrip *strip() const { return control<KeyingStrip>("morse"); }
    QTreeWidget *list() const { return child<QTreeWidget>(QStringLiteral("tvListe")); }

    void openPage(const QString &prefix)
    {
        m_prefix = prefix;
        const int entry = prefix == QLatin1String("kesta26") ? Kesta26Entry : Kesta37Entry;
        // The page is changed through the list, as a user would do it, and the visible editor
        // proves that the change took effect.
        list()->setCurrentItem(list()->topLevelItem(entry));
        QVERIFY(messageEdit()->isVisible());
    }

    // Plays through the stand-in output with the page's mnemonic.
    FakeOutput *startPlaying(const QString &text)
    {
        QTest::keyClicks(messageEdit(), text);
        QTest::keyClick(m_window.get(), Qt::Key_C, Qt::AltModifier);
        // The mnemonic clicks a moment later, as a press would.
        if (!QTest::qWaitFor([this] { return m_factory.last && m_factory.last->isPlaying(); },
                             ModalTimeoutMs)) {
            qWarning("« Écouter » did not start the sound");
            return nullptr;
        }
        return m_factory.last;
    }

    // Reads the page's own idea of its state from the button caption, independently of the output,
    // so that tests can check the two against each other.
    bool playing() const { return listen()->text() == QStringLiteral("&Arrêter"); }

private slots:
    // Runs once before the first init(), so the variable is set before any window exists and
    // before a first listen can bring in the audio libraries.
    void initTestCase()
    {
        // No sound server, whatever runs on this machine: the test plays
        // through a stand-in output or expects none at all.
        qputenv("PULSE_SERVER", "unix:/nonexistent/kesta-test-no-sound-server");
    }

    void init()
    {
        SoundLoader::setFactory(nullptr);
        m_factory.last = nullptr;
        m_window = std::make_unique<TfrmPrincipale>();
        m_window->setPortCatalog(PortCatalog(QMap<int, QString>{})); // no port of this machine
        m_window->show();
        // Active, for the buttons' mnemonics to reach them.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup()
    {
        // The window goes first, while the factory is still installed, and takes with it whatever
        // it holds before the next test. Qt Test calls this after a failed test too.
        m_window.reset();
        SoundLoader::setFactory(nullptr);
    }

    // The window starts without the audio libraries: they come with the
    // first « Écouter » (this runs first, before any test plays).
    void startsWithoutAudioLibraries()
    {
#ifdef Q_OS_WIN
        // Positive control: if the library that must be loaded were not found by name, the two
        // negative checks below would pass without proving anything. GetModuleHandleW only looks a
        // module up and does not load it.
        QVERIFY(::GetModuleHandleW(L"Qt6Widgets.dll"));
        QVERIFY(!::GetModuleHandleW(L"Qt6Multimedia.dll"));
        QVERIFY(!::GetModuleHandleW(L"kesta-sound.dll"));
#else
        // The kernel lists here each file mapped into the process, so a loaded shared library
        // shows up by its path. Qt Test runs the test functions in declaration order; a test that
        // plays sound placed before this one would break it.
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            QSKIP("no /proc/self/maps here");
        const QByteArray mapped = maps.readAll();
        QVERIFY(mapped.contains("libQt6Widgets"));
        QVERIFY(!mapped.contains("libQt6Multimedia"));
        QVERIFY(!mapped.contains("kesta-sound"));
#endif
    }

    // The new controls sit in free space: none overlaps a control of the
    // page, shown or hidden (the progress shows during an upload).
    void placesAndKeys_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QRect>("strip");
        QTest::addColumn<QRect>("listenPlace");
        QTest::addColumn<QRect>("savePlace");
        QTest::newRow("ID keyer") << QStringLiteral("kesta26") << QRect(8, 356, 569, 19)
                                  << QRect(368, 296, 73, 25) << QRect(448, 296, 129, 25);
        QTest::newRow("mini repeater") << QStringLiteral("kesta37") << QRect(8, 356, 569, 19)
                                       << QRect(192, 184, 73, 25) << QRect(192, 216, 129, 25);
    }
    void placesAndKeys()
    {
        QFETCH(QString, prefix);
        QFETCH(QRect, strip);
        QFETCH(QRect, listenPlace);
        QFETCH(QRect, savePlace);
        openPage(prefix);
        // The local variable from QFETCH hides the method of the same name, hence this-> here and
        // below.
        QCOMPARE(this->strip()->geometry(), strip);
        QCOMPARE(listen()->geometry(), listenPlace);
        QCOMPARE(save()->geometry(), savePlace);
        QCOMPARE(listen()->text(), QStringLiteral("É&couter"));
        QCOMPARE(save()->text(), QStringLiteral("Enregistrer en &WAV…"));

        const QList<QWidget *> added = {this->strip(), duration(), listen(), save()};
        for (QWidget *w : added) {
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
            // A widget's geometry is in its parent's coordinates, so the checks against the page's
            // rectangle and its direct children make sense only if the page is the parent.
            QCOMPARE(w->parentWidget(), page());
            QVERIFY(page()->rect().contains(w->geometry()));
            for (QWidget *other : page()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                // The four new controls are compared with the page's other children, not with one
                // another; their mutual places rest on the exact rectangles above. On the first
                // page, for example, the listen button covers x 368 to 440 and the save button
                // starts at 448.
                if (added.contains(other))
                    continue;
                QVERIFY2(!w->geometry().intersects(other->geometry()),
                         qPrintable(QStringLiteral("%1 overlaps %2 %3")
                                        .arg(w->objectName(), other->metaObject()->className(),
                                             other->objectName())));
            }
        }
        for (QPushButton *b : {listen(), save()}) {
            // Without a focus policy, a click on these buttons leaves the keyboard focus where it
            // was.
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
            QVERIFY(b->toolTip().contains(QStringLiteral("PARIS")));
        }
        QVERIFY(this->strip()->toolTip().contains(QStringLiteral("PARIS")));
    }

    // The strip, the duration and the buttons follow the text, the speed and
    // the interval as they change.
    void followsTheFields_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("wpm");
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("units");
        QTest::addColumn<QString>("label");
        // PARIS is 31 units of letters plus 4 gaps of 3, so 43; the spaces around it add nothing.
        // A unit lasts 1.2 s / WPM, here 0.06 s, which gives 2.58 s, shown as 2,6. Over 15
        // minutes, 2.58 / 900 is 0.29 %, shown as 0,3.
        QTest::newRow("ID keyer, PARIS, 15 min")
            << QStringLiteral("kesta26") << QStringLiteral("  PARIS ") << 20 << 0 << 15 << 43
            << nbsp("Durée du message_: 2,6_s_à_20_WPM\nsoit 0,3_% du temps d'émission");
        // Lower case counts like upper case, and two spaces make one word gap of 7 units: 43 + 7 +
        // 43 = 93. At 0.12 s a unit that is 11.16 s. With an interval of zero the label has no
        // second line.
        QTest::newRow("repeater, two words at 10, no interval")
            << QStringLiteral("kesta37") << QStringLiteral("paris  paris") << 10 << 0 << 0 << 93
            << nbsp("Durée du message_: 11,2_s_à_10_WPM");
        // 93 units of 0.24 s make 22.32 s, and 22.32 / 3600 is 0.62 %, shown as 0,6.
        QTest::newRow("ID keyer, at 5, 1 h")
            << QStringLiteral("kesta26") << QStringLiteral("PARIS PARIS") << 5 << 1 << 0 << 93
            << nbsp("Durée du message_: 22,3_s_à_5_WPM\nsoit 0,6_% du temps d'émission");
        // Spaces alone are no message: 0 units, both buttons disabled, and no share of airtime
        // although an interval is set.
        QTest::newRow("repeater, empty")
            << QStringLiteral("kesta37") << QStringLiteral("   ") << 20 << 0 << 15 << 0
            << nbsp("Durée du message_: 0,0_s_à_20_WPM");
    }
    void followsTheFields()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, text);
        QFETCH(int, wpm);
        QFETCH(int, hours);
        QFETCH(int, minutes);
        QFETCH(int, units);
        QFETCH(QString, label);
        openPage(prefix);
        // A newly opened page has no text yet, so there is nothing to play or save.
        QVERIFY(!listen()->isEnabled());
        QVERIFY(!save()->isEnabled());

        QTest::keyClicks(messageEdit(), text);
        control<QSpinBox>("edtVitesse")->setValue(wpm);
        control<QSpinBox>("edtHeure")->setValue(hours);
        control<QSpinBox>("edtMinute")->setValue(minutes);
        QCOMPARE(strip()->keying().units(), units);
        QCOMPARE(duration()->text(), label);
        // A screen reader says the caption once, then the duration.
        QCOMPARE(duration()->accessibleName(),
                 QString(label).replace(QLatin1Char('\n'), QStringLiteral(" ; ")));
        QCOMPARE(strip()->accessibleDescription(), Morse::describe(Morse::Keying(text), wpm));
        QCOMPARE(listen()->isEnabled(), units > 0);
        QCOMPARE(save()->isEnabled(), units > 0);
        // The whole label is shown, whatever it wraps into.
        QVERIFY(duration()->heightForWidth(duration()->width()) <= duration()->height());
    }

    // Offscreen there is no audio output: « Écouter » says so and the page
    // carries on.
    void listenWithoutAudio_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("ID keyer") << QStringLiteral("kesta26");
        QTest::newRow("mini repeater") << QStringLiteral("kesta37");
    }
    void listenWithoutAudio()
    {
        QFETCH(QString, prefix);
        openPage(prefix);
        QTest::keyClicks(messageEdit(), QStringLiteral("CQ"));
        // Filled in by the handler through references, so both must outlive the wait below; a
        // title that is no longer empty is the sign that the box came up.
        QString title;
        QString message;
        ModalHelper::answerNext(
            [&](QWidget *box) {
                title = box->windowTitle();
                message = ModalHelper::messageText(box);
                ModalHelper::clickButton(box, QStringLiteral("OK"));
            },
            ModalTimeoutMs);
        // A mnemonic clicks its button a moment later, as a press would.
        QTest::keyClick(m_window.get(), Qt::Key_C, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(title, QStringLiteral("Avertissement"), ModalTimeoutMs);
        QVERIFY2(message.contains(QStringLiteral("Aucune sortie audio")), qPrintable(message));
        QVERIFY(!playing());
        QVERIFY(listen()->isEnabled());
        // Asked again, the same answer.
        ModalHelper::answerNext(
            [](QWidget *box) { ModalHelper::clickButton(box, QStringLiteral("OK")); },
            ModalTimeoutMs);
        // click() runs the button's handler directly, unlike the mnemonic, so the result can be
        // checked right after it without a wait.
        listen()->click();
        QVERIFY(!playing());
        // -1 is the strip's value for no cursor.
        QCOMPARE(strip()->cursor(), -1.0);
    }

    // The sound is the message at the page's tone and speed, the cursor
    // follows it, and the button comes back once it is over.
    void playsToTheEnd_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("ID keyer") << QStringLiteral("kesta26");
        QTest::newRow("mini repeater") << QStringLiteral("kesta37");
    }
    void playsToTheEnd()
    {
        QFETCH(QString, prefix);
        // Has to be in place before startPlaying(), which waits for an output made by this
        // factory.
        SoundLoader::setFactory(&m_factory);
        openPage(prefix);
        control<QSpinBox>("edtTonalite")->setValue(3000);
        control<QSpinBox>("edtVitesse")->setValue(50);
        QList<double> cursor;
        FakeOutput *output = startPlaying(QStringLiteral("CQ DE F1ABC"));
        QVERIFY(output);
        QVERIFY(playing());
        QCOMPARE(listen()->accessibleName(), QStringLiteral("Arrêter l'écoute"));
        QTimer watch;
        // Notes the cursor every 10 ms while the wait below runs the event loop. Entries of -1 may
        // appear before the first movement and after the end.
        connect(&watch, &QTimer::timeout, this, [&] { cursor << strip()->cursor(); });
        watch.start(10);
        QTRY_VERIFY_WITH_TIMEOUT(!playing(), PlayTimeoutMs);
        watch.stop();

        // What the module emits for 3000 Hz: 500000 / 166 µs, 3012.0 Hz.
        Morse::Synthesiser expected(Morse::Keying(QStringLiteral("CQ DE F1ABC")), 500000.0 / 166,
                                    50);
        std::vector<qint16> samples(size_t(expected.sampleCount()));
        // The expected sound is read in one call, while the output pulled its own in chunks of
        // 4800. The exact comparison below therefore also checks that the chunk size leaves no
        // trace in the samples.
        expected.read(samples.data(), expected.sampleCount());
        QCOMPARE(output->playedRate, Morse::SampleRate);
        QVERIFY(output->playedSound == samples);

        // The cursor moved forward while it played, and is gone after.
        while (!cursor.isEmpty() && cursor.last() < 0)
            cursor.removeLast();
        QVERIFY(!cursor.isEmpty() && cursor.last() > 0);
        // Once the trailing -1 entries are removed, a sorted list means that the cursor never went
        // back. It also catches a cursor that vanished midway, since a -1 after a positive value
        // breaks the order.
        QVERIFY(std::is_sorted(cursor.cbegin(), cursor.cend()));
        QCOMPARE(strip()->cursor(), -1.0);
        QCOMPARE(listen()->text(), QStringLiteral("É&couter"));
    }

    // What stops the sound: « Arrêter », a change of text, tone or speed, the
    // page left, « Envoyer ». The interval changes nothing that is heard.
    void whatStops_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("stops");
        // Two pages with six stopping actions and the interval each: 14 rows, named for instance
        // "kesta26, typing".
        for (const QString &prefix : {QStringLiteral("kesta26"), QStringLiteral("kesta37")}) {
            const QByteArray p = prefix.toLatin1();
            for (const char *a : {"Alt+A", "typing", "tone", "speed", "other page", "Envoyer"})
                QTest::addRow("%s, %s", p.constData(), a) << prefix << QString::fromUtf8(a) << true;
            QTest::addRow("%s, interval", p.constData())
                << prefix << QStringLiteral("interval") << false;
        }
    }
    void whatStops()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, action);
        QFETCH(bool, stops);
        SoundLoader::setFactory(&m_factory);
        openPage(prefix);
        // Long enough to still play when the action comes.
        control<QSpinBox>("edtVitesse")->setValue(5);
        // Each CQ is 27 units, so three with two word gaps make 95 units, or 22.8 s of sound at
        // 0.24 s a unit.
        FakeOutput *output = startPlaying(QStringLiteral("CQ CQ CQ"));
        QVERIFY(output);

        if (action == QLatin1String("Alt+A")) {
            QTest::keyClick(m_window.get(), Qt::Key_A, Qt::AltModifier);
            // Only the mnemonic needs a wait, since it clicks its button a moment later. The other
            // actions must have stopped the sound by the time their call returns.
            QTRY_VERIFY_WITH_TIMEOUT(!output->isPlaying(), ModalTimeoutMs);
        } else if (action == QLatin1String("typing")) {
            QTest::keyClicks(messageEdit(), QStringLiteral("X"));
        } else if (action == QLatin1String("tone")) {
            control<QSpinBox>("edtTonalite")->setValue(900);
        } else if (action == QLatin1String("speed")) {
            control<QSpinBox>("edtVitesse")->setValue(6);
        } else if (action == QLatin1String("other page")) {
            list()->setCurrentItem(list()->topLevelItem(Kesta15Entry));
        } else if (action == QLatin1String("Envoyer")) {
            // The port chooser comes up: cancel it, then close the warning.
            std::function<void(QWidget *)> answer = [&answer](QWidget *modal) {
                // The handler tells the two boxes apart by their buttons. One with Cancel is the
                // first: it is cancelled and the handler arms itself again. One without gets OK
                // and ends the chain. The handler refers to itself by reference, so it has to stay
                // in scope until click() below has run both boxes.
                if (!ModalHelper::clickButton(modal, QStringLiteral("Cancel"))) {
                    ModalHelper::clickButton(modal, QStringLiteral("OK"));
                    return;
                }
                ModalHelper::answerNext(answer, ModalTimeoutMs);
            };
            ModalHelper::answerNext(answer, ModalTimeoutMs);
            control<QPushButton>("btnEnvoyer")->click();
        } else if (action == QLatin1String("interval")) {
            control<QSpinBox>("edtMinute")->setValue(30);
        }
        QCOMPARE(output->isPlaying(), !stops);
        QCOMPARE(playing(), !stops);
        // Exactly one stop shows that the action cut the sound once. A sound that had simply run
        // out would leave 0 here, so the row cannot pass by the message ending on its own.
        QCOMPARE(output->stops, stops ? 1 : 0);
        if (stops)
            QCOMPARE(strip()->cursor(), -1.0);
    }

    // « Enregistrer en WAV… » writes the sound through the file dialog.
    void saveWav_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("ID keyer") << QStringLiteral("kesta26");
        QTest::newRow("mini repeater") << QStringLiteral("kesta37");
    }
    void saveWav()
    {
        QFETCH(QString, prefix);
        openPage(prefix);
        QTest::keyClicks(messageEdit(), QStringLiteral("PARIS"));
        control<QSpinBox>("edtTonalite")->setValue(1200);
        control<QSpinBox>("edtVitesse")->setValue(25);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("id.wav"));

        QString suggested;
        QString confirmation;
        ModalHelper::answerNext(
            [&](QWidget *modal) {
                auto *dialog = qobject_cast<QFileDialog *>(modal);
                QVERIFY(dialog);
                // Read before selectFile() replaces the selection; value(0) gives an empty string
                // if nothing is selected.
                suggested = dialog->selectedFiles().value(0);
                // Armed before the dialog is accepted, because the confirmation box follows from
                // that.
                ModalHelper::answerNext(
                    [&](QWidget *box) {
                        confirmation = ModalHelper::messageText(box);
                        ModalHelper::clickButton(box, QStringLiteral("OK"));
                    },
                    ModalTimeoutMs);
                dialog->selectFile(path);
                // accept() is protected in QFileDialog but public in QDialog, hence the cast;
                // being virtual, the call still reaches the file dialog's override.
                static_cast<QDialog *>(dialog)->accept(); // QFileDialog's own, checks and all
            },
            ModalTimeoutMs);
        QTest::keyClick(m_window.get(), Qt::Key_W, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!confirmation.isEmpty(), ModalTimeoutMs);

        QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("message.wav"));
        QVERIFY2(confirmation.contains(QStringLiteral("id.wav")), qPrintable(confirmation));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        // PARIS is 43 units, and at 25 WPM a unit is 1.2 / 25 = 0.048 s, so the file holds 2.064 s
        // of sound.
        const qint64 count = Morse::sampleAt(43, 25, Morse::SampleRate);
        // A 44-byte WAV header, then 2 bytes for each 16-bit sample of a single channel.
        QCOMPARE(wav.size(), 44 + 2 * count);
        // The last 4 bytes of the header, at offset 40, give the size of the sample data in bytes,
        // in little-endian order.
        QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 40), quint32(2 * count));
        // The page's speed and the tone the module emits for 1200 Hz (500000 / 416 µs).
        Morse::Synthesiser expected(Morse::Keying(QStringLiteral("PARIS")), 500000.0 / 416, 25);
        std::vector<qint16> samples(static_cast<size_t>(count));
        expected.read(samples.data(), count);
        // Samples are decoded explicitly as little-endian, as WAV stores them, so the comparison
        // holds whatever the byte order of the machine.
        for (qint64 i = 0; i < count; ++i)
            QCOMPARE(qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * i), samples[size_t(i)]);
    }
};

// Supplies a main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(tst_MessagePreview)
#include "tst_messagepreview.moc"
