/*
 * Builds the page of the Morse ID keyer and turns its fields into the parameters of an upload. The
 * constructor fills in the controls shared through KeyerPage (tone, speed, interval, K beep), adds
 * those of this module, then calls finishPage() before connecting sendButton(). A press goes to
 * the base page's send(), while uploadPlan() supplies what is particular to this module. profile()
 * and applyProfile() leave the shared fields to keyerFields() and handle only the two on/off
 * choices here.
 */
#include "Kesta26Page.h"

#include "Accessibility.h"
#include "KeyerEncoding.h"
#include "NumericField.h"
#include "RadioGroup.h"
#include "UploadPlan.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Both edges are pixel columns included in the label, hence the + 1: 368 to 569 gives a width of
// 202. The text is centred between them, so a translation of another length stays in the middle.
QLabel *centredCaption(const QString &text, QWidget *parent, int left, int right, int y)
{
    auto *caption = new QLabel(text, parent);
    caption->setTextFormat(Qt::PlainText);
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    caption->setGeometry(left, y, right - left + 1, caption->sizeHint().height());
    return caption;
}
} // namespace

Kesta26Page::Kesta26Page(QWidget *parent)
    : KeyerPage(QStringLiteral("jspKESTA26"), Module::Kesta26, tr("KESTA26 - ID Keyer"),
                QStringLiteral("mmoTexte"), QStringLiteral("lblRestant"), parent)
{
    // The order is a rule: index 1 means on, and profile(), applyProfile() and settings() all
    // compare with it or set it.
    const QStringList offOn = {tr("Désactivé"), tr("Activé")};

    auto *demande = new QGroupBox(tr("ID à la demande"), this);
    demande->setObjectName(QStringLiteral("kesta26_gboDemande"));
    demande->setGeometry(8, 136, 169, 129);
    m_demandeActif = new RadioGroup(QStringLiteral("kesta26_rgoDemandeActif"), {}, offOn, demande);
    m_demandeActif->setGeometry(8, 16, 153, 49);
    // The group has no title of its own, since the box around it shows one; the accessible name is
    // therefore taken from the box.
    Accessibility::name(m_demandeActif, demande->title());
    m_message = new RadioGroup(QStringLiteral("kesta26_rgoMessage"), {},
                               {tr("En fin de message"), tr("En début de message")}, demande);
    // Positions are relative to the group box that is the parent, not to the page. Index 1, "En
    // début de message", is what settings() reports as idAtStart.
    m_message->setGeometry(8, 64, 153, 57);
    m_message->setEnabled(false);
    Accessibility::name(m_message, tr("Position de l'ID dans le message"));

    auto *balise = new QGroupBox(tr("Beep de synchro balise"), this);
    balise->setObjectName(QStringLiteral("kesta26_gboBalise"));
    balise->setGeometry(192, 136, 169, 129);
    m_baliseActif = new RadioGroup(QStringLiteral("kesta26_rgoBaliseActif"), {}, offOn, balise);
    m_baliseActif->setGeometry(8, 16, 153, 49);
    Accessibility::name(m_baliseActif, balise->title());
    QLabel *duree = addLabel(tr("Durée en seconde"), 40, 72, balise);
    duree->setObjectName(QStringLiteral("kesta26_lblDuree"));
    duree->setEnabled(false);
    m_duree = NumericField::place(balise, QStringLiteral("kesta26_edtduree"), 40, 88, 81,
                                  Limits::BeaconBeepSeconds);
    m_duree->setEnabled(false);
    Accessibility::tieCaption(duree, m_duree);
    Accessibility::describe(m_duree,
                            Accessibility::rangeDescription(tr("Durée du beep en secondes"),
                                                            Limits::BeaconBeepSeconds));

    centredCaption(tr("Intervalle de transmission du message"), this, 368, 569, 152);
    QLabel *hours = addLabel(tr("Heure"), 416, 168);
    QLabel *minutes = addLabel(tr("Minutes"), 464, 168);
    m_heure = NumericField::place(this, QStringLiteral("kesta26_edtHeure"), 416, 184, 41,
                                  Limits::IntervalHours);
    m_minute = NumericField::place(this, QStringLiteral("kesta26_edtMinute"), 464, 184, 41,
                                   Limits::IntervalMinutes);
    QLabel *speed = centredCaption(tr("Vitesse de transmission du message"), this, 368, 569, 216);
    m_vitesse = NumericField::place(this, QStringLiteral("kesta26_edtVitesse"), 416, 232, 89,
                                    Limits::WordsPerMinute);
    KeyerControls::describeTiming(hours, m_heure, minutes, m_minute, speed, m_vitesse);
    addLabel(tr("WPM"), 512, 240);

    m_tonalite = KeyerControls::addToneBox(this, QStringLiteral("kesta26"), 8, 288);
    m_kBeep = KeyerControls::addKBeep(this, QStringLiteral("kesta26"), 192, 288);

    finishPage(QStringLiteral("kesta26"), {QRect(8, 356, 569, 19), QRect(368, 256, 209, 40),
                                           QPoint(368, 296), QPoint(448, 296)});
    connect(sendButton(), &QPushButton::clicked, this, &Kesta26Page::kesta26_btnEnvoyerClick);
}

Profile Kesta26Page::profile() const
{
    // Starting from the module's defaults gives a value to whatever the fields below do not fill
    // in.
    Profile p = Profile::defaults(Module::Kesta26);
    keyerFields().readInto(p);
    p.idOnDemand = m_demandeActif->itemIndex() == 1;
    p.beaconBeep = m_baliseActif->itemIndex() == 1;
    return p;
}

void Kesta26Page::applyProfile(const Profile &profile)
{
    keyerFields().apply(profile);
    m_demandeActif->setItemIndex(profile.idOnDemand ? 1 : 0);
    m_baliseActif->setItemIndex(profile.beaconBeep ? 1 : 0);
}

// Gathers the parameters straight from the widgets at each call, with nothing cached: two calls
// around a user's change give different results.
Keyer::IdKeyerSettings Kesta26Page::settings() const
{
    Keyer::IdKeyerSettings s;
    s.timing = timing();
    s.kBeep = m_kBeep->itemIndex() == 1;
    s.idOnDemand = m_demandeActif->itemIndex() == 1;
    s.idAtStart = m_message->itemIndex() == 1;
    s.beaconBeep = m_baliseActif->itemIndex() == 1;
    // Read whether the beep is on or off; beaconBeep alone carries that choice.
    s.beaconBeepSeconds = m_duree->value();
    return s;
}

// The message block is fixed when the plan is made, but the parameters are read only when the
// lambda runs. It calls beforeParameters first and reads the fields straight after, so what the
// callback notes and what is sent come from the same state of the page. The callback must not be
// empty, as calling an empty std::function throws. The lambda holds this page's pointer, so it
// must not run once the page is gone.
Upload::Plan Kesta26Page::uploadPlan(const QByteArray &block,
                                     const std::function<void()> &beforeParameters) const
{
    return Upload::idKeyerPlan(block, [this, beforeParameters] {
        beforeParameters();
        return settings();
    });
}

void Kesta26Page::kesta26_btnEnvoyerClick()
{
    send();
}
