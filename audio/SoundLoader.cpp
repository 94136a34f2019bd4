#include "SoundLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#include <cstdio>
#include <cstdlib>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace SoundLoader {

namespace {

// This unit's texts, translated in the "SoundLoader" context.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(SoundLoader)
};

// Whether `path` lies inside `folder` (both absolute and clean).
bool isInside(const QString &path, const QString &folder)
{
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity Sensitivity = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity Sensitivity = Qt::CaseSensitive;
#endif
    return path.compare(folder, Sensitivity) == 0 ||
           path.startsWith(folder + QLatin1Char('/'), Sensitivity);
}

// A folder of the build, as this system names it. Cross-built for Windows, the
// build knows it by its path on the build machine, without a drive, which
// Windows reads on the current drive (Z: under Wine).
QString buildPath(const char *path)
{
    return QDir::cleanPath(QFileInfo(QString::fromUtf8(path)).absoluteFilePath());
}

SoundOutputFactory *g_outputReplacement = nullptr;
SoundInputFactory *g_inputReplacement = nullptr;

// The plugin's object once it is loaded.
QObject *g_plugin = nullptr;

// The plugin's object, loaded once; null with the reason otherwise.
QObject *plugin(QString *error)
{
    if (g_plugin)
        return g_plugin;
    QStringList tried;
    for (const QString &folder : pluginFolders()) {
        const QString file = QDir(folder).filePath(QStringLiteral(KESTA_SOUND_PLUGIN_FILE));
        if (!QFileInfo::exists(file)) {
            tried << QDir::toNativeSeparators(file);
            continue;
        }
        QPluginLoader loader(file);
        g_plugin = loader.instance();
        if (g_plugin)
            return g_plugin;
        *error = Text::tr("Le module audio de kesta (%1) ne se charge pas : %2")
                     .arg(QDir::toNativeSeparators(file), loader.errorString());
        return nullptr;
    }
    *error = Text::tr("Le module audio de kesta est introuvable (cherché : %1).")
                 .arg(tried.join(QStringLiteral(", ")));
    return nullptr;
}

// One of the plugin's makers; null with the reason otherwise.
template <typename Factory> Factory *factory(Factory *replacement, QString *error)
{
    if (replacement)
        return replacement;
    QObject *object = plugin(error);
    if (!object)
        return nullptr;
    Factory *maker = qobject_cast<Factory *>(object);
    if (!maker)
        *error = Text::tr("Le module audio de kesta ne sait pas faire ce qui est demandé "
                          "(une version plus ancienne ?).");
    return maker;
}

} // namespace

QStringList pluginFolders()
{
    const QString programFolder = QDir::cleanPath(QCoreApplication::applicationDirPath());
    QStringList folders{QDir::cleanPath(programFolder + QLatin1Char('/') +
                                        QStringLiteral(KESTA_SOUND_RELATIVE_DIR))};
    // Only a program that runs from the build folder looks into it: an
    // installed one never loads code from wherever the build once was.
    if (isInside(programFolder, buildPath(KESTA_BUILD_DIR)))
        folders << buildPath(KESTA_SOUND_BUILD_DIR);
    return folders;
}

std::unique_ptr<SoundOutput> createOutput(QString *error)
{
    QString reason;
    SoundOutputFactory *maker = factory(g_outputReplacement, &reason);
    if (!maker) {
        if (error)
            *error = reason;
        return nullptr;
    }
    return maker->createOutput();
}

std::unique_ptr<SoundInput> createInput(QString *error)
{
    QString reason;
    SoundInputFactory *maker = factory(g_inputReplacement, &reason);
    if (!maker) {
        if (error)
            *error = reason;
        return nullptr;
    }
    return maker->createInput();
}

void setFactory(SoundOutputFactory *factory)
{
    g_outputReplacement = factory;
}

void setInputFactory(SoundInputFactory *factory)
{
    g_inputReplacement = factory;
}

void exitProcess(int status)
{
    if (!g_plugin)
        std::exit(status);
    std::fflush(nullptr);
#ifdef __SANITIZE_ADDRESS__
    __lsan_do_leak_check();
#endif
    std::_Exit(status);
}

} // namespace SoundLoader
