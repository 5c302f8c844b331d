// Yastrolle: the outgoing picture zooms toward the viewer and fades out over the incoming one in
// the second half. Parameter 1 sets the zoom speed.
#include "kit/TransitionKit.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

// Draws the incoming picture unscaled, then the outgoing one over it in a rectangle that grows
// with the held progress. Alpha stays at 1 up to the halfway point, then falls in a straight line,
// and at 0 the outgoing picture is skipped.
class YastrollePlugin : public TransitionUnit {
public:
    explicit YastrollePlugin(PluginInitData*) {}

    void renderTransition(PluginRenderData* data) override
    {
        if (!data) return;
        const PluginRect r = data->rect();
        const HeldProgress held = holdChannelRule(*data);
        const float p = held.p;
        // The 0.25 keeps some zoom at parameter 0; a parameter of 0.25 gives s = 2 halfway.
        const float s = 1.0f + p * float(7.0 * data->parameter(0) + 0.25);
        glPushMatrix();
        drawTexture(data, held.incoming, r, r);
        glPopMatrix();

        BlendingOn blending;
        DepthWrites depthWrites(false);
        const float alpha = p <= 0.5f ? 1.0f : 1.0f - 2.0f * (p - 0.5f);
        if (alpha <= 0.0f) return;
        glPushMatrix();
        glBlendFunc(GL_CONSTANT_ALPHA, alpha == 1.0f ? GL_ZERO : GL_ONE_MINUS_CONSTANT_ALPHA);
        glBlendColor(1.0f, 1.0f, 1.0f, alpha);
        // This is added on each side, so s = 2 makes the picture three times as wide, still
        // centred.
        const float growX = (s - 1.0f) * r.width, growY = (s - 1.0f) * r.height;
        drawTexture(data, held.outgoing, r, {r.x - growX, r.y - growY, r.width + 2 * growX, r.height + 2 * growY});
        glPopMatrix();
    }
};

const PluginClass kClass = transitionClass<YastrollePlugin, 1, 0x100>(
    "YastrollePlugin", [] { return std::string("Yastrolle"); }, [](uint32_t index) { return index == 0 ? 0.25 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
