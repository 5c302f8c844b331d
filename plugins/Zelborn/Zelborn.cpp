// Zelborn: the outgoing picture folds up along a vertical crease like a closing screen toward one
// side edge, darkening as it folds, while the incoming picture slides in from the other side.
#include <cmath>

#include "kit/TransitionKit.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class ZelbornPlugin : public OwnViewTransitionUnit {
public:
    explicit ZelbornPlugin(PluginInitData*) {}

    void renderTransition(PluginRenderData* data) override
    {
        if (!data) return;
        if (data->holdChannel() == data->cutChannel()) {
            data->helperRenderTextureTarget(data->holdChannel());  // at rest: the held picture
            return;
        }
        const PluginRect t = data->rect();
        const HeldProgress held = holdChannelRule(*data);
        const float q = held.p;
        pushSquareView(60.0f);
        data->helperClearBackground();
        {
            BlendingOn blending;
            DepthWrites depthWrites(false);
            glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
            const PluginRect leftTexture{t.x, t.y, t.width / 2, t.height};
            const PluginRect rightTexture{t.x + t.width / 2, t.y, t.width / 2, t.height};
            const PluginRect leftHalf{-1.0f, -1.0f, 1.0f, 2.0f};
            const PluginRect rightHalf{0.0f, -1.0f, 1.0f, 2.0f};
            // cos f = 1 - q moves the crease across at constant speed in the picture plane.
            const float fold = float(180.0 * std::acos(1.0f - q) / M_PI);
            const float dim = 1.0f - 0.75f * q * q * q;
            glBlendFunc(GL_CONSTANT_COLOR, GL_ZERO);
            glBlendColor(dim, dim, dim, 1.0f);
            const bool toLeft = data->holdChannel() == 0;
            // Each half turns about its outer edge, which stays put or slides in with the fold.
            const Point3 up{0.0f, 1.0f, 0.0f};
            renderPivoted(*data, held.outgoing, leftTexture, leftHalf, {-1.0f, 0.0f, 0.0f}, up, fold,
                          {toLeft ? -1.0f : 2.0f * q - 1.0f, 0.0f, 0.0f});
            renderPivoted(*data, held.outgoing, rightTexture, rightHalf, {1.0f, 0.0f, 0.0f}, up, -fold,
                          {toLeft ? 1.0f - 2.0f * q : 1.0f, 0.0f, 0.0f});
            glBlendFunc(GL_ONE, GL_ZERO);
            data->bindTexture(held.incoming);
            glQuad(t, {toLeft ? 1.0f - 2.0f * q : 2.0f * q - 3.0f, -1.0f, 2.0f, 2.0f});
            data->unbindTexture(held.incoming);
        }
        glPopMatrix();
    }
};

const PluginClass kClass = transitionClass<ZelbornPlugin, 0, 0x110>(
    "ZelbornPlugin", [] { return std::string("Zelborn"); }, [](uint32_t) { return 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
