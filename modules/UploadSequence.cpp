/*
 * Carries an upload from opening the link to keeping its record, with the send button disabled and
 * the page marked as holding the link. run() pairs hold() with a scope guard calling release(), so
 * each later return gives the window back. The page, link and button are kept by reference and
 * must outlive the sequence.
 */
#include "UploadSequence.h"

#include "Journal.h"
#include "Messages.h"
#include "ModulePage.h"
#include "SerialLink.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

namespace {

// This unit's texts, translated in the "UploadSequence" context.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(UploadSequence)
};

} // namespace

UploadSequence::UploadSequence(ModulePage &page, SerialLink &link, QPushButton &sendButton)
    : m_page(page), m_link(link), m_sendButton(sendButton)
{}

void UploadSequence::setProgressControls(QWidget *label, QProgressBar *bar)
{
    m_progressLabel = label;
    m_progressBar = bar;
}

void UploadSequence::hold()
{
    m_sendButton.setEnabled(false);
    if (m_progressLabel)
        m_progressLabel->show();
    if (m_progressBar) {
        m_progressBar->setValue(0);
        m_progressBar->show();
    }
    m_page.setHoldsLink(true);
}

void UploadSequence::release()
{
    if (m_link.IsOpen())
        m_link.Close();
    m_link.SetPortNumber(0);
    m_sendButton.setEnabled(true);
    if (m_progressLabel)
        m_progressLabel->hide();
    if (m_progressBar)
        m_progressBar->hide();
    // Comes last, so that whoever receives linkHeld(false) finds the link closed and the controls
    // restored.
    m_page.setHoldsLink(false);
}

UploadRunner::Result UploadSequence::run(const Upload::Plan &plan,
                                         const std::function<Profile()> &sent)
{
    UploadRunner::Result result;
    const bool opened = m_link.Open();
    if (!opened) {
        result.error = m_link.errorString();
        Messages::warning(&m_page, Messages::connectionError(), result.error);
    }

    // Done even when opening failed, so that release() also clears the chosen port on that path.
    hold();
    const auto cleanup = qScopeGuard([this] { release(); });
    if (!opened)
        return result;

    result = UploadRunner::run(m_link, plan, [this](int value) {
        if (m_progressBar)
            m_progressBar->setValue(value);
    });
    if (!result.sent()) {
        Messages::warning(&m_page, Messages::connectionError(), result.error);
        return result;
    }
    // Built before the guard runs, since release() sets the port number to 0.
    const JournalRecord record = JournalRecord::exchange(
        JournalRecord::Kind::Sent, m_link.PortNumber(), m_link.devicePath(), result.frames);
    Messages::information(&m_page, Text::tr("Envoi effectué."));
    if (sent)
        m_page.keepExchange(sent(), record);
    return result;
}
