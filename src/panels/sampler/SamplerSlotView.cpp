/*
 * Turns mouse, menu and drop events on a pad into calls of the actions the panel has set, and
 * keeps the picture the theme paints. The picture is loaded lazily: a changed path or a new
 * thumbnail only empties _mediaImage, and the next paint fills it again. Mouse events are offered
 * to the mappable control first and reach the pad only when it declines them. _pressed ties a
 * press to one release, which may come from the mouse or from the end of a drag. A drop or Delete
 * sets the path before the action runs, so the action can read it from the pad.
 */
#include "panels/sampler/SamplerSlotView.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include "media/ImageUtils.h"
#include "media/MediaSource.h"
#include "panels/fxauto/EditorPopUps.h"
#include "panels/fxauto/SettingsClipboard.h"
#include "panels/sampler/SamplerPanelKit.h"
#include "platform/FileManager.h"
#include "render/PixelBuffer.h"
#include "sampler/SamplerChannel.h"
#include "ui/AttachedPopUpWindow.h"
#include "ui/DropViews.h"
#include "ui/FileIcons.h"
#include "ui/UIThemeManager.h"

namespace prasket {

namespace {

// Interpretation modes proposed when a pad is learned: note-on and note-off, or a controller's
// upper and lower half, switch the pad control on and off.
constexpr uint32_t kNoteSwitchMode = 5;
constexpr uint32_t kControllerSwitchMode = 7;

// The dragged pad's channel id; none when the data holds no single number.
std::optional<int32_t> draggedChannel(const QMimeData* data)
{
    // The data must hold one whole number: "3" gives 3, while empty data or "3,4" fails the
    // conversion and gives none.
    bool ok = false;
    const int value = QString::fromLatin1(data->data(QString::fromLatin1(kSampleSlotDragPBType))).toInt(&ok);
    if (!ok) return std::nullopt;
    return int32_t(value);
}

bool isExistingFolder(const QString& path)
{
    // A relative path is refused, since QFileInfo would resolve it against the working directory
    // of the process.
    const QFileInfo info(path);
    return info.isAbsolute() && info.isDir();
}

}  // namespace

SamplerSlotView::SamplerSlotView(const QRect& frame, QWidget* parent) : QWidget(parent), mappable_(this)
{
    setGeometry(frame);
    controlMapHelper()->setFrame(QRectF(frame));
    controlMapHelper()->setDefaultAdvancedControlTypeForMIDINoteType(kNoteSwitchMode);
    controlMapHelper()->setDefaultAdvancedControlTypeForMIDICCType(kControllerSwitchMode);
    setAcceptDrops(true);
}

SamplerSlotView::~SamplerSlotView() = default;

void SamplerSlotView::setSamplerChannel(SamplerChannel* channel)
{
    _samplerChannel = channel;
    update();
}

int32_t SamplerSlotView::channelID() const
{
    return _samplerChannel ? _samplerChannel->sampleChannelID() : -1;
}

void SamplerSlotView::setMediaPath(const std::optional<std::string>& path)
{
    // An unchanged path keeps the loaded image, so the panel can hand over the same path at every
    // reload without a new read from disk.
    if (path == _mediaPath) return;
    _mediaPath = path;
    resetMediaImage();
}

void SamplerSlotView::resetMediaImage()
{
    // The null image is the mark that makes loadMediaImage load again at the next paint.
    _mediaImage = QImage();
    _imageNeedScaling = false;
    update();
}

void SamplerSlotView::setIsPlaying(bool playing)
{
    if (playing == _isPlaying) return;
    _isPlaying = playing;
    update();
}

void SamplerSlotView::loadMediaImage()
{
    if (!_mediaImage.isNull() || !_mediaPath || _mediaPath->empty()) return;
    const QString thumbnail = MediaSourceView::thumbnailPathForPath(*_mediaPath);
    if (thumbnail.isEmpty()) return;
    _imageNeedScaling = false;
    if (QFileInfo::exists(thumbnail)) _mediaImage.load(thumbnail);
    // Still null here means that the thumbnail is missing or could not be read. The file's icon
    // takes its place and is flagged for scaling.
    if (_mediaImage.isNull()) {
        _mediaImage = fileIconImage(QString::fromStdString(*_mediaPath), 64);
        _imageNeedScaling = true;
    }
}

void SamplerSlotView::paintEvent(QPaintEvent*)
{
    // Loading comes before the theme draws, because the theme reads the image from this pad. The
    // control state is painted last so that it lies over the pad's face.
    loadMediaImage();
    QPainter painter(this);
    if (UITheme* theme = UIThemeManager::theme()) theme->drawSamplerSlotView(painter, *this);
    mappable_.drawControlState(painter);
}

// --- Mouse ---

void SamplerSlotView::mousePressEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseDown(*event)) return;
    if (editor_popups::isMenuClick(*event)) {
        // exec blocks until the menu closes, and the temporary unique_ptr keeps the menu alive for
        // just that long.
        menuForEvent()->exec(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    _pressed = true;
    _pressPoint = event->position().toPoint();
    if (_mouseDownAction) _mouseDownAction(*this);
}

void SamplerSlotView::mouseMoveEvent(QMouseEvent* event)
{
    // The control is asked before _pressed is tested, so it also sees moves that do not belong to
    // a press on the pad.
    if (mappable_.offerMouseDragged() || !_pressed) return;
    // Small movements still count as a press: with a start distance of 10, a move of 4 across and
    // 5 down adds up to 9 and starts no drag.
    if ((event->position().toPoint() - _pressPoint).manhattanLength() < QApplication::startDragDistance()) return;
    startDrag();
}

void SamplerSlotView::mouseReleaseEvent(QMouseEvent*)
{
    if (mappable_.offerMouseUp() || !_pressed) return;
    _pressed = false;
    if (_mouseUpAction) _mouseUpAction(*this);
}

void SamplerSlotView::startDrag()
{
    // Without a channel there is no id to carry, and without an image nothing to show under the
    // pointer. The press then simply goes on until its release.
    if (!_samplerChannel || _mediaImage.isNull()) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(dragData());
    drag->setPixmap(QPixmap::fromImage(_mediaImage));
    drag->setHotSpot(QPoint(_mediaImage.width() / 2, _mediaImage.height() / 2));
    // exec returns only when the drag has ended. By then a drop on another pad may already have
    // swapped the channels.
    drag->exec(Qt::MoveAction);
    // The drag took the release: the press ends here, so a held pad does not go on playing.
    if (_pressed) {
        _pressed = false;
        if (_mouseUpAction) _mouseUpAction(*this);
    }
}

// The caller owns the result; startDrag passes it to QDrag, which takes ownership.
QMimeData* SamplerSlotView::dragData() const
{
    if (!_samplerChannel) return nullptr;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kSampleSlotDragPBType), QByteArray::number(channelID()));
    return data;
}

