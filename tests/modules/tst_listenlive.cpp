#include "Controls.h"
#include "Journal.h"
#include "KeyerEncoding.h"
#include "ListenWindow.h"
#include "Morse.h"
#include "MorseSynthesiser.h"
#include "PortCatalog.h"
#include "RuntimeFolder.h"
#include "TemporaryMemory.h"
#include "ufrmPrincipale.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>
#include <QtEndian>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr int Rate = 48000;
constexpr int ServerStartMs = 15000;
constexpr int CommandMs = 15000;
// Playing, recording and deciding, on a loaded machine.
constexpr int VerdictTimeoutMs = 90000;

// A WAV file of 16-bit mono samples at Rate.
bool writeWav(const QString &path, const std::vector<qint16> &samples)
{
    // The four underscores hold the place of the RIFF size, known once the samples are in and then
    // written over them at offset 4.
    QByteArray bytes("RIFF____WAVEfmt ");
    const auto le32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    };
    const auto le16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        bytes.append(b, 2);
    };
    // The format chunk: 16 bytes long, PCM, one channel, 48000 frames a second, 96000 bytes a
    // second, 2 bytes a frame, 16 bits a sample.
    le32(16);
    le16(1);
    le16(1);
    le32(Rate);
    le32(Rate * 2);
    le16(2);
    le16(16);
    bytes.append("data");
    le32(quint32(samples.size() * 2));
    for (qint16 s : samples)
        le16(quint16(s));
    // The RIFF size leaves out the tag and the size field themselves. The header takes 44 bytes,
    // so 24000 samples give a file of 48044 bytes and a size of 48036.
    qToLittleEndian(quint32(bytes.size() - 8), bytes.data() + 4);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// The verification window listening for real: a silent sound server of the
