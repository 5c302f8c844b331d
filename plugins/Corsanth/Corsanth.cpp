// Corsanth: the incoming picture opens from the horizontal centre line toward the top and bottom
// with a soft edge. Parameter 1 sets the softness.
#include <algorithm>
#include <memory>

#include "kit/TransitionKit.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class CorsanthPlugin : public TransitionUnit {
public:
    explicit CorsanthPlugin(PluginInitData*)
    {
        _program = std::make_unique<GLSLProgram>("Corsanth", "Quad.vert", "Corsanth.frag");
        if (!_program->valid()) return;
        _program->setSampler("tex_left", 0);
        _program->setSampler("tex_right", 1);
        _time = _program->uniform("time");
        _vars = _program->uniform("normalised_transition_vars");
    }

    void renderTransition(PluginRenderData* data) override
    {
        if (!data || !_program->valid()) return;
        const PluginRect r = data->rect();
        const HeldProgress held = holdChannelRule(*data);
        // GLSL's smoothstep is undefined for equal edges, so softness 0 keeps a hair of softness:
        // a hard edge, with the plain pictures at both ends.
        const float nDist = std::max(float(data->parameter(0)) * 0.25f, 1e-4f);
        const float nMult = (1.0f - 2.0f * nDist) / r.height;
        DepthWrites depthWrites(false);
        _program->use();
        glUniform1f(_time, held.p);
        glUniform2f(_vars, nDist, nMult);
        drawTwoUnitQuad(*data, held.incoming, held.outgoing, r);
        glUseProgram(0);
    }

private:
    std::unique_ptr<GLSLProgram> _program;
    GLint _time = -1;
    GLint _vars = -1;
};

const PluginClass kClass = transitionClass<CorsanthPlugin, 1, 0x100>(
    "CorsanthPlugin", [] { return std::string("Corsanth"); }, [](uint32_t index) { return index == 0 ? 0.5 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
