/*
 * Draws deck A and deck B side by side from the transition's mix, either sliding both at full size
 * or squeezing each into its share of the target. Each transition first works out which decks are
 * visible and clears the target only if one of those has no picture, since together the two
 * pictures cover it. Without a rect or attributes the target is left untouched.
 */
#include "effects/MoveTransitions.h"

#include <epoxy/gl.h>

#include "render/TransitionUtils.h"

namespace prasket {

void SlideHorizontalTransition::render(const TextureInfo* texture, float translation)
{
    glPushMatrix();
    glTranslatef(translation, 0.0f, 0.0f);
    drawWhole(texture);
    glPopMatrix();
}

void SlideHorizontalTransition::renderTransitionIntoRect(const PluginRect* rect, const TextureInfo* textureInfo1,
                                                         const TextureInfo* textureInfo2,
                                                         RenderTransitionAttributes* transitionAttributes, const float*)
{
    if (!transitionAttributes || !rect) return;
    const float mix = transitionAttributes->mix;
    const float width = rect->width;
    // At mix 0 or 1 one deck fills the target alone, so a missing picture on the hidden deck
    // causes no clear.
    const bool showsFirst = mix<1.0f, showsSecond = mix> 0.0f;
    if ((showsFirst && !present(textureInfo1)) || (showsSecond && !present(textureInfo2))) clearTarget();
    // Both pictures are plain copies.
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    // With width 1000 and mix 0.25, A moves to -250 and B starts at 750, exactly where A ends.
    if (showsFirst) render(textureInfo1, -width * mix);
    if (showsSecond) render(textureInfo2, width - width * mix);
    glDepthMask(GL_TRUE);
}

void SqueezeTransition::renderTransitionIntoRect(const PluginRect* rect, const TextureInfo* textureInfo1,
                                                 const TextureInfo* textureInfo2,
                                                 RenderTransitionAttributes* transitionAttributes, const float*)
{
    if (!transitionAttributes || !rect) return;
    const double share1 = TransitionCurveValue(transitionAttributes->mix, 0);
    const Rect target{rect->x, rect->y, rect->width, rect->height};
    Rect part1 = target, part2 = target;
    if (vertical) {
        part1.height = share1 * target.height;
        // B takes what A leaves, so the parts meet without a gap: share1 0.25 of height 800 gives
        // A 200 and B 600.
        part2.y = target.y + part1.height;
        part2.height = target.height - part1.height;
    } else {
        part1.width = share1 * target.width;
        part2.x = target.x + part1.width;
        part2.width = target.width - part1.width;
    }
    const bool showsFirst = share1 > 0.0, showsSecond = share1 < 1.0;
    if ((showsFirst && !present(textureInfo1)) || (showsSecond && !present(textureInfo2))) clearTarget();
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    if (!showsSecond) {
        drawWholeInto(textureInfo1, target);
    } else if (!showsFirst) {
        drawWholeInto(textureInfo2, target);
    } else {
        drawWholeInto(textureInfo1, part1);
        drawWholeInto(textureInfo2, part2);
    }
    glDepthMask(GL_TRUE);
}

}  // namespace prasket