// test's own (a null sink, and a source made from its monitor as the default
// input, since Qt does not list monitor sources), a generated module sound
// played into the sink, and the window's verdict read.
class tst_ListenLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RuntimeFolder> m_runtime;
    QProcess m_server;
    std::unique_ptr<TemporaryMemory> m_home;
    std::unique_ptr<TfrmPrincipale> m_window;

    // True when the command ends normally with code 0 within CommandMs. A failed start, a timeout,
    // a crash and a non-zero code all count as failure; quiet drops the warning where failure is
    // expected, as while polling the server.
    bool run(const QString &program, const QStringList &arguments, bool quiet = false)
    {
        QProcess p;
        p.start(program, arguments);
        if (!p.waitForFinished(CommandMs) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0) {
            if (!quiet)
                qWarning("%s %s: %s", qPrintable(program), qPrintable(arguments.join(' ')),
                         p.readAllStandardError().constData());
            // Matters after a timeout: the process must have ended before p is destroyed. On one
            // already finished it does nothing.
            p.kill();
            p.waitForFinished();
            return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (pulseaudio.isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("paplay")).isEmpty())
            QSKIP("pulseaudio and pulseaudio-utils are not installed");
        m_runtime = std::make_unique<RuntimeFolder>();
        QVERIFY(m_runtime->isValid());
        QFile::setPermissions(m_runtime->path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qunsetenv("PULSE_SERVER");
        // The server's own files (cookie, state) in the private folder too.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_runtime->path());
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(pulseaudio,
                       {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                        QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--log-level=error"),
                        QStringLiteral("--load=module-null-sink sink_name=line"),
                        QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1")});
        if (!m_server.waitForStarted(ServerStartMs))
            QSKIP("pulseaudio does not start");
        const QString pactl = QStringLiteral("pactl");
        bool up = false;
        for (QElapsedTimer t; !t.isValid() || t.elapsed() < ServerStartMs;) {
            if (!t.isValid())
                t.start();
            if (m_server.state() != QProcess::Running)
                break;
            if ((up = run(pactl, {QStringLiteral("info")}, true)))
                break;
            QTest::qWait(200);
        }
        if (!up)
            QSKIP("pulseaudio does not answer");
        QVERIFY(
            run(pactl, {QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                        QStringLiteral("master=line.monitor"), QStringLiteral("source_name=mic"),
                        QStringLiteral("source_properties=device.description=LineIn")}));
        QVERIFY(run(pactl, {QStringLiteral("set-default-source"), QStringLiteral("mic")}));
        // An input that gives no sound at all: a source fed from a pipe that
        // nobody writes. Added before the sound library first lists the
        // inputs, which it may not do again in time for a window.
        QVERIFY(
            run(pactl, {QStringLiteral("load-module"), QStringLiteral("module-pipe-source"),
                        QStringLiteral("source_name=dead"),
                        QStringLiteral("file=") + m_runtime->path() + QStringLiteral("/dead.fifo"),
                        QStringLiteral("format=s16le"), QStringLiteral("rate=48000"),
                        QStringLiteral("channels=1"),
                        QStringLiteral("source_properties=device.description=Dead")}));
    }

    void cleanupTestCase()
    {
        // A window still open goes before the server it records from.
        m_window.reset();
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(CommandMs)) {
                m_server.kill();
                m_server.waitForFinished();
            }
        }
        // Released after the server has ended, since the server's HOME is inside it.
        m_runtime.reset();
    }

    void init()
    {
        m_home = std::make_unique<TemporaryMemory>();
        m_window = std::make_unique<TfrmPrincipale>();
        m_home->attach(*m_window);
        m_window->setPortCatalog(PortCatalog(QMap<int, QString>{}));
        m_window->show();
    }

    void cleanup()
    {
        // The window was attached to the temporary memory, so it is destroyed first.
        m_window.reset();
        m_home.reset();
    }

    // The expected verdict comes from comparing the two texts: B against P must not conform, while
    // the empty pair of the tone row is equal and must conform.
    void verdictFromTheInput_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("played");
        QTest::newRow("KESTA26, the message sent")
            << Kesta26Entry << QStringLiteral("N0CALL/B") << QStringLiteral("N0CALL/B");
        QTest::newRow("KESTA26, another message")
            << Kesta26Entry << QStringLiteral("N0CALL/B") << QStringLiteral("N0CALL/P");
        QTest::newRow("KESTA23, 1 kHz") << Kesta23Entry << QString() << QString();
    }
    void verdictFromTheInput()
    {
        QFETCH(int, entry);
        QFETCH(QString, message);
        QFETCH(QString, played);
        auto *list = m_window->findChild<QTreeWidget *>(QStringLiteral("tvListe"));
        list->setCurrentItem(list->topLevelItem(entry));
        std::vector<qint16> samples(size_t(Rate / 2), 0); // half a second of silence
        QString prefix = QStringLiteral("kesta23");
        if (entry == Kesta26Entry) {
            prefix = QStringLiteral("kesta26");
            QTest::keyClicks(m_window->findChild<QWidget *>(QStringLiteral("mmoTexte")), message);
            Morse::Synthesiser sound(Morse::Keying(played), Keyer::emittedToneHz(800), 20);
            const size_t at = samples.size();
            // Grown before data() is taken, because resizing may move the buffer; the message is
            // then written just after the silence.
            samples.resize(at + size_t(sound.sampleCount()));
            sound.read(samples.data() + at, sound.sampleCount());
        } else {
            // The page's first tone, 1 kHz, for three seconds.
            for (int i = 0; i < 3 * Rate; ++i)
                samples.push_back(qint16(16384 * std::sin(2 * std::numbers::pi * 1000 * i / Rate)));
        }
        samples.resize(samples.size() + size_t(3 * Rate), 0); // the pause after
        const QString wav = m_home->filePath(QStringLiteral("played.wav"));
        QVERIFY(writeWav(wav, samples));

        m_window->findChild<QPushButton *>(prefix + QStringLiteral("_btnVerifier"))->click();
        ListenWindow *window = m_window->findChild<ListenWindow *>();
        QVERIFY(window);
        QVERIFY2(window->isListening(), qPrintable(window->statusText()));
        // Once the input gives sound, play into the sink.
        QTRY_VERIFY_WITH_TIMEOUT(window->listenedSeconds() > 0.2, VerdictTimeoutMs);
        // Played while the event loop runs: the window takes the sound as it comes.
        QProcess player;
        player.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        player.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("line"), wav});
        QVERIFY(player.waitForStarted(CommandMs));

        // Opens the journal afresh on each call, so an entry the window has written since the last
        // poll is found.
        const auto hearings = [&] {
            QList<JournalEntry> found;
            for (const JournalEntry &e : Journal(m_home->journalFolder()).entries()) {
                if (e.record.kind == JournalRecord::Kind::Heard)
                    found << e;
            }
            return found;
        };
        QTRY_COMPARE_WITH_TIMEOUT(hearings().size(), 1, VerdictTimeoutMs);
        const JournalEntry heard = hearings().first();
        QCOMPARE(heard.record.hearing.input, QStringLiteral("LineIn"));
        const bool same = message == played;
        QVERIFY2(heard.record.hearing.conforms == same, qPrintable(heard.record.hearing.verdict));
        // The verdict kept is the one shown (between two messages, framed as
        // the last one's, waiting for the next).
        QVERIFY2(window->verdictText().contains(heard.record.hearing.verdict),
                 qPrintable(window->verdictText()));
        if (entry == Kesta26Entry)
            QCOMPARE(heard.record.hearing.text, played);
        else
            QVERIFY(std::abs(heard.record.hearing.toneHz - 1000.0) < 0.5);
        // The verdict can come while the player is still in the closing silence, so the player is
        // given time to finish and its exit code is checked last.
        window->stopListening();
        QTRY_VERIFY_WITH_TIMEOUT(player.state() == QProcess::NotRunning, VerdictTimeoutMs);
        QCOMPARE(player.exitCode(), 0);
    }

    // An input that is there but gives nothing: a source fed from a pipe
    // that nobody writes gives no sound at all; a source the user suspended
    // never opens (Qt's PulseAudio source waited for it without end), and
    // the window does not wait for it either. The window says which, is not
    // left listening, and listens again once the input is back.
    void inputGivesNothing_data()
    {
        QTest::addColumn<bool>("suspended");
        QTest::addColumn<QString>("said");
        QTest::newRow("a source that gives no sound")
            << false << QStringLiteral("L'entrée audio « Dead » n'a donné aucun son en 10 s");
        QTest::newRow("a suspended source")
            << true << QStringLiteral("L'entrée audio « LineIn » ne s'ouvre pas en 3 s");
    }
    void inputGivesNothing()
    {
        QFETCH(bool, suspended);
        QFETCH(QString, said);
        const QString pactl = QStringLiteral("pactl");
        if (suspended)
            QVERIFY(run(pactl, {QStringLiteral("suspend-source"), QStringLiteral("mic"),
                                QStringLiteral("1")}));
        const auto resume = qScopeGuard([&] {
            if (suspended)
                run(pactl,
                    {QStringLiteral("suspend-source"), QStringLiteral("mic"), QStringLiteral("0")});
        });
        auto *list = m_window->findChild<QTreeWidget *>(QStringLiteral("tvListe"));
        list->setCurrentItem(list->topLevelItem(Kesta23Entry));
        m_window->findChild<QPushButton *>(QStringLiteral("kesta23_btnVerifier"))->click();
        ListenWindow *window = m_window->findChild<ListenWindow *>();
        QVERIFY(window);
        if (suspended) {
            // Never waited for: the click came back before the source was
            // given up on (the window froze for 3 s), the window saying
            // that it opens it.
            QVERIFY2(window->statusText() == QStringLiteral("Ouverture de l'entrée audio…"),
                     qPrintable(window->statusText()));
            QVERIFY(window->isListening());
        }
        auto *inputs = window->findChild<QComboBox *>(QStringLiteral("cbEntree"));
        if (!suspended) {
            QVERIFY(inputs->findText(QStringLiteral("Dead")) >= 0);
            inputs->setCurrentIndex(inputs->findText(QStringLiteral("Dead")));
            emit inputs->activated(inputs->currentIndex());
        }
        QTRY_VERIFY2_WITH_TIMEOUT(window->statusText().contains(said),
                                  qPrintable(window->statusText()), VerdictTimeoutMs);
        QVERIFY(!window->isListening());

        // The input back, « Écouter » listens again.
        if (suspended) {
            QVERIFY(run(pactl, {QStringLiteral("suspend-source"), QStringLiteral("mic"),
                                QStringLiteral("0")}));
        } else {
            inputs->setCurrentIndex(inputs->findText(QStringLiteral("LineIn")));
            QVERIFY(inputs->currentIndex() >= 0);
        }
        window->findChild<QPushButton *>(QStringLiteral("btnArreterEcoute"))->click();
        QVERIFY2(window->isListening(), qPrintable(window->statusText()));
        QTRY_VERIFY_WITH_TIMEOUT(window->listenedSeconds() > 0.2, VerdictTimeoutMs);
        window->stopListening();
    }
};

QTEST_MAIN(tst_ListenLive)
#include "tst_listenlive.moc"
