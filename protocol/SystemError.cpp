/*
 * Maps an errno value to a French reason through a single switch, and falls back to the system's
 * own text with the number in front. The result is a sentence fragment without a final full stop,
 * so that a caller can set it after a file name or another message.
 */
#include "SystemError.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

namespace SystemError {

namespace {

// This unit's texts, translated in the "SystemError" context.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(SystemError)
};

} // namespace

QString text(int error)
{
    // Zero gets no special treatment: it goes to the default branch like any value not listed and
    // comes out as error number 0.
    switch (error) {
    case ENOENT:
        return Text::tr("fichier ou dossier introuvable");
    case EACCES:
    case EPERM:
        return Text::tr("accès refusé");
    case EISDIR:
        return Text::tr("c'est un dossier");
    case ENOTDIR:
        return Text::tr("un élément du chemin n'est pas un dossier");
    case ENAMETOOLONG:
        return Text::tr("nom trop long");
#ifdef ELOOP
    // ELOOP, like EDQUOT below, is a macro that some platforms lack; there the case is left out
    // and the code would take the default branch.
    case ELOOP:
        return Text::tr("trop de liens symboliques");
#endif
    case EROFS:
        return Text::tr("le disque est en lecture seule");
    case ENOSPC:
        return Text::tr("plus de place sur le disque");
#ifdef EDQUOT
    case EDQUOT:
        return Text::tr("quota de disque dépassé");
#endif
    case EFBIG:
        return Text::tr("fichier trop grand pour le système");
    case EIO:
        return Text::tr("erreur d'entrée-sortie");
    case EMFILE:
    case ENFILE:
        return Text::tr("trop de fichiers ouverts");
    case EBUSY:
        return Text::tr("ressource occupée");
    case ENXIO:
    case ENODEV:
        return Text::tr("périphérique absent");
    case EPIPE:
        return Text::tr("le tube est fermé à l'autre bout");
    case EEXIST:
        return Text::tr("le fichier existe déjà");
    case ENOMEM:
        return Text::tr("mémoire insuffisante");
    // EWOULDBLOCK equals EAGAIN on Linux, so adding it as a second case label would not compile
    // there.
    case EAGAIN:
        return Text::tr("ressource momentanément indisponible");
    case EINTR:
        return Text::tr("interrompu");
    default:
#ifdef Q_OS_WIN
        // An errno of the C runtime: qt_error_string() would take it for a
        // Windows error code (ENOENT and ERROR_FILE_NOT_FOUND share 2, the
        // others do not match).
        const QString system = QString::fromLocal8Bit(std::strerror(error));
#else
        const QString system = qt_error_string(error);
#endif
        // simplified() folds line breaks and runs of spaces, which keeps the message on one line.
        return Text::tr("erreur système n° %1 : %2").arg(error).arg(system.simplified());
    }
}

} // namespace SystemError
