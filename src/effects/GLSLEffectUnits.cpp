/*
 * Turns an effect slot's two values, and for some effects the target's width and height, into
 * shader uniforms, and turns the same values into short titles and texts for display. The order of
 * the uniform names in a constructor fixes the indexes its update method uses, so the two must
 * change together. The text methods are handed the values afresh and work in double instead of
 * reading a uniform back, so a changed range has to be changed in both places. Null values send no
 * uniforms. Brightness passes its calls on to one of two units, Edges and Sharpen take over the
 * drawing in some cases, and the output correction adapts rectangles and a const texture to the
 * pointer interface of its unit.
 */
#include "effects/GLSLEffectUnits.h"

#include <algorithm>
#include <cmath>

#include "effects/EffectTexts.h"
#include "render/TextureInfo.h"

namespace prasket {

namespace {

constexpr double kPi = 3.141592653589793;

// A missing rectangle counts as zero wide, so the update methods can scale by the result without
// testing the pointer themselves.
float width(const PluginRect* rect)
{
    return rect ? rect->width : 0.0f;
}

float height(const PluginRect* rect)
{
    return rect ? rect->height : 0.0f;
}

}  // namespace

GLSLHueFilterUnit::GLSLHueFilterUnit(const PluginSize* size) : GLSLEffectUnit("hue", size, {"hueOffset"}) {}

void GLSLHueFilterUnit::updateUniformsWithEffectValues(const float* values, const PluginRect*)
{
    if (!values) return;
    // The middle of the range means no shift: 0.5 sends 0, 0.75 sends 0.25 and 0 sends -0.5.
    uniform1f(uniformLoc[0], values[kEffectValue1] - 0.5f);
}

std::optional<std::string> GLSLHueFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Hue", nullptr);
}

std::optional<std::string> GLSLHueFilterUnit::humanReadableValueFor(int32_t code, const PluginObject& data)
{
    const auto value = effectValueFor(code, data);
    if (!value || code != kParameterCode1) return std::nullopt;
    // One whole unit of hueOffset is shown as 360 degrees, so 0.75, sent as 0.25, reads 90, and
    // the ends read -180 and 180.
    return formatText("%d", nearestInt((*value * 2.0 - 1.0) * 180.0));
}

GLSLKaleidoscopeFilterUnit::GLSLKaleidoscopeFilterUnit(const PluginSize* size)
    : GLSLEffectUnit("kaleidoscope", size, {"center", "angle", "sides", "angleOffset"})
{
}

void GLSLKaleidoscopeFilterUnit::updateUniformsWithEffectValues(const float* values, const PluginRect* rect)
{
    if (!values) return;
    const float v1 = values[kEffectValue1], v2 = values[kEffectValue2];
    // Squaring gives the low counts more of the range: 0 gives 1 side, 0.5 gives floor(4.75) = 4
    // and 1 gives 16. For any input the result is at least 1, which the division for angleOffset
    // below needs.
    const float sides = std::floor(v1 * v1 * 15.0f + 1.0f);
    const float center[2] = {width(rect) * 0.5f, height(rect) * 0.5f};
    uniform2f(uniformLoc[0], center);
    // Runs backwards from pi at value 0 through 0 at 0.5 to -pi at 1, so its sign is the opposite
    // of the angle in the text, which runs from -180 to 180.
    uniform1f(uniformLoc[1], float(2.0 * kPi * (1.0 - v2) - kPi));
    uniform1f(uniformLoc[2], sides);
    // Half the angle of one sector: 4 sides of 90 degrees each give pi / 4, or 45 degrees.
    uniform1f(uniformLoc[3], float(kPi / double(sides)));
}

std::optional<std::string> GLSLKaleidoscopeFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Div.", "Angle");
}

std::optional<std::string> GLSLKaleidoscopeFilterUnit::humanReadableValueFor(int32_t code, const PluginObject& data)
{
    const auto value = effectValueFor(code, data);
    if (!value) return std::nullopt;
    // The cast cuts off the fraction as the floor does for the uniform, since the sum is never
    // negative: 0.5 gives 4.75 and shows 4.
    if (code == kParameterCode1) return formatText("%d", int(*value * *value * 15.0 + 1.0));
    if (code == kParameterCode2) return formatText("%d", nearestInt((*value * 2.0 - 1.0) * 180.0));
    return std::nullopt;
}

