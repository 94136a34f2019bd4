#pragma once

#include "KeyerPage.h"

class DecimalField;

namespace Keyer {
struct RepeaterSettings;
}

// KESTA37 mini repeater: its identification message, tone, speed and
// repetition interval, the "K" beep and the squelch delay, uploaded in five
// frames after a wake-up frame.
class Kesta37Page : public KeyerPage
{
    // Kept names: kesta37_btnEnvoyerClick. The rest is in Qt's style.
    Q_OBJECT
public:
    explicit Kesta37Page(QWidget *parent = nullptr);

    Module module() const override { return Module::Kesta37; }
    Profile profile() const override;
    void applyProfile(const Profile &profile) override;

    void kesta37_btnEnvoyerClick();

protected:
    Upload::Plan uploadPlan(const QByteArray &block,
                            const std::function<void()> &beforeParameters) const override;

private:
    // The parameters as the fields hold them now.
    Keyer::RepeaterSettings settings() const;

    DecimalField *m_squelch = nullptr;
};
