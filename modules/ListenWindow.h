#pragma once

#include "Profile.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class HeardStrip;
class KeyingStrip;
class Listening;
class ModulePage;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class SoundInput;

// « Vérifier à l'écoute »: listens to a module's audio output (through the
// sound card, or a recording) and says whether it does what its page says.
// One window per page, not modal. The expected values are the page's, taken
// when a listening starts; the logic lives in Listening, this only shows it.
//
// The window listens to the chosen input as soon as it opens (the choice is
// remembered); « Arrêter » stops, « Écouter » starts again. A verdict is kept
// in the journal once per listening, when it is settled.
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

    // Decodes a WAV file in place of the input (« Ouvrir un enregistrement… »
    // without its file dialog). False with the reason shown when unreadable.
    bool decodeFile(const QString &path);
    // Starts listening to the chosen input; false with the reason shown.
    bool startListening();
    void stopListening();
    bool isListening() const;

    QString verdictText() const;
    // Sound taken in by the listening or recording under way.
    double listenedSeconds() const;
    QString statusText() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fillInputs();
    void inputChosen();
    void listenClicked();
    void openRecording();
    void begin(int sampleRate);
    void refresh();
    void showVerdict();
    void keepInJournal();
    void setStatus(const QString &text);
    void inputFailed(const QString &error);
    QString number(double value, int decimals) const;
    QString settingsFile() const;

    QPointer<ModulePage> m_page;
    Profile m_expected;
    std::unique_ptr<Listening> m_listening;
    std::unique_ptr<SoundInput> m_input;
    QString m_source; // the input's description or the file's path
    bool m_fromFile = false;
    bool m_journaled = false;
    QString m_lastVerdict;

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
    QPushButton *m_listen = nullptr;
    QPushButton *m_openFile = nullptr;
    QTimer *m_refreshTimer = nullptr;
};