GLSLSepiaToneFilterUnit::GLSLSepiaToneFilterUnit(const PluginSize* size)
    : GLSLEffectUnit("sepiatone", size, {"intensity"})
{
}

void GLSLSepiaToneFilterUnit::updateUniformsWithEffectValues(const float* values, const PluginRect*)
{
    // Without values nothing is sent, and the uniform keeps what it last held.
    if (values) uniform1f(uniformLoc[0], values[kEffectValue1]);
}

std::optional<std::string> GLSLSepiaToneFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Amnt.", nullptr);
}

GLSLSaturationFilterUnit::GLSLSaturationFilterUnit(const PluginSize* size)
    : GLSLEffectUnit("saturation", size, {"saturation"})
{
}

void GLSLSaturationFilterUnit::updateUniformsWithEffectValues(const float* values, const PluginRect*)
{
    if (values) uniform1f(uniformLoc[0], values[kEffectValue1]);
}

std::optional<std::string> GLSLSaturationFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Sat.", nullptr);
}

GLSLBrightnessDownFilterUnit::GLSLBrightnessDownFilterUnit(const PluginSize* size)
    : GLSLEffectUnit("brightnessdown", size, {"bound", "mult"})
{
}

// The two uniforms follow one curve in a, which is value 1 stretched so that 0.5, the top of this
// unit's share of the Brightness range, becomes 1. There bound is 0 and mult is 1. At value 0.25,
// a is 0.5, bound is 0.75 and mult is 4.
void GLSLBrightnessDownFilterUnit::updateUniformsWithEffectValues(const float* values, const PluginRect*)
{
    if (!values) return;
    const float a = 2.0f * values[kEffectValue1];
    const float a2 = a * a;
    // Stays 0 when a is 0, where both formulas below would divide by zero.
    float mult = 0.0f;
    // The branches meet without a jump: at a = 0.5 the bracket in the lower one is 0, so both give
    // 1 / 0.25 = 4. Below that the numerator falls from 1 towards 0.1, holding back the growth of
    // 1 / a2; a = 0.25 gives 0.775 / 0.0625 = 12.4 instead of 16.
    if (a > 0.5f)
        mult = 1.0f / a2;
    else if (a > 0.0f)
        mult = (1.0f - 0.9f * (2.0f * a - 1.0f) * (2.0f * a - 1.0f)) / a2;
    uniform1f(uniformLoc[0], 1.0f - a2);
    uniform1f(uniformLoc[1], mult);
}

std::optional<std::string> GLSLBrightnessDownFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Brght.", nullptr);
}

GLSLBrightnessUpFilterUnit::GLSLBrightnessUpFilterUnit(const PluginSize* size)
    : GLSLEffectUnit("brightnessup", size, {"bound"})
{
}

void GLSLBrightnessUpFilterUnit::updateUniformsWithEffectValues(const float* values, const PluginRect*)
{
    if (!values) return;
    // x falls from 1 at value 0.5 to 0 at value 1, so bound rises from 0 to 1, quickly at first:
    // value 0.75 gives x = 0.5 and bound 0.75. Bound 0 at 0.5 matches the bound the darkening unit
    // has there.
    const float x = (values[kEffectValue1] - 0.5f) * -2.0f + 1.0f;
    uniform1f(uniformLoc[0], 1.0f - x * x);
}

std::optional<std::string> GLSLBrightnessUpFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Brght.", nullptr);
}

GLSLBrightnessFilterUnit::GLSLBrightnessFilterUnit(const PluginSize* size)
    : _brightnessDownUnit(std::make_unique<GLSLBrightnessDownFilterUnit>(size)),
      _brightnessUpUnit(std::make_unique<GLSLBrightnessUpFilterUnit>(size))
{
}

// The calls that take values choose through here, so uniforms and drawing reach the same unit as
// long as a frame passes the same value 1 to each. Exactly 0.5 goes to the darkening unit, whose
// uniforms are then bound 0 and mult 1.
GLSLUnit& GLSLBrightnessFilterUnit::unitFor(float value1)
{
    if (value1 <= 0.5f) return *_brightnessDownUnit;
    return *_brightnessUpUnit;
}

