/*
 * Runs a picture through a fragment program for each effect. The common path is drawThrough, which
 * clears the target, activates the program, has the unit upload its uniforms through
 * updateFilterWithEffectValues and draws the picture. The two blurs hold several programs with
 * fixed sample counts and pick one for each draw. Rotation about the X or Y axis goes round the
 * programs and tilts a square with the GL matrix stack. The value texts repeat the formulas of the
 * uniforms, so a range has to be changed in both places.
 */
#include "effects/ImageFilterUnits.h"

#include <algorithm>
#include <cmath>

#include "effects/EffectTexts.h"
#include "render/TextureInfo.h"

namespace prasket {

namespace {

constexpr double kPi = 3.141592653589793;

// Rectangle textures are addressed in pixels, not from 0 to 1, so all the programs reckon in
// pixels. The extension line must precede any GLSL code; only directives such as the TAPS define
// may stand before it.
#define FILTER_PROLOGUE                              \
    "#extension GL_ARB_texture_rectangle : enable\n" \
    "uniform sampler2DRect tex;\n"                   \
    "vec4 at(vec2 p) { return texture2DRect(tex, p); }\n"

// The constructors give the last count of each list to the base program and build a variant for
// every other one. A new last entry therefore needs the 24 or 12 in its constructor changed as
// well.
const int kZoomBlurTaps[] = {2, 4, 8, 12, 16, 24};
const int kMotionBlurTaps[] = {1, 2, 3, 4, 6, 8, 12};

// Each pixel averages TAPS samples along the ray from the centre, reaching `amount` pixels
// inwards at the farthest corner and proportionally less nearer the centre, which stays sharp.
std::string zoomBlurSource(int taps)
{
    // The first sample is the pixel itself and the last lies at full reach, hence the division by
    // TAPS - 1, which rules out a count of 1.
    return "#define TAPS " + std::to_string(taps) + "\n" FILTER_PROLOGUE R"(
uniform vec2 center;
uniform float amount;
uniform float farthest;
void main()
{
    vec2 p = gl_TexCoord[0].st;
    vec2 step = (p - center) * (amount / farthest) / float(TAPS - 1);
    vec4 sum = vec4(0.0);
    for (int k = 0; k < TAPS; ++k)
        sum += at(p - step * float(k));
    gl_FragColor = sum / float(TAPS);
}
)";
}

// Contrast about mid-grey.
const char* const kContrastSource = FILTER_PROLOGUE R"(
uniform float contrast;
void main()
{
    vec4 c = at(gl_TexCoord[0].st);
    gl_FragColor = vec4(clamp((c.rgb - 0.5) * contrast + 0.5, 0.0, 1.0), c.a);
}
)";

const char* const kGammaSource = FILTER_PROLOGUE R"(
uniform float power;
void main()
{
    vec4 c = at(gl_TexCoord[0].st);
    gl_FragColor = vec4(pow(c.rgb, vec3(power)), c.a);
}
)";

// The picture transformed about the centre and repeated over the plane: each pixel maps back
// through the inverse transform into the picture, wrapped by its size.
const char* const kAffineTileSource = FILTER_PROLOGUE R"(
uniform vec2 center;
uniform vec2 size;
uniform vec4 inverse;  // column-major 2x2: (a, b) first column, (c, d) second
void main()
{
    vec2 p = gl_TexCoord[0].st - center;
    vec2 q = vec2(inverse.x * p.x + inverse.z * p.y, inverse.y * p.x + inverse.w * p.y) + center;
    gl_FragColor = at(mod(q, size));
}
)";

