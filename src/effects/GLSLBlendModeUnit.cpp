/*
 * Mixes two pictures pixel by pixel with a fragment shader per blend mode, in one variant that
 * ignores the blend picture's alpha and one that honours it. Each shader is put together from a
 * shared head, the mode's blendFunction and one of two main bodies. The constructor builds both
 * tables of programs and the destructor deletes them, so both need a current GL context. Drawing
 * picks a program by mode and sets its opacity; a mode whose program could not be built draws
 * nothing.
 */
#include "effects/GLSLBlendModeUnit.h"

#include <cstdio>

#include "effects/TexturedQuad.h"
#include "render/GLSLResources.h"

namespace prasket {

namespace {

const char* const kVertexSource = R"(
void main()
{
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
)";

// The #extension line must stay first, because GLSL wants it before any other code.
const char* const kHead = R"(#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect texture0;
uniform sampler2DRect texture1;
uniform float opacity;
)";

// f(base, blend) per mode, on colour values 0..1. Modes without a formula of their own (12 to 15)
// use Normal's.
const char* const kNormal = "vec3 blendFunction(vec3 base, vec3 blend) { return blend; }\n";

// The position in the table is the mode number, so moving an entry renumbers modes. Each entry
// defines blendFunction with the same signature, which the main bodies call. Burn and dodge test
// for blend 0 and 1 first, where their formulas would divide by zero.
const char* const kBlendFunctions[kBlendModeCount] = {
    kNormal,
    "vec3 blendFunction(vec3 base, vec3 blend) { return min(blend, base); }\n",
    "vec3 blendFunction(vec3 base, vec3 blend) { return base * blend; }\n",
    R"(float burn(float base, float blend) { return blend == 0.0 ? 0.0 : max(1.0 - (1.0 - base) / blend, 0.0); }
vec3 blendFunction(vec3 base, vec3 blend)
{
    return vec3(burn(base.r, blend.r), burn(base.g, blend.g), burn(base.b, blend.b));
}
)",
    "vec3 blendFunction(vec3 base, vec3 blend) { return max(base + blend - 1.0, 0.0); }\n",
    "vec3 blendFunction(vec3 base, vec3 blend) { return max(blend, base); }\n",
    "vec3 blendFunction(vec3 base, vec3 blend) { return 1.0 - (1.0 - base) * (1.0 - blend); }\n",
    R"(float dodge(float base, float blend) { return blend == 1.0 ? 1.0 : min(base / (1.0 - blend), 1.0); }
vec3 blendFunction(vec3 base, vec3 blend)
{
    return vec3(dodge(base.r, blend.r), dodge(base.g, blend.g), dodge(base.b, blend.b));
}
)",
    "vec3 blendFunction(vec3 base, vec3 blend) { return min(base + blend, 1.0); }\n",
    R"(float overlay(float base, float blend)
{
    return base < 0.5 ? 2.0 * base * blend : 1.0 - 2.0 * (1.0 - base) * (1.0 - blend);
}
vec3 blendFunction(vec3 base, vec3 blend)
{
    return vec3(overlay(base.r, blend.r), overlay(base.g, blend.g), overlay(base.b, blend.b));
}
)",
    R"(float softLight(float base, float blend)
{
    return blend < 0.5 ? 2.0 * base * blend + base * base * (1.0 - 2.0 * blend)
                       : sqrt(base) * (2.0 * blend - 1.0) + 2.0 * base * (1.0 - blend);
}
vec3 blendFunction(vec3 base, vec3 blend)
{
    return vec3(softLight(base.r, blend.r), softLight(base.g, blend.g), softLight(base.b, blend.b));
}
)",
    R"(float hardLight(float base, float blend)
{
    return blend < 0.5 ? 2.0 * blend * base : 1.0 - 2.0 * (1.0 - blend) * (1.0 - base);
}
vec3 blendFunction(vec3 base, vec3 blend)
{
    return vec3(hardLight(base.r, blend.r), hardLight(base.g, blend.g), hardLight(base.b, blend.b));
}
)",
    kNormal,
    kNormal,
    kNormal,
    kNormal,
    "vec3 blendFunction(vec3 base, vec3 blend) { return abs(base - blend); }\n",
    "vec3 blendFunction(vec3 base, vec3 blend) { return base + blend - 2.0 * base * blend; }\n",
    R"(vec3 blendFunction(vec3 base, vec3 blend)
{
    vec3 b = rgbToHsl(base);
    return hslToRgb(vec3(rgbToHsl(blend).x, b.y, b.z));
}
)",
    R"(vec3 blendFunction(vec3 base, vec3 blend)
{
    vec3 b = rgbToHsl(base);
    return hslToRgb(vec3(b.x, rgbToHsl(blend).y, b.z));
}
)",
    R"(vec3 blendFunction(vec3 base, vec3 blend)
{
    vec3 u = rgbToHsl(blend);
    return hslToRgb(vec3(u.x, u.y, rgbToHsl(base).z));
}
)",
    R"(vec3 blendFunction(vec3 base, vec3 blend)
{
    vec3 b = rgbToHsl(base);
    return hslToRgb(vec3(b.x, b.y, rgbToHsl(blend).z));
}
)",
};

