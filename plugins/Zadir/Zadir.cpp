// Zadir: up to seven nested, ever smaller copies of the whole picture inside itself. Parameter 1
// is how far each copy is inset (a quarter of the size per side at 1), parameter 2 the number of
// copies.
#include <cmath>

#include "kit/EffectBase.h"
#include "kit/ShaderQuad.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class InsetPlugin : public EffectBase {
public:
    explicit InsetPlugin(PluginInitData*) : EffectBase(kPlainQueries) {}

    void renderEffect(PluginRenderData* renderData) override
    {
        if (!renderData) return;
        const PluginRect whole = renderData->rect();
        const float dx = whole.width * 0.25f * float(renderData->parameter(0));
        const float dy = whole.height * 0.25f * float(renderData->parameter(0));
        long copies = std::lround(renderData->parameter(1) * 7);
        PluginRect inset = whole;
        drawTexture(*renderData, 0, whole, inset);
        for (;;) {
            inset = {inset.x + dx, inset.y + dy, inset.width - 2 * dx, inset.height - 2 * dy};
            if (inset.width <= 0 || inset.height <= 0 || copies < 1) break;
            --copies;
            drawTexture(*renderData, 0, whole, inset);
        }
    }
};

const PluginClass kClass = effectClass<InsetPlugin, 2, 0x100>(
    "InsetPlugin", [] { return std::string("Zadir"); }, [](uint32_t) { return 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
