#pragma once

#include "Profile.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class HeardStrip;
class KeyingStrip;
class Listening;
class ModulePage;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class SoundInput;
class Watch;

// « Vérifier à l'écoute »: listens to a module's audio output (through the
// sound card, or a recording) and says whether it does what its page says.
// One window per page, not modal. The expected values are the page's as they
// are now: the window follows the page while it is open, and a send to the
// module starts a new check. The logic lives in Listening, this only shows it.
//
// The window listens to the chosen input as soon as it opens (the choice is
// remembered); « Arrêter » stops, « Écouter » starts again. Each message
// heard (each identification) is judged on its own and kept in the journal
// once complete; while one is being heard its verdict is shown as provisional.
// A recording is read in blocks away from the window's thread, with its
// progress and « Annuler ».
//
// « Surveiller » (keyers) watches for hours: each identification is listed
// with its time and verdict, the repetition interval of the page is checked,
// and the next one's time is shown; an input that fails is started again and
// the gap is listed. The logic lives in Watch.
class ListenWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int SampleRate = 48000;
    static constexpr int RefreshIntervalMs = 100;
    // The settings key of the chosen input (empty: the system's default).
    static constexpr const char *InputKey = "listen/input";

    // Opens the page's window, or raises it when open.
    static ListenWindow *open(ModulePage *page);

    explicit ListenWindow(ModulePage *page);
    ~ListenWindow() override;

    // Starts checking a WAV file in place of the input (« Ouvrir un
    // enregistrement… » without its file dialog). False with the reason shown
    // when it cannot be read; otherwise it is read in the background
    // (isReadingFile()) and its verdict is shown when it ends.
    bool decodeFile(const QString &path);
    bool isReadingFile() const;
    // « Annuler »: stops reading the file; nothing of it is judged.
    void cancelFile();
    // Starts listening to the chosen input, without waiting for it to open
    // (the status says so meanwhile); false with the reason shown when it is
    // refused at once.
    bool startListening();
    void stopListening();
    // Listening, or opening the input to listen.
    bool isListening() const;
    // The page changed or was sent: the next check compares with it.
    void followPage();

    QString verdictText() const;
    // Sound taken in by the listening or recording under way.
    double listenedSeconds() const;
    QString statusText() const;
    // The result as « Copier » puts it on the clipboard.
    QString resultText() const;
    // « Surveiller »: whether the listening watches each identification.
    void setWatching(bool on);
    bool isWatching() const { return m_watching; }
    // The lines of the watch's list, oldest first, and its next expected time.
    QStringList watchLines() const;
    QString nextExpectedText() const;

signals:
    // A verdict was reached and told to a screen reader (the verdict label's
    // name changed): once per verdict, never per character heard.
    void announced(const QString &verdict);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct FileJob;

    void fillInputs();
    void updateDefaultInput();
    void inputChosen();
    void listenClicked();
    void openRecording();
    void begin(int sampleRate, bool live);
    void clearResult();
    void pageSent();
    void refresh();
    void showVerdict();
    void showStrips();
    void keepJudgements();
    void fileRead();
    void copyResult();
    void setStatus(const QString &text);
    void inputFailed(const QString &error);
    // Opens the chosen input; `started` is told once (empty when recording).
    void startInput(const std::function<void(const QString &error)> &started);
    void inputStarted(const QString &error);
    void restartInput();
    void newWatch(bool live);
    void showWatch();
    QString settingsFile() const;

    QPointer<ModulePage> m_page;
    Profile m_expected;
    std::unique_ptr<Listening> m_listening;
    std::unique_ptr<SoundInput> m_input;
    std::unique_ptr<FileJob> m_job;
    int m_jobSerial = 0;
    QString m_source; // the input's description or the file's path
    bool m_fromFile = false;
    QString m_lastVerdict;
    bool m_announce = false; // a verdict was reached and is still to be told
    QString m_heardDescription;

    QComboBox *m_inputs = nullptr;
    QProgressBar *m_levelBar = nullptr;
    QLabel *m_level = nullptr;
    QLabel *m_frequency = nullptr; // KESTA23
    QLabel *m_nearest = nullptr;   // KESTA23
    KeyingStrip *m_sent = nullptr; // keyers
    HeardStrip *m_heard = nullptr; // keyers
    QLabel *m_text = nullptr;      // keyers
    QLabel *m_measured = nullptr;  // keyers
    QLabel *m_verdict = nullptr;
    QLabel *m_status = nullptr;
    QProgressBar *m_fileProgress = nullptr;
    QPushButton *m_cancelFile = nullptr;
    QPushButton *m_listen = nullptr;
    QPushButton *m_openFile = nullptr;
    QPushButton *m_copy = nullptr;
    QTimer *m_refreshTimer = nullptr;

    bool m_watching = false;
    std::unique_ptr<Watch> m_watch;
    QDateTime m_lostSince; // a watched input failed then; invalid: it did not
    QTimer *m_restartTimer = nullptr;
    QPushButton *m_watchButton = nullptr; // keyers
    QListWidget *m_watchList = nullptr;
    QLabel *m_nextDue = nullptr;
};
