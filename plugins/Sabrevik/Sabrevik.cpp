// Sabrevik: keys the dark parts of the picture (texture 0) out over a second picture (texture
// 1). Parameter 1 is the key level, parameter 2 the softness of the edge.
#include <cmath>

#include "kit/EffectBase.h"
#include "kit/ShaderQuad.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

// Runs a program over two pictures at once, with the key level and edge softness as uniforms. The
// constructor ties each sampler to a texture unit and looks up the uniforms; renderEffect sets
// them for each draw and binds the second picture around it. The free functions below supply the
// parameter texts.
class SabrevikPlugin : public EffectBase {
public:
    explicit SabrevikPlugin(PluginInitData*)
        : EffectBase({{kQueryComposites, true},
                      {kQueryContinuous, false},
                      {kQueryDepthBuffer, false},
                      {kQueryManipulatesView, false}}),
          _program("SabrevikPlugin", "Sabrevik.vert", "Sabrevik.frag")
    {
        if (!_program.valid()) return;
        _program.setSampler("tex_key", 0);
        _program.setSampler("tex_back", 1);
        _uniforms = _program.uniforms({"keyLevel", "feather"});
    }

    void renderEffect(PluginRenderData* renderData) override
    {
        if (!renderData || !_program.valid()) return;
        // With no second picture there is nothing to show behind the key, so texture 0 is drawn
        // without the program.
        if (renderData->numTextures() <= 1) {
            renderData->helperRenderTextureTarget(0);
            return;
        }
        const float keyLevel = float(renderData->parameter(0));
        // The softness reaches the program as 0 to 0.1; the default of 0.25 gives 0.025.
        const float feather = float(renderData->parameter(1)) * 0.1f;
        drawProgramOverRect(
            *renderData, _program,
            [&] {
                glUniform1f(_uniforms[0], keyLevel);
                glUniform1f(_uniforms[1], feather);
            },
            [&] { renderData->bindTexture(1); }, [&] { renderData->unbindTexture(1); });
    }

private:
    GLSLProgram _program;
    std::vector<GLint> _uniforms;
};

std::optional<std::string> titleFor(int32_t code, const PluginObject&)
{
    if (code == kParameterCode1) return "Level";
    if (code == kParameterCode2) return "Soft.";
    return std::nullopt;
}

std::optional<std::string> valueFor(int32_t code, const PluginObject& data)
{
    const std::optional<double> value = parameterValue(code, data);
    if (!value) return std::nullopt;
    // Rounding comes before the cast because 0.29 * 100 falls just below 29 in a double and would
    // be cut to 28.
    if (code == kParameterCode1) return formatValue("%d%%", int(std::lround(*value * 100)));
    // Rounds to tenths of a percent on a scale that ends at 20: 0.25 gives 50 tenths, shown as
    // 5.0%.
    if (code == kParameterCode2) return formatValue("%0.1f%%", double(std::lround(*value * 200)) * 0.1);
    return std::nullopt;
}

const PluginClass kClass = effectClass<SabrevikPlugin>(
    "SabrevikPlugin", [] { return std::string("Sabrevik"); }, [](uint32_t index) { return index == 1 ? 0.25 : 0.0; },
    titleFor, valueFor);

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
