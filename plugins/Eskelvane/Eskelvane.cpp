// Eskelvane: the outgoing picture shrinks toward the left edge while the incoming one grows from
// the right edge, both centred vertically.
#include "kit/TransitionKit.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class EskelvanePlugin : public TransitionUnit {
public:
    explicit EskelvanePlugin(PluginInitData*) {}

    void renderTransition(PluginRenderData* data) override
    {
        if (!data) return;
        const PluginRect r = data->rect();
        const float m = float(data->mix());
        data->helperClearBackground();
        glPushMatrix();
        drawTexture(data, 0, r, {r.x, r.y + m * r.height / 2, (1 - m) * r.width, (1 - m) * r.height});
        drawTexture(data, 1, r,
                    {r.x + r.width - m * r.width, r.y + (r.height - m * r.height) / 2, m * r.width, m * r.height});
        glPopMatrix();
    }
};

const PluginClass kClass = transitionClass<EskelvanePlugin, 0, 0x100>(
    "EskelvanePlugin", [] { return std::string("Eskelvane"); }, [](uint32_t) { return 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
