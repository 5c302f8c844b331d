/*
 * Tells whether two change events of one kind carry the same content; the render time plays no
 * part. Two absent strings do not match, so such image or text events count as different.
 */
#include "render/OverlayChangeEvents.h"

namespace prasket {
namespace {

// A string that is absent on either side has no text to match.
bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    return a && b && *a == *b;
}

}  // namespace

bool GraphicChangeEvent::isEqualToEvent(const GraphicChangeEvent* other) const
{
    return other && sameText(_graphicPath, other->_graphicPath);
}

bool TextChangeEvent::isEqualToEvent(const TextChangeEvent* other) const
{
    return other && sameText(_textString, other->_textString) && sameText(_fontString, other->_fontString);
}

bool QuartzCompositionOverlayChangeEvent::isEqualToEvent(const QuartzCompositionOverlayChangeEvent& other) const
{
    // Only other's absent path is handled here; an absent path on this side against an empty one
    // falls through to sameText and is unequal.
    if (!other._quartzCompositionPath) return !_quartzCompositionPath || _quartzCompositionPath->empty();
    return sameText(_quartzCompositionPath, other._quartzCompositionPath);
}

}  // namespace prasket
