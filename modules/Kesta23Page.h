#pragma once

#include "ModulePage.h"

class QComboBox;
class QPushButton;

// KESTA23 CTCSS micro generator: pick a tone, send its position.
class Kesta23Page : public ModulePage
{
    // Kept names: kesta23_btnEnvoyerClick. The rest is in Qt's style.
    Q_OBJECT
public:
    explicit Kesta23Page(QWidget *parent = nullptr);

    SerialLink *link() const override { return m_link; }
    Module module() const override { return Module::Kesta23; }
    Profile profile() const override;
    void applyProfile(const Profile &profile) override;

    void kesta23_btnEnvoyerClick();

private:
    SerialLink *m_link = nullptr;
    QComboBox *m_frequence = nullptr;
    QPushButton *m_envoyer = nullptr;
};
