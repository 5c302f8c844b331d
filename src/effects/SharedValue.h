// Values that the main thread and the display-link thread share without a lock: the effect and
// transition settings, the slots' bytes (SharedValue, core/SharedValue.h) and the pop-up mirrors.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/SharedValue.h"

namespace prasket {

// The display-link thread's copy of a pop-up: the item tags (separators left out) and the
// selected index. The item list is replaced only while no frame runs (under the display lock);
// the selection is one shared word.
class TagMirror {
public:
    TagMirror() = default;
    explicit TagMirror(std::vector<uint32_t> tags) : _tags(std::move(tags)) {}

    const std::vector<uint32_t>& tags() const { return _tags; }
    // Selects the item carrying the tag; with a tag that no item carries nothing is selected,
    // so that a setting loaded for another item is never shown on the old one.
    void selectTag(uint32_t tag)
    {
        for (size_t index = 0; index < _tags.size(); ++index)
            if (_tags[index] == tag) {
                _selected.store(int32_t(index));
                return;
            }
        _selected.store(-1);
    }
    // The tag of the selection, 0 when nothing is selected.
    uint32_t selectedTag() const
    {
        const int32_t index = _selected.load();
        return index >= 0 && size_t(index) < _tags.size() ? _tags[size_t(index)] : 0;
    }
    int32_t selectedIndex() const { return _selected.load(); }
    // Selects the item nearest to value x (items - 1), value 0..1 (clamped).
    void update(double value)
    {
        if (_tags.empty()) return;
        const double clamped = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
        _selected.store(int32_t(clamped * double(_tags.size() - 1) + 0.5));
    }
    // The selection as a position 0..1 over the items; 0 with fewer than two items.
    double portion() const
    {
        const int32_t index = _selected.load();
        if (_tags.size() < 2 || index < 0) return 0.0;
        return double(index) / double(_tags.size() - 1);
    }

private:
    std::vector<uint32_t> _tags;
    SharedValue<int32_t> _selected{-1};
};

}  // namespace prasket
