#pragma once

#include "ModulePage.h"

class MessageEdit;
class MessagePreview;
class QDoubleSpinBox;
class QProgressBar;
class QSpinBox;
class RadioGroup;

namespace Keyer {
struct RepeaterSettings;
}

// KESTA37 mini repeater: its identification message, tone, speed and
// repetition interval, the "K" beep and the squelch delay, uploaded in five
// frames after a wake-up frame.
class Kesta37Page : public ModulePage
{
    Q_OBJECT
public:
    explicit Kesta37Page(QWidget *parent = nullptr);

    SerialLink *link() const override { return m_link; }

    void kesta37_btnEnvoyerClick();

private:
    // The parameters as the fields hold them now.
    Keyer::RepeaterSettings settings() const;

    SerialLink *m_link = nullptr;
    MessageEdit *m_texte = nullptr;
    QSpinBox *m_tonalite = nullptr;
    RadioGroup *m_kBeep = nullptr;
    QSpinBox *m_heure = nullptr;
    QSpinBox *m_minute = nullptr;
    QDoubleSpinBox *m_squelch = nullptr;
    QSpinBox *m_vitesse = nullptr;
    QPushButton *m_envoyer = nullptr;
    QWidget *m_lblEnvoi = nullptr;
    QProgressBar *m_pbEnvoi = nullptr;
    MessagePreview *m_preview = nullptr;
};