void GLSLBrightnessFilterUnit::updateUniformsWithEffectValues(const float* values, const PluginRect* rect)
{
    if (values) unitFor(values[kEffectValue1]).updateUniformsWithEffectValues(values, rect);
}

void GLSLBrightnessFilterUnit::renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture,
                                                uint32_t slot)
{
    // With no values there is no way to choose a unit, so nothing is drawn.
    if (values) unitFor(values[kEffectValue1]).renderEffectInto(rect, values, texture, slot);
}

bool GLSLBrightnessFilterUnit::drawsFromPlanes() const
{
    // The question comes without values, before it is known which unit will draw, so the answer is
    // yes only if either unit could do it.
    return _brightnessDownUnit->drawsFromPlanes() && _brightnessUpUnit->drawsFromPlanes();
}

bool GLSLBrightnessFilterUnit::drawEffectFromPlanes(const PluginRect* rect, const float* values,
                                                    const FusedCrossfadeProgram::Deck& deck, int channel)
{
    // False without values, as no unit can be chosen; otherwise the chosen unit's own answer is
    // passed back.
    return values && unitFor(values[kEffectValue1]).drawEffectFromPlanes(rect, values, deck, channel);
}

bool GLSLBrightnessFilterUnit::foldFromPlanes(const PluginRect* rect, const float* values, FoldedEffect& folded)
{
    return values && unitFor(values[kEffectValue1]).foldFromPlanes(rect, values, folded);
}

std::optional<std::string> GLSLBrightnessFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Brght.", nullptr);
}

std::optional<std::string> GLSLBrightnessFilterUnit::humanReadableValueFor(int32_t code, const PluginObject& data)
{
    const auto value = effectValueFor(code, data);
    if (!value || code != kParameterCode1) return std::nullopt;
    // Comes to value x 200, so the middle, where darkening turns to brightening, reads 100% and
    // the top reads 200%.
    return formatText("%d%%", nearestInt(((*value * 2.0 - 1.0) + 1.0) * 100.0));
}

GLSLPosterizeFilterUnit::GLSLPosterizeFilterUnit(const PluginSize* size) : GLSLEffectUnit("posterize", size, {"levels"})
{
}

void GLSLPosterizeFilterUnit::updateUniformsWithEffectValues(const float* values, const PluginRect*)
{
    // The uniform keeps its fraction while the text cuts it off: value 0.6 sends 5.6 and shows 5.
    if (values) uniform1f(uniformLoc[0], 6.0f * values[kEffectValue1] + 2.0f);
}

std::optional<std::string> GLSLPosterizeFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Lvls.", nullptr);
}

// The text shows the level count the program uses (2 to 8).
std::optional<std::string> GLSLPosterizeFilterUnit::humanReadableValueFor(int32_t code, const PluginObject& data)
{
    const auto value = effectValueFor(code, data);
    if (!value || code != kParameterCode1) return std::nullopt;
    return formatText("%d", int(6.0 * *value + 2.0));
}

// Each filtered lookup of the Sobel weighs the two or four texels around its point by the
// fraction of the offset, and the pixels sit on texel centres, so the same fractions hold for
// every pixel. The programs read those texels as they are (a nearest lookup costs a fraction of
// a filtered one and keeps the full precision of the texels, where a filtered lookup is rounded
// to the texture's 8 bits) and weigh them here. Up to one pixel every lookup falls among the
// 3 x 3 texels around the pixel: eight reads.
#define EDGES_PROLOGUE                               \
    "#extension GL_ARB_texture_rectangle : enable\n" \
    "uniform sampler2DRect tex;\n"                   \
    "vec3 at(float dx, float dy) { return texture2DRect(tex, gl_TexCoord[0].st + vec2(dx, dy)).rgb; }\n"

