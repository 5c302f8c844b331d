// Calvorin: blurs the picture outside a circle around its centre, fading the blur in across a
// soft edge. Parameter 1 sets the circle's radius as a share of the half diagonal, parameter 2
// the width of the edge.
#include <memory>
#include <vector>

#include "kit/GaussianBlur.h"
#include "kit/RoundMask.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class CalvorinPlugin : public PrasketPlugin, public EffectPlugin {
public:
    explicit CalvorinPlugin(PluginInitData* initData)
        : _numSlots(initData ? initData->numSlots() : 0),
          _maxDistance(halfDiagonal(initData)),
          _horizontal("Calvorin", "BlurH.frag"),
          _vertical("Calvorin", "CalvorinV.frag", {"center", "minDist", "minDist2", "fadeDist"})
    {
        _fbo.resize(_numSlots);
        if (_vertical.valid()) _vertical.program.setSampler("texOriginal", 1);
    }

    void beginUsingSlot(uint32_t) override {}
    void endUsingSlot(uint32_t slot) override
    {
        if (slot < _numSlots) _fbo[slot].reset();
    }
    bool respondsToQuery(uint32_t code) override { return bundle::respondsToQuery(kViewChangingQueries, code); }
    PluginObject queryObject(uint32_t code) override { return bundle::queryObject(kViewChangingQueries, code); }
    EffectPlugin* asEffectPlugin() override { return this; }

    void renderEffect(PluginRenderData* renderData) override
    {
        if (!renderData || !_horizontal.valid()) return;
        const uint32_t slot = renderData->slot();
        if (slot >= _numSlots) return;
        const PluginRect r = renderData->rect();
        const std::array<float, 20> weights = blurWeights(r.width / 1280.0f);
        glDepthMask(GL_FALSE);
        if (r.height >= 1 && _vertical.valid()) {
            FBOKit& kit = kitOfSize(_fbo[slot], r.width, r.height);
            blurIntoKit(kit, _horizontal, weights, *renderData, {r.x, r.y, r.width, r.height});

            _vertical.use(weights);
            setCircleUniforms(&_vertical.locations[6], kit.quadWidth() * 0.5f, kit.quadHeight() * 0.5f,
                              float(_maxDistance * renderData->parameter(0)), _maxDistance, renderData->parameter(1));
            glActiveTexture(GL_TEXTURE0);
            kit.bindClampToEdge();
            glActiveTexture(GL_TEXTURE1);
            renderData->bindTexture(0);
            kit.renderTextureRect({0, 0, kit.quadWidth(), kit.quadHeight()}, {r.x, r.y, r.width, r.height}, 1.0);
            renderData->unbindTexture(0);
            glActiveTexture(GL_TEXTURE0);
            kit.unbind();
            glUseProgram(0);
        }
        glDepthMask(GL_TRUE);
    }

private:
    uint32_t _numSlots;
    float _maxDistance;
    std::vector<std::unique_ptr<FBOKit>> _fbo;
    BlurProgram _horizontal;
    BlurProgram _vertical;
};

const PluginClass kClass = effectClass<CalvorinPlugin>(
    "CalvorinPlugin", [] { return std::string("Calvorin"); }, [](uint32_t index) { return index < 2 ? 0.5 : 0.0; },
    roundMaskTitleFor, roundMaskValueFor);

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
