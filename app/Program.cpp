/*
 * Brings the application up to a visible main window. Names, language, look and font are set first
 * because the window picks them up while it is built; journal pruning and a file given at start
 * wait on timers until the event loop runs.
 */
#include "Program.h"

#include "FontPreload.h"
#include "Look.h"
#include "ProfileFile.h"
#include "Translations.h"
#include "ufrmPrincipale.h"

#include <QApplication>
#include <QTimer>

Program::Program(QApplication &app, FontPreload &fonts)
{
    QApplication::setApplicationName(QStringLiteral("kesta"));
    QApplication::setApplicationVersion(QStringLiteral(KESTA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("example.kesta.kesta"));
    QApplication::setWindowIcon(programIcon());
    installTranslations(app, QLocale::system());
    applyLook(app);
    app.setFont(TfrmPrincipale::windowFont());

    fonts.wait();
    m_window = std::make_unique<TfrmPrincipale>(QString(), nullptr,
                                                TfrmPrincipale::PageBuilding::AfterFirstFrame);
    m_window->show();
    // The window is the timer's context, so the call is dropped if the window goes first.
    QTimer::singleShot(TfrmPrincipale::JournalPruneDelayMs, m_window.get(),
                       &TfrmPrincipale::pruneJournal);
#ifdef Q_OS_WIN
    // A profile opened from Explorer: the installer associates .kesta files with
    // kesta, which Windows starts with the file's path. Read as « Ouvrir » reads it.
    const QStringList arguments = QApplication::arguments();
    // Two arguments are the program's own name and one path.
    if (arguments.size() == 2 &&
        arguments.at(1).endsWith(QLatin1Char('.') + QLatin1String(ProfileFile::Suffix),
                                 Qt::CaseInsensitive)) {
        TfrmPrincipale *window = m_window.get();
        QTimer::singleShot(0, window,
                           [window, path = arguments.at(1)] { window->openProfile(path); });
    }
#endif
}

// Defined here, where the window's type is complete, as the unique_ptr needs to delete it.
Program::~Program() = default;
