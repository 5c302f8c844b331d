/*
 * Draws single-input picture effects into the bound framebuffer, turning parameter values into
 * geometry, clears or mixes with earlier frames. The stateless effects compute a source and a
 * target rectangle and hand both to drawInput. The others keep state by slot, which
 * beginUsingEffect has to prepare: with a queue not begun the delay effect shows the plain input,
 * and a feedback slot not begun draws nothing. The value texts repeat the arithmetic of the
 * matching render method, so a formula changed in one must change in the other.
 */
#include "effects/FrameEffectUnits.h"

#include <cmath>

#include "effects/EffectTexts.h"
#include "effects/FrameQueue.h"
#include "render/OpenGLInfo.h"
#include "render/ScopedBlend.h"
#include "render/TextureInfo.h"

namespace prasket {

namespace {

// Takes each colour channel from its own picture at one shared coordinate, counted in pixels as
// rectangle textures require, so the three pictures must match in size.
const char* const kRGBDelaySource = R"(
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect texR;
uniform sampler2DRect texG;
uniform sampler2DRect texB;
void main()
{
    vec2 c = gl_TexCoord[0].st;
    gl_FragColor = vec4(texture2DRect(texR, c).r, texture2DRect(texG, c).g, texture2DRect(texB, c).b, 1.0);
}
)";

// Draws the input's texture rectangle onto the vertex rectangle with depth writes off.
void drawInput(TextureInfo* texture, const PluginRect& source, const PluginRect& target)
{
    glDepthMask(GL_FALSE);
    BindTextureInfo(texture);
    drawTexturedRect(source, target);
    UnbindTextureInfo(texture);
    glDepthMask(GL_TRUE);
}

void clearToTransparent()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Gives one colour channel for the hue position t: rising from f1 to f2 over the first sixth, f2
// up to one half, falling back by two thirds, then f1. The wrap is done just once, so t has to lie
// between -1 and 2.
float hueComponent(float f1, float f2, float t)
{
    if (t < 0.0f) t += 1.0f;
    if (t > 1.0f) t -= 1.0f;
    if (6.0f * t < 1.0f) return f1 + (f2 - f1) * 6.0f * t;
    if (2.0f * t < 1.0f) return f2;
    if (3.0f * t < 2.0f) return f1 + (f2 - f1) * (2.0f / 3.0f - t) * 6.0f;
    return f1;
}

}  // namespace

void ZoomFilterUnit::renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture, uint32_t)
{
    if (!rect || !values || !texture || texture->name == 0) return;
    const float z = values[kEffectValue1] + 1.0f;
    const float w = rect->width, h = rect->height;
    // The window read shrinks around the centre while the target stays whole: value 1 on a width
    // of 640 at x 0 gives z = 2 and reads 320 pixels from x 160, shown at double size.
    const PluginRect window{rect->x + w / 2 - (w / z) / 2, rect->y + h / 2 - (h / z) / 2, w / z, h / z};
    drawInput(texture, window, *rect);
}

std::optional<std::string> ZoomFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Amnt.", nullptr);
}

std::optional<std::string> ZoomFilterUnit::humanReadableValueFor(int32_t code, const PluginObject& data)
{
    const auto value = effectValueFor(code, data);
    if (!value || code != kParameterCode1) return std::nullopt;
    return formatText("%d%%", nearestInt((*value + 1.0) * 100.0));
}

void CropFilterUnit::renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture, uint32_t)
{
    if (!rect || !values || !texture || texture->name == 0) return;
    const float cx = values[kEffectValue1] * rect->width * 0.5f;
    const float cy = values[kEffectValue2] * rect->height * 0.5f;
    // A crop leaves borders that the draw below does not touch; without the clear the target's
    // former content would stay there.
    if (cx > 0.0f || cy > 0.0f) clearToTransparent();
    const PluginRect kept{rect->x + cx, rect->y + cy, rect->width - 2 * cx, rect->height - 2 * cy};
    drawInput(texture, kept, kept);
}

std::optional<std::string> CropFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "X", "Y");
}

