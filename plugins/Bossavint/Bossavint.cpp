// Bossavint: a vertical boundary moves from the right edge to the left; each picture shows its
// own centre at its own pixel size on its side of it.
#include <cmath>

#include "kit/TransitionKit.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class BossavintPlugin : public TransitionUnit {
public:
    explicit BossavintPlugin(PluginInitData*) {}

    void renderTransition(PluginRenderData* data) override
    {
        if (!data) return;
        const PluginRect r = data->rect();
        const float a = std::round((1.0f - float(data->mix())) * r.width);
        const float b = r.width - a;
        glPushMatrix();
        drawTexture(data, 0, {r.x + b / 2, r.y, a, r.height}, {r.x, r.y, a, r.height});
        drawTexture(data, 1, {r.x + a / 2, r.y, b, r.height}, {r.x + a, r.y, b, r.height});
        glPopMatrix();
    }
};

const PluginClass kClass = transitionClass<BossavintPlugin, 0, 0x100>(
    "BossavintPlugin", [] { return std::string("Bossavint"); }, [](uint32_t) { return 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
