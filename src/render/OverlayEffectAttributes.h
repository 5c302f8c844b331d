// The overlay effect selection of one overlay (text or image): which animated overlay effect
// draws it and that effect's one parameter. Held inside the overlay snapshots of the render
// engine and in the overlay renderers; the functions are what both use to reset, copy and
// compare a selection. Plain data; no lock.
#pragma once

#include <cstdint>

namespace prasket {

struct OverlayEffectAttributes {
    uint32_t fxSelectTag = 1;  // overlay effect tag, 1 (Scroll) by default
    double fxValue1 = 0.0;     // the effect's parameter, 0..1
};

// Each does nothing for a null record.
void initOverlayEffectAttributes(OverlayEffectAttributes* record);
void copyOverlayEffectAttributes(const OverlayEffectAttributes* source, OverlayEffectAttributes* destination);
// False when either is null; otherwise equal tags and equal values (a NaN value never equals).
bool isEqualOverlayEffectAttributes(const OverlayEffectAttributes* first, const OverlayEffectAttributes* second);

}  // namespace prasket
