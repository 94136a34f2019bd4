/*
 * Shows a Morse message as a strip and a duration, plays it and saves it as a WAV file. The
 * message field is turned into one keying, m_keying, which the strip, the duration, the player and
 * the file writer all share. A change of message, tone or speed stops the sound before the display
 * is renewed, while a change of hours or minutes only renews the duration text. While sound plays,
 * the player moves the strip's cursor; otherwise the strip follows the text cursor of the field.
 */
#include "MessagePreview.h"

#include "KeyerEncoding.h"
#include "KeyingStrip.h"
#include "MessageEdit.h"
#include "Messages.h"
#include "ModulePage.h"
#include "MorsePlayer.h"
#include "MorseSynthesiser.h"
#include "NumericField.h"
#include "WavFile.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

QString listenText()
{
    return MessagePreview::tr("É&couter");
}

QString stopText()
{
    return MessagePreview::tr("&Arrêter");
}

QString timingNote()
{
    return MessagePreview::tr(
        "L'aperçu suit le chronométrage PARIS standard ; le module manipule avec la "
        "cadence de son propre micrologiciel.");
}

// Characters of the field before the first one the module receives.
int leadingBlanks(const QString &text)
{
    return int(Keyer::trimmedSpan(text).start);
}

} // namespace

// The page owns this object as well as the widgets made here, and the fields passed in are used
// for as long as it lives.
MessagePreview::MessagePreview(QWidget *page, const QString &prefix, const Fields &fields,
                               const Places &places)
    : QObject(page), m_page(page), m_fields(fields)
{
    m_strip = new KeyingStrip(page);
    m_strip->setObjectName(prefix + QStringLiteral("_morse"));
    m_strip->setGeometry(places.strip);
    m_strip->setAccessibleName(tr("Manipulation Morse du message"));
    m_strip->setToolTip(tr("Le message en traits et en points.") + QLatin1Char(' ') + timingNote());

    m_duration = new QLabel(page);
    m_duration->setObjectName(prefix + QStringLiteral("_lblDureeMessage"));
    m_duration->setTextFormat(Qt::PlainText);
    m_duration->setWordWrap(true);
    m_duration->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_duration->setGeometry(places.duration);
    m_duration->setAccessibleName(tr("Durée du message"));

    m_listen = ModulePage::placeButton(page, prefix + QStringLiteral("_btnEcouter"), listenText(),
                                       QRect(places.listen, QSize(ListenWidth, ButtonHeight)));
    m_listen->setAccessibleName(tr("Écouter le message"));
    m_listen->setToolTip(tr("Écouter le message au ton et à la vitesse choisis.") +
                         QLatin1Char(' ') + timingNote());
    connect(m_listen, &QPushButton::clicked, this, &MessagePreview::listenClicked);

    m_save = ModulePage::placeButton(page, prefix + QStringLiteral("_btnWav"),
                                     tr("Enregistrer en &WAV…"),
                                     QRect(places.save, QSize(SaveWidth, ButtonHeight)));
    m_save->setAccessibleName(tr("Enregistrer le message en WAV"));
    m_save->setToolTip(tr("Enregistrer le son du message dans un fichier WAV (16 bits, mono, "
                          "48 kHz).") +
                       QLatin1Char(' ') + timingNote());
    connect(m_save, &QPushButton::clicked, this, &MessagePreview::saveClicked);

    connect(m_fields.message, &MessageEdit::textChanged, this, &MessagePreview::messageChanged);
    connect(m_fields.message, &MessageEdit::cursorPositionChanged, this,
            &MessagePreview::showTextCursor);
    for (NumericField *field : {m_fields.tone, m_fields.wordsPerMinute})
        connect(field, &QSpinBox::valueChanged, this, &MessagePreview::soundChanged);
    // Hours and minutes enter only the air time, not the sound, so changing them leaves playback
    // running.
    for (NumericField *field : {m_fields.hours, m_fields.minutes})
        connect(field, &QSpinBox::valueChanged, this, &MessagePreview::refresh);
    page->installEventFilter(this);
    // No signal has fired yet, so this first call builds the keying and fills the strip, the
    // duration and the button states from what the field already holds.
    messageChanged();
}

// Spontaneous hide events come from the window system, as when minimising, and are let through.
// The event is passed on to the base class in every case, so the page still handles it.
bool MessagePreview::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the page (not the window being minimised) ends the sound.
    if (watched == m_page && event->type() == QEvent::Hide && !event->spontaneous())
        stop();
    return QObject::eventFilter(watched, event);
}

void MessagePreview::stop()
{
    if (!isPlaying())
        return;
    // The player stops before setPlaying(false), which calls showTextCursor(); that one returns
    // early while isPlaying() is true.
    m_player->stop();
    setPlaying(false);
}

bool MessagePreview::isPlaying() const
{
    // The player does not exist until the first listen, so a null pointer means not playing.
    return m_player && m_player->isPlaying();
}

