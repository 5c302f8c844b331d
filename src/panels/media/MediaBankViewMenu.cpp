// The media bank view's context menu: removing, revealing, thumbnails, live inputs, relocation.
#include <algorithm>

#include <QFileInfo>
#include <QMenu>

#include "media/MediaBank.h"
#include "media/MediaSource.h"
#include "platform/FileManager.h"
#include "panels/media/MediaBankView.h"
#include "ui/DropViews.h"
#include "ui/RelocateLostFilesDialog.h"

namespace prasket {

// Builds the menu but does not show it; that is left to the caller. The view is the menu's parent,
// so the menu goes with the view at the latest.
QMenu* MediaBankView::menuForEvent(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint point)
{
    const bool asks = button == Qt::RightButton || (button == Qt::LeftButton && (modifiers & Qt::ControlModifier));
    if (!asks) return nullptr;
    // Qt hides the menu (and so clears the selection below) before the chosen item's action runs:
    // each action works on the slot the menu was opened over, taken now.
    const int slot = mediaIndexAtPoint(point);
    select(slot);
    auto* menu = new QMenu(this);
    // Wraps an action in a closure that selects the slot again first, since the actions read
    // _selectedMediaNum. The slot and the member pointer are captured by value because this call
    // has returned by the time an item is chosen.
    const auto onSlot = [this, slot](void (MediaBankView::*action)()) {
        return [this, slot, action] {
            select(slot);
            (this->*action)();
        };
    };
    menu->addAction("Delete", this, onSlot(&MediaBankView::onRemoveMedia));
    menu->addAction("Show in File Manager", this, onSlot(&MediaBankView::onRevealMedia));
    menu->addSeparator();
    menu->addAction("Generate Thumbnail", this, onSlot(&MediaBankView::onGenerateThumbnail));
    menu->addAction("Generate All Thumbnails", this, onSlot(&MediaBankView::onGenerateAllThumbnails));
    menu->addSeparator();
    // The camera items need closures of their own: onAddLiveInput takes a path, which the pointer
    // type accepted by onSlot cannot carry.
    menu->addAction("Add Camera", this, [this, slot] {
        select(slot);
        onAddLiveInput(cameraPath());
    });
    menu->addAction("Add Scratch Camera", this, [this, slot] {
        select(slot);
        onAddLiveInput(scratchCameraPath());
    });
    // Relocation goes through the whole bank, so it does not need the slot back.
    menu->addAction("Relocate Missing Files...", this, [this] { onRelocateMissingFiles(); });
    menu->addSeparator();
    menu->addAction("Clear Media Bank", this, onSlot(&MediaBankView::onClearMediaBank));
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
    // A live input has no file to show, and a file that has gone missing is passed over quietly.
    if (const std::optional<std::string> path = selectedPath(); path && !isLiveInputPath(*path)) {
        const QString file = QString::fromStdString(*path);
        if (QFileInfo::exists(file)) platform::showInFileManager(file);
    }
    select(-1);
}

// Gives false for an empty slot, a live input, a file without a preview or a picture that could
// not be saved. The item reloads its image only after the save has succeeded, so a failure leaves
// it as it was.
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
    // The results are ignored on purpose of the loop: slots 0 to 15 are all tried, and one that
    // fails does not stop those after it.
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

// With a slot selected the input takes that slot's place, otherwise the bank is asked to add it.
// The path is not checked for being in the bank already.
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

// Works with two lists kept in step: missing holds the paths and missingSlots says where each came
// from. With slots 3 and 7 missing and one path from elsewhere, missingSlots is 3, 7, -1, and the
// answer must hold three paths in that same order.
void MediaBankView::onRelocateMissingFiles()
{
    select(-1);
    if (!_mediaBank) return;
    std::vector<int> missingSlots;  // per missing path, its bank slot or -1
    std::vector<std::string> missing;
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (const MediaBank::Item item = _mediaBank->itemAtIndex(slot); item && !mediaAvailable(item->path())) {
            missingSlots.push_back(slot);
            missing.push_back(item->path());
        }
    // A path the bank has already listed is not asked for twice; its holder elsewhere still learns
    // the new place through the relocated action.
    if (_missingElsewhere)
        for (const std::string& path : _missingElsewhere())
            if (std::find(missing.begin(), missing.end(), path) == missing.end() && !mediaAvailable(path)) {
                missingSlots.push_back(-1);
                missing.push_back(path);
            }
    if (missing.empty()) return;
    std::optional<std::vector<std::string>> relocated;
    if (_relocate) {
        relocated = _relocate(missing);
    } else {
        RelocateLostFilesDialog dialog(this);
        relocated = dialog.relocateLostFiles(missing);
    }
    // Answers are matched to the missing paths by index, so a cancelled question or a list of
    // another length changes nothing.
    if (!relocated || relocated->size() != missing.size()) return;
    for (size_t i = 0; i < missing.size(); ++i) {
        // A new place the bank cannot play keeps the old entry, so nothing the user had is lost.
        const std::string& found = (*relocated)[i];
        if (found == missing[i] || !MediaSource::canCreateMediaSourceWithFile(found)) continue;
        // An entry of -1 has no bank slot to rewrite, so its holder hears of the new place only
        // through the action below.
        if (missingSlots[i] >= 0) {
            _mediaBank->removeMediaAtIndex(missingSlots[i]);
            _mediaBank->insertMediaPath(found, missingSlots[i]);
        }
        if (_relocatedAction) _relocatedAction(missing[i], found);
    }
    update();
}

}  // namespace prasket
