#pragma once

#include "KeyerControls.h"
#include "ModulePage.h"

class DecimalField;
class MessageEdit;
class MessagePreview;
class QProgressBar;
class NumericField;
class RadioGroup;

namespace Keyer {
struct RepeaterSettings;
}

// KESTA37 mini repeater: its identification message, tone, speed and
// repetition interval, the "K" beep and the squelch delay, uploaded in five
// frames after a wake-up frame.
class Kesta37Page : public ModulePage
{
    // Kept names: kesta37_btnEnvoyerClick. The rest is in Qt's style.
    Q_OBJECT
public:
    explicit Kesta37Page(QWidget *parent = nullptr);

    SerialLink *link() const override { return m_link; }
    Module module() const override { return Module::Kesta37; }
    Profile profile() const override;
    void applyProfile(const Profile &profile) override;

    void kesta37_btnEnvoyerClick();

private:
    KeyerControls::Fields keyerFields() const;
    // The parameters as the fields hold them now.
    Keyer::RepeaterSettings settings() const;

    SerialLink *m_link = nullptr;
    MessageEdit *m_texte = nullptr;
    NumericField *m_tonalite = nullptr;
    RadioGroup *m_kBeep = nullptr;
    NumericField *m_heure = nullptr;
    NumericField *m_minute = nullptr;
    DecimalField *m_squelch = nullptr;
    NumericField *m_vitesse = nullptr;
    QPushButton *m_envoyer = nullptr;
    QWidget *m_lblEnvoi = nullptr;
    QProgressBar *m_pbEnvoi = nullptr;
    MessagePreview *m_preview = nullptr;
};