// The Sobel sum with its filtered lookups written out for an offset o from 0 to 1. The centre
// texel and the terms both sides share cancel, leaving weight o x o on each corner and 4o - 2o x o
// on each side texel. At o = 1 these are the usual 1 and 2, at o = 0.5 they are 0.25 and 0.75 x 2
// = 1.5, and at o = 0 the result is black.
const char* const kNarrowEdgesSource = EDGES_PROLOGUE R"(
uniform float offset;
void main()
{
    float o = offset;
    vec3 left = at(-1.0, 0.0), right = at(1.0, 0.0), lower = at(0.0, -1.0), upper = at(0.0, 1.0);
    vec3 lowerLeft = at(-1.0, -1.0), lowerRight = at(1.0, -1.0), upperLeft = at(-1.0, 1.0), upperRight = at(1.0, 1.0);
    vec3 gx = o * (o * (lowerRight - lowerLeft + upperRight - upperLeft) + (4.0 - 2.0 * o) * (right - left));
    vec3 gy = o * (o * (upperLeft - lowerLeft + upperRight - lowerRight) + (4.0 - 2.0 * o) * (upper - lower));
    gl_FragColor = vec4(sqrt(gx * gx + gy * gy), 1.0);
}
)";

// Wider, a lookup at whole + fraction pixels weighs the texels at whole and whole + 1.
const char* const kWideEdgesSource = EDGES_PROLOGUE R"(
uniform float whole;
uniform float fraction;
// The filtered lookup at (sx, sy) x the offset, for signs sx and sy of -1, 0 or 1.
vec3 lookup(float sx, float sy)
{
    vec2 near = vec2(sx, sy) * whole, far = vec2(sx, sy) * (whole + 1.0);
    vec3 lower = mix(at(near.x, near.y), at(far.x, near.y), fraction);
    vec3 upper = mix(at(near.x, far.y), at(far.x, far.y), fraction);
    return mix(lower, upper, fraction);
}
vec3 axisLookup(float sx, float sy)
{
    return mix(at(sx * whole, sy * whole), at(sx * (whole + 1.0), sy * (whole + 1.0)), fraction);
}
void main()
{
    vec3 lowerLeft = lookup(-1.0, -1.0), lowerRight = lookup(1.0, -1.0);
    vec3 upperLeft = lookup(-1.0, 1.0), upperRight = lookup(1.0, 1.0);
    vec3 gx = (lowerRight + 2.0 * axisLookup(1.0, 0.0) + upperRight) - (lowerLeft + 2.0 * axisLookup(-1.0, 0.0) + upperLeft);
    vec3 gy = (upperLeft + 2.0 * axisLookup(0.0, 1.0) + upperRight) - (lowerLeft + 2.0 * axisLookup(0.0, -1.0) + lowerRight);
    gl_FragColor = vec4(sqrt(gx * gx + gy * gy), 1.0);
}
)";

// The programs are declared before the locations in the class and so are built first, which the
// lookups need. _offsetLoc belongs to the narrow program and uniformLoc[0] to the shared "edges"
// program; a location is good only for its own program, so they can't stand in for each other.
GLSLEdgesFilterUnit::GLSLEdgesFilterUnit(const PluginSize* size)
    : GLSLEffectUnit("edges", size, {"offset"}),
      _narrow(std::make_unique<EffectProgram>("edges narrow", kNarrowEdgesSource)),
      _wide(std::make_unique<EffectProgram>("edges wide", kWideEdgesSource)),
      _offsetLoc(_narrow->uniform("offset")),
      _wholeLoc(_wide->uniform("whole")),
      _fractionLoc(_wide->uniform("fraction"))
{
}

void GLSLEdgesFilterUnit::renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture,
                                           uint32_t slot)
{
    const float offset = values ? 4.0f * values[kEffectValue1] : 0.0f;
    // Value 0.25 gives an offset of exactly 1, the last one the narrow program can cover with its
    // 3 x 3 texels. Above that, value 0.6 gives 2.4, sent to the wide program as whole 2 and
    // fraction 0.4.
    const EffectProgram& program = offset <= 1.0f ? *_narrow : *_wide;
    // Null values also take this way, and the texture is left for the base method to judge.
    if (!values || !program.valid()) {
        GLSLEffectUnit::renderEffectInto(rect, values, texture, slot);
        return;
    }
    // Texture name 0 means no texture in GL. Leaving here, before any state is changed, means
    // there is nothing to undo.
    if (!texture || texture->name == 0) return;
    // The pass must not write depth. The mask is set to GL_TRUE at the end whatever it was on
    // entry, so a caller that wants it off has to set it again.
    glDepthMask(GL_FALSE);
    BindTextureInfo(texture);
    // Bound for this one draw and released below, so that later draws from unit 0 are not left
    // with this sampling.
    _texels.bind(0);
    program.use();
    // glUniform acts on the program in use, so these calls have to follow use(), and each branch
    // must set the locations of the program chosen above by the same test.
    if (offset <= 1.0f) {
        glUniform1f(_offsetLoc, offset);
    } else {
        glUniform1f(_wholeLoc, std::floor(offset));
        glUniform1f(_fractionLoc, offset - std::floor(offset));
    }
    quad->draw();
    EffectProgram::release();
    _texels.unbind(0);
    UnbindTextureInfo(texture);
    glDepthMask(GL_TRUE);
}

