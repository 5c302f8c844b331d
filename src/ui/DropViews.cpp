/*
 * Implements two drop targets for local files. MediaSourceView holds one media path with its
 * preview: a drop and the Delete menu entry both go through setMediaSourceWithFile, which changes
 * path and image under the lock and runs the action after releasing it. The preview is the stored
 * thumbnail or, failing that, the file's icon; Generate Thumbnail writes a new one from the
 * picture the shared provider returns. FileDropView works on a media bank instead: dropping a
 * single file takes that file out of the bank, a double click empties it, and the bankChanged
 * callback follows.
 */
#include "ui/DropViews.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSaveFile>
#include <QUrl>

#include <cmath>

#include "media/MediaBank.h"
#include "platform/FileManager.h"
#include "ui/ColorManager.h"
#include "ui/FileIcons.h"
#include "ui/RoundedBezierPath.h"
#include "ui/UIThemeManager.h"

namespace prasket {

namespace {

std::function<QImage(const std::string&)>& previewImageProvider()
{
    // One provider serves every view. It stays empty until setPreviewImageProvider is called, and
    // previewImageForFile then returns a null image.
    static std::function<QImage(const std::string&)> provider;
    return provider;
}

// Rounding half away from zero after adding 0.5, as the letterboxing has always measured.
double roundUp(double value)
{
    // For positive values this also lifts whole numbers: 72.0 becomes round(72.5) = 73, while 71.2
    // becomes 72.
    return std::round(value + 0.5);
}

}  // namespace

// Null data gives an empty list. URLs that are not local files are left out, so the first entry is
// the first local file of the drag.
QStringList droppedLocalFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

MediaSourceView::MediaSourceView(QWidget* parent) : QWidget(parent)
{
    setAcceptDrops(true);
    setToolTip("Drop\nComposition");
}

void MediaSourceView::lock()
{
    _lock.lock();
    _lockOwner = std::this_thread::get_id();
    _isLocked = true;
}

void MediaSourceView::unlock()
{
    // The flag and the owner are cleared while the mutex is still held; after the release they
    // could overwrite what the next holder has just set.
    _isLocked = false;
    _lockOwner = std::thread::id();
    _lock.unlock();
}

std::optional<std::string> MediaSourceView::copyMediaPath() const
{
    // The flag alone would let a thread read while another holds the lock to write.
    if (!_isLocked || _lockOwner.load() != std::this_thread::get_id()) return std::nullopt;
    // A source that was cleared gives an empty string here, not nullopt.
    return _mediaPath;
}

void MediaSourceView::setPreviewImageProvider(std::function<QImage(const std::string&)> provider)
{
    previewImageProvider() = std::move(provider);
}

QImage MediaSourceView::previewImageForFile(const std::string& path)
{
    return previewImageProvider() ? previewImageProvider()(path) : QImage();
}

bool MediaSourceView::supportsFile(const std::string& path) const
{
    const QString suffix = QFileInfo(QString::fromStdString(path)).suffix();
    if (suffix.isEmpty()) return false;
    return _mediaExtensions.contains(suffix, Qt::CaseInsensitive);
}

void MediaSourceView::setMediaSourceWithFile(const std::optional<std::string>& path)
{
    const bool clearing = !path || path->empty();
    // An unsupported file leaves the current source in place and does not run the action.
    if (!clearing && !supportsFile(*path)) return;
    lock();
    _mediaPath = clearing ? std::string() : *path;
    // Reloaded before unlocking, so that whoever holds the lock finds the path and the image
    // matching.
    reloadPreviewImage();
    unlock();
    // Runs after the unlock, so the action can take the lock itself to read the path. It also runs
    // when the same path is set again.
    if (_action) _action(this);
}

QString MediaSourceView::thumbnailPathForPath(const std::string& path)
{
    const std::optional<std::string> relative = MediaBankItem::previewImagePathForPath(path);
    // The empty result means "no thumbnail": reloadPreviewImage then uses the icon, and
    // savePreviewImage refuses to write.
    if (!relative) return {};
    return QString::fromStdString(MediaBankItem::pathForPreviewImages() + "/" + *relative);
}

void MediaSourceView::reloadPreviewImage()
{
    _image = QImage();
    if (_mediaPath && supportsFile(*_mediaPath)) {
        const QString thumbnail = thumbnailPathForPath(*_mediaPath);
        if (!thumbnail.isEmpty() && QFileInfo::exists(thumbnail)) _image.load(thumbnail);
        // Reached both when there is no thumbnail and when the file exists but cannot be decoded.
        if (_image.isNull()) {
            _image = fileIconImage(QString::fromStdString(*_mediaPath), 64);
        }
    }
    update();
}

// Fits a picture into a box without distorting it, centred along the side that has room left;
// equal proportions return the box unchanged. Both widths and the picture's height must not be
// zero, since they are divided by. For 160 x 90 into 128 x 96, a is 0.5625 and the box's ratio
// 0.75, so the height becomes roundUp(72) = 73 and the top roundUp(11.5) = 12.
QRectF MediaSourceView::scaleSize(QSizeF size, QRectF into)
{
    const double a = size.height() / size.width();
    const double ratio = into.height() / into.width();
    if (ratio > a) {
        const double height = roundUp(a * into.width());
        // The position is set before the height because it needs the box's full height; after
        // setHeight the difference would be zero.
        into.moveTop(into.y() + roundUp((into.height() - height) * 0.5));
        into.setHeight(height);
    } else if (ratio < a) {
        const double width = roundUp(into.height() / a);
        into.moveLeft(into.x() + roundUp((into.width() - width) * 0.5));
        into.setWidth(width);
    }
    return into;
}

bool MediaSourceView::savePreviewImage(const QImage& image, const QString& filePath, bool forceSize)
{
    if (image.isNull() || filePath.isEmpty()) return false;
    // The forced size letterboxes the picture on black. Otherwise the thumbnail has the picture's
    // own size and scaleSize fills it completely.
    const QSize size = forceSize ? QSize(128, 96) : image.size();
    QImage thumbnail(size, QImage::Format_RGB32);
    thumbnail.fill(Qt::black);
    {
        // The painter lives only in this block, so painting has ended before the image is encoded.
        QPainter painter(&thumbnail);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(scaleSize(QSizeF(image.size()), QRectF(QPointF(), QSizeF(size))), image);
    }
    // QSaveFile replaces the target only on commit, so a failed encoding leaves an earlier
    // thumbnail as it was.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!thumbnail.save(&file, "JPG", 80)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void MediaSourceView::onGenerateThumbnail()
{
    if (_mediaPath && supportsFile(*_mediaPath)) {
        const QImage picture = previewImageForFile(*_mediaPath);
        // The preview is reloaded only after a successful save; a null picture writes nothing.
        if (!picture.isNull() && savePreviewImage(picture, thumbnailPathForPath(*_mediaPath), true))
            reloadPreviewImage();
    }
    update();
}

void MediaSourceView::onDeleteMenu()
{
    setMediaSourceWithFile(std::nullopt);
}

void MediaSourceView::onShowInFileManager()
{
    if (!_mediaPath || !supportsFile(*_mediaPath)) return;
    platform::showInFileManager(QString::fromStdString(*_mediaPath));
}

// Returns null unless a supported file is set and the click asks for a menu. The menu is a child
// of the view, so the caller has to see to its deletion if it should go earlier than the view.
QMenu* MediaSourceView::menuForEvent(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (!_mediaPath || !supportsFile(*_mediaPath)) return nullptr;
    const bool asks = button == Qt::RightButton || (button == Qt::LeftButton && (modifiers & Qt::ControlModifier));
    if (!asks) return nullptr;
    auto* menu = new QMenu(this);
    menu->addAction("Delete", this, [this] { onDeleteMenu(); });
    menu->addAction("Show in File Manager", this, [this] { onShowInFileManager(); });
    menu->addSeparator();
    menu->addAction("Generate Thumbnail", this, [this] { onGenerateThumbnail(); });
    return menu;
}

bool MediaSourceView::acceptsDrag(const QMimeData* data) const
{
    const QStringList files = droppedLocalFiles(data);
    // The view holds a single path, so a drag of two files is refused even when both are
    // supported.
    return files.size() == 1 && supportsFile(files.front().toStdString());
}

bool MediaSourceView::performDrop(const QMimeData* data)
{
    const QStringList files = droppedLocalFiles(data);
    if (files.isEmpty()) return false;
    setMediaSourceWithFile(files.front().toStdString());
    return true;
}

void MediaSourceView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (UITheme* theme = UIThemeManager::theme()) theme->drawDropArea(painter, *this);
}

void MediaSourceView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = menuForEvent(Qt::RightButton, event->modifiers());
    if (!menu) return;
    // Without this each menu would stay in memory until the view itself is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void MediaSourceView::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptsDrag(event->mimeData())) event->acceptProposedAction();
}

