// Kastrelle: in time with the beat the leaving deck's picture zooms up to five times its size
// and, during the second half of each step, fades out over the entering one; the pictures come to
// rest on the held deck when the crossfader does. The parameter sets the speed: a step per two
// beats below 0.5, per beat from 0.5.
#include "kit/BeatMovement.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class KastrellePlugin : public BeatMovementTransition {
public:
    using BeatMovementTransition::BeatMovementTransition;

protected:
    float speed(double parameter) const override { return parameter < 0.5 ? 0.5f : 1.0f; }

    void drawMoving(PluginRenderData* renderData, const PluginRect& r, const Step& step, double) const override
    {
        const uint32_t leaving = step.firstHalf ? step.leading : 1 - step.leading;
        const float f = step.fraction;
        const float zoom = 4 * f + 1;
        const PluginRect zoomed{r.x - (zoom * r.width - r.width) * 0.5f, r.y - (zoom * r.height - r.height) * 0.5f,
                                zoom * r.width, zoom * r.height};
        const float alpha = 2 - 2 * f;
        if (f < 0.5f || alpha >= 1) {
            drawTexture(renderData, leaving, r, zoomed);
            return;
        }
        drawTexture(renderData, 1 - leaving, r, r);
        SavedBlendState saved;
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
        glBlendColor(1, 1, 1, alpha);
        drawTexture(renderData, leaving, r, zoomed);
    }
};

const PluginClass kClass = transitionClass<KastrellePlugin, 1, 288>(
    "KastrellePlugin", [] { return std::string("Kastrelle"); }, [](uint32_t index) { return index == 0 ? 0.75 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
