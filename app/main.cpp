#include "Look.h"
#include "Translations.h"
#include "ufrmPrincipale.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kesta"));
    QApplication::setApplicationVersion(QStringLiteral(KESTA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("example.kesta.kesta"));
    QApplication::setWindowIcon(programIcon());
    installTranslations(app, QLocale::system());
    applyLook(app);
    app.setFont(TfrmPrincipale::windowFont());

    TfrmPrincipale window;
    window.show();
    QTimer::singleShot(TfrmPrincipale::JournalPruneDelayMs, &window, &TfrmPrincipale::pruneJournal);
    return app.exec();
}
