// Hestrade: at every cut the leaving picture is kept as a still copy that spins about its centre,
// shrinks to nothing along (1 - age)^2 and fades out during its last tenth of a second, over the
// incoming deck. The parameter sets the spin: a whole turn per second at 1.
#include "kit/CutTransition.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class HestradePlugin : public FrameQueueTransition {
public:
    using FrameQueueTransition::FrameQueueTransition;

protected:
    void drawQueued(PluginRenderData* renderData, const FrameQueue& queue) override
    {
        const PluginRect r = renderData->rect();
        const double time = renderData->renderTime();
        const double turnsPerSecond = renderData->parameter(0);
        SavedBlendState saved;
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        for (uint32_t i = 0; i < queue.numTexturesBuffered(); ++i) {
            GLuint texture = 0;
            const double stamp = queue.frameTimeForIndex(i);
            if (!(stamp < time) || !queue.textureIDForIndex(i, &texture)) continue;
            const double age = time - stamp;
            const double alpha = age <= 0.9 ? 1.0 : 1.0 - (age - 0.9) / 0.1;
            if (!(alpha > 0)) continue;
            glPushMatrix();
            glBlendFunc(GL_CONSTANT_ALPHA, alpha == 1.0 ? GL_ZERO : GL_ONE_MINUS_CONSTANT_ALPHA);
            glBlendColor(1, 1, 1, float(alpha));
            renderCopy(texture, r, float((1 - age) * (1 - age)), float(age * turnsPerSecond * 360.0));
            glPopMatrix();
        }
    }

private:
    // The copy scaled by the zoom and turned by the angle about the rectangle's centre.
    static void renderCopy(GLuint texture, const PluginRect& r, float zoom, float angle)
    {
        glPushMatrix();
        bindLinearClamped(GL_TEXTURE_RECTANGLE, texture);
        const float cx = r.x + r.width / 2, cy = r.y + r.height / 2;
        glTranslatef(cx, cy, 0);
        glRotatef(angle, 0, 0, 1);
        glScalef(zoom, zoom, 0);
        glTranslatef(-cx, -cy, 0);
        glQuad(r.x, r.y, r.width, r.height, r.x, r.y, r.width, r.height);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        glPopMatrix();
    }
};

const PluginClass kClass = transitionClass<HestradePlugin, 1, 256>(
    "HestradePlugin", [] { return std::string("Hestrade"); }, [](uint32_t index) { return index == 0 ? 0.5 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