// The mean of 2 x TAPS + 1 samples along a line of 2 x radius pixels through the pixel.
std::string motionBlurSource(int taps)
{
    // Samples are taken in pairs on both sides of the pixel, so the blur does not shift the
    // picture. With radius 6 and 6 taps they lie one pixel apart, 13 in all.
    return "#define TAPS " + std::to_string(taps) + "\n" FILTER_PROLOGUE R"(
uniform vec2 direction;  // unit vector times the radius
void main()
{
    vec2 p = gl_TexCoord[0].st;
    vec4 sum = at(p);
    for (int k = 1; k <= TAPS; ++k) {
        vec2 offset = direction * (float(k) / float(TAPS));
        sum += at(p + offset) + at(p - offset);
    }
    gl_FragColor = sum / float(2 * TAPS + 1);
}
)";
}

// Inside the circle the picture stays; outside each pixel takes the colour of the circle's edge
// on its ray from the centre.
const char* const kCircleSplashSource = FILTER_PROLOGUE R"(
uniform vec2 center;
uniform float radius;
void main()
{
    vec2 p = gl_TexCoord[0].st;
    vec2 d = p - center;
    float r = length(d);
    gl_FragColor = r > radius ? at(center + d * (radius / r)) : at(p);
}
)";

// The picture turned about its centre; outside it, transparent.
const char* const kAffineTransformSource = FILTER_PROLOGUE R"(
uniform vec2 center;
uniform vec2 size;
uniform vec4 inverse;
void main()
{
    vec2 p = gl_TexCoord[0].st - center;
    vec2 q = vec2(inverse.x * p.x + inverse.z * p.y, inverse.y * p.x + inverse.w * p.y) + center;
    bool inside = all(greaterThanEqual(q, vec2(0.0))) && all(lessThanEqual(q, size));
    gl_FragColor = inside ? at(q) : vec4(0.0);
}
)";

// Missing values read as 0; a unit that needs another default tests the pointer itself.
float value1(const float* values)
{
    return values ? values[kEffectValue1] : 0.0f;
}

float value2(const float* values)
{
    return values ? values[kEffectValue2] : 0.0f;
}

// The inverse of scale x rotation by the degrees, column-major.
void setInverseTransform(const EffectProgram& program, const PluginRect& rect, double degrees, double scale)
{
    const double radians = degrees * kPi / 180.0;
    // Dividing by the scale inverts it, so the scale must not be 0. At scale 0.5 and 0 degrees, c
    // is 2: a pixel 100 right of the centre reads the picture 200 right of it, which halves its
    // size.
    const float c = float(std::cos(radians) / scale), s = float(std::sin(radians) / scale);
    glUniform2f(program.uniform("center"), rect.width * 0.5f, rect.height * 0.5f);
    glUniform2f(program.uniform("size"), rect.width, rect.height);
    glUniform4f(program.uniform("inverse"), c, -s, s, c);
}

}  // namespace

ImageFilterUnit::ImageFilterUnit(const std::string& name, const char* fragmentSource) : program(name, fragmentSource) {}

void ImageFilterUnit::renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture, uint32_t)
{
    if (rect) drawThrough(program, *rect, values, texture);
}

void ImageFilterUnit::addTapVariant(int taps, const std::string& source)
{
    // The programs live on the heap, so a reference from programForTaps stays good if the vector
    // grows.
    variants.emplace_back(taps, std::make_unique<EffectProgram>("blur", source.c_str()));
}

const EffectProgram& ImageFilterUnit::programForTaps(int taps) const
{
    for (const auto& [count, variant] : variants)
        if (count == taps) return *variant;
    // The base program's count is not among the variants, so asking for it ends here, as does a
    // count that was not built.
    return program;
}

void ImageFilterUnit::drawThrough(const EffectProgram& through, const PluginRect& rect, const float* values,
                                  TextureInfo* texture)
{
    // Without a picture or a valid program the target is left as it was, not even cleared.
    if (!texture || texture->name == 0 || !through.valid()) return;
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    // Uniforms go to the program in use, so it has to be activated before the unit uploads them.
    // The unit gets this same program, not the base one, because it looks up the locations by name
    // in it.
    through.use();
    updateFilterWithEffectValues(through, values, rect);
    BindTextureInfo(texture);
    // Source and destination are the same rectangle, so each pixel starts from its own texel and
    // the program receives pixel coordinates.
    drawTexturedRect(rect, rect);
    UnbindTextureInfo(texture);
    EffectProgram::release();
    glDepthMask(GL_TRUE);
}

