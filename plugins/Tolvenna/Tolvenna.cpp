// Tolvenna: darkens the picture outside a circle around its centre to black across a soft edge.
// Parameter 1 shrinks the circle from the half diagonal (0) to nothing (1), parameter 2 widens
// the edge.
#include <memory>

#include "kit/RoundMask.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

// Draws the picture as one quad over its own rectangle, through a fragment shader fed with circle
// values each frame. The constructor builds the shader and looks up its uniform locations once, so
// renderEffect has just the values to work out. If the shader is not valid, the location list
// stays empty and renderEffect returns before it would use it, drawing nothing.
class TolvennaPlugin : public PrasketPlugin, public EffectPlugin {
public:
    explicit TolvennaPlugin(PluginInitData* initData)
        : _maxDistance(halfDiagonal(initData)), _program("Tolvenna", "Quad.vert", "Tolvenna.frag")
    {
        if (!_program.valid()) return;
        _program.setSampler("tex", 0);
        // setCircleUniforms gets these locations as a bare array, so their order is part of that
        // call and must not change alone.
        _uniforms = _program.uniforms({"center", "minDist", "minDist2", "fadeDist"});
    }

    void beginUsingSlot(uint32_t) override {}
    void endUsingSlot(uint32_t) override {}
    bool respondsToQuery(uint32_t code) override { return bundle::respondsToQuery(kViewChangingQueries, code); }
    PluginObject queryObject(uint32_t code) override { return bundle::queryObject(kViewChangingQueries, code); }
    EffectPlugin* asEffectPlugin() override { return this; }

    void renderEffect(PluginRenderData* renderData) override
    {
        if (!renderData || !_program.valid()) return;
        const PluginRect r = renderData->rect();
        glDepthMask(GL_FALSE);
        _program.use();
        // At 0.25 the first parameter passes a radius of 0.75 times the half diagonal.
        setCircleUniforms(_uniforms.data(), r.x + r.width / 2, r.y + r.height / 2,
                          float((1.0 - renderData->parameter(0)) * _maxDistance), _maxDistance,
                          renderData->parameter(1));
        renderData->bindTexture(0);
        glQuad(r.x, r.y, r.width, r.height, r.x, r.y, r.width, r.height);
        renderData->unbindTexture(0);
        glUseProgram(0);
        glDepthMask(GL_TRUE);
    }

private:
    float _maxDistance;
    GLSLProgram _program;
    std::vector<GLint> _uniforms;
};

const PluginClass kClass = effectClass<TolvennaPlugin>(
    "TolvennaPlugin", [] { return std::string("Tolvenna"); }, [](uint32_t) { return 0.0; }, roundMaskTitleFor,
    roundMaskValueFor);

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
