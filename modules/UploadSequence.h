#pragma once

#include "UploadPlan.h"
#include "UploadRunner.h"

#include "Profile.h"

#include <functional>

class ModulePage;
class QProgressBar;
class QPushButton;
class QWidget;
class SerialLink;

// The upload every write-only module shares: open the page's link (asking for
// the port), hold the window, send the plan's frames with their pauses, let
// the line drain, close, confirm, and in every case release the link, forget
// its port and give the window back.
//
// A transfer whose write or drain fails (adapter unplugged) is never confirmed:
// the user gets the connection warning with the system's reason instead.
class UploadSequence
{
public:
    UploadSequence(ModulePage &page, SerialLink &link, QPushButton &sendButton);

    // Progress controls shown during the upload and hidden afterwards.
    void setProgressControls(QWidget *label, QProgressBar *bar);

    // Runs the whole upload and returns what the runner reports (a link that
    // could not be opened counts as Failed, with no frame written). Once the
    // upload is confirmed, the page keeps it: the profile `sent` gives (asked
    // then, so it can hold fields read during the upload) with the frames
    // written, the port and the time. Without `sent` nothing is kept.
    UploadRunner::Result run(const Upload::Plan &plan, const std::function<Profile()> &sent);

private:
    void hold();
    void release();

    ModulePage &m_page;
    SerialLink &m_link;
    QPushButton &m_sendButton;
    QWidget *m_progressLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
};
