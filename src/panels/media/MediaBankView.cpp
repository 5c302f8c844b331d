#include "panels/media/MediaBankView.h"

#include <QDesktopServices>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QToolTip>
#include <QUrl>

#include <cmath>

#include "core/DebugLogger.h"
#include "media/MediaBank.h"
#include "media/MediaSource.h"
#include "ui/ControlMapHelper.h"
#include "ui/DropViews.h"
#include "ui/RelocateLostFilesDialog.h"

namespace prasket {

namespace {

int nearest(double value)
{
    return int(std::round(value));
}

bool isFolder(const QString& path)
{
    return QDir::isAbsolutePath(path) && QFileInfo(path).isDir();
}

bool canBecomeMediaSource(const QString& path)
{
    return MediaSource::canCreateMediaSourceWithFile(path.toStdString());
}

QImage fileIcon(const std::string& path)
{
    return QFileIconProvider().icon(QFileInfo(QString::fromStdString(path))).pixmap(32, 32).toImage();
}

}  // namespace

MediaBankView::MediaBankView(QWidget* parent) : QWidget(parent), _random(std::random_device{}())
{
    setAcceptDrops(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setContextMenuPolicy(Qt::PreventContextMenu);  // the mouse handler opens the menu itself
    for (auto& helper : _controlMapHelper)
        helper = std::make_unique<ControlMapHelper>();
    updateControlMappings();
}

MediaBankView::~MediaBankView()
{
    for (auto& helper : _controlMapHelper)
        helper->setParent(nullptr);
}

void MediaBankView::setBank(MediaBank* bank)
{
    _mediaBank = bank;
    update();
}

void MediaBankView::emptyBank()
{
    if (_mediaBank) _mediaBank->empty();
    update();
}

void MediaBankView::setControlKey(const std::string& key, int slot)
{
    if (slot < 0 || slot >= kSlotCount) return;
    _controlMapHelper[slot]->setControlKey(key);
}

ControlMapHelper* MediaBankView::controlMapHelper(int slot) const
{
    return slot >= 0 && slot < kSlotCount ? _controlMapHelper[slot].get() : nullptr;
}

void MediaBankView::updateControlMappings()
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        ControlMapHelper& helper = *_controlMapHelper[slot];
        helper.setFrame(QRectF(mediaRect(slot)));
        helper.setParent(this);
        helper.setUseParent(false);
    }
}

void MediaBankView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateControlMappings();
}

QRect MediaBankView::mediaRect(int slot) const
{
    if (slot < 0 || slot >= kSlotCount) return {};
    // The slots share the width evenly; what is left over is spread over the 15 gaps.
    const int slotWidth = int((width() - 60) / 16.0 + 0.5);
    int spare = width() - kSlotCount * slotWidth;
    int left = 0;
    for (int i = 0; i < slot; ++i) {
        const int gap = spare / (15 - i);
        spare -= gap;
        left += slotWidth + gap;
    }
    return QRect(left, 0, slotWidth, height());
}

int MediaBankView::mediaIndexAtPoint(QPoint point) const
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (mediaRect(slot).contains(point)) return slot;
    return -1;
}

QRect MediaBankView::scaleSize(QSize size, QRect into)
{
    if (size.width() <= 0 || size.height() <= 0) return into;
    // The slots are 4:3: wider pictures are letterboxed, taller ones pillarboxed.
    const double ratio = double(size.height()) / size.width();
    if (ratio < 0.75) {
        const int height = nearest(ratio * into.width() + 0.5);
        return QRect(into.x(), into.y() + nearest((into.height() - height) * 0.5 + 0.5), into.width(), height);
    }
    if (ratio > 0.75) {
        const int width = nearest(into.height() / ratio + 0.5);
        return QRect(into.x() + nearest((into.width() - width) * 0.5 + 0.5), into.y(), width, into.height());
    }
    return into;
}

bool MediaBankView::isLiveInputPath(const std::string& path)
{
    const QString suffix = QFileInfo(QString::fromStdString(path)).suffix();
    return suffix == "DVInputStream" || suffix == "DVScratchStream";
}

bool MediaBankView::mediaAvailable(const std::string& path)
{
    return isLiveInputPath(path) || QFileInfo::exists(QString::fromStdString(path));
}

QString MediaBankView::toolTipFor(int slot) const
{
    const MediaBank::Item item = _mediaBank ? _mediaBank->itemAtIndex(slot) : nullptr;
    return item ? QString::fromStdString(item->path()) : QString("Empty");
}

std::optional<std::string> MediaBankView::selectedPath() const
{
    const MediaBank::Item item = _mediaBank ? _mediaBank->itemAtIndex(_selectedMediaNum) : nullptr;
    if (!item) return std::nullopt;
    return item->path();
}

void MediaBankView::select(int slot)
{
    if (_selectedMediaNum == slot) return;
    _selectedMediaNum = slot;
    update();
}

void MediaBankView::loadMedia(int slot)
{
    const MediaBank::Item item = _mediaBank ? _mediaBank->itemAtIndex(slot) : nullptr;
    if (item && _loadAction) _loadAction(item->path());
}