// --- Context menu ---

std::unique_ptr<QMenu> SamplerSlotView::menuForEvent()
{
    auto menu = std::make_unique<QMenu>(this);
    menu->addAction("Copy", [this] { onCopy(); });
    // Paste stays in the menu but is greyed out unless the clipboard offers data of the pad type.
    menu->addAction("Paste", [this] { onPaste(); })->setEnabled(settings_clipboard::offers(kSampleSlotPBType));
    if (_mediaPath) {
        menu->addSeparator();
        menu->addAction("Delete", [this] { onRemoveMediaMenu(); });
        menu->addAction("Show in File Manager", [this] { onRevealMediaMenu(); });
        menu->addSeparator();
        menu->addAction("Generate Thumbnail", [this] { onGenerateThumbnail(); });
        if (_generateAllThumbnailsAction)
            menu->addAction("Generate All Thumbnails", [this] { onGenerateAllThumbnails(); });
    }
    return menu;
}

void SamplerSlotView::onCopy()
{
    if (_copyAction) _copyAction(*this);
}

void SamplerSlotView::onPaste()
{
    if (_pasteAction) _pasteAction(*this);
}

void SamplerSlotView::onGenerateAllThumbnails()
{
    if (_generateAllThumbnailsAction) _generateAllThumbnailsAction(*this);
}

