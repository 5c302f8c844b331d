/*
 * Resets, copies and compares overlay effect selections through pointers, testing each pointer
 * before it is dereferenced; the comparison is exact, so values 0.5 and 0.5001 make two different
 * selections.
 */
#include "render/OverlayEffectAttributes.h"

namespace prasket {

void initOverlayEffectAttributes(OverlayEffectAttributes* record)
{
    if (record) *record = OverlayEffectAttributes{};
}

void copyOverlayEffectAttributes(const OverlayEffectAttributes* source, OverlayEffectAttributes* destination)
{
    if (source && destination) *destination = *source;
}

bool isEqualOverlayEffectAttributes(const OverlayEffectAttributes* first, const OverlayEffectAttributes* second)
{
    return first && second && first->fxSelectTag == second->fxSelectTag && first->fxValue1 == second->fxValue1;
}

}  // namespace prasket
