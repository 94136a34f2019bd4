#pragma once

#include <QString>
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

} // namespace ModalHelper
