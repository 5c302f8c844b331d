// Pastrovel: random rectangles cut out of the picture, each fading in and out over black, a new
// one every half life so that two overlap. The parameter sets the life of a crop (0.2 to 4 s).
#include "kit/EffectBase.h"
#include "kit/RandomCrop.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class PastrovelPlugin : public EffectBase {
public:
    explicit PastrovelPlugin(PluginInitData* initData)
        : EffectBase(kPlainQueries), _crops(initData ? initData->numSlots() : 0)
    {
    }

    void beginUsingSlot(uint32_t slot) override { _crops.reset(slot); }

    void renderEffect(PluginRenderData* renderData) override
    {
        if (!renderData) return;
        const uint32_t slot = renderData->slot();
        const PluginRect r = renderData->rect();
        const double life = renderData->parameter(0);
        _crops.update(slot, renderData->renderTime(), life, r.width, r.height);
        _crops.drawCrops(*renderData, slot, life, {1.0});
    }

private:
    CropLayers _crops;
};

const PluginClass kClass = effectClass<PastrovelPlugin, 1, 0x100>(
    "PastrovelPlugin", [] { return std::string("Pastrovel"); }, [](uint32_t index) { return index == 0 ? 0.25 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
