#pragma once

#include "Profile.h"

#include <QString>

class MessageEdit;
class ModulePage;
class QLabel;
class QProgressBar;
class NumericField;
class QWidget;
class RadioGroup;
class QByteArray;

// Controls the ID keyer and mini repeater pages both carry, built in one place.
namespace KeyerControls {

// The message controls: the caption, the blue counter of characters left
// (right edge at x = 577), the field and the blue caption of allowed
// characters. Returns the field; the counter follows it.
MessageEdit *addMessage(QWidget *page, const QString &editName, const QString &counterName);

// "N caractères disponibles".
QString remainingText(int remaining);

// The "Tonalité en Hz" box (<prefix>_gboTonalite) with its field
// (<prefix>_edtTonalite, 800 to 3000 by 100) and "Hz" caption. Returns the field.
NumericField *addToneBox(QWidget *page, const QString &prefix, int x, int y);

// The "'K' Beep" group (<prefix>_gboKBeep): "Inactif" (0, chosen), "Actif" (1).
RadioGroup *addKBeep(QWidget *page, const QString &prefix, int x, int y);

// "Envoi en cours..." (<prefix>_lblEnvoi) and the progress bar
// (<prefix>_pbEnvoi, 0 to `steps`, named « Progression de l'envoi »), both
// hidden until an upload runs.
QLabel *addProgressLabel(QWidget *page, const QString &prefix);
QProgressBar *addProgressBar(QWidget *page, const QString &prefix, int steps);

// Ties the interval and speed fields to their captions and tells their units
// and bounds.
void describeTiming(QLabel *hoursCaption, NumericField *hours, QLabel *minutesCaption,
                    NumericField *minutes, QLabel *speedCaption, NumericField *wordsPerMinute);

// The message block of the page's text, or an empty block after telling the
// user that there is nothing to send.
QByteArray messageBlock(QWidget *page, const MessageEdit *message);

// The fields both keyer pages carry, read into a profile and set from one.
struct Fields
{
    MessageEdit *message = nullptr;
    NumericField *tone = nullptr;
    NumericField *wordsPerMinute = nullptr;
    NumericField *hours = nullptr;
    NumericField *minutes = nullptr;
    RadioGroup *kBeep = nullptr;

    void readInto(Profile &profile) const;
    void apply(const Profile &profile) const;
};

// What a keyer upload sent: the message as it was at the press (its text
// frames go first), with the parameters as the fields held them when the
// parameter frame was built (the user may change them during the pauses).
class SentProfile
{
public:
    explicit SentProfile(const ModulePage &page);
    // Call when the parameter frame is built.
    void takeParameters();
    Profile profile() const { return m_sent; }

private:
    const ModulePage &m_page;
    Profile m_sent;
};

} // namespace KeyerControls