void GLSLEdgesFilterUnit::updateUniformsWithEffectValues(const float* values, const PluginRect*)
{
    // Serves the shared program only; the narrow and wide programs get the same 4 x value offset
    // in renderEffectInto.
    if (values) uniform1f(uniformLoc[0], 4.0f * values[kEffectValue1]);
}

std::optional<std::string> GLSLEdgesFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Width", nullptr);
}

GLSLPixellateFilterUnit::GLSLPixellateFilterUnit(const PluginSize* size)
    : GLSLEffectUnit("pixellate", size, {"center_x", "center_y", "diameter"})
{
}

void GLSLPixellateFilterUnit::updateUniformsWithEffectValues(const float* values, const PluginRect* rect)
{
    if (!values) return;
    const float w = width(rect);
    // The size grows with the target so that the blocks keep their proportion to the picture:
    // value 0.5 gives 50.5 at a width of 1024. At 2048 the upper limit of 100 is already reached
    // at 0.5, and higher values change nothing. A missing rectangle gives 1, so the diameter never
    // drops to 0.
    const float diameter = std::clamp(values[kEffectValue1] * 99.0f * (w / 1024.0f) + 1.0f, 1.0f, 100.0f);
    uniform1f(uniformLoc[0], w * 0.5f);
    uniform1f(uniformLoc[1], height(rect) * 0.5f);
    uniform1f(uniformLoc[2], diameter);
}

std::optional<std::string> GLSLPixellateFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Size", nullptr);
}

GLSLBumpFilterUnit::GLSLBumpFilterUnit(const PluginSize* size)
    : GLSLEffectUnit("bump", size, {"center", "radius", "scale"})
{
}

void GLSLBumpFilterUnit::updateUniformsWithEffectValues(const float* values, const PluginRect* rect)
{
    if (!values) return;
    const float w = width(rect);
    const float center[2] = {w * 0.5f, height(rect) * 0.5f};
    uniform2f(uniformLoc[0], center);
    // The radius follows the width alone, up to 1.2 times it: value 0.5 on a target 1000 wide
    // gives 600.
    uniform1f(uniformLoc[1], values[kEffectValue1] * w * 1.2f);
    // Signed, with the middle at no effect strength: 0 gives -1, 0.5 gives 0 and 1 gives 1.
    uniform1f(uniformLoc[2], values[kEffectValue2] * 2.0f - 1.0f);
}

std::optional<std::string> GLSLBumpFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Rad.", "Scale");
}

std::optional<std::string> GLSLBumpFilterUnit::humanReadableValueFor(int32_t code, const PluginObject& data)
{
    const auto value = effectValueFor(code, data);
    // Only the scale has a text here; the radius, parameter 1, yields none.
    if (!value || code != kParameterCode2) return std::nullopt;
    return formatText("%d%%", nearestInt((*value * 2.0 - 1.0) * 100.0));
}

GLSLLEDFilterUnit::GLSLLEDFilterUnit(const PluginSize* size)
    : GLSLEffectUnit("led", size, {"diameter", "center_x", "center_y"})
{
}

void GLSLLEDFilterUnit::updateUniformsWithEffectValues(const float* values, const PluginRect* rect)
{
    if (!values) return;
    const float w = width(rect);
    // Runs in a straight line from 1/160 to 1/16 of the width: a target 1600 wide gives 10 at
    // value 0, 55 at 0.5 and 100 at 1.
    uniform1f(uniformLoc[0], (w * 0.0625f - w * 0.00625f) * values[kEffectValue1] + w * 0.00625f);
    uniform1f(uniformLoc[1], w * 0.5f);
    uniform1f(uniformLoc[2], height(rect) * 0.5f);
}

