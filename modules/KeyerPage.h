#pragma once

#include "KeyerControls.h"
#include "MessagePreview.h"
#include "ModulePage.h"
#include "UploadPlan.h"

#include <functional>

class MessageEdit;
class NumericField;
class QProgressBar;
class RadioGroup;

namespace Keyer {
struct Timing;
}

// What the two Morse keyer pages (KESTA26 and KESTA37) share: the link, the
// message, the tone, speed, interval and "K" beep fields, « Envoyer » with its
// progress controls, the preview of the message, and the upload itself. Each
// page adds its own controls between the message and « Envoyer » and gives
// the frames of its upload.
//
// A page's constructor places its controls and the shared fields, in the
// order the keyboard goes through them, then calls finishPage().
class KeyerPage : public ModulePage
{
    Q_OBJECT
public:
    SerialLink *link() const override { return m_link; }

protected:
    // Makes the link of `module` and places the title and the message
    // controls (see KeyerControls::addMessage).
    KeyerPage(const QString &objectName, Module module, const QString &title,
              const QString &editName, const QString &counterName, QWidget *parent);

    // Places « Envoyer » (<prefix>_btnEnvoyer), « Vérifier à l'écoute… », the
    // progress controls and the preview (at `previewPlaces`); the shared
    // fields are placed by then.
    void finishPage(const QString &prefix, const MessagePreview::Places &previewPlaces);

    // The upload of the page's message `block`; `beforeParameters` is called
    // when the parameter frame is built, before the fields are read for it.
    virtual Upload::Plan uploadPlan(const QByteArray &block,
                                    const std::function<void()> &beforeParameters) const = 0;

    // « Envoyer »: stops the preview and uploads the message and the
    // parameters, keeping what was sent once it is confirmed.
    void send();

    KeyerControls::Fields keyerFields() const;
    // The tone, speed and interval as the fields hold them now.
    Keyer::Timing timing() const;

    QPushButton *sendButton() const { return m_envoyer; }

    MessageEdit *m_texte = nullptr;
    NumericField *m_tonalite = nullptr;
    RadioGroup *m_kBeep = nullptr;
    NumericField *m_heure = nullptr;
    NumericField *m_minute = nullptr;
    NumericField *m_vitesse = nullptr;

private:
    SerialLink *m_link = nullptr;
    QPushButton *m_envoyer = nullptr;
    QWidget *m_lblEnvoi = nullptr;
    QProgressBar *m_pbEnvoi = nullptr;
    MessagePreview *m_preview = nullptr;
};
