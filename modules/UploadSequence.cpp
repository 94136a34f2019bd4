#include "UploadSequence.h"

#include "Messages.h"
#include "ModulePage.h"
#include "Pause.h"
#include "SerialLink.h"

#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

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
    m_page.setHoldsLink(false);
}

void UploadSequence::run(const std::function<bool(UploadSequence &)> &transfer)
{
    const bool opened = m_link.Open();
    if (!opened)
        Messages::warning(&m_page, Messages::connectionError(), m_link.ErrorString());

    hold();
    const auto cleanup = qScopeGuard([this] { release(); });
    if (!opened)
        return;

    // Close() waits until the last frame has left the line; only then is the
    // upload done.
    const bool sent = transfer(*this) && m_link.Close();
    if (sent)
        Messages::information(&m_page, QStringLiteral("Envoi effectué."));
    else
        Messages::warning(&m_page, Messages::connectionError(), m_link.ErrorString());
}

bool UploadSequence::write(const QByteArray &frame)
{
    return m_link.Write(frame);
}

void UploadSequence::pause(int ms)
{
    Pause(ms);
}

void UploadSequence::setProgress(int value)
{
    if (m_progressBar)
        m_progressBar->setValue(value);
}
