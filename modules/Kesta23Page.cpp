/*
 * Offers the tones of Ctcss::CtcssTable() in a list and uploads the chosen one as its position in
 * that table, not as a frequency. That index is what profile(), applyProfile() and the upload plan
 * exchange, so the list must keep the table's order.
 */
#include "Kesta23Page.h"

#include "Accessibility.h"
#include "CtcssFrame.h"
#include "SerialLink.h"
#include "UploadPlan.h"
#include "UploadSequence.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int VisibleTones = 16;
} // namespace

Kesta23Page::Kesta23Page(QWidget *parent) : ModulePage(QStringLiteral("jspKESTA23"), parent)
{
    m_link = new SerialLink(Module::Kesta23, this);

    addTitle(tr("KESTA23 - Micro générateur CTCSS"));
    QLabel *caption = addLabel(tr("Fréquence"), 8, 32);

    m_frequence = new QComboBox(this);
    m_frequence->setObjectName(QStringLiteral("kesta23_Frequence"));
    m_frequence->setEditable(false);
    m_frequence->setMaxVisibleItems(VisibleTones);
    m_frequence->move(8, 48);
    m_frequence->resize(145, m_frequence->sizeHint().height());
    m_frequence->addItems(Ctcss::CtcssTable());
    m_frequence->setCurrentIndex(0);
    Accessibility::tieCaption(caption, m_frequence);
    Accessibility::describe(
        m_frequence,
        tr("Tonalité que le module produit, en Hz, parmi ses %1").arg(m_frequence->count()));

    m_envoyer = addButton(QStringLiteral("kesta23_btnEnvoyer"), tr("&Envoyer"), 504, 328);
    addListenButton(QStringLiteral("kesta23"));
    connect(m_envoyer, &QPushButton::clicked, this, &Kesta23Page::kesta23_btnEnvoyerClick);
}

Profile Kesta23Page::profile() const
{
    Profile p = Profile::defaults(Module::Kesta23);
    // With nothing selected currentIndex() is -1; that becomes 0, the first tone, so the plan is
    // not given a negative position.
    p.tonePosition = qMax(0, m_frequence->currentIndex());
    return p;
}

void Kesta23Page::applyProfile(const Profile &profile)
{
    m_frequence->setCurrentIndex(profile.tonePosition);
}

void Kesta23Page::kesta23_btnEnvoyerClick()
{
    UploadSequence upload(*this, *m_link, *m_envoyer);
    // One copy serves both the plan and the profile handed back by the lambda, so the two agree
    // even if the list changes during the upload.
    const Profile sent = profile();
    upload.run(Upload::ctcssPlan(sent.tonePosition), [sent] { return sent; });
}
