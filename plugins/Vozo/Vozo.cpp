// Vozo: the outgoing picture tips forward about its lower edge until it lies flat, darkening as
// it falls, over the incoming picture.
#include "kit/TransitionKit.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class FallPlugin : public OwnViewTransitionUnit {
public:
    explicit FallPlugin(PluginInitData*) {}

    void renderTransition(PluginRenderData* data) override
    {
        if (!data) return;
        const PluginRect t = data->rect();
        const HeldProgress held = holdChannelRule(*data);
        const float upright = 1.0f - held.p;
        pushSquareView(20.0f);
        data->helperClearBackground();
        {
            BlendingOn blending;
            DepthWrites depthWrites(false);
            data->bindTexture(held.incoming);
            glQuad(t, kUnitSquare);
            data->unbindTexture(held.incoming);
            const float brightness = 1.0f - (1.0f - upright) * (1.0f - upright);
            glBlendFunc(GL_CONSTANT_COLOR, GL_ZERO);
            glBlendColor(brightness, brightness, brightness, 1.0f);
            // Tipped about its lower edge.
            const Point3 edge{0.0f, -1.0f, 0.0f};
            renderPivoted(*data, held.outgoing, t, kUnitSquare, edge, {1.0f, 0.0f, 0.0f}, 90.0f - 90.0f * upright,
                          edge);
        }
        glPopMatrix();
    }
};

const PluginClass kClass = transitionClass<FallPlugin, 0, 0x100>(
    "FallPlugin", [] { return std::string("Vozo"); }, [](uint32_t) { return 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
