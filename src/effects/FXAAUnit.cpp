/*
 * Draws a texture over a rectangle through one fragment program, either softening edges found from
 * brightness differences or rebuilding the picture from its even lines. Both passes switch depth
 * writes off, make the program current, bind the texture, draw one quad and then undo this in
 * reverse order. The deinterlace pass also offers its setup and cleanup as a separate pair, so
 * that a caller can put its own drawing between them.
 */
#include "effects/FXAAUnit.h"

namespace prasket {

namespace {

// The four-tap form: sample offsets in pixels, so the size uniforms are informative only.
const char* const kFXAASource = R"(
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect bgl_RenderedTexture;
uniform float bgl_RenderedTextureWidth;
uniform float bgl_RenderedTextureHeight;
const float REDUCE_MIN = 1.0 / 128.0;
const float REDUCE_MUL = 1.0 / 8.0;
const float SPAN_MAX = 8.0;
const vec3 LUMA = vec3(0.299, 0.587, 0.114);
vec3 at(vec2 p) { return texture2DRect(bgl_RenderedTexture, p).rgb; }
void main()
{
    vec2 p = gl_TexCoord[0].st;
    vec2 q = p - vec2(0.5 + 0.25);
    float nw = dot(at(q), LUMA);
    float ne = dot(at(q + vec2(1.0, 0.0)), LUMA);
    float sw = dot(at(q + vec2(0.0, 1.0)), LUMA);
    float se = dot(at(q + vec2(1.0, 1.0)), LUMA);
    float m = dot(at(p), LUMA);
    float lumaMin = min(m, min(min(nw, ne), min(sw, se)));
    float lumaMax = max(m, max(max(nw, ne), max(sw, se)));
    vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.25 * REDUCE_MUL, REDUCE_MIN);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-SPAN_MAX), vec2(SPAN_MAX));
    vec3 a = 0.5 * (at(p + dir * (1.0 / 3.0 - 0.5)) + at(p + dir * (2.0 / 3.0 - 0.5)));
    vec3 b = a * 0.5 + 0.25 * (at(p + dir * -0.5) + at(p + dir * 0.5));
    float lumaB = dot(b, LUMA);
    gl_FragColor = vec4((lumaB < lumaMin || lumaB > lumaMax) ? a : b, 1.0);
}
)";

// Lines counted from 0 at the bottom: odd lines repeat the even line below, even lines average
// it with the even line under that.
const char* const kDeinterlaceSource = R"(
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect tex;
void main()
{
    vec2 c = gl_TexCoord[0].st;
    float line = floor(c.y);
    float even = 2.0 * floor(line / 2.0);
    vec4 below = texture2DRect(tex, vec2(c.x, even + 0.5));
    if (line - even >= 1.0)
        gl_FragColor = below;
    else
        gl_FragColor = 0.5 * (below + texture2DRect(tex, vec2(c.x, even - 1.5)));
}
)";

}  // namespace

void drawPixelQuad(Rect rect)
{
    // Rectangle textures are addressed in texels, so a rectangle that starts at x 100 also samples
    // from texel 100, not from the texture's left edge.
    const PluginRect pixels{float(rect.x), float(rect.y), float(rect.width), float(rect.height)};
    drawTexturedRect(pixels, pixels);
}

FXAAUnit::FXAAUnit() : program("FXAAUnit", kFXAASource, {"bgl_RenderedTexture"})
{
    uniformLoc[0] = program.uniform("bgl_RenderedTextureWidth");
    uniformLoc[1] = program.uniform("bgl_RenderedTextureHeight");
}

void FXAAUnit::renderFXAA(const TextureInfo& texture, Rect rect)
{
    // Tested before any GL state changes. In a flat area the shader's direction is 0, so all its
    // samples fall on the pixel itself and the colour stays, with alpha set to 1.
    if (texture.name == 0 || !program.valid()) return;
    glDepthMask(GL_FALSE);
    program.use();
    glUniform1f(uniformLoc[0], float(rect.width));
    glUniform1f(uniformLoc[1], float(rect.height));
    BindTextureInfo(&texture);
    drawPixelQuad(rect);
    UnbindTextureInfo(&texture);
    EffectProgram::release();
    glDepthMask(GL_TRUE);
}

DeinterlaceUnit::DeinterlaceUnit() : program("DeinterlaceUnit", kDeinterlaceSource) {}

void DeinterlaceUnit::bind()
{
    if (!program.valid()) return;
    glDepthMask(GL_FALSE);
    program.use();
    // The sampler reads unit 0, so the caller's texture has to be bound there.
    glActiveTexture(GL_TEXTURE0);
}

void DeinterlaceUnit::unbind()
{
    // The same test as in bind, so without a program the pair leaves the GL state alone. Otherwise
    // depth writes are on afterwards, whatever they were before.
    if (!program.valid()) return;
    EffectProgram::release();
    glDepthMask(GL_TRUE);
}

void DeinterlaceUnit::renderDeinterlace(const TextureInfo& texture, Rect rect)
{
    if (texture.name == 0 || !program.valid()) return;
    bind();
    BindTextureInfo(&texture);
    drawPixelQuad(rect);
    UnbindTextureInfo(&texture);
    unbind();
}

}  // namespace prasket
