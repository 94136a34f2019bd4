/*
 * Builds what the two keyer pages have in common and runs their upload. The constructor places the
 * title and the message, the derived page then makes the tone, speed, interval and beep fields,
 * and finishPage() comes last because the preview takes the field pointers as they stand at that
 * moment.
 */
#include "KeyerPage.h"

#include "KeyerEncoding.h"
#include "NumericField.h"
#include "SerialLink.h"
#include "UploadPlan.h"
#include "UploadSequence.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {
constexpr int SendButtonX = 504;
constexpr int SendButtonY = 328;
} // namespace

KeyerPage::KeyerPage(const QString &objectName, Module module, const QString &title,
                     const QString &editName, const QString &counterName, QWidget *parent)
    : ModulePage(objectName, parent)
{
    m_link = new SerialLink(module, this);
    addTitle(title);
    m_texte = KeyerControls::addMessage(this, editName, counterName);
}

void KeyerPage::finishPage(const QString &prefix, const MessagePreview::Places &previewPlaces)
{
    m_envoyer =
        addButton(prefix + QStringLiteral("_btnEnvoyer"), tr("&Envoyer"), SendButtonX, SendButtonY);
    addListenButton(prefix);
    m_lblEnvoi = KeyerControls::addProgressLabel(this, prefix);
    m_pbEnvoi = KeyerControls::addProgressBar(this, prefix, Upload::KeyerUploadSteps);

    // The message heard and seen before it goes on air, in free space of the page.
    m_preview = new MessagePreview(this, prefix, keyerFields(), previewPlaces);
}

KeyerControls::Fields KeyerPage::keyerFields() const
{
    // Filled by position, in the order of the members of Fields: two number fields swapped here
    // would still compile.
    return {m_texte, m_tonalite, m_vitesse, m_heure, m_minute, m_kBeep};
}

Keyer::Timing KeyerPage::timing() const
{
    return {m_tonalite->value(), m_vitesse->value(), m_heure->value(), m_minute->value()};
}

void KeyerPage::send()
{
    m_preview->stop();
    const QByteArray block = KeyerControls::messageBlock(this, m_texte);
    if (block.isEmpty())
        return;
    UploadSequence upload(*this, *m_link, *m_envoyer);
    upload.setProgressControls(m_lblEnvoi, m_pbEnvoi);
    // Both callbacks hold this object by reference, so they are valid only until send() returns.
    // The plan refreshes its parameters; the sequence asks it for the profile sent.
    KeyerControls::SentProfile sent(*this);
    upload.run(uploadPlan(block, [&sent] { sent.takeParameters(); }),
               [&sent] { return sent.profile(); });
}