// From this mode to the end of the table the formulas call rgbToHsl and hslToRgb, which
// fragmentSource has to put in front of them.
constexpr uint32_t kFirstHSLMode = 18;

// Ignores the alpha of the blend picture. For base * blend with base 0.2, blend 0.8 and opacity
// 0.5 the result is 0.16 * 0.5 + 0.2 * 0.5 = 0.18.
const char* const kMainOpaque = R"(
void main()
{
    vec4 base = texture2DRect(texture0, gl_TexCoord[0].st);
    vec4 blend = texture2DRect(texture1, gl_TexCoord[0].st);
    gl_FragColor = vec4(blendFunction(base.rgb, blend.rgb) * opacity + base.rgb * (1.0 - opacity), 1.0);
}
)";

// Fades the same mix back to the base by the blend picture's alpha: at alpha 0.5 the 0.18 of the
// example above becomes 0.18 * 0.5 + 0.2 * 0.5 = 0.19. This weighting expects colours not already
// multiplied by their alpha.
const char* const kMainRespectAlpha = R"(
void main()
{
    vec4 base = texture2DRect(texture0, gl_TexCoord[0].st);
    vec4 blend = texture2DRect(texture1, gl_TexCoord[0].st);
    vec3 s = blendFunction(base.rgb, blend.rgb) * opacity + base.rgb * (1.0 - opacity);
    gl_FragColor = vec4(s * blend.a + base.rgb * (1.0 - blend.a), 1.0);
}
)";

bool present(const TextureInfo* texture)
{
    return texture && texture->name != 0;
}

}  // namespace

std::string GLSLBlendModeUnit::fragmentSource(uint32_t blendMode, bool respectAlpha)
{
    // A mode number past the table is drawn as mode 0, plain replacement; hasProgram and render
    // fall back the same way.
    const uint32_t mode = blendMode < kBlendModeCount ? blendMode : 0;
    std::string source = kHead;
    if (mode >= kFirstHSLMode) {
        // If the conversion source can't be found, the text is still put together but does not
        // compile, so these modes end up without a program.
        if (const std::string* hsl = GLSLResources::sharedGLSLResources().getFragmentShader("hslConversion"))
            source += *hsl;
    }
    source += kBlendFunctions[mode];
    source += respectAlpha ? kMainRespectAlpha : kMainOpaque;
    return source;
}

