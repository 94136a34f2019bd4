#pragma once

#include "KeyerControls.h"
#include "ModulePage.h"

class MessageEdit;
class MessagePreview;
class QProgressBar;
class NumericField;
class RadioGroup;

namespace Keyer {
struct IdKeyerSettings;
}

// KESTA26 Morse identification keyer: the message, its tone, speed and
// repetition interval, identification on demand, the beacon synchronisation
// beep and the "K" beep, uploaded in four frames.
class Kesta26Page : public ModulePage
{
    // Kept names: kesta26_btnEnvoyerClick. The rest is in Qt's style.
    Q_OBJECT
public:
    explicit Kesta26Page(QWidget *parent = nullptr);

    SerialLink *link() const override { return m_link; }
    Module module() const override { return Module::Kesta26; }
    Profile profile() const override;
    void applyProfile(const Profile &profile) override;

    void kesta26_btnEnvoyerClick();

private:
    KeyerControls::Fields keyerFields() const;
    // The parameters as the fields hold them now.
    Keyer::IdKeyerSettings settings() const;

    SerialLink *m_link = nullptr;
    MessageEdit *m_texte = nullptr;
    RadioGroup *m_demandeActif = nullptr;
    RadioGroup *m_message = nullptr;
    RadioGroup *m_baliseActif = nullptr;
    NumericField *m_duree = nullptr;
    NumericField *m_heure = nullptr;
    NumericField *m_minute = nullptr;
    NumericField *m_vitesse = nullptr;
    NumericField *m_tonalite = nullptr;
    RadioGroup *m_kBeep = nullptr;
    QPushButton *m_envoyer = nullptr;
    QWidget *m_lblEnvoi = nullptr;
    QProgressBar *m_pbEnvoi = nullptr;
    MessagePreview *m_preview = nullptr;
};
