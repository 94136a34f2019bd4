/*
 * Moves profiles between files, the journal and the page shown, using the window only through its
 * three hooks. The open dialog and a dropped file both lead to open(), which alone decides whether
 * loading is allowed and reports a bad file. The folder of the last successful load or save is
 * kept in m_profileFolder and feeds the next dialog through startFolder(). Drops reach handleDrop
 * either from the window's own handlers or through the event filter set on its child widgets.
 */
#include "ProfileActions.h"

#include "Messages.h"
#include "ModuleMemory.h"
#include "ModulePage.h"
#include "ProfileFile.h"

#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

// The hooks are called without a test for emptiness, so all three must be set.
ProfileActions::ProfileActions(QWidget *window, ModuleMemory &memory, Window hooks)
    : m_window(window), m_memory(memory), m_hooks(std::move(hooks))
{
    m_chooseFile = [window](bool save, const QString &suggestion) {
        QFileDialog dialog(window, save ? tr("Enregistrer le profil") : tr("Ouvrir un profil"));
        dialog.setNameFilter(tr("Profils kesta (%1)").arg(QLatin1String(ProfileFile::Pattern)));
        dialog.setDefaultSuffix(QLatin1String(ProfileFile::Suffix));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // Receives a folder when opening and a full file path when saving.
        dialog.selectFile(suggestion);
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        // An empty selection gives an empty string, which callers treat like a cancel.
        return dialog.selectedFiles().value(0);
    };
}

void ProfileActions::setFileChooser(FileChooser chooser)
{
    m_chooseFile = std::move(chooser);
}

QString ProfileActions::startFolder() const
{
    return m_profileFolder.isEmpty()
               ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
               : m_profileFolder;
}

bool ProfileActions::open(const QString &path)
{
    // Tested here and not only when a drop arrives: a dropped file is opened later from the event
    // loop, and a page may have taken its link by then.
    if (m_hooks.linkHeld())
        return false;
    const ProfileFile::Read read = ProfileFile::load(path);
    if (!read.ok()) {
        Messages::warning(m_window, read.error);
        return false;
    }
    // Remembered only once the file has been read, so a refused file does not move the next
    // dialog. The path is made absolute to stay valid if the working directory changes.
    m_profileFolder = QFileInfo(path).absolutePath();
    m_hooks.showProfile(*read.profile);
    return true;
}

void ProfileActions::openChosen()
{
    const QString path = m_chooseFile(false, startFolder());
    if (!path.isEmpty())
        open(path);
}

void ProfileActions::saveChosen()
{
    const ModulePage *page = m_hooks.currentPage();
    if (!page)
        return;
    // Taken before the dialog opens, so what is saved is the page as it was when the user asked.
    const Profile profile = page->profile();
    const QString suggestion = QDir(startFolder())
                                   .filePath(moduleName(profile.module) + QLatin1Char('.') +
                                             QLatin1String(ProfileFile::Suffix));
    const QString path = m_chooseFile(true, suggestion);
    if (path.isEmpty())
        return;
    QString error;
    if (!ProfileFile::save(profile, path, &error)) {
        Messages::warning(m_window, error);
        return;
    }
    m_profileFolder = QFileInfo(path).absolutePath();
}

void ProfileActions::showLastSent()
{
    const ModulePage *page = m_hooks.currentPage();
    if (!page)
        return;
    // Looks only at entries of the module shown, so the profile found belongs to the current page.
    const std::optional<JournalEntry> entry = m_memory.journal().newest(page->module());
    if (!entry) {
        Messages::information(m_window,
                              tr("Le journal ne contient encore aucun échange avec le %1.")
                                  .arg(moduleName(page->module())));
        return;
    }
    m_hooks.showProfile(entry->profile);
}

void ProfileActions::acceptDrops(QWidget *root)
{
    // Covers the descendants that exist now, not root itself; widgets built later need another
    // call. Only those that accept drops matter: they would otherwise take a dropped file as text.
    const auto children = root->findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (w->acceptDrops())
            w->installEventFilter(this);
    }
}

// Judges by count, place and name alone: one local "A.KESTA" passes, two files or a web address
// give an empty path. The content is checked when the file is loaded.
QString ProfileActions::draggedProfile(const QMimeData *data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return {};
    const QUrl url = data->urls().constFirst();
    const QString path = url.toLocalFile();
    if (!url.isLocalFile() ||
        !path.endsWith(QLatin1Char('.') + QLatin1String(ProfileFile::Suffix), Qt::CaseInsensitive))
        return {};
    return path;
}

// False leaves the event to the widget's usual handling, such as text dropped in a field. True
// means it was dealt with, even if the drag was refused.
bool ProfileActions::handleDrop(QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The cast serves both cases because a drag enter event derives from the drag move event.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (draggedProfile(drag->mimeData()).isEmpty())
            return false;
        // While a page holds its link nothing may change the pages.
        if (m_hooks.linkHeld()) {
            drag->ignore();
        } else {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        }
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // Copied out of the event, whose data is gone when the queued call runs.
        const QString path = draggedProfile(drop->mimeData());
        if (path.isEmpty())
            return false;
        // Forces a copy, so that a source offering a move does not remove its file.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // Opened once the drop is over: a refusal shows a message box, which
        // must not keep the file manager waiting for the drop to end.
        QMetaObject::invokeMethod(
            this, [this, path] { open(path); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}

bool ProfileActions::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps the event from the watched widget.
    if (handleDrop(event))
        return true;
    return QObject::eventFilter(watched, event);
}