void MediaSourceView::dropEvent(QDropEvent* event)
{
    if (performDrop(event->mimeData())) event->acceptProposedAction();
}

FileDropView::FileDropView(QWidget* parent) : QWidget(parent)
{
    setAcceptDrops(true);
}

void FileDropView::setMediaBank(MediaBank* bank, std::function<void()> bankChanged)
{
    _mediaBank = bank;
    _bankChanged = std::move(bankChanged);
}

void FileDropView::dragEntered(const QMimeData* data)
{
    const QStringList files = droppedLocalFiles(data);
    if (!_mediaBank || files.isEmpty()) return;
    // Lights up when the first dragged file is already in the bank, the case in which dropping it
    // alone removes it.
    _highlight = _mediaBank->containsMediaPath(files.front().toStdString());
    update();
}

void FileDropView::dragEnded()
{
    if (!_highlight) return;
    _highlight = false;
    update();
}

bool FileDropView::performDrop(const QMimeData* data)
{
    _highlight = false;
    const QStringList files = droppedLocalFiles(data);
    if (!_mediaBank || files.isEmpty()) return false;
    if (files.size() == 1) {
        const int index = _mediaBank->indexOfMediaPath(files.front().toStdString());
        // A negative index means the bank does not hold the file, so there is nothing to remove.
        if (index >= 0) _mediaBank->removeMediaAtIndex(index);
    }
    update();
    if (_bankChanged) _bankChanged();
    return true;
}

