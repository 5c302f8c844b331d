// Dadoz: throws rays of light from the bright parts of the picture toward a point, like light
// through haze. Parameter 1 is the length of the rays, parameter 2 the height of the point.
#include "kit/EffectBase.h"
#include "kit/ShaderQuad.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class ShinePlugin : public EffectBase {
public:
    explicit ShinePlugin(PluginInitData*)
        : EffectBase(kPlainQueries), _program("ShinePlugin", "Quad.vert", "Dadoz.frag")
    {
        if (!_program.valid()) return;
        _program.setSampler("tex", 0);
        _uniforms = _program.uniforms({"center", "scale"});
    }

    void renderEffect(PluginRenderData* renderData) override
    {
        if (!renderData || !_program.valid()) return;
        const PluginRect r = renderData->rect();
        const double k = r.width / 640.0;
        const double longest = 2000 * k;
        const double e = 1 - renderData->parameter(0);
        const double scale = longest + (1 - e * e * e) * (40 * k - longest);
        drawProgramOverRect(*renderData, _program, [&] {
            glUniform2f(_uniforms[0], r.width * 0.5f, float(r.height * renderData->parameter(1)));
            glUniform1f(_uniforms[1], float(scale));
        });
    }

private:
    GLSLProgram _program;
    std::vector<GLint> _uniforms;
};

const PluginClass kClass = effectClass<ShinePlugin, 2, 0x100>(
    "ShinePlugin", [] { return std::string("Dadoz"); }, [](uint32_t index) { return index < 2 ? 0.5 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
