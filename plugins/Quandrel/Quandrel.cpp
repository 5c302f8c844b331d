// Quandrel: scales the red, green and blue channels, or a combination of them, by a level.
// Parameter 1 is the level (0 to 2, 1 leaves the picture), parameter 2 picks the channels.
#include <array>
#include <cmath>

#include "kit/EffectBase.h"
#include "kit/ShaderQuad.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

// Which channels each selection scales: R, G, B, RG, GB, RB, RGB.
constexpr const char* kTitles[7] = {"R", "G", "B", "RG", "GB", "RB", "RGB"};
constexpr std::array<std::array<bool, 3>, 7> kChannels = {{{true, false, false},
                                                           {false, true, false},
                                                           {false, false, true},
                                                           {true, true, false},
                                                           {false, true, true},
                                                           {true, false, true},
                                                           {true, true, true}}};

int colourIndexForValue(float value)
{
    const int index = int(std::lround(value * 6));
    return index >= 0 && index <= 6 ? index : 0;
}

// 1 for every channel, the level for the selected ones; an unknown selection scales nothing.
std::array<float, 3> colourTransform(float level, int index)
{
    std::array<float, 3> coefficients{1, 1, 1};
    if (index < 0 || index > 6) return coefficients;
    for (size_t c = 0; c < 3; ++c)
        if (kChannels[size_t(index)][c]) coefficients[c] = level;
    return coefficients;
}

class QuandrelPlugin : public EffectBase {
public:
    explicit QuandrelPlugin(PluginInitData*)
        : EffectBase({{kQueryAudioSpectrum, false},
                      {kQueryContinuous, false},
                      {kQueryDepthBuffer, false},
                      {kQueryManipulatesView, false}}),
          _program("LevelClampPlugin", "Quad.vert", "Quandrel.frag")
    {
        if (!_program.valid()) return;
        _program.setSampler("tex", 0);
        _coefficients = _program.uniform("coeffRGB");
    }

    void renderEffect(PluginRenderData* renderData) override
    {
        if (!renderData || renderData->numTextures() == 0) return;
        const PluginRect r = renderData->rect();
        const float level = float(renderData->parameter(0) * 2);
        const std::array<float, 3> c = colourTransform(level, colourIndexForValue(float(renderData->parameter(1))));
        if (level <= 1) {
            // Darkening only: a multiply through the blend stage needs no program.
            SavedBlending saved;
            glEnable(GL_BLEND);
            glBlendFunc(GL_CONSTANT_COLOR, GL_ZERO);
            glBlendColor(c[0], c[1], c[2], 1);
            drawTexture(*renderData, 0, r, r);
            return;
        }
        // Without the program the brightening is left out rather than the picture.
        if (!_program.valid()) {
            renderData->helperRenderTextureTarget(0);
            return;
        }
        drawProgramOverRect(*renderData, _program, [&] { glUniform3f(_coefficients, c[0], c[1], c[2]); });
    }

private:
    GLSLProgram _program;
    GLint _coefficients = -1;
};

std::optional<std::string> titleFor(int32_t code, const PluginObject&)
{
    if (code == kParameterCode1) return "Level";
    if (code == kParameterCode2) return "Chan.";
    return std::nullopt;
}

std::optional<std::string> valueFor(int32_t code, const PluginObject& data)
{
    const std::optional<double> value = parameterValue(code, data);
    if (!value) return std::nullopt;
    if (code == kParameterCode1) return formatValue("%+0.1f%%", float(*value) * 200 - 100.0);
    if (code == kParameterCode2) return std::string(kTitles[colourIndexForValue(float(*value))]);
    return std::nullopt;
}

const PluginClass kClass = effectClass<QuandrelPlugin>(
    "QuandrelPlugin", [] { return std::string("Quandrel"); }, [](uint32_t index) { return index == 0 ? 0.5 : 0.0; },
    titleFor, valueFor);

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
