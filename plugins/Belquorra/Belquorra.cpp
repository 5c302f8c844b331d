// Belquorra: an iris opens from the centre with the incoming picture and pushes the outgoing
// picture outward around its edge.
#include <cmath>
#include <memory>

#include "kit/TransitionKit.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class BelquorraPlugin : public TransitionUnit {
public:
    explicit BelquorraPlugin(PluginInitData* initData)
    {
        const PluginSize size = initData->size();
        _maxRadius = std::sqrt(size.width * size.width + size.height * size.height) * 0.5f;
        _program = std::make_unique<GLSLProgram>("BelquorraPlugin", "Quad.vert", "Belquorra.frag");
        if (!_program->valid()) return;
        _program->setSampler("tex0", 0);
        _program->setSampler("tex1", 1);
        _center = _program->uniform("center");
        _radius = _program->uniform("radius");
    }

    void renderTransition(PluginRenderData* data) override
    {
        if (!data || !_program->valid()) return;
        const PluginRect r = data->rect();
        const HeldProgress held = holdChannelRule(*data);
        DepthWrites depthWrites(false);
        _program->use();
        glUniform2f(_center, r.x + r.width / 2, r.y + r.height / 2);
        glUniform1f(_radius, held.p * _maxRadius);
        drawTwoUnitQuad(*data, held.incoming, held.outgoing, r);
        glUseProgram(0);
    }

private:
    std::unique_ptr<GLSLProgram> _program;
    GLint _center = -1;
    GLint _radius = -1;
    float _maxRadius = 0;
};

const PluginClass kClass = transitionClass<BelquorraPlugin, 0, 0x100>(
    "BelquorraPlugin", [] { return std::string("Belquorra"); }, [](uint32_t) { return 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