CIZoomBlurFilterUnit::CIZoomBlurFilterUnit() : ImageFilterUnit("CIZoomBlur", zoomBlurSource(24).c_str())
{
    // All counts are built up front; turning the knob later only selects among them.
    for (int taps : kZoomBlurTaps)
        if (taps != 24) addTapVariant(taps, zoomBlurSource(taps));
}

int CIZoomBlurFilterUnit::zoomBlurTaps(double amount)
{
    // Aims at samples no more than 2 pixels apart at the farthest corner. An amount of 10 asks for
    // 6 taps, which means 5 gaps of 2 pixels; above 46 the request exceeds the largest count, 24.
    return tapsAtLeast(std::ceil(amount / 2.0) + 1.0, kZoomBlurTaps);
}

void CIZoomBlurFilterUnit::renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture, uint32_t)
{
    // The factor 80 must match the one in updateFilterWithEffectValues, or the count would be
    // chosen for another blur length.
    if (rect) drawThrough(programForTaps(zoomBlurTaps(value1(values) * 80.0)), *rect, values, texture);
}

void CIZoomBlurFilterUnit::updateFilterWithEffectValues(const EffectProgram& program, const float* values,
                                                        const PluginRect& rect)
{
    glUniform2f(program.uniform("center"), rect.width * 0.5f, rect.height * 0.5f);
    glUniform1f(program.uniform("amount"), value1(values) * 80.0f);
    // Half the diagonal, but at least 1 so that an empty rectangle does not divide by zero. At 800
    // x 600 it is 500, so with amount 40 a pixel 250 from the centre blurs over 20 pixels.
    glUniform1f(program.uniform("farthest"), std::max(std::hypot(rect.width, rect.height) * 0.5f, 1.0f));
}

std::optional<std::string> CIZoomBlurFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Amnt.", nullptr);
}

CIContrastFilterUnit::CIContrastFilterUnit() : ImageFilterUnit("CIColorControls", kContrastSource) {}

void CIContrastFilterUnit::updateFilterWithEffectValues(const EffectProgram& program, const float* values,
                                                        const PluginRect&)
{
    // The range is 0.25 to 1.75, with the picture unchanged at value 0.5. Without values the
    // contrast is 0 and every colour turns mid-grey.
    glUniform1f(program.uniform("contrast"), values ? value1(values) * 1.5f + 0.25f : 0.0f);
}

std::optional<std::string> CIContrastFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Cntr.", nullptr);
}

std::optional<std::string> CIContrastFilterUnit::humanReadableValueFor(int32_t code, const PluginObject& data)
{
    const auto value = effectValueFor(code, data);
    if (!value || code != kParameterCode1) return std::nullopt;
    // The factor as a percentage, so the neutral setting of 0.5 reads 100.
    return formatText("%d", nearestInt((*value * 1.5 + 0.25) * 100.0));
}

CIGammaFilterUnit::CIGammaFilterUnit() : ImageFilterUnit("CIGammaAdjust", kGammaSource) {}

void CIGammaFilterUnit::updateFilterWithEffectValues(const EffectProgram& program, const float* values,
                                                     const PluginRect&)
{
    // The power runs from 0.1 to 2; the picture is unchanged at a value of about 0.47, not at the
    // middle of the knob.
    glUniform1f(program.uniform("power"), values ? value1(values) * 1.9f + 0.1f : 0.0f);
}

std::optional<std::string> CIGammaFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Powr.", nullptr);
}

std::optional<std::string> CIGammaFilterUnit::humanReadableValueFor(int32_t code, const PluginObject& data)
{
    const auto value = effectValueFor(code, data);
    if (!value || code != kParameterCode1) return std::nullopt;
    return formatText("%0.02f", *value * 1.9 + 0.1);
}

