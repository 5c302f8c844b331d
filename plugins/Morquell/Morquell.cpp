// Morquell: random rectangles cut out of both pictures, each fading in and out over black, a new
// one every half life; the crops cross-fade from the first picture to the second with the mix.
// The parameter sets the life of a crop (0.2 to 4 s).
#include <algorithm>
#include <vector>

#include "kit/EffectBase.h"
#include "kit/RandomCrop.h"
#include "kit/ShaderQuad.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class MorquellPlugin : public PrasketPlugin, public TransitionPlugin {
public:
    explicit MorquellPlugin(PluginInitData* initData) : _crops(initData ? initData->numSlots() : 0) {}

    void beginUsingSlot(uint32_t slot) override { _crops.reset(slot); }
    void endUsingSlot(uint32_t) override {}
    bool respondsToQuery(uint32_t code) override { return _queries.respondsToQuery(code); }
    PluginObject queryObject(uint32_t code) override { return _queries.queryObject(code); }
    TransitionPlugin* asTransitionPlugin() override { return this; }

    void renderTransition(PluginRenderData* renderData) override
    {
        if (!renderData) return;
        const PluginRect r = renderData->rect();
        const double mix = renderData->mix();
        // At either end the crops stand still and the whole picture of that end shows.
        if (mix <= 0 || mix >= 1) {
            glPushMatrix();
            drawTexture(*renderData, mix <= 0 ? 0 : 1, r, r);
            glPopMatrix();
            return;
        }
        const uint32_t slot = renderData->slot();
        const double life = renderData->parameter(0);
        _crops.update(slot, renderData->renderTime(), life, r.width, r.height);
        const double incoming = smoothstep(0, 1, mix);
        std::vector<double> weights = {1 - incoming, incoming};
        weights.resize(std::min<size_t>(renderData->numTextures(), 2));
        _crops.drawCrops(*renderData, slot, life, weights);
    }

private:
    QueryVocabulary _queries{kPlainQueries};
    CropLayers _crops;
};

const PluginClass kClass = [] {
    PluginClass c;
    c.className = "MorquellPlugin";
    c.conformsToPrasketPlugin = true;
    c.conformsToTransitionPlugin = true;
    c.name = [] { return std::string("Morquell"); };
    c.numParameters = [] { return 1u; };
    c.defaultParameter = [](uint32_t index) { return index == 0 ? 0.25 : 0.0; };
    c.SDKVersion = [] { return 0x100u; };
    c.initWithPluginInitData = [](PluginInitData* initData) -> PrasketPlugin* { return new MorquellPlugin(initData); };
    return c;
}();

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