void ScaleFilterUnit::renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture, uint32_t)
{
    if (!rect || !values || !texture || texture->name == 0) return;
    // The exponent runs from -2 to 2, so values 0, 0.5 and 1 give a quarter, the natural size and
    // four times. Below 1 on either axis the picture no longer covers the rectangle, hence the
    // clear.
    const float sx = std::exp2(4.0f * values[kEffectValue1] - 2.0f);
    const float sy = std::exp2(4.0f * values[kEffectValue2] - 2.0f);
    if (sx < 1.0f || sy < 1.0f) clearToTransparent();
    const float w = rect->width, h = rect->height;
    const PluginRect placed{rect->x + (w - sx * w) / 2, rect->y + (h - sy * h) / 2, sx * w, sy * h};
    drawInput(texture, *rect, placed);
}

std::optional<std::string> ScaleFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "X", "Y");
}

std::optional<std::string> ScaleFilterUnit::humanReadableValueFor(int32_t code, const PluginObject& data)
{
    const auto value = effectValueFor(code, data);
    if (!value || (code != kParameterCode1 && code != kParameterCode2)) return std::nullopt;
    return formatText("%d%%", nearestInt(std::exp2(4.0 * *value - 2.0) * 100.0));
}

void StripsFilterUnit::renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture, uint32_t)
{
    if (!rect || !values || !texture || texture->name == 0) return;
    // The factor 3.99 keeps value 1 at int(4.99) = 4 instead of opening a fifth step, so n is 1 to
    // 4 and the strip count is odd, 3 to 9, with one strip in the middle.
    const int n = int(values[kEffectValue2] * 3.99f + 1.0f);
    const int count = 2 * n + 1;
    const float w = rect->width, stripWidth = w / float(count);
    glDepthMask(GL_FALSE);
    BindTextureInfo(texture);
    glBegin(GL_QUADS);
    for (int i = 0; i < count; ++i) {
        const float x0 = rect->x + float(i) * w / float(count);
        const float x1 = rect->x + float(i + 1) * w / float(count);
        // At distance 1 strip i reads from strip 2n - i, which reverses the order of the strips
        // but does not mirror their content. For 900 pixels and n = 1, strip 0 shifts by 1.995 *
        // 300 = 598.5 and reads 598.5 to 898.5. The offset c pulls the outer lookups slightly
        // inwards, off the picture's edge.
        const int k = n - i;
        const float c = k > 0 ? 0.005f : -0.005f;
        const float shift = (2.0f * float(k) - c) * stripWidth * values[kEffectValue1];
        const float y0 = rect->y, y1 = rect->y + rect->height;
        glTexCoord2f(x0 + shift, y0);
        glVertex2f(x0, y0);
        glTexCoord2f(x0 + shift, y1);
        glVertex2f(x0, y1);
        glTexCoord2f(x1 + shift, y1);
        glVertex2f(x1, y1);
        glTexCoord2f(x1 + shift, y0);
        glVertex2f(x1, y0);
    }
    glEnd();
    UnbindTextureInfo(texture);
    glDepthMask(GL_TRUE);
}

std::optional<std::string> StripsFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Dist.", "Strips");
}

std::optional<std::string> StripsFilterUnit::humanReadableValueFor(int32_t code, const PluginObject& data)
{
    const auto value = effectValueFor(code, data);
    if (!value || code != kParameterCode2) return std::nullopt;
    return formatText("%d", 2 * int(*value * 3.99 + 1.0) + 1);
}

StrobeFilter::StrobeFilter(const PluginSize& size)
    : _quad(Size{size.width, size.height}, Size{size.width, size.height}, false)
{
    _textureVisible.fill(true);
}

void StrobeFilter::beginUsingEffect(uint32_t slot)
{
    if (slot >= kNumEffectSlots) return;
    // A slot begins in the colour phase. As its last time is 0, the first frame with a render time
    // beyond one period flips it to the picture at once.
    _textureVisible[slot] = false;
    _lastStrobeTime[slot] = 0.0;
}

