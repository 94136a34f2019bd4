#pragma once

#include <QLocale>

class QCoreApplication;

// The window's language. Its texts are written in French; an English
// translation is built into the program.
//
// installTranslations() chooses the language from the first of the locale's
// UI languages (the desktop's, for QLocale::system()): English (en, en-GB,
// en_US...) shows the English translation, every other language and the C
// locale the French texts. It installs on app the program's translation, if
// any, and Qt's own catalogue for the chosen language (its standard dialogs
// and menus) when Qt's translations are installed on the system, after
// removing what an earlier call installed. Call it before the window is
// built: texts already shown do not change. Returns the chosen language,
// QLocale::English or QLocale::French.
QLocale::Language installTranslations(QCoreApplication &app, const QLocale &locale);

// Removes and deletes the translators installTranslations() installed on app.
void removeTranslations(QCoreApplication &app);