CITileRotateFilterUnit::CITileRotateFilterUnit() : ImageFilterUnit("CIAffineTile", kAffineTileSource) {}

void CITileRotateFilterUnit::updateFilterWithEffectValues(const EffectProgram& program, const float* values,
                                                          const PluginRect& rect)
{
    // Without values the transform would scale by 0: the picture then shows as it is.
    const double scale = values ? 0.95 * value1(values) + 0.05 : 1.0;
    // Runs from 180 to 540 degrees, so the middle of the knob gives 360, an upright picture.
    const double degrees = values ? 360.0 * value2(values) + 180.0 : 0.0;
    setInverseTransform(program, rect, degrees, scale);
}

std::optional<std::string> CITileRotateFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Scale", "Angle");
}

std::optional<std::string> CITileRotateFilterUnit::humanReadableValueFor(int32_t code, const PluginObject& data)
{
    const auto value = effectValueFor(code, data);
    if (!value) return std::nullopt;
    if (code == kParameterCode1) return formatText("%d%%", nearestInt((*value * 0.95 + 0.05) * 100.0));
    // A full turn less than the angle drawn, hence the same direction: value 0.75 draws 450
    // degrees and reads 90.
    if (code == kParameterCode2) return formatText("%d", nearestInt(*value * 360.0 - 180.0));
    return std::nullopt;
}

CIMotionBlurFilterUnit::CIMotionBlurFilterUnit() : ImageFilterUnit("CIMotionBlur", motionBlurSource(12).c_str())
{
    for (int taps : kMotionBlurTaps)
        if (taps != 12) addTapVariant(taps, motionBlurSource(taps));
}

void CIMotionBlurFilterUnit::renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture,
                                              uint32_t)
{
    if (rect) drawThrough(programForTaps(motionBlurTaps(value1(values) * 20.0)), *rect, values, texture);
}

void CIMotionBlurFilterUnit::updateFilterWithEffectValues(const EffectProgram& program, const float* values,
                                                          const PluginRect&)
{
    const double radius = value1(values) * 20.0;
    // The angle runs from -pi to pi, with a horizontal blur at 0.5 and a vertical one at 0.75. As
    // the line reaches both ways, 0.25 looks the same as 0.75. Without values the radius is 0, so
    // all samples fall on the pixel itself.
    const double angle = values ? (value2(values) * 2.0 - 1.0) * kPi : 0.0;
    glUniform2f(program.uniform("direction"), float(std::cos(angle) * radius), float(std::sin(angle) * radius));
}

std::optional<std::string> CIMotionBlurFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Amnt.", "Angle");
}

// The angle in degrees, like the other angle texts.
std::optional<std::string> CIMotionBlurFilterUnit::humanReadableValueFor(int32_t code, const PluginObject& data)
{
    const auto value = effectValueFor(code, data);
    if (!value || code != kParameterCode2) return std::nullopt;
    return formatText("%d", nearestInt((*value * 2.0 - 1.0) * 180.0));
}

CICircleSplashFilterUnit::CICircleSplashFilterUnit() : ImageFilterUnit("CICircleSplashDistortion", kCircleSplashSource)
{
}

int CIMotionBlurFilterUnit::motionBlurTaps(double radius)
{
    // One tap per pixel of radius on either side: 4.5 asks for 5. Radii above 12 ask for more than
    // the largest count, and their samples lie further apart.
    return tapsAtLeast(std::ceil(radius), kMotionBlurTaps);
}

float CICircleSplashFilterUnit::splashRadius(float value1, float width, float height)
{
    // For 1920 x 1080, value 0.5 gives 576, while value 1 gives 1152 and is cut to 1000. The lower
    // limit of 32 also keeps the program from dividing by a zero distance at the centre, since
    // only pixels beyond the radius are divided.
    return std::clamp(value1 * 0.6f * std::max(width, height), 32.0f, 1000.0f);
}