void MessagePreview::messageChanged()
{
    // Stops while m_keying still holds the old message, the one being played. The field already
    // has the new text at this point, so showTextCursor() may work out an index beyond the old
    // keying; its clamp keeps it in range.
    stop();
    m_keying = Morse::Keying(m_fields.message->toPlainText());
    m_strip->setKeying(m_keying);
    showTextCursor();
    refresh();
}

void MessagePreview::soundChanged()
{
    // The player was given its tone and speed when it started, so a new value is heard only at the
    // next listen.
    stop();
    refresh();
}

void MessagePreview::refresh()
{
    const int wpm = m_fields.wordsPerMinute->value();
    const int interval = Keyer::intervalMinutes(m_fields.hours->value(), m_fields.minutes->value());
    QString text = Morse::durationText(m_keying.units(), wpm);
    const QString airTime = Morse::airTimeText(m_keying.units(), wpm, interval);
    if (!airTime.isEmpty())
        text += QLatin1Char('\n') + airTime;
    m_duration->setText(text);
    // A screen reader hears the duration itself, not just what the label is;
    // the text already begins with its caption, said once.
    m_duration->setAccessibleName(QString(text).replace(QLatin1Char('\n'), QStringLiteral(" ; ")));
    m_strip->setAccessibleDescription(Morse::describe(m_keying, wpm));
    const bool something = !m_keying.isEmpty();
    // Stays enabled during playback because the same button stops the sound.
    m_listen->setEnabled(something || isPlaying());
    m_save->setEnabled(something);
}

void MessagePreview::showTextCursor()
{
    // The empty check also protects the clamp below, whose upper bound would otherwise be -1,
    // under its lower bound of 0.
    if (isPlaying() || m_keying.text().isEmpty())
        return; // the strip follows the sound, or has nothing to show
    const QString text = m_fields.message->toPlainText();
    // The keying leaves out the field's leading blanks, so they are subtracted: with 2 blanks,
    // text position 5 is character 3. A cursor within the blanks gives a negative index and shows
    // character 0; one after the last character shows the last.
    const int index = m_fields.message->textCursor().position() - leadingBlanks(text);
    m_strip->showCharacter(std::clamp(index, 0, int(m_keying.text().size()) - 1));
}

void MessagePreview::listenClicked()
{
    if (isPlaying()) {
        stop();
        return;
    }
    if (m_keying.isEmpty())
        return;
    // Created once and kept, so the two connections are made a single time; repeating them would
    // run playerFinished() several times for one ending.
    if (!m_player) {
        m_player = new MorsePlayer(this);
        connect(m_player, &MorsePlayer::positionChanged, m_strip, &KeyingStrip::setCursor);
        connect(m_player, &MorsePlayer::finished, this, &MessagePreview::playerFinished);
    }
    // An error text means that playback did not start: the button then keeps its listening label,
    // since setPlaying(true) is not reached.
    const QString error = m_player->play(m_keying, emittedTone(), m_fields.wordsPerMinute->value());
    if (!error.isEmpty()) {
        Messages::warning(m_page, error,
                          tr("La bande Morse, la durée et l'enregistrement en WAV restent "
                             "disponibles."));
        return;
    }
    setPlaying(true);
}

double MessagePreview::emittedTone() const
{
    // Both playback and the WAV file take their tone from here, so they sound at the same pitch.
    return Keyer::emittedToneHz(m_fields.tone->value());
}

void MessagePreview::playerFinished(const QString &error)
{
    // The button and the strip return to their idle state before any warning is shown.
    setPlaying(false);
    if (!error.isEmpty())
        Messages::warning(m_page, error);
}

void MessagePreview::setPlaying(bool playing)
{
    m_listen->setText(playing ? stopText() : listenText());
    m_listen->setAccessibleName(playing ? tr("Arrêter l'écoute") : tr("Écouter le message"));
    m_listen->setEnabled(playing || !m_keying.isEmpty());
    // The playback cursor is reset before showTextCursor() marks the character at the text cursor
    // again.
    m_strip->setCursor(playing ? 0 : -1);
    if (!playing)
        showTextCursor();
}

void MessagePreview::saveClicked()
{
    stop();
    if (m_keying.isEmpty())
        return;
    QFileDialog dialog(m_page, tr("Enregistrer le message en WAV"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(tr("Fichiers WAV (*.wav)"));
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    dialog.setDirectory(m_saveFolder.isEmpty() ? QDir::homePath() : m_saveFolder);
    dialog.selectFile(QStringLiteral("message.wav"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    // Kept once a file is chosen, even if writing then fails, so the next save opens in the same
    // folder.
    m_saveFolder = QFileInfo(path).absolutePath();

    Morse::Synthesiser sound(m_keying, emittedTone(), m_fields.wordsPerMinute->value());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString error = WavFile::write(path, sound);
    // Restored before either message, so that the wait cursor does not stay over it; each override
    // needs exactly one restore.
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty())
        Messages::warning(m_page, error);
    else
        Messages::information(
            m_page, tr("Message enregistré dans %1.").arg(QDir::toNativeSeparators(path)));
}
