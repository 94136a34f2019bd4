#pragma once

#include "KeyerPage.h"

class NumericField;
class RadioGroup;

namespace Keyer {
struct IdKeyerSettings;
}

// KESTA26 Morse identification keyer: the message, its tone, speed and
// repetition interval, identification on demand, the beacon synchronisation
// beep and the "K" beep, uploaded in four frames.
class Kesta26Page : public KeyerPage
{
    // Kept names: kesta26_btnEnvoyerClick. The rest is in Qt's style.
    Q_OBJECT
public:
    explicit Kesta26Page(QWidget *parent = nullptr);

    Module module() const override { return Module::Kesta26; }
    Profile profile() const override;
    void applyProfile(const Profile &profile) override;

    void kesta26_btnEnvoyerClick();

protected:
    Upload::Plan uploadPlan(const QByteArray &block,
                            const std::function<void()> &beforeParameters) const override;

private:
    // The parameters as the fields hold them now.
    Keyer::IdKeyerSettings settings() const;

    RadioGroup *m_demandeActif = nullptr;
    RadioGroup *m_message = nullptr;
    RadioGroup *m_baliseActif = nullptr;
    NumericField *m_duree = nullptr;
};
