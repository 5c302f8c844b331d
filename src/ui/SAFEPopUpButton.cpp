/*
 * Converts between a menu item's index, its index among the selectable items, and its tag. Both
 * constructors fill two tables in buildTables, and the later calls only read them and meet in
 * _selectedIndex. That one word publishes no other data, so relaxed loads and stores are enough.
 */
#include "ui/SAFEPopUpButton.h"

#include <algorithm>
#include <cmath>

namespace prasket {

SAFEPopUpButton::SAFEPopUpButton(NSCustomPopUpButton* popUpButton) : _popUpButton(popUpButton)
{
    if (popUpButton) buildTables(popUpButton->items());
}

SAFEPopUpButton::SAFEPopUpButton(const std::vector<PopUpItem>& items)
{
    buildTables(items);
}

void SAFEPopUpButton::buildTables(const std::vector<PopUpItem>& items)
{
    _itemCount = static_cast<uint32_t>(items.size());
    _indexOffset.reserve(items.size());
    uint32_t separators = 0;
    for (const PopUpItem& item : items) {
        if (item.isSeparator) {
            ++separators;
        } else {
            // Tags are kept as the unsigned 32-bit pattern of the item's tag.
            _tagMap.push_back(static_cast<uint32_t>(item.tag));
        }
        // Items A, separator, B give tags {A, B} and offsets {0, 1, 1}, so item 2 maps to
        // selectable index 2 - 1 = 1.
        _indexOffset.push_back(separators);
    }
    _selectableItemCount = static_cast<uint32_t>(_tagMap.size());
}

void SAFEPopUpButton::updateIndexFromButton()
{
    if (_popUpButton) updateIndexFromItemIndex(_popUpButton->indexOfSelectedItem());
}

void SAFEPopUpButton::updateIndexFromItemIndex(int itemIndex)
{
    if (itemIndex < 0 || static_cast<uint32_t>(itemIndex) >= _itemCount) return;
    // A separator counts itself, so its index maps to the selectable item before it. A leading
    // separator gives 0 - 1, which wraps to the largest value and is rejected below.
    const uint32_t selectable = static_cast<uint32_t>(itemIndex) - _indexOffset[static_cast<size_t>(itemIndex)];
    if (selectable >= _selectableItemCount) return;
    _selectedIndex.store(selectable, std::memory_order_relaxed);
}

void SAFEPopUpButton::SAFESelectTag(uint32_t tag)
{
    for (uint32_t i = 0; i < _selectableItemCount; ++i) {
        if (_tagMap[i] == tag) _selectedIndex.store(i, std::memory_order_relaxed);
    }
}

uint32_t SAFEPopUpButton::SAFESelectedTag() const
{
    const uint32_t selected = _selectedIndex.load(std::memory_order_relaxed);
    return selected < _selectableItemCount ? _tagMap[selected] : 0;
}

void SAFEPopUpButton::SAFEUpdate(double value)
{
    // An empty list would wrap the unsigned count - 1, and NaN would pass through the clamp. With
    // 5 items, 0.6 gives 2.4 and selects index 2.
    if (_selectableItemCount == 0 || std::isnan(value)) return;
    const double last = static_cast<double>(_selectableItemCount - 1);
    // Halves round away from zero; the clamp keeps the conversion defined for any value.
    const double selection = std::clamp(std::round(last * value), 0.0, last);
    _selectedIndex.store(static_cast<uint32_t>(selection), std::memory_order_relaxed);
}

double SAFEPopUpButton::SAFEPortion() const
{
    if (_selectableItemCount < 2) return 0.0;
    return static_cast<double>(_selectedIndex.load(std::memory_order_relaxed)) /
           static_cast<double>(_selectableItemCount - 1);
}

}  // namespace prasket
