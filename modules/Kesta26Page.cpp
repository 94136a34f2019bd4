#include "Kesta26Page.h"

#include "Accessibility.h"
#include "KeyerControls.h"
#include "KeyerEncoding.h"
#include "MessageEdit.h"
#include "MessagePreview.h"
#include "NumericField.h"
#include "RadioGroup.h"
#include "SerialLink.h"
#include "UploadPlan.h"
#include "UploadSequence.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

QLabel *centredCaption(const QString &text, QWidget *parent, int left, int right, int y)
{
    auto *caption = new QLabel(text, parent);
    caption->setTextFormat(Qt::PlainText);
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    caption->setGeometry(left, y, right - left + 1, caption->sizeHint().height());
    return caption;
}
} // namespace

Kesta26Page::Kesta26Page(QWidget *parent) : ModulePage(QStringLiteral("jspKESTA26"), parent)
{
    m_link =
        new SerialLink(QStringLiteral("kesta26_com"), SerialLink::ControlLines::Asserted, this);
    addTitle(tr("KESTA26 - ID Keyer"));
    m_texte =
        KeyerControls::addMessage(this, QStringLiteral("mmoTexte"), QStringLiteral("lblRestant"));

    const QStringList offOn = {tr("Désactivé"), tr("Activé")};

    auto *demande = new QGroupBox(tr("ID à la demande"), this);
    demande->setObjectName(QStringLiteral("kesta26_gboDemande"));
    demande->setGeometry(8, 136, 169, 129);
    m_demandeActif = new RadioGroup(QStringLiteral("kesta26_rgoDemandeActif"), {}, offOn, demande);
    m_demandeActif->setGeometry(8, 16, 153, 49);
    Accessibility::name(m_demandeActif, demande->title());
    m_message = new RadioGroup(QStringLiteral("kesta26_rgoMessage"), {},
                               {tr("En fin de message"), tr("En début de message")}, demande);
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

    m_envoyer = addButton(QStringLiteral("kesta26_btnEnvoyer"), tr("&Envoyer"), 504, 328);
    addListenButton(QStringLiteral("kesta26"));
    connect(m_envoyer, &QPushButton::clicked, this, &Kesta26Page::kesta26_btnEnvoyerClick);
    m_lblEnvoi = KeyerControls::addProgressLabel(this, QStringLiteral("kesta26"));
    m_pbEnvoi =
        KeyerControls::addProgressBar(this, QStringLiteral("kesta26"), Upload::KeyerUploadSteps);

    // The message heard and seen before it goes on air, in free space of the page.
    m_preview = new MessagePreview(
        this, QStringLiteral("kesta26"), keyerFields(),
        {QRect(8, 356, 569, 19), QRect(368, 256, 209, 40), QPoint(368, 296), QPoint(448, 296)});
}

KeyerControls::Fields Kesta26Page::keyerFields() const
{
    return {m_texte, m_tonalite, m_vitesse, m_heure, m_minute, m_kBeep};
}

Profile Kesta26Page::profile() const
{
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

Keyer::IdKeyerSettings Kesta26Page::settings() const
{
    Keyer::IdKeyerSettings s;
    s.timing = {m_tonalite->value(), m_vitesse->value(), m_heure->value(), m_minute->value()};
    s.kBeep = m_kBeep->itemIndex() == 1;
    s.idOnDemand = m_demandeActif->itemIndex() == 1;
    s.idAtStart = m_message->itemIndex() == 1;
    s.beaconBeep = m_baliseActif->itemIndex() == 1;
    s.beaconBeepSeconds = m_duree->value();
    return s;
}

void Kesta26Page::kesta26_btnEnvoyerClick()
{
    m_preview->stop();
    const QByteArray block = KeyerControls::messageBlock(this, m_texte);
    if (block.isEmpty())
        return;
    UploadSequence upload(*this, *m_link, *m_envoyer);
    upload.setProgressControls(m_lblEnvoi, m_pbEnvoi);
    KeyerControls::SentProfile sent(*this);
    upload.run(Upload::idKeyerPlan(block,
                                   [this, &sent] {
                                       sent.takeParameters();
                                       return settings();
                                   }),
               [&sent] { return sent.profile(); });
}
