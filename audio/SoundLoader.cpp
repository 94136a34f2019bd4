#include "SoundLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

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
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

SoundOutputFactory *replacement = nullptr;

// The factory of the plugin, loaded once; null with the reason otherwise.
SoundOutputFactory *factory(QString *error)
{
    if (replacement)
        return replacement;
    static SoundOutputFactory *loaded = nullptr;
    if (loaded)
        return loaded;
    QStringList tried;
    for (const QString &folder : pluginFolders()) {
        const QString file = QDir(folder).filePath(QStringLiteral(KESTA_SOUND_PLUGIN_FILE));
        if (!QFileInfo::exists(file)) {
            tried << QDir::toNativeSeparators(file);
            continue;
        }
        QPluginLoader loader(file);
        loaded = qobject_cast<SoundOutputFactory *>(loader.instance());
        if (loaded)
            return loaded;
        *error = Text::tr("Le module audio de kesta (%1) ne se charge pas : %2")
                     .arg(QDir::toNativeSeparators(file), loader.errorString());
        return nullptr;
    }
    *error = Text::tr("Le module audio de kesta est introuvable (cherché : %1).")
                 .arg(tried.join(QStringLiteral(", ")));
    return nullptr;
}

} // namespace

QStringList pluginFolders()
{
    const QString programFolder = QDir::cleanPath(QCoreApplication::applicationDirPath());
    QStringList folders{QDir::cleanPath(programFolder + QLatin1Char('/') +
                                        QStringLiteral(KESTA_SOUND_RELATIVE_DIR))};
    // Only a program that runs from the build folder looks into it: an
    // installed one never loads code from wherever the build once was.
    const QString buildFolder = QDir::cleanPath(QStringLiteral(KESTA_BUILD_DIR));
    if (isInside(programFolder, buildFolder))
        folders << QDir::cleanPath(QStringLiteral(KESTA_SOUND_BUILD_DIR));
    return folders;
}

std::unique_ptr<SoundOutput> createOutput(QString *error)
{
    QString reason;
    SoundOutputFactory *maker = factory(&reason);
    if (!maker) {
        if (error)
            *error = reason;
        return nullptr;
    }
    return maker->createOutput();
}

void setFactory(SoundOutputFactory *factory)
{
    replacement = factory;
}

} // namespace SoundLoader
