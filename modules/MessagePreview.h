#pragma once

#include "KeyerControls.h"
#include "Morse.h"

#include <QObject>
#include <QPoint>
#include <QRect>

class KeyingStrip;
class MessageEdit;
class MorsePlayer;
class QLabel;
class QPushButton;
class QWidget;

// What a keyer page shows of its message before anything is sent: the keying
// strip (<prefix>_morse), the message's duration and share of the interval
// (<prefix>_lblDureeMessage), « Écouter » / « Arrêter » (<prefix>_btnEcouter)
// and « Enregistrer en WAV… » (<prefix>_btnWav). All of it follows the
// message, tone and speed fields as they change, in the standard PARIS timing.
//
// The sound stops when the text, the tone or the speed change (press
// « Écouter » again to hear the new message), when the page is hidden and
// when the page calls stop() (before an upload). Nothing about audio is
// loaded before the first « Écouter ».
class MessagePreview : public QObject
{
    Q_OBJECT
public:
    // The page's fields the preview reads: the message, tone, speed and
    // interval of the keyer controls.
    using Fields = KeyerControls::Fields;
    // Where the new controls go on the page.
    struct Places
    {
        QRect strip;
        QRect duration;
        QPoint listen;
        QPoint save;
    };

    MessagePreview(QWidget *page, const QString &prefix, const Fields &fields,
                   const Places &places);

    void stop();
    bool isPlaying() const;

    // The keying of the message as the fields hold it now.
    const Morse::Keying &keying() const { return m_keying; }

    static constexpr int ListenWidth = 73;
    static constexpr int SaveWidth = 129;
    static constexpr int ButtonHeight = 25;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void messageChanged();
    void soundChanged();
    void refresh();
    void showTextCursor();
    void listenClicked();
    void saveClicked();
    void setPlaying(bool playing);
    void playerFinished(const QString &error);
    // The tone the module really emits for the page's tone: it keys whole
    // microseconds of half-period (3000 Hz on the page sounds at 3012.0 Hz).
    double emittedTone() const;

    QWidget *m_page;
    Fields m_fields;
    Morse::Keying m_keying;
    KeyingStrip *m_strip = nullptr;
    QLabel *m_duration = nullptr;
    QPushButton *m_listen = nullptr;
    QPushButton *m_save = nullptr;
    MorsePlayer *m_player = nullptr; // made on the first « Écouter »
    QString m_saveFolder;            // where the last WAV file went
};