std::optional<GLSLBlendModeUnit::BlendModeInfo> GLSLBlendModeUnit::buildProgram(uint32_t blendMode, bool respectAlpha)
{
    const std::string fragment = fragmentSource(blendMode, respectAlpha);
    BlendModeInfo info;
    info.shaderAttributes = {fragment.c_str(), kVertexSource, 0};
    char name[32];
    // The longest name, ten digits and the Alpha ending, takes 27 bytes with its terminator and
    // fits.
    std::snprintf(name, sizeof name, respectAlpha ? "BlendMode %u Alpha" : "BlendMode %u", blendMode);
    const bool built = GetAndValidateProgramObject(info.shaderAttributes, name);
    // The sources do not outlive the build.
    info.shaderAttributes.fragmentShaderSource = nullptr;
    info.shaderAttributes.vertexShaderSource = nullptr;
    if (!built) {
        // A failed build may still leave a program object behind, whose name would be lost once
        // info is dropped.
        if (info.shaderAttributes.programObject != 0) DeleteProgramObject(info.shaderAttributes);
        return std::nullopt;
    }
    // The sampler units are set once here, since render uses unit 0 for the base and 1 for the
    // blend on every draw; setting a uniform needs the program in use. The opacity location is
    // kept because that value changes per draw.
    EnableShader(info.shaderAttributes);
    Uniform1i(GetUniformLocation(info.shaderAttributes, "texture0"), 0);
    Uniform1i(GetUniformLocation(info.shaderAttributes, "texture1"), 1);
    DisableShader();
    info.uniformLoc = GetUniformLocation(info.shaderAttributes, "opacity");
    return info;
}

GLSLBlendModeUnit::GLSLBlendModeUnit()
{
    for (uint32_t mode = 0; mode < kBlendModeCount; ++mode) {
        _blendModeInfo[mode] = buildProgram(mode, false);
        _blendModeRespectAlphaInfo[mode] = buildProgram(mode, true);
    }
}

GLSLBlendModeUnit::~GLSLBlendModeUnit()
{
    for (const Programs* programs : {&_blendModeInfo, &_blendModeRespectAlphaInfo})
        for (const std::optional<BlendModeInfo>& info : *programs)
            if (info) DeleteProgramObject(info->shaderAttributes);
}

bool GLSLBlendModeUnit::hasProgram(uint32_t blendMode, bool respectAlpha) const
{
    const Programs& programs = respectAlpha ? _blendModeRespectAlphaInfo : _blendModeInfo;
    return programs[blendMode < kBlendModeCount ? blendMode : 0].has_value();
}

void GLSLBlendModeUnit::render(const Programs& programs, uint32_t blendMode, float opacity, const TextureInfo* texture0,
                               const TextureInfo* texture1, const Rect& textureRect)
{
    // Without both pictures or a program the target stays as it was, with no fallback to a plain
    // copy.
    if (!present(texture0) || !present(texture1)) return;
    const std::optional<BlendModeInfo>& info = programs[blendMode < kBlendModeCount ? blendMode : 0];
    if (!info) return;

    glDepthMask(GL_FALSE);
    EnableShader(info->shaderAttributes);
    Uniform1f(info->uniformLoc, opacity);
    glActiveTexture(GL_TEXTURE0);
    BindTextureInfo(texture0);
    glActiveTexture(GL_TEXTURE1);
    BindTextureInfo(texture1);

    // Both pictures are read at the pixel drawn: texture coordinates equal vertex coordinates.
    drawTexturedQuad(textureRect, textureRect);

    // Released from unit 1 down to 0, so that unit 0 is active again for code that draws with one
    // texture.
    UnbindTextureInfo(texture1);
    glActiveTexture(GL_TEXTURE0);
    UnbindTextureInfo(texture0);
    DisableShader();
    glDepthMask(GL_TRUE);
}

void GLSLBlendModeUnit::renderBlendMode(uint32_t blendMode, float opacity, const TextureInfo* texture0,
                                        const TextureInfo* texture1, Rect textureRect)
{
    render(_blendModeInfo, blendMode, opacity, texture0, texture1, textureRect);
}

void GLSLBlendModeUnit::renderBlendModeRespectAlpha(uint32_t blendMode, float opacity, const TextureInfo* texture0,
                                                    const TextureInfo* texture1, Rect textureRect)
{
    render(_blendModeRespectAlphaInfo, blendMode, opacity, texture0, texture1, textureRect);
}

}  // namespace prasket
