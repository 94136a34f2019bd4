#pragma once

#include <QString>

class QWidget;

// The program's message boxes: modal, one "OK" button that Enter and Escape
// also trigger, captioned by their kind. Texts are always plain text.
namespace Messages {

// The warning every failed connection or transfer shows.
QString connectionError();

// "Avertissement", with the warning icon; detail, when given, is shown
// under the message (the system's reason).
void warning(QWidget *parent, const QString &text, const QString &detail = {});
// "Information", with the information icon.
void information(QWidget *parent, const QString &text);

} // namespace Messages
