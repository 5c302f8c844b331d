// Kelvadro: inverts the picture on every other division of the music's beat. The parameter
// picks 8, 4, 2 or 1 divisions per beat; at 1 the effect is off.
#include <cmath>

#include "kit/EffectBase.h"
#include "kit/ShaderQuad.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

// Picks, frame by frame, between drawing through the shader and passing the picture on plain,
// going by where the music stands within its beat. divisions turns the parameter into a count,
// each range excluding its upper end, so the default 0.675 gives 2 and a count of 0 means off.
// renderEffect then asks for the beat position and uses the shader on even divisions.
int divisions(double value)
{
    if (value < 0.25) return 8;
    if (value < 0.5) return 4;
    if (value < 0.75) return 2;
    if (value < 1.0) return 1;
    return 0;
}

class KelvadroPlugin : public EffectBase {
public:
    explicit KelvadroPlugin(PluginInitData*)
        : EffectBase(kPlainQueries), _program("KelvadroPlugin", "Quad.vert", "Kelvadro.frag")
    {
        if (_program.valid()) _program.setSampler("tex", 0);
    }

    void renderEffect(PluginRenderData* renderData) override
    {
        if (!renderData || !_program.valid()) return;
        const int count = divisions(renderData->parameter(0));
        const PluginObject beat =
            renderData->extendedQuery(PluginObject::number(kExtendedQueryBeat),
                                      PluginObject::number(renderData->channelForSlot(renderData->slot())));
        // Without a numeric beat, or with a count of 0, control falls through to the plain
        // picture.
        if (beat.isNumber() && count > 0) {
            const float b = float(beat.numberValue());
            // With count 4, beat 2.6 gives floor(0.6 * 3.9999) = 2, which is even, while 2.3 gives
            // 1. The small reduction keeps the result below the count even if the fraction rounds
            // up to 1. With count 1 the fraction would always give 0, so whole beats alternate
            // instead.
            const int division =
                count == 1 ? int(std::floor(b)) : int(std::floor((b - std::floor(b)) * (float(count) - 0.0001f)));
            if (division % 2 == 0) {
                drawProgramOverRect(*renderData, _program, {});
                return;
            }
        }
        renderData->helperRenderTextureTarget(0);
    }

private:
    GLSLProgram _program;
};

const PluginClass kClass = effectClass<KelvadroPlugin, 1, 0x110>(
    "KelvadroPlugin", [] { return std::string("Kelvadro"); }, [](uint32_t index) { return index == 0 ? 0.675 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
