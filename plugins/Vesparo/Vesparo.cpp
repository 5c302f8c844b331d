// Vesparo: while the transition runs both decks show side by side, each half showing the centre
// of its picture scaled by the zoom. Parameter 1 sets the zoom (0.5 to 1).
#include "kit/TransitionKit.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class VesparoPlugin : public TransitionUnit {
public:
    explicit VesparoPlugin(PluginInitData*) {}

    void renderTransition(PluginRenderData* data) override
    {
        if (!data || drawRestingDeck(*data)) return;
        const PluginRect r = data->rect();
        const float z = float(0.5 + 0.5 * unitParameter(*data, 0));
        const PluginRect left = zoomCenterCropRect(r, z, {r.x, r.y, r.width / 2, r.height});
        const PluginRect right = zoomCenterCropRect(r, z, {r.x + r.width / 2, r.y, r.width / 2, r.height});
        const PluginRect region = zoomCenterCropRect({r.x, r.y, left.width / left.height * r.height, r.height}, 1, r);
        if (z < 1.0f) data->helperClearBackground();
        glPushMatrix();
        drawTexture(data, 0, region, left);
        drawTexture(data, 1, region, right);
        glPopMatrix();
    }
};

const PluginClass kClass = transitionClass<VesparoPlugin, 1, 0x100>(
    "VesparoPlugin", [] { return std::string("Vesparo"); }, [](uint32_t index) { return index == 0 ? 0.5 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
