/*
 * Draws the picture and then covers its two bars with blurred strips, and supplies the texts for
 * its two parameters. The subclass's bars() chooses the source and destination rectangles, while
 * this class owns the blur programs and one FBO pointer per bar and slot. Those pointers are kept
 * between frames and released when the slot ends.
 */
#include "kit/BorderFill.h"

namespace prasket::bundle {

std::optional<std::string> borderFillTitleFor(int32_t code, const PluginObject&)
{
    if (code == kParameterCode1) return "Aspt.";
    if (code == kParameterCode2) return "Blur";
    return std::nullopt;
}

std::optional<std::string> borderFillValueFor(int32_t code, const PluginObject& data, double (*aspect)(double))
{
    const std::optional<double> value = parameterValue(code, data);
    if (!value) return std::nullopt;
    // The aspect formula is called for the first parameter only; the blur is a plain percentage,
    // so 0.25 reads 25.0%.
    if (code == kParameterCode1) return formatValue("%0.2f", aspect(*value));
    if (code == kParameterCode2) return formatValue("%0.1f%%", *value * 100.0);
    return std::nullopt;
}

BorderFillEffect::BorderFillEffect(PluginInitData* initData, const std::string& name)
    : _numSlots(initData ? initData->numSlots() : 0),
      _horizontal(name + "Blur", "BlurH.frag"),
      _vertical(name + "VBlur", "BlurV.frag")
{
    // Resizing fills both lists with null pointers. Without init data there are no slots, and
    // renderEffect then returns before drawing.
    _fbo[0].resize(_numSlots);
    _fbo[1].resize(_numSlots);
}

void BorderFillEffect::endUsingSlot(uint32_t slot)
{
    if (slot >= _numSlots) return;
    _fbo[0][slot].reset();
    _fbo[1][slot].reset();
}

bool BorderFillEffect::respondsToQuery(uint32_t code)
{
    // The bundle:: prefix is needed because the member of the same name hides the free function.
    return bundle::respondsToQuery(kViewChangingQueries, code);
}

PluginObject BorderFillEffect::queryObject(uint32_t code)
{
    return bundle::queryObject(kViewChangingQueries, code);
}

void BorderFillEffect::renderEffect(PluginRenderData* renderData)
{
    if (!renderData || !_horizontal.valid()) return;
    const uint32_t slot = renderData->slot();
    if (slot >= _numSlots) return;
    const PluginRect rect = renderData->rect();
    const double p0 = renderData->parameter(0);
    const double p1 = renderData->parameter(1);

    renderData->helperRenderTextureTarget(0);
    // The blur grows with the square of its parameter and with the picture width: at width 1920
    // and value 0.5 it is 1.5 x 0.25 = 0.375.
    const std::array<float, 20> weights = blurWeights(float(rect.width / 1280.0 * p1 * p1));
    const BorderBars place = bars(rect, p0);
    // Bars are drawn without writing depth. Depth writes must be switched on again on every path,
    // so no return may come between the two calls.
    glDepthMask(GL_FALSE);
    if (place.draw)
        for (int bar = 0; bar < 2; ++bar)
            drawBlurredBar(_fbo[bar][slot], _horizontal, _vertical, weights, *renderData, place.source[bar],
                           place.destination[bar]);
    glDepthMask(GL_TRUE);
}

}  // namespace prasket::bundle