std::optional<std::string> MediaBankView::randomMediaPath()
{
    if (!_mediaBank) return std::nullopt;
    const unsigned count = _mediaBank->mediaCount();
    if (count == 0) return std::nullopt;
    const uint64_t all = count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
    if ((_randomSelectionMask & all) == all) _randomSelectionMask = 0;
    unsigned pick = unsigned(_random() % count);
    for (unsigned step = 0; step < count && (_randomSelectionMask & (uint64_t(1) << pick)); ++step)
        pick = (pick + 1) % count;
    _randomSelectionMask |= uint64_t(1) << pick;
    const MediaBank::Item item = _mediaBank->nthItem(pick);
    if (!item) return std::nullopt;
    return item->path();
}

std::vector<std::string> MediaBankView::bankPaths() const
{
    std::vector<std::string> paths(kSlotCount);
    for (int slot = 0; slot < kSlotCount && _mediaBank; ++slot)
        if (const MediaBank::Item item = _mediaBank->itemAtIndex(slot)) paths[slot] = item->path();
    return paths;
}

void MediaBankView::refreshIfBankChanged()
{
    if (bankPaths() != _shownPaths) update();
}

void MediaBankView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor shade(0, 0, 0, 128);
    _shownPaths = bankPaths();
    updateControlMappings();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const QRect rect = mediaRect(slot);
        const MediaBank::Item item = _mediaBank ? _mediaBank->itemAtIndex(slot) : nullptr;
        painter.fillRect(rect, shade);
        if (!item) continue;
        item->loadImage();
        painter.setOpacity(slot == _selectedMediaNum ? 0.5 : 1.0);
        const QImage image =
            item->image().isNull() && !isLiveInputPath(item->path()) ? fileIcon(item->path()) : item->image();
        if (image.isNull()) {
            // A live input, or a file without a picture or an icon: its name says what it is.
            painter.setPen(Qt::white);
            QFont font = painter.font();
            font.setPointSizeF(7.0);
            painter.setFont(font);
            const QString name = QFileInfo(QString::fromStdString(item->path())).completeBaseName();
            const QRect inside = rect.adjusted(1, 1, -1, -1);
            if (isLiveInputPath(item->path()))
                painter.drawText(inside, Qt::AlignCenter | Qt::TextWordWrap, name);
            else
                painter.drawText(inside, Qt::AlignCenter,
                                 painter.fontMetrics().elidedText(name, Qt::ElideMiddle, inside.width()));
        } else {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(scaleSize(image.size(), rect), image);
        }
        painter.setOpacity(1.0);
    }
    if (_selectedMediaNum >= 0) painter.fillRect(mediaRect(_selectedMediaNum), QColor(255, 255, 255, 128));
    for (const auto& helper : _controlMapHelper)
        helper->drawControlState(painter, nullptr);
}

// --- Mouse ---

void MediaBankView::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (QMenu* menu = menuForEvent(event->button(), event->modifiers(), point)) {
        menu->exec(event->globalPosition().toPoint());
        menu->deleteLater();
        return;
    }
    _clickedControlMapHelperIndex = -1;
    updateControlMappings();  // a hidden view gets no resize event: take the slots as they are now
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (_controlMapHelper[slot]->mouseDown(*event, event->position())) {
            _clickedControlMapHelperIndex = slot;
            return;
        }
    select(mediaIndexAtPoint(point));
}

void MediaBankView::mouseMoveEvent(QMouseEvent*)
{
    if (ControlMapHelper* helper = controlMapHelper(_clickedControlMapHelperIndex))
        if (helper->mouseDragged()) return;
    const std::optional<std::string> path = selectedPath();
    if (path && !isLiveInputPath(*path) && mediaAvailable(*path)) startDrag(*path);
}

void MediaBankView::startDrag(const std::string& path)
{
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    drag->setMimeData(data);
    const QImage icon = fileIcon(path);
    if (!icon.isNull()) {
        drag->setPixmap(QPixmap::fromImage(icon));
        drag->setHotSpot(QPoint(icon.width() / 2, icon.height() / 2));
    }
    drag->exec(Qt::CopyAction | Qt::MoveAction);
    select(-1);
}

void MediaBankView::mouseReleaseEvent(QMouseEvent* event)
{
    if (ControlMapHelper* helper = controlMapHelper(_clickedControlMapHelperIndex)) {
        _clickedControlMapHelperIndex = -1;
        if (helper->mouseUp()) return;
    }
    const std::optional<std::string> path = selectedPath();
    if (path && mediaIndexAtPoint(event->position().toPoint()) == _selectedMediaNum && _loadAction &&
        mediaAvailable(*path))
        _loadAction(*path);
    select(-1);
}

bool MediaBankView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int slot = mediaIndexAtPoint(help->pos());
        if (slot < 0) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), toolTipFor(slot), this, mediaRect(slot));
        }
        return true;
    }
    return QWidget::event(event);
}

// --- Context menu ---

