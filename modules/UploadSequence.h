#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class ModulePage;
class QProgressBar;
class QPushButton;
class QWidget;
class SerialLink;

// The upload every write-only module shares: open the page's link (asking for
// the port), hold the window, write the frames with their pauses, let the line
// drain, close, confirm, and in every case release the link, forget its port
// and give the window back.
//
// A transfer whose write or drain fails (adapter unplugged) is never confirmed:
// the user gets the connection warning with the system's reason instead.
class UploadSequence
{
public:
    UploadSequence(ModulePage &page, SerialLink &link, QPushButton &sendButton);

    // Progress controls shown during the upload and hidden afterwards.
    void setProgressControls(QWidget *label, QProgressBar *bar);

    // Runs the whole upload. `transfer` writes the frames through write() and
    // pause() and returns false as soon as a write fails.
    void run(const std::function<bool(UploadSequence &)> &transfer);

    // Queues one frame on the link; false when the link refused it.
    bool write(const QByteArray &frame);
    void pause(int ms);
    void setProgress(int value);

private:
    void hold();
    void release();

    ModulePage &m_page;
    SerialLink &m_link;
    QPushButton &m_sendButton;
    QWidget *m_progressLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
};