std::array<float, 3> StrobeFilter::strobeColour(float value2)
{
    if (value2 == 0.0f || value2 == 1.0f) return {value2, value2, value2};
    // Hue value2 at saturation 1 and lightness 0.5.
    const float f2 = 1.0f, f1 = 0.0f;
    // For 0.25, red looks at 0.583 and gets (0.667 - 0.583) * 6 = 0.5, green at 0.25 gets 1, and
    // blue at -0.083 wraps to 0.917 and gets 0.
    return {hueComponent(f1, f2, value2 + 1.0f / 3.0f), hueComponent(f1, f2, value2),
            hueComponent(f1, f2, value2 - 1.0f / 3.0f)};
}

void StrobeFilter::renderEffectInto(const PluginRect*, const float* values, TextureInfo* texture, uint32_t slot)
{
    if (!values || slot >= kNumEffectSlots) return;
    const double period = values[kEffectValue1] * 0.45 + 0.05;
    const double time = values[kEffectRenderTime];
    // When time runs backwards, counting restarts here; otherwise the phase would stay frozen
    // until time passed the old mark again.
    if (time < _lastStrobeTime[slot]) _lastStrobeTime[slot] = time;
    if (time > _lastStrobeTime[slot] + period) {
        _textureVisible[slot] = !_textureVisible[slot];
        // The mark moves to the frame's time and not by one period, so a long gap causes one flip
        // instead of a run of catch-up flips.
        _lastStrobeTime[slot] = time;
    }
    if (!_textureVisible[slot]) {
        const std::array<float, 3> colour = strobeColour(values[kEffectValue2]);
        glClearColor(colour[0], colour[1], colour[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    if (!texture || texture->name == 0) return;
    glDepthMask(GL_FALSE);
    BindTextureInfo(texture);
    _quad.draw();
    UnbindTextureInfo(texture);
    glDepthMask(GL_TRUE);
}

std::optional<std::string> StrobeFilter::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "BPM", "Color");
}

std::optional<std::string> StrobeFilter::humanReadableValueFor(int32_t code, const PluginObject& data)
{
    const auto value = effectValueFor(code, data);
    if (!value) return std::nullopt;
    // A beat is two phases, picture and colour, hence the 0.5: value 1 has a period of 0.5 and
    // reads 60, value 0 reads 600.
    if (code == kParameterCode1) return formatText("%d", nearestInt(1.0 / (*value * 0.45 + 0.05) * 60.0 * 0.5));
    if (code != kParameterCode2) return std::nullopt;
    if (*value == 0.0) return std::string("Black");
    if (*value == 1.0) return std::string("White");
    return formatText("%0.02f", *value);
}

// The list of queues is neither copied nor owned: it must outlive the unit, and each call looks
// its slot up afresh.
RGBDelayFilterUnit::RGBDelayFilterUnit(const PluginSize& size,
                                       const std::vector<std::shared_ptr<FrameQueue>>* frameQueues)
    : _quad(Size{size.width, size.height}, Size{size.width, size.height}, false),
      _frameQueues(frameQueues),
      program("RGBDelay", kRGBDelaySource, {"texR", "texG", "texB"})
{
}

FrameQueue* RGBDelayFilterUnit::queue(uint32_t slot) const
{
    if (!_frameQueues || slot >= _frameQueues->size()) return nullptr;
    return (*_frameQueues)[slot].get();
}

void RGBDelayFilterUnit::beginUsingEffect(uint32_t slot)
{
    if (FrameQueue* q = queue(slot)) q->beginUsingQueue();
}

void RGBDelayFilterUnit::endUsingEffect(uint32_t slot)
{
    if (FrameQueue* q = queue(slot)) q->endUsingQueue();
}

void RGBDelayFilterUnit::renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture,
                                          uint32_t slot)
{
    glEnable(GL_BLEND);
    FrameQueue* q = queue(slot);
    if (!rect || !values || !texture || texture->name == 0 || !q) return;
    const double delay = values[kEffectValue1] * 0.5;
    const double time = values[kEffectRenderTime];
    const PluginSize size{rect->width, rect->height};
    q->queueFrame(*texture, &size, time);

    // The channel masks (1 red, 2 green, 4 blue) of the frames at t, t - d/2 and t - d.
    static const int kTaps[6][3] = {{1, 2, 4}, {1, 4, 2}, {4, 1, 2}, {4, 2, 1}, {2, 4, 1}, {2, 1, 4}};
    // Value 0.5 gives floor(2.9995) = 2, the row {4, 1, 2}: blue from now, red from t - d/2, green
    // from t - d. The rows must keep the order of kOrders in humanReadableValueFor.
    const int order = std::clamp(int(std::floor(values[kEffectValue2] * 5.999f)), 0, 5);
    // At 60 frames a second the 30 held frames reach back 29 / 60 = 0.48, so the full delay of 0.5
    // ends at the oldest one.
    const GLuint frames[3] = {texture->name, q->textureIDForTime(time - delay / 2), q->textureIDForTime(time - delay)};
    GLuint channel[3] = {0, 0, 0};  // red, green, blue
    for (int tap = 0; tap < 3; ++tap)
        channel[kTaps[order][tap] == 1 ? 0 : kTaps[order][tap] == 2 ? 1 : 2] = frames[tap];

    // A zero name means the queue holds no frame, as when it was not begun; the plain input is
    // drawn then.
    if (!program.valid() || !channel[0] || !channel[1] || !channel[2]) {
        glDepthMask(GL_FALSE);
        BindTextureInfo(texture);
        _quad.draw();
        UnbindTextureInfo(texture);
        glDepthMask(GL_TRUE);
        return;
    }
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    glDepthMask(GL_FALSE);
    program.use();
    TextureInfo infos[3];
    // Every lookup falls on a texel centre: the frames are read unfiltered.
    for (int unit = 0; unit < 3; ++unit) {
        // Units 0, 1 and 2 carry red, green and blue, in the sampler order passed to the
        // constructor. The input's target also serves for the queue's copies, so the input has to
        // be a rectangle texture like them.
        infos[unit] = {texture->target, channel[unit]};
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        BindTextureInfo(&infos[unit]);
        _texels.bind(GLuint(unit));
    }
    _quad.draw();
    // Going down leaves unit 0 active for the single-texture draws that follow.
    for (int unit = 2; unit >= 0; --unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        _texels.unbind(GLuint(unit));
        UnbindTextureInfo(&infos[unit]);
    }
    EffectProgram::release();
    if (depthWrites) glDepthMask(GL_TRUE);
}

