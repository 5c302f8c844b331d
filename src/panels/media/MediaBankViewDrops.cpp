// Files and folders dropped on the media bank view.
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>

#include "core/DebugLogger.h"
#include "media/MediaBank.h"
#include "media/MediaSource.h"
#include "panels/media/MediaBankView.h"
#include "ui/DropViews.h"

namespace prasket {

namespace {

// The path must be absolute because QFileInfo would resolve a relative one against the working
// directory and could match an unrelated folder.
bool isFolder(const QString& path)
{
    return QDir::isAbsolutePath(path) && QFileInfo(path).isDir();
}

bool canBecomeMediaSource(const QString& path)
{
    return MediaSource::canCreateMediaSourceWithFile(path.toStdString());
}

}  // namespace

// One usable entry is enough to offer a copy. Entries that are neither playable nor a folder are
// passed over later by performDrop, so a mixed drag still works.
Qt::DropAction MediaBankView::dragOperation(const QMimeData* data) const
{
    for (const QString& file : droppedLocalFiles(data))
        if (canBecomeMediaSource(file) || isFolder(file)) return Qt::CopyAction;
    return Qt::IgnoreAction;
}

// The drop itself brings no point, so the slot selected here is the one performDrop takes as its
// target.
void MediaBankView::dragUpdated(const QMimeData*, QPoint point)
{
    select(mediaIndexAtPoint(point));
}

void MediaBankView::dragExited()
{
    select(-1);
}

bool MediaBankView::performDrop(const QMimeData* data)
{
    const QStringList files = droppedLocalFiles(data);
    if (!_mediaBank || files.isEmpty()) {
        select(-1);
        return false;
    }
    DebugLogger::logMessage("Dropped on the media bank: " + files.join(", ").toStdString());
    // Only a single playable file goes to the selected slot. A file the bank already holds is
    // moved there, so it does not appear twice; a new one replaces what the slot held.
    if (_selectedMediaNum >= 0 && files.size() == 1 && canBecomeMediaSource(files.front())) {
        const std::string path = files.front().toStdString();
        if (_mediaBank->containsMediaPath(path)) {
            _mediaBank->moveMediaPath(path, _selectedMediaNum);
        } else {
            _mediaBank->removeMediaAtIndex(_selectedMediaNum);
            _mediaBank->insertMediaPath(path, _selectedMediaNum);
        }
    } else {
        // Several files, a folder or a drop outside the slots do not use the selected slot. Files
        // already in the bank are skipped.
        for (const QString& file : files) {
            if (canBecomeMediaSource(file)) {
                if (!_mediaBank->containsMediaPath(file.toStdString())) _mediaBank->addMediaPath(file.toStdString());
            } else if (isFolder(file)) {
                dropFolder(file);
            }
        }
    }
    select(-1);
    update();
    return true;
}

// The folder replaces the bank, which is emptied even when nothing in the folder is playable.
// Files are added in name order and subfolders are not entered. The caller has already checked
// that there is a bank.
void MediaBankView::dropFolder(const QString& folder)
{
    _mediaBank->empty();
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files, QDir::Name))
        if (canBecomeMediaSource(entry.absoluteFilePath()))
            _mediaBank->addMediaPath(entry.absoluteFilePath().toStdString());
}

void MediaBankView::dragEnterEvent(QDragEnterEvent* event)
{
    const Qt::DropAction action = dragOperation(event->mimeData());
    if (action == Qt::IgnoreAction) return event->ignore();
    event->setDropAction(action);
    event->accept();
}

void MediaBankView::dragMoveEvent(QDragMoveEvent* event)
{
    dragUpdated(event->mimeData(), event->position().toPoint());
    const Qt::DropAction action = dragOperation(event->mimeData());
    if (action == Qt::IgnoreAction) return event->ignore();
    event->setDropAction(action);
    event->accept();
}

void MediaBankView::dragLeaveEvent(QDragLeaveEvent*)
{
    dragExited();
}

void MediaBankView::dropEvent(QDropEvent* event)
{
    if (performDrop(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

}  // namespace prasket
