// Pellivar: gives the picture the hue and saturation of a four-corner colour gradient while
// keeping its lightness. Parameter 1 picks one of ten corner schemes, parameter 2 turns the hues.
#include <algorithm>
#include <cmath>

#include "kit/EffectBase.h"
#include "kit/HSLColour.h"
#include "kit/ShaderQuad.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

// Hue offsets of the corners top-left, top-right, bottom-left, bottom-right.
constexpr float kSchemes[10][4] = {{0.0f, 0.25f, 0.75f, 0.5f},   {0.25f, 0.35f, 0.55f, 0.65f},
                                   {0.25f, 0.25f, 0.55f, 0.55f}, {0.55f, 0.25f, 0.55f, 0.25f},
                                   {0.55f, 0.55f, 0.25f, 0.25f}, {0.25f, 0.55f, 0.25f, 0.55f},
                                   {0.35f, 0.35f, 0.45f, 0.45f}, {0.45f, 0.35f, 0.45f, 0.35f},
                                   {0.45f, 0.45f, 0.35f, 0.35f}, {0.35f, 0.45f, 0.35f, 0.45f}};

// Turns the two parameters into four fully saturated corner colours on the CPU and hands them to a
// fragment program as uniforms. The uniform locations are looked up once, in the constructor, and
// exist only when the program is valid, so renderEffect checks that before it indexes them.
class PellivarPlugin : public EffectBase {
public:
    explicit PellivarPlugin(PluginInitData*)
        : EffectBase(kPlainQueries), _program("HuePassPlugin", "Quad.vert", "Pellivar.frag")
    {
        if (!_program.valid()) return;
        _program.setSampler("tex", 0);
        // The order matters: renderEffect takes entry 0 as the scale and entries 1 to 4 as the
        // corners, in the column order of kSchemes.
        _uniforms = _program.uniforms({"coordMult", "cTL", "cTR", "cBL", "cBR"});
    }

    void renderEffect(PluginRenderData* renderData) override
    {
        if (!renderData || !_program.valid()) return;
        const PluginRect r = renderData->rect();
        // The factor just under 10 keeps a parameter of 1 in the last scheme: 0.5 gives 4 and 1
        // gives 9. The clamp guards the table against values outside 0 to 1.
        const int scheme = std::clamp(int(std::floor(renderData->parameter(0) * 9.9999)), 0, 9);
        const double turn = renderData->parameter(1);
        drawProgramOverRect(*renderData, _program, [&] {
            glUniform2f(_uniforms[0], r.width > 0 ? 1 / r.width : 1, r.height > 0 ? 1 / r.height : 1);
            for (int corner = 0; corner < 4; ++corner) {
                // The sum wraps round the hue circle: turn 0.4 with offset 0.75 gives 1.15, so hue
                // 0.15.
                const auto rgb = HSLToRGB(float(std::fmod(turn + kSchemes[scheme][corner], 1.0)), 1.0f, 0.5f);
                glUniform3f(_uniforms[size_t(corner) + 1], rgb[0], rgb[1], rgb[2]);
            }
        });
    }

private:
    GLSLProgram _program;
    std::vector<GLint> _uniforms;
};

const PluginClass kClass = effectClass<PellivarPlugin, 2, 0x100>(
    "PellivarPlugin", [] { return std::string("Pellivar"); }, [](uint32_t index) { return index == 1 ? 0.4 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
