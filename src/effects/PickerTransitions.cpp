/*
 * Draws one of two textures whole, or clears the target when the picked one is not present; the
 * pick comes from the virtual picksSecond, which for the strobe also changes state kept between
 * frames.
 */
#include "effects/PickerTransitions.h"

#include <epoxy/gl.h>

#include "render/TransitionUtils.h"

namespace prasket {

void PickerTransition::renderTransitionIntoRect(const PluginRect*, const TextureInfo* textureInfo1,
                                                const TextureInfo* textureInfo2,
                                                RenderTransitionAttributes* transitionAttributes, const float*)
{
    if (!transitionAttributes) return;
    const TextureInfo* picked = picksSecond(*transitionAttributes) ? textureInfo2 : textureInfo1;
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    if (present(picked))
        drawWhole(picked);
    else
        clearTarget();
    glDepthMask(GL_TRUE);
}

bool SwitchTransition::picksSecond(const RenderTransitionAttributes& attributes)
{
    // The negated test gives a curve value of exactly 0.5, and NaN too, to texture 2.
    return !(TransitionCurveValue(attributes.mix, 1) < 0.5f);
}

bool StrobeTransition::picksSecond(const RenderTransitionAttributes& attributes)
{
    const float toFirst = TransitionCurveValue(attributes.mix, 0);
    if (toFirst < 0.1f) return true;
    if (toFirst > 0.9f) return false;
    const double now = attributes.renderTime;
    // A clock that went back (a new show, a seek) restarts the period rather than freezing it.
    if (now < _lastStrobeTime) _lastStrobeTime = now;
    // At value1 0.5 the wait is 0.5 * 0.45 + 0.05 = 0.275 s. A late frame makes one change, not
    // several, because the period restarts from now.
    if (now > _lastStrobeTime + double(attributes.value1) * 0.45 + 0.05) {
        _currentTextureIndex = _currentTextureIndex == 0 ? 1 : 0;
        _lastStrobeTime = now;
    }
    return _currentTextureIndex == 1;
}

}  // namespace prasket