void CICircleSplashFilterUnit::updateFilterWithEffectValues(const EffectProgram& program, const float* values,
                                                            const PluginRect& rect)
{
    glUniform2f(program.uniform("center"), rect.width * 0.5f, rect.height * 0.5f);
    glUniform1f(program.uniform("radius"), splashRadius(value1(values), rect.width, rect.height));
}

std::optional<std::string> CICircleSplashFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Rad.", nullptr);
}

CIRotateFilterUnit::CIRotateFilterUnit() : ImageFilterUnit("CIAffineTransform", kAffineTransformSource) {}

void CIRotateFilterUnit::updateFilterWithEffectValues(const EffectProgram& program, const float* values,
                                                      const PluginRect& rect)
{
    // The same half-turn offset as in the tile filter: value 0.5 gives 360 degrees and leaves the
    // picture upright.
    setInverseTransform(program, rect, 360.0 * value1(values) + 180.0, 1.0);
}

void CIRotateFilterUnit::renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture,
                                          uint32_t slot)
{
    if (!rect || !values || !texture || texture->name == 0) return;
    // Splits the knob into three: below about 0.334 the axis is 0, up to about 0.669 it is 1, then
    // 2. The factor 2.99 keeps value 1 from reaching 3.
    const int axis = int(values[kEffectValue2] * 2.99f);
    // True when renderTilted is about to replace the projection, and set back to false for the
    // flat rotation.
    _manipulatedView = axis != 0;
    if (axis == 0)
        ImageFilterUnit::renderEffectInto(rect, values, texture, slot);
    else
        renderTilted(axis, values[kEffectValue1], *rect, texture);
}

// A square from -1 to 1 at distance 3 exactly fills this frustum; it is turned about the Y axis
// (axis 1) or the X axis (axis 2). The renderer puts its own view back afterwards.
void CIRotateFilterUnit::renderTilted(int axis, float value1, const PluginRect& rect, TextureInfo* texture)
{
    const float angle = (value1 - 0.5f) * 2.0f * 180.0f;
    const float third = 1.0f / 3.0f;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The view widens by a third per unit of distance, which makes it 1 to either side at distance
    // 3. A turned square reaches from distance 2 to 4, well between the near and far planes.
    glFrustum(-third, third, -third, third, 1.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The rotation is issued after this move and so acts on the square first, turning it about its
    // own centre. The other way round it would swing about the eye.
    glTranslatef(0.0f, 0.0f, -3.0f);
    // At angle 0 the square covers the whole view; at other angles it leaves gaps that would show
    // old content. Depth is cleared too, as this path does not switch depth writing off.
    if (angle != 0.0f) {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    BindTextureInfo(texture);
    if (axis == 1)
        glRotatef(angle, 0.0f, 1.0f, 0.0f);
    else
        glRotatef(angle, 1.0f, 0.0f, 0.0f);
    drawTexturedRect({0.0f, 0.0f, rect.width, rect.height}, {-1.0f, -1.0f, 2.0f, 2.0f});
    UnbindTextureInfo(texture);
    // Needs the modelview matrix still selected, since that is the one pushed above.
    glPopMatrix();
}

std::optional<std::string> CIRotateFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Angle", "Axis");
}

std::optional<std::string> CIRotateFilterUnit::humanReadableValueFor(int32_t code, const PluginObject& data)
{
    const auto value = effectValueFor(code, data);
    if (!value) return std::nullopt;
    if (code == kParameterCode1) return formatText("%d", nearestInt((*value - 0.5) * 2.0 * 180.0));
    if (code != kParameterCode2) return std::nullopt;
    static const char* const kAxes[3] = {"Z", "Y", "X"};
    // Uses the same 2.99 split as renderEffectInto, so 0.5 reads Y just as it draws. The clamp
    // keeps an overshooting value inside the array.
    return std::string(kAxes[std::clamp(int(*value * 2.99), 0, 2)]);
}

}  // namespace prasket
