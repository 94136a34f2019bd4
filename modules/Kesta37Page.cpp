/*
 * Builds the mini repeater's page and turns its fields into the parameters of an upload. Tone,
 * speed, interval and K beep go through the members and keyerFields() shared with KeyerPage; the
 * squelch delay is this page's own. That delay has two units: seconds with one decimal in the
 * field and in settings(), whole tenths in the profile and in the limits. A press calls the base
 * page's send(), and uploadPlan() supplies the module's plan.
 */
#include "Kesta37Page.h"

#include "Accessibility.h"
#include "KeyerEncoding.h"
#include "NumericField.h"
#include "RadioGroup.h"
#include "UploadPlan.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>

namespace {
// A double, so that dividing whole tenths keeps the fraction: 15 tenths give 1.5 s, where integer
// division would give 1.
constexpr double TenthsPerSecond = Limits::TenthsPerSecond;
} // namespace

Kesta37Page::Kesta37Page(QWidget *parent)
    : KeyerPage(QStringLiteral("jspKESTA37"), Module::Kesta37, tr("KESTA37 - Mini répéteur"),
                QStringLiteral("kesta37_mmoTexte"), QStringLiteral("kesta37_lblRestant"), parent)
{
    m_tonalite = KeyerControls::addToneBox(this, QStringLiteral("kesta37"), 8, 128);
    m_kBeep = KeyerControls::addKBeep(this, QStringLiteral("kesta37"), 8, 200);

    addLabel(tr("Intervalle de transmission du message"), 376, 152);
    QLabel *hours = addLabel(tr("Heure"), 376, 168);
    QLabel *minutes = addLabel(tr("Minutes"), 424, 168);
    m_heure = NumericField::place(this, QStringLiteral("kesta37_edtHeure"), 376, 184, 41,
                                  Limits::IntervalHours);
    m_minute = NumericField::place(this, QStringLiteral("kesta37_edtMinute"), 424, 184, 41,
                                   Limits::IntervalMinutes);

    QLabel *squelch = addLabel(tr("Tempo Squelch"), 376, 208);
    squelch->setObjectName(QStringLiteral("kesta37_lblSquelch"));
    m_squelch = new DecimalField(this);
    m_squelch->setObjectName(QStringLiteral("kesta37_edtSquelch"));
    m_squelch->setGeometry(376, 224, 49, 21);
    m_squelch->setLocale(QLocale::system()); // the user's decimal separator
    // One decimal is one tenth of a second, the unit the profile keeps, so the field shows nothing
    // finer than what can be stored.
    m_squelch->setDecimals(1);
    m_squelch->setRange(Limits::SquelchTenths.minimum / TenthsPerSecond,
                        Limits::SquelchTenths.maximum / TenthsPerSecond);
    m_squelch->setSingleStep(Limits::SquelchTenths.step / TenthsPerSecond);
    m_squelch->setValue(Limits::SquelchTenths.initial / TenthsPerSecond);
    Accessibility::tieCaption(squelch, m_squelch);
    // The limits are passed in tenths with their divisor, and with the field's own locale, so the
    // range described uses the same decimal separator as the field.
    Accessibility::describe(m_squelch, Accessibility::rangeDescription(
                                           tr("Tempo squelch en secondes"), Limits::SquelchTenths,
                                           int(TenthsPerSecond), m_squelch->locale()));

    QLabel *speed = addLabel(tr("Vitesse de transmission du message"), 376, 248);
    m_vitesse = NumericField::place(this, QStringLiteral("kesta37_edtVitesse"), 376, 264, 89,
                                    Limits::WordsPerMinute);
    KeyerControls::describeTiming(hours, m_heure, minutes, m_minute, speed, m_vitesse);
    // Beside its field, as on the ID keyer page; under "Envoyer" it could not
    // be seen.
    addLabel(tr("WPM"), 472, 272);

    finishPage(QStringLiteral("kesta37"), {QRect(8, 356, 569, 19), QRect(192, 136, 176, 44),
                                           QPoint(192, 184), QPoint(192, 216)});
    connect(sendButton(), &QPushButton::clicked, this, &Kesta37Page::kesta37_btnEnvoyerClick);
}

Profile Kesta37Page::profile() const
{
    Profile p = Profile::defaults(Module::Kesta37);
    keyerFields().readInto(p);
    // From the field's seconds to the profile's tenths; applyProfile() makes the opposite
    // conversion, and the two must change together.
    p.squelchTenths = Keyer::squelchTenths(m_squelch->value());
    return p;
}

void Kesta37Page::applyProfile(const Profile &profile)
{
    keyerFields().apply(profile);
    m_squelch->setValue(profile.squelchTenths / TenthsPerSecond);
}

Keyer::RepeaterSettings Kesta37Page::settings() const
{
    Keyer::RepeaterSettings s;
    s.timing = timing();
    s.kBeep = m_kBeep->itemIndex() == 1;
    // Seconds here, unlike the profile: the value goes out as the field holds it.
    s.squelchSeconds = m_squelch->value();
    return s;
}

// The parameters are read when the lambda runs, just after beforeParameters, so a change made
// before then is included while the message block stays as given. The callback must be callable
// and the page must still exist at that moment.
Upload::Plan Kesta37Page::uploadPlan(const QByteArray &block,
                                     const std::function<void()> &beforeParameters) const
{
    return Upload::repeaterPlan(block, [this, beforeParameters] {
        beforeParameters();
        return settings();
    });
}

void Kesta37Page::kesta37_btnEnvoyerClick()
{
    send();
}