std::optional<std::string> RGBDelayFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Time", "Order");
}

std::optional<std::string> RGBDelayFilterUnit::humanReadableValueFor(int32_t code, const PluginObject& data)
{
    const auto value = effectValueFor(code, data);
    if (!value) return std::nullopt;
    if (code == kParameterCode1) return formatText("%0.02f", *value * 0.5);
    if (code != kParameterCode2) return std::nullopt;
    static const char* const kOrders[6] = {"RGB", "RBG", "BRG", "BGR", "GBR", "GRB"};
    return std::string(kOrders[std::clamp(int(std::floor(*value * 5.999)), 0, 5)]);
}

ZoomFeedbackFilterUnit::ZoomFeedbackFilterUnit(const PluginSize& size) : _size(size)
{
    _firstUse.fill(true);
}

// The spare textures are bare names that no member deletes by itself, so every slot is ended here.
ZoomFeedbackFilterUnit::~ZoomFeedbackFilterUnit()
{
    for (uint32_t slot = 0; slot < kNumEffectSlots; ++slot)
        endUsingEffect(slot);
}

void ZoomFeedbackFilterUnit::beginUsingEffect(uint32_t slot)
{
    if (slot >= kNumEffectSlots) return;
    endUsingEffect(slot);
    _accumulator[slot] = OpenGLFBOKit::initFBOWithSize({_size.width, _size.height}, false, false);
    _firstUse[slot] = true;
}