void SamplerSlotView::onRemoveMediaMenu()
{
    setMediaPath(std::nullopt);
    update();
    if (_mediaChangeAction) _mediaChangeAction(*this);
}

void SamplerSlotView::onRevealMediaMenu()
{
    if (!_mediaPath) return;
    platform::showInFileManager(QString::fromStdString(*_mediaPath));
}

void SamplerSlotView::onGenerateThumbnail()
{
    if (!_mediaPath) return;
    const std::shared_ptr<PixelBuffer> preview = MediaSource::previewImageForFile(*_mediaPath);
    // Without a preview the present picture stays as it is.
    if (!preview) return;
    MediaSourceView::savePreviewImage(ImageUtils::imageOfPixelBuffer(*preview),
                                      MediaSourceView::thumbnailPathForPath(*_mediaPath), true);
    // The path has not changed, so setMediaPath would do nothing. The image is dropped here to
    // make the next paint read the file just saved.
    resetMediaImage();
}

// --- Dropping on the pad ---

Qt::DropAction SamplerSlotView::dragOperation(const QMimeData* data) const
{
    if (!data) return Qt::IgnoreAction;
    if (data->hasUrls()) {
        // Exactly one local file is taken; two files at once or a web address are refused.
        const QList<QUrl> urls = data->urls();
        if (urls.size() != 1 || !urls.first().isLocalFile()) return Qt::IgnoreAction;
        const QString path = urls.first().toLocalFile();
        // A folder is welcome while hovering but refused at the drop.
        if (MediaSource::canCreateMediaSourceWithFile(path.toStdString()) || isExistingFolder(path))
            return Qt::CopyAction;
        return Qt::IgnoreAction;
    }
    if (data->hasFormat(QString::fromLatin1(kSampleSlotDragPBType))) {
        const auto dragged = draggedChannel(data);
        // A pad ignores a drag of its own channel, as there would be nothing to swap.
        if (_samplerChannel && dragged && *dragged != channelID()) return Qt::MoveAction;
    }
    return Qt::IgnoreAction;
}

bool SamplerSlotView::performDragOperation(const QMimeData* data)
{
    if (!data) return false;
    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        if (urls.size() != 1 || !urls.first().isLocalFile()) return false;
        const std::string path = urls.first().toLocalFile().toStdString();
        if (!MediaSource::canCreateMediaSourceWithFile(path)) return false;
        setMediaPath(path);
        update();
        // Dropping the file the pad already has is reported too, although setMediaPath then
        // changes nothing.
        if (_mediaChangeAction) _mediaChangeAction(*this);
        return true;
    }
    if (!data->hasFormat(QString::fromLatin1(kSampleSlotDragPBType))) return false;
    const auto dragged = draggedChannel(data);
    if (_samplerChannel && dragged && *dragged != channelID() && _swapChannelsAction)
        _swapChannelsAction(*dragged, channelID());
    return true;
}

void SamplerSlotView::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering and moving share one test, so the answer given on entry is the one given while
    // hovering.
    dragMoveEvent(event);
}

void SamplerSlotView::dragMoveEvent(QDragMoveEvent* event)
{
    const Qt::DropAction action = dragOperation(event->mimeData());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void SamplerSlotView::dropEvent(QDropEvent* event)
{
    // Worked out before the drop is carried out, since a swap may change what this pad holds.
    const Qt::DropAction action = dragOperation(event->mimeData());
    if (performDragOperation(event->mimeData())) {
        event->setDropAction(action == Qt::MoveAction ? Qt::MoveAction : Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace prasket
