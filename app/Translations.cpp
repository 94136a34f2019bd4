#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// The object name marking the translators installed here.
const QLatin1String TranslatorName("kestaTranslator");
// The program's English translation, built into the program.
const QLatin1String EnglishCatalogue(":/i18n/kesta_en.qm");

QLocale::Language chosenLanguage(const QLocale &locale)
{
    const QString first = locale.uiLanguages().value(0);
    return QLocale(first).language() == QLocale::English ? QLocale::English : QLocale::French;
}

void install(QTranslator *translator)
{
    translator->setObjectName(TranslatorName);
    QCoreApplication::installTranslator(translator);
}

} // namespace

QLocale::Language installTranslations(QCoreApplication &app, const QLocale &locale)
{
    removeTranslations(app);
    const QLocale::Language language = chosenLanguage(locale);

    // Qt's own texts: file dialogs, the text fields' menus. Without the
    // catalogue they stay in English.
    auto *qt = new QTranslator(&app);
    if (qt->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        install(qt);
    else
        delete qt;

    if (language == QLocale::English) {
        auto *own = new QTranslator(&app);
        if (own->load(EnglishCatalogue))
            install(own);
        else
            delete own;
    }
    return language;
}

void removeTranslations(QCoreApplication &app)
{
    const auto translators =
        app.findChildren<QTranslator *>(TranslatorName, Qt::FindDirectChildrenOnly);
    for (QTranslator *translator : translators) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}