std::optional<std::string> GLSLLEDFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Size", nullptr);
}

GLSLRGBOffsetFilterUnit::GLSLRGBOffsetFilterUnit(const PluginSize* size)
    : GLSLEffectUnit("rgbOffset", size, {"offset_x", "offset_y"})
{
}

void GLSLRGBOffsetFilterUnit::updateUniformsWithEffectValues(const float* values, const PluginRect* rect)
{
    if (!values) return;
    const float reach = width(rect) * 0.25f;  // both axes move by a share of the width
    // The middle of the range is no shift. At a width of 1920 the reach is 480, so value 0.75
    // moves by 240 and value 0 by -480.
    uniform1f(uniformLoc[0], (values[kEffectValue1] * 2.0f - 1.0f) * reach);
    uniform1f(uniformLoc[1], (values[kEffectValue2] * 2.0f - 1.0f) * reach);
}

std::optional<std::string> GLSLRGBOffsetFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "X", "Y");
}

std::optional<std::string> GLSLRGBOffsetFilterUnit::humanReadableValueFor(int32_t code, const PluginObject& data)
{
    const auto value = effectValueFor(code, data);
    if (!value || (code != kParameterCode1 && code != kParameterCode2)) return std::nullopt;
    // A percentage of the width for both axes, matching the reach above: the ends read -25% and
    // 25%.
    return formatText("%d%%", nearestInt((*value * 2.0 - 1.0) * 0.25 * 100.0));
}

GLSLFilmProjectorFilterUnit::GLSLFilmProjectorFilterUnit(const PluginSize* size)
    : GLSLEffectUnit("filmProjector", size, {"radius", "width", "height", "brightness"})
{
}

void GLSLFilmProjectorFilterUnit::updateUniformsWithEffectValues(const float* values, const PluginRect* rect)
{
    if (!values) return;
    const float w = width(rect);
    // A border of no width leaves the whole picture undarkened; the program divides by the radius.
    const float radius = std::max(values[kEffectValue1] * (w * 0.5f), 1.0e-3f);
    const float f = values[kEffectValue2] * 0.25f;
    // Every call draws a new number, even with the flicker at 0, so updating twice in a frame
    // changes the brightness between the two. Slots that share the unit also share this sequence.
    const float n = float(flicker() % 256);
    uniform1f(uniformLoc[0], radius);
    uniform1f(uniformLoc[1], w);
    uniform1f(uniformLoc[2], height(rect));
    // f is the depth of the flicker, at most a quarter. With value 2 at 1 the brightness jumps
    // between 0.75 and just under 1, as n stops at 255; with value 2 at 0 it stays at 1.
    uniform1f(uniformLoc[3], (1.0f - f) + (n / 256.0f) * f);
}

std::optional<std::string> GLSLFilmProjectorFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Bordr", "Flckr");
}

GLSLColourToneFilterUnit::GLSLColourToneFilterUnit(const PluginSize* size)
    : GLSLEffectUnit("colourtone", size, {"indexC1", "indexC2", "cmix"})
{
}

void GLSLColourToneFilterUnit::updateUniformsWithEffectValues(const float* values, const PluginRect*)
{
    if (!values) return;
    // For the smallest, middle and largest input channel: the output channel each goes to.
    static const GLint kOrders[6][3] = {{1, 2, 0}, {1, 0, 2}, {0, 1, 2}, {0, 2, 1}, {2, 0, 1}, {2, 1, 0}};
    static const GLint kIdentity[3] = {0, 1, 2};
    // Splits the range into six steps that form a ring: value 1 gives 6, which wraps to 0 and
    // looks the same as value 0. Value 0.25 gives 1.5, an even mix of orders 1 and 2.
    const float a = std::fmod(values[kEffectValue1] * 6.0f, 6.0f);
    const float k = std::floor(a);
    // A negative value makes k negative, and the range test then keeps the index from reading
    // outside the table.
    const auto order = [&](int type) { return type >= 0 && type < 6 ? kOrders[type] : kIdentity; };
    uniform3i(uniformLoc[0], order(int(k)));
    // The remainder leads the last order back to the first, so step 5 blends into order 0 and the
    // ring closes without a jump.
    uniform3i(uniformLoc[1], order((int(k) + 1) % 6));
    uniform1f(uniformLoc[2], a - k);
}