QMenu* MediaBankView::menuForEvent(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint point)
{
    const bool asks = button == Qt::RightButton || (button == Qt::LeftButton && (modifiers & Qt::ControlModifier));
    if (!asks) return nullptr;
    select(mediaIndexAtPoint(point));
    auto* menu = new QMenu(this);
    menu->addAction("Delete", this, [this] { onRemoveMedia(); });
    menu->addAction("Reveal in Finder", this, [this] { onRevealMedia(); });
    menu->addSeparator();
    menu->addAction("Generate Thumbnail", this, [this] { onGenerateThumbnail(); });
    menu->addAction("Generate All Thumbnails", this, [this] { onGenerateAllThumbnails(); });
    menu->addSeparator();
    menu->addAction("Add Camera", this, [this] { onAddLiveInput(cameraPath()); });
    menu->addAction("Add Scratch Camera", this, [this] { onAddLiveInput(scratchCameraPath()); });
    menu->addAction("Relocate Missing Files...", this, [this] { onRelocateMissingFiles(); });
    menu->addSeparator();
    menu->addAction("Clear Media Bank", this, [this] { onClearMediaBank(); });
    // A menu closed without a choice leaves nothing selected.
    connect(menu, &QMenu::aboutToHide, this, [this] { QMetaObject::invokeMethod(this, [this] { select(-1); }); });
    return menu;
}

void MediaBankView::onRemoveMedia()
{
    if (_mediaBank && _selectedMediaNum >= 0) _mediaBank->removeMediaAtIndex(_selectedMediaNum);
    select(-1);
    update();
}

void MediaBankView::onRevealMedia()
{
    if (const std::optional<std::string> path = selectedPath(); path && !isLiveInputPath(*path)) {
        const QFileInfo file(QFileInfo(QString::fromStdString(*path)).canonicalFilePath());
        if (file.exists()) QDesktopServices::openUrl(QUrl::fromLocalFile(file.absolutePath()));
    }
    select(-1);
}

bool MediaBankView::generateThumbnail(int slot)
{
    const MediaBank::Item item = _mediaBank ? _mediaBank->itemAtIndex(slot) : nullptr;
    if (!item || isLiveInputPath(item->path())) return false;
    const QImage picture = MediaSourceView::previewImageForFile(item->path());
    if (picture.isNull()) return false;
    if (!MediaSourceView::savePreviewImage(picture, MediaSourceView::thumbnailPathForPath(item->path()), true))
        return false;
    item->reloadImage();
    return true;
}

void MediaBankView::onGenerateThumbnail()
{
    if (_selectedMediaNum >= 0) generateThumbnail(_selectedMediaNum);
    select(-1);
    update();
}

void MediaBankView::onGenerateAllThumbnails()
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        generateThumbnail(slot);
    select(-1);
    update();
}

void MediaBankView::onClearMediaBank()
{
    if (_selectedMediaNum >= 0) emptyBank();
    select(-1);
}

void MediaBankView::onAddLiveInput(const std::string& path)
{
    if (_mediaBank) {
        if (_selectedMediaNum >= 0) {
            _mediaBank->removeMediaAtIndex(_selectedMediaNum);
            _mediaBank->insertMediaPath(path, _selectedMediaNum);
        } else {
            _mediaBank->addMediaPath(path);
        }
    }
    select(-1);
    update();
}

void MediaBankView::onRelocateMissingFiles()
{
    select(-1);
    if (!_mediaBank) return;
    std::vector<int> missingSlots;
    std::vector<std::string> missing;
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (const MediaBank::Item item = _mediaBank->itemAtIndex(slot); item && !mediaAvailable(item->path())) {
            missingSlots.push_back(slot);
            missing.push_back(item->path());
        }
    if (missing.empty()) return;
    std::optional<std::vector<std::string>> relocated;
    if (_relocate) {
        relocated = _relocate(missing);
    } else {
        RelocateLostFilesDialog dialog(this);
        relocated = dialog.relocateLostFiles(missing);
    }
    if (!relocated || relocated->size() != missing.size()) return;
    for (size_t i = 0; i < missingSlots.size(); ++i) {
        // A new place the bank cannot play keeps the old entry, so nothing the user had is lost.
        if (!MediaSource::canCreateMediaSourceWithFile((*relocated)[i])) continue;
        _mediaBank->removeMediaAtIndex(missingSlots[i]);
        _mediaBank->insertMediaPath((*relocated)[i], missingSlots[i]);
    }
    update();
}

// --- Drops ---

Qt::DropAction MediaBankView::dragOperation(const QMimeData* data) const
{
    for (const QString& file : droppedLocalFiles(data))
        if (canBecomeMediaSource(file) || isFolder(file)) return Qt::CopyAction;
    return Qt::IgnoreAction;
}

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
    if (_selectedMediaNum >= 0 && files.size() == 1 && canBecomeMediaSource(files.front())) {
        const std::string path = files.front().toStdString();
        if (_mediaBank->containsMediaPath(path)) {
            _mediaBank->moveMediaPath(path, _selectedMediaNum);
        } else {
            _mediaBank->removeMediaAtIndex(_selectedMediaNum);
            _mediaBank->insertMediaPath(path, _selectedMediaNum);
        }
    } else {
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
