#include "Program.h"

#include "FontPreload.h"
#include "Look.h"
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
    QTimer::singleShot(TfrmPrincipale::JournalPruneDelayMs, m_window.get(),
                       &TfrmPrincipale::pruneJournal);
}

Program::~Program() = default;
