/*
 * Draws a media bank as a row of slots and turns mouse input on them into loads, file drags and
 * tool tips. mediaRect is the one source of slot geometry: painting, hit testing and the mapping
 * helpers' frames follow it. A press selects a slot unless a menu or a mapping helper takes it, a
 * move turns the selection into a file drag, and a release on the same slot sends its path to
 * _loadAction. The bank pointer may be null, which reads as a row of empty slots.
 */
#include "panels/media/MediaBankView.h"

#include <QDrag>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QToolTip>
#include <QUrl>

#include <cmath>

#include "core/PerformerProblems.h"
#include "media/MediaBank.h"
#include "media/MediaOpenFailure.h"
#include "ui/ControlMapHelper.h"
#include "ui/DropViews.h"
#include "ui/FileIcons.h"

namespace prasket {

namespace {

int nearest(double value)
{
    return int(std::round(value));
}

QImage fileIcon(const std::string& path)
{
    return fileIconImage(QString::fromStdString(path), 32);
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
    // The helpers outlive this body, as members are destroyed after it, so they are made to let go
    // of the view first.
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

// Each helper is handed its slot's rectangle and does not follow the layout by itself, so this
// must run again whenever the geometry may have changed.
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
    // At width 936 a slot is 55 wide (54.75 rounded) and 56 pixels are spare. Each gap takes an
    // equal share of what is still left, rounded down: four gaps of 3, then eleven of 4, so the
    // last slot ends exactly at the right edge.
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
    // Points in a gap between slots end here too; select takes -1 as no selection.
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
    // A live input is known by its suffix alone, so the disk is not asked about it.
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

// Picks at random without repeats until every item has had its turn. Each mask bit stands for a
// position among the bank's filled items, not for a slot. With three items and mask 101, a pick of
// 0 is taken, so the search steps on to 1; the mask is then full and the next call starts a new
// round.
std::optional<std::string> MediaBankView::randomMediaPath()
{
    if (!_mediaBank) return std::nullopt;
    const unsigned count = _mediaBank->mediaCount();
    if (count == 0) return std::nullopt;
    // Shifting a 64-bit value by 64 is undefined, hence the separate case. Bits beyond the current
    // count are masked out of the test, so leftovers from a fuller bank do not matter.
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

// The list keeps one entry per slot, with an empty string for an empty one, so that moving an item
// to another slot also counts as a change.
std::vector<std::string> MediaBankView::bankPaths() const
{
    std::vector<std::string> paths(kSlotCount);
    for (int slot = 0; slot < kSlotCount && _mediaBank; ++slot)
        if (const MediaBank::Item item = _mediaBank->itemAtIndex(slot)) paths[slot] = item->path();
    return paths;
}

void MediaBankView::refreshIfBankChanged()
{
    // _shownPaths is renewed by paintEvent only, so this keeps asking for a repaint until one has
    // really happened.
    if (bankPaths() != _shownPaths) update();
}

void MediaBankView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor shade(0, 0, 0, 128);
    // Noted before drawing, as the state that refreshIfBankChanged compares with.
    _shownPaths = bankPaths();
    updateControlMappings();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const QRect rect = mediaRect(slot);
        const MediaBank::Item item = _mediaBank ? _mediaBank->itemAtIndex(slot) : nullptr;
        painter.fillRect(rect, shade);
        if (!item) continue;
        // Must come before image() is read below; an item still without a picture then falls back
        // to its file icon, unless it is a live input.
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
        // Back to full opacity, or the next slot's shade would be drawn half transparent after the
        // selected one.
        painter.setOpacity(1.0);
    }
    if (_selectedMediaNum >= 0) painter.fillRect(mediaRect(_selectedMediaNum), QColor(255, 255, 255, 128));
    // Drawn last so that the mapping state lies over the pictures and the selection's highlight.
    for (const auto& helper : _controlMapHelper)
        helper->drawControlState(painter, nullptr);
}

// --- Mouse ---

void MediaBankView::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // The menu comes first and ends the press: neither the selection nor the mapping helpers see
    // it. exec returns once the menu is closed.
    if (QMenu* menu = menuForEvent(event->button(), event->modifiers(), point)) {
        menu->exec(event->globalPosition().toPoint());
        menu->deleteLater();
        return;
    }
    // Forgets the helper of an earlier press, so that the coming move and release go to a helper
    // only if it takes this press.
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
    // Only a file that exists can be dragged; a live input has none to hand over.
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
    // exec returns when the drag is over. The drag takes the mouse release with it, so
    // mouseReleaseEvent cannot clear the selection and the next line does.
    drag->exec(Qt::CopyAction | Qt::MoveAction);
    select(-1);
}

void MediaBankView::mouseReleaseEvent(QMouseEvent* event)
{
    if (ControlMapHelper* helper = controlMapHelper(_clickedControlMapHelperIndex)) {
        // Cleared before mouseUp, so the helper gets one release per press. If it does not use the
        // release, the click goes on as an ordinary one.
        _clickedControlMapHelperIndex = -1;
        if (helper->mouseUp()) return;
    }
    const std::optional<std::string> path = selectedPath();
    // Loads only when the button comes up over the slot that was pressed; sliding off it before
    // letting go cancels the click.
    if (path && mediaIndexAtPoint(event->position().toPoint()) == _selectedMediaNum && _loadAction) {
        if (mediaAvailable(*path)) {
            _loadAction(*path);
        } else {
            // A click on a file that is gone must not look like a dead control: say why, and offer
            // to find it (and any other missing item) at once.
            reportProblem(cannotLoadMessage(*path,
                                            "the file is missing. Point at its new place in the window that "
                                            "opens, or later with Relocate Missing Files... in the media "
                                            "bank's menu."));
            onRelocateMissingFiles();
            return;
        }
    }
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
            // Passing the slot's rectangle makes the tip go away when the pointer leaves that
            // slot, so a neighbour's path is not shown for the wrong one.
            QToolTip::showText(help->globalPos(), toolTipFor(slot), this, mediaRect(slot));
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace prasket
