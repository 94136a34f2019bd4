#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

// Helpers for the modal dialogs the program shows (message boxes, the port
// chooser): arm an answer before the code under test calls exec().
namespace ModalHelper {

// The visible modal window, if any.
QWidget *activeModal();

// Polls until a modal window shows, then calls `answer` with it. The poll
// keeps going across nested dialogs: each call answers one dialog.
void answerNext(std::function<void(QWidget *modal)> answer, int timeoutMs = 10000);

// The text of a message box, or empty.
QString messageText(QWidget *modal);
// Clicks the button showing `text` in the modal.
bool clickButton(QWidget *modal, const QString &text);
// Picks the entry of the port chooser whose text starts with "COMn " and clicks OK.
bool choosePort(QWidget *modal, int number);
// Whether the modal is the port chooser (it holds the list of ports).
bool isPortChooser(QWidget *modal);

// Answers every modal window that shows while it lives, each one once: the
// port chooser, the message boxes and any other dialog, each as the test
// says. It keeps watching across nested dialogs (a warning, then a
// confirmation), and stops with its owner, typically one press of a button.
// A handler must not wait: it answers, or arms what answers later.
class Driver : public QObject
{
public:
    using Handler = std::function<void(QWidget *modal)>;

    Driver();

    // The port chooser; cancelled when no handler is given.
    void onChooser(Handler handler) { m_chooser = std::move(handler); }
    // A message box, when it shows (to read it); the driver then clicks its
    // OK, `readingMs` later (the user reads the box a moment), or at once.
    void onMessageBox(Handler handler, int readingMs = 0)
    {
        m_messageBox = std::move(handler);
        m_readingMs = readingMs;
    }
    // Any other dialog (the journal, a file dialog); closed with Escape when
    // no handler is given.
    void onOtherDialog(Handler handler) { m_other = std::move(handler); }

private:
    void poll();

    QTimer m_poll;
    QList<QPointer<QWidget>> m_answered;
    Handler m_chooser;
    Handler m_messageBox;
    Handler m_other;
    int m_readingMs = 0;
};

} // namespace ModalHelper