void FileDropView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    painter.fillPath(bezierPathWithRoundedRect(r, 4.0), ColorManager::getColor(_highlight ? 8 : 6));
    // The can's outline in view coordinates (y up), drawn with one-point frames.
    painter.translate(0, height());
    // From here y runs upwards, so a positive vertical offset raises a part. In a view 32 high the
    // can spans 6 to 23 from the bottom and the lid 14 to 25, which puts the lid's top 2 above the
    // can's.
    painter.scale(1, -1);
    painter.setPen(QPen(ColorManager::getColor(_highlight ? 16 : 17), 1.0));
    painter.setBrush(Qt::NoBrush);
    const QRectF c = r.adjusted(4, 4, -4, -4);
    const QRectF can = c.adjusted(3, 3.5, -3, -3.5).translated(0, -1.5);
    const QRectF ribs = can.adjusted(3, 0, -3, 0);
    const QRectF lid = c.adjusted(2, 6.5, -2, -6.5).translated(0, 3.5);
    const QRectF handle = lid.adjusted(4, 1, -4, -1).translated(0, 2);
    // The half-pixel inset puts the one-wide pen on pixel centres; on whole coordinates
    // antialiasing would smear each line over two pixels.
    for (const QRectF& frame : {can, ribs, lid, handle})
        painter.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
}

void FileDropView::mouseDoubleClickEvent(QMouseEvent*)
{
    if (!_mediaBank) return;
    _mediaBank->empty();
    if (_bankChanged) _bankChanged();
}

void FileDropView::dragEnterEvent(QDragEnterEvent* event)
{
    dragEntered(event->mimeData());
    // Always taken, so that the drag shows it can be dropped here and the drop ends the drag.
    event->acceptProposedAction();
}

void FileDropView::dragLeaveEvent(QDragLeaveEvent*)
{
    dragEnded();
}

void FileDropView::dropEvent(QDropEvent* event)
{
    if (performDrop(event->mimeData())) event->acceptProposedAction();
    dragEnded();
}

}  // namespace prasket
