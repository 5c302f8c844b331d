// Abrenquel: vertical strips of the outgoing picture slide out alternately up and down while the
// incoming picture's strips follow them in. Parameter 1 sets 3 to 20 strips.
#include <cmath>

#include "kit/TransitionKit.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class AbrenquelPlugin : public TransitionUnit {
public:
    explicit AbrenquelPlugin(PluginInitData*) {}

    void renderTransition(PluginRenderData* data) override
    {
        if (!data) return;
        const PluginRect r = data->rect();
        const uint32_t strips = uint32_t(std::lround(unitParameter(*data, 0) * 17.0 + 3.0));
        data->helperClearBackground();
        glPushMatrix();
        renderForTexture(*data, 0, r, strips, 0.0f);
        renderForTexture(*data, 1, r, strips, r.height);
        glPopMatrix();
    }

private:
    // Even strips move up with the mix, odd strips down, each less the offset.
    static void renderForTexture(PluginRenderData& data, uint32_t texture, const PluginRect& r, uint32_t strips,
                                 float offset)
    {
        const float m = float(data.mix());
        data.bindTexture(texture);
        for (uint32_t i = 0; i < strips; ++i) {
            const float direction = i % 2 == 0 ? 1.0f : -1.0f;
            const float left = r.x + r.width * float(i) / float(strips);
            const float right = r.x + r.width * float(i + 1) / float(strips);
            const PluginRect region{left, r.y, right - left, r.height};
            const float rise = m * direction * r.height - direction * offset;
            glQuad(region, {region.x, region.y + rise, region.width, region.height});
        }
        data.unbindTexture(texture);
    }
};

const PluginClass kClass = transitionClass<AbrenquelPlugin, 1, 0x100>(
    "AbrenquelPlugin", [] { return std::string("Abrenquel"); }, [](uint32_t) { return 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
