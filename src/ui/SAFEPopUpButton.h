// SAFEPopUpButton: a mirror of a pop-up button's selection that the render thread may read
// and set without touching the pop-up. The frame loop reads the selected tag or the
// selection's position and sets the selection from control values; the main thread copies
// the pop-up's selection into it. The mirror never moves the pop-up.
//
// Threads: the tables are built at construction and never change; the selection is one
// 32-bit atomic word, counted among the selectable (non-separator) items. A pop-up whose
// items change gets a new mirror, swapped while the display lock is held, so the frame loop
// never sees a half-built or destroyed mirror.
#pragma once

#include <QPointer>

#include <atomic>
#include <cstdint>
#include <vector>

#include "ui/NSCustomPopUpButton.h"

namespace prasket {

class SAFEPopUpButton {
public:
    // An empty mirror: no pop-up, no items, selection 0.
    SAFEPopUpButton() = default;
    // Main thread: the tables from the pop-up's current items.
    explicit SAFEPopUpButton(NSCustomPopUpButton* popUpButton);
    // The tables from an item list alone (no pop-up to update from).
    explicit SAFEPopUpButton(const std::vector<PopUpItem>& items);
    SAFEPopUpButton(const SAFEPopUpButton&) = delete;
    SAFEPopUpButton& operator=(const SAFEPopUpButton&) = delete;

    // Main thread: the pop-up's selected item becomes the selection. Nothing changes when the
    // pop-up is gone, has no selection or no longer matches the tables.
    void updateIndexFromButton();
    // Main thread, or any thread with an item index of the mirrored list.
    void updateIndexFromItemIndex(int itemIndex);

    // Any thread. The last selectable item carrying the tag becomes the selection; no match
    // leaves it.
    void SAFESelectTag(uint32_t tag);
    // The selected item's tag, 0 when the selection is outside the selectable items.
    uint32_t SAFESelectedTag() const;
    // Selection = round((selectable items - 1) * v), kept within the selectable items.
    void SAFEUpdate(double value);
    // Selection / (selectable items - 1); 0 with fewer than two selectable items.
    double SAFEPortion() const;

    uint32_t selectedIndex() const { return _selectedIndex.load(std::memory_order_relaxed); }
    uint32_t itemCount() const { return _itemCount; }
    uint32_t selectableItemCount() const { return _selectableItemCount; }
    const std::vector<uint32_t>& tagMap() const { return _tagMap; }
    const std::vector<uint32_t>& indexOffsets() const { return _indexOffset; }

private:
    void buildTables(const std::vector<PopUpItem>& items);

    QPointer<NSCustomPopUpButton> _popUpButton;
    uint32_t _itemCount = 0;
    uint32_t _selectableItemCount = 0;
    std::atomic<uint32_t> _selectedIndex{0};
    std::vector<uint32_t> _tagMap;
    std::vector<uint32_t> _indexOffset;
};

}  // namespace prasket