GLSLSharpenFilterUnit::GLSLSharpenFilterUnit(const PluginSize* size) : GLSLEffectUnit("sharpen", size, {"offset"}) {}

void GLSLSharpenFilterUnit::updateUniformsWithEffectValues(const float* values, const PluginRect*)
{
    if (values) uniform1f(uniformLoc[0], values[kEffectValue1]);
}

// At no offset the nine samples coincide and the kernel gives the input back: one plain copy
// does the same for a ninth of the texture reads.
void GLSLSharpenFilterUnit::renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture,
                                             uint32_t slot)
{
    // The comparison is exact on purpose: any other value, however small, needs the kernel. Null
    // values go to the base method too.
    if (!values || values[kEffectValue1] != 0.0f) {
        GLSLUnit::renderEffectInto(rect, values, texture, slot);
        return;
    }
    if (!texture || texture->name == 0) return;
    glDepthMask(GL_FALSE);
    BindTextureInfo(texture);
    // No program is put in use here, so the copy relies on none being left in use by an earlier
    // draw; one that was would process the picture instead.
    quad->draw();
    UnbindTextureInfo(texture);
    glDepthMask(GL_TRUE);
}

std::optional<std::string> GLSLSharpenFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Sharp.", nullptr);
}

GLSLBrightnessSaturationContrastFilterUnit::GLSLBrightnessSaturationContrastFilterUnit(const PluginSize* size)
    : GLSLEffectUnit("brightnesssaturationcontrast", size, {"brightness", "saturation", "contrast"})
{
}

// Only stores the factors; they reach the program at the next update with non-null values. The
// arguments come as brightness, contrast, saturation, while the uniforms are listed as brightness,
// saturation, contrast, so take care when matching them by position.
void GLSLBrightnessSaturationContrastFilterUnit::setBrightness(double brightness, double contrast, double saturation)
{
    _brightness = float(brightness);
    _contrast = float(contrast);
    _saturation = float(saturation);
}

void GLSLBrightnessSaturationContrastFilterUnit::updateUniformsWithEffectValues(const float* values, const PluginRect*)
{
    // The values themselves are not used, but a caller must still pass a non-null pointer or the
    // stored factors are not sent.
    if (!values) return;
    uniform1f(uniformLoc[0], _brightness);
    uniform1f(uniformLoc[1], _saturation);
    uniform1f(uniformLoc[2], _contrast);
}

OutputColorCorrection::OutputColorCorrection(Size pipelineSize, Rect quadRect)
    : unitSize{float(pipelineSize.width), float(pipelineSize.height)}, unit(&unitSize)
{
    // The pipeline size serves both as the unit's size and as the texture rectangle, so the two
    // agree; quadRect alone decides where the picture lands.
    unit.setQuad(std::make_shared<OpenGLQuad>(Rect{0.0, 0.0, pipelineSize.width, pipelineSize.height}, quadRect));
}

void OutputColorCorrection::setBrightness(double brightness, double contrast, double saturation)
{
    unit.setBrightness(brightness, contrast, saturation);
}

void OutputColorCorrection::updateUniformsWithEffectValues(const float* effectValues, Rect rect)
{
    // The unit takes a pointer to a float rectangle, so the pipeline's one is converted into a
    // local that lives only for this call.
    const PluginRect pluginRect{float(rect.x), float(rect.y), float(rect.width), float(rect.height)};
    unit.updateUniformsWithEffectValues(effectValues, &pluginRect);
}

void OutputColorCorrection::renderEffectInto(Rect rect, const float* effectValues, const TextureInfo& texture,
                                             int32_t effectSlot)
{
    const PluginRect pluginRect{float(rect.x), float(rect.y), float(rect.width), float(rect.height)};
    // The unit wants a texture it may modify, so it gets a copy and the caller's const description
    // stays as it was. The GL texture behind the name is still the same one.
    TextureInfo input = texture;
    unit.renderEffectInto(&pluginRect, effectValues, &input, uint32_t(effectSlot));
}

}  // namespace prasket