void ZoomFeedbackFilterUnit::endUsingEffect(uint32_t slot)
{
    if (slot >= kNumEffectSlots) return;
    _accumulator[slot].reset();
    if (_spare[slot] != 0) glDeleteTextures(1, &_spare[slot]);
    _spare[slot] = 0;
    _current[slot] = 0;
}

void ZoomFeedbackFilterUnit::renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture,
                                              uint32_t slot)
{
    if (!rect || !texture || texture->name == 0 || slot >= kNumEffectSlots || !_accumulator[slot]) return;
    OpenGLFBOKit& accumulator = *_accumulator[slot];
    // Per frame the old picture keeps 0.5 to 0.98 of its weight and is resized by 0.9 to 1.1.
    const float f = values ? values[kEffectValue1] * 0.48f + 0.5f : 0.9f;
    const float s = values ? (values[kEffectValue2] - 0.5f) * 0.2f + 1.0f : 1.0f;
    const float w = rect->width, h = rect->height;
    const PluginRect whole{0.0f, 0.0f, w, h};
    if (_firstUse[slot]) {
        accumulator.beginUpdate(kProjectionOrthographic, 0);
        drawInput(texture, whole, whole);
        accumulator.endUpdate();
        _firstUse[slot] = false;
        _current[slot] = accumulator.textureName();
        // The target shows the picture the accumulation starts from, not what it last held.
        drawInput(texture, whole, whole);
        return;
    }

    // The accumulation alternates between the framebuffer's own texture and a spare one made on
    // the slot's second frame: this frame reads the last accumulation and draws over the one
    // before it, so that no frame makes a texture.
    const GLuint previous = _current[slot];
    if (previous == accumulator.textureName() && _spare[slot] == 0)
        _spare[slot] = NewRectangleTextureKeepingBinding(int(_size.width), int(_size.height), GL_RGBA8);
    // The texture read must not be the one attached, since sampling the attachment being drawn is
    // undefined in OpenGL. The second frame reads the framebuffer's own and draws the spare, the
    // third the other way round.
    const GLuint into = previous == accumulator.textureName() ? _spare[slot] : accumulator.textureName();
    accumulator.beginUpdate(kProjectionOrthographic, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, accumulator.textureTarget(), into, 0);
    // Scaled below 1, the old picture leaves borders, which would show the accumulation from two
    // frames ago without this clear.
    glClearColor(0.0f, 0.0f, 0.0f, GetOpenGLInfo()->clearAlpha);
    glClear(GL_COLOR_BUFFER_BIT);
    TextureInfo accumulated{accumulator.textureTarget(), previous};
    drawInput(&accumulated, whole, {w / 2 - s * w / 2, h / 2 - s * h / 2, s * w, s * h});

    {
        const ScopedBlend blend(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
        // The constant alpha is the input's share: with f = 0.74 the result is 0.26 of the input
        // plus 0.74 of the accumulation, so n frames later a frame still counts 0.26 * 0.74^n.
        glBlendColor(1.0f, 1.0f, 1.0f, 1.0f - f);
        drawInput(texture, whole, whole);
        glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
    accumulator.endUpdate();
    _current[slot] = into;

    TextureInfo result{accumulator.textureTarget(), into};
    drawInput(&result, whole, whole);
}

std::optional<std::string> ZoomFeedbackFilterUnit::humanReadableTitleFor(int32_t code, const PluginObject&)
{
    return parameterTitle(code, "Fdbck.", "Scale");
}

std::optional<std::string> ZoomFeedbackFilterUnit::humanReadableValueFor(int32_t code, const PluginObject& data)
{
    const auto value = effectValueFor(code, data);
    if (!value) return std::nullopt;
    if (code == kParameterCode1) return formatText("%d%%", nearestInt((*value * 0.48 + 0.5) * 100.0));
    if (code == kParameterCode2) return formatText("%d%%", nearestInt(((*value - 0.5) * 0.2 + 1.0) * 100.0));
    return std::nullopt;
}

}  // namespace prasket
