#include "render/ColourConversionShaders.h"

namespace prasket {

// BT.601 video range to RGB; both layouts end in it with y, u and v in 0..1.
#define PRASKET_YUV_TO_RGB_FORMULA                                           \
    "    gl_FragColor = vec4(1.164 * y + 1.596 * v - 0.87075,\n"             \
    "                        1.164 * y - 0.391 * u - 0.813 * v + 0.52975,\n" \
    "                        1.164 * y + 2.018 * u - 1.08175,\n"             \
    "                        1.0);\n"

#define PRASKET_YUV_TO_RGB_SHADER(UNPACK)                                      \
    "#version 110\n"                                                           \
    "#extension GL_ARB_texture_rectangle : enable\n"                           \
    "uniform sampler2DRect tex;\n"                                             \
    "void main()\n"                                                            \
    "{\n"                                                                      \
    "    float x = gl_TexCoord[0].s;\n"                                        \
    "    float xmod = floor(mod(x, 2.0));\n"                                   \
    "    vec2 pair = vec2(floor((x - xmod) * 0.5) + 0.5, gl_TexCoord[0].t);\n" \
    "    vec4 p = texture2DRect(tex, pair);\n" UNPACK                          \
    "    float y = xmod * y1 + (1.0 - xmod) * y0;\n" PRASKET_YUV_TO_RGB_FORMULA "}\n"

const char* const kPassThroughVertexShader =
    "#version 110\n"
    "void main()\n"
    "{\n"
    "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "    gl_Position = ftransform();\n"
    "}\n";

const char* const kUYVYToRGBFragmentShader =
    PRASKET_YUV_TO_RGB_SHADER("    float u = p.r; float y0 = p.g; float v = p.b; float y1 = p.a;\n");

const char* const kYUYVToRGBFragmentShader =
    PRASKET_YUV_TO_RGB_SHADER("    float y0 = p.r; float u = p.g; float y1 = p.b; float v = p.a;\n");

#undef PRASKET_YUV_TO_RGB_SHADER

const char* const kYUV420PToRGBFragmentShader =
    "#version 110\n"
    "#extension GL_ARB_texture_rectangle : enable\n"
    "uniform sampler2DRect tex;\n"
    "uniform sampler2DRect texU;\n"
    "uniform sampler2DRect texV;\n"
    "void main()\n"
    "{\n"
    "    vec2 at = gl_TexCoord[0].st;\n"
    "    vec2 chroma = floor(at * 0.5) + 0.5;\n"
    "    float y = texture2DRect(tex, at).r;\n"
    "    float u = texture2DRect(texU, chroma).r;\n"
    "    float v = texture2DRect(texV, chroma).r;\n" PRASKET_YUV_TO_RGB_FORMULA "}\n";

// The planes sampled where a scaling pass samples the converted picture: texture coordinates
// are those of the converted picture (first row the bottom), and the pass gives the colour
// that the bilinear lookup of the converted picture gives there, without drawing that picture.
// The lookup is done by hand over the four pixels it mixes: each is converted, clamped and
// rounded to 8 bits as the converted picture stores it, then mixed by the lookup's weights, so
// that the result differs from the full path's by rounding only. (Filtering the planes instead
// would be cheaper but rounds the filtered chroma, whose error the conversion doubles, and
// mixes colours outside 0..1 before they are clamped.) RGB_AT(texel) gives one pixel's colour.
#define PRASKET_PLANES_MAIN(RGB_AT)                                             \
    "vec3 stored(float y, float u, float v)\n"                                  \
    "{\n"                                                                       \
    "    vec3 rgb = vec3(1.164 * y + 1.596 * v - 0.87075,\n"                    \
    "                    1.164 * y - 0.391 * u - 0.813 * v + 0.52975,\n"        \
    "                    1.164 * y + 2.018 * u - 1.08175);\n"                   \
    "    return floor(clamp(rgb, 0.0, 1.0) * 255.0 + 0.5) / 255.0;\n"           \
    "}\n" RGB_AT                                                                \
    "void main()\n"                                                             \
    "{\n"                                                                       \
    "    vec2 at = vec2(gl_TexCoord[0].s, pictureSize.y - gl_TexCoord[0].t);\n" \
    "    vec2 first = floor(at - 0.5);\n"                                       \
    "    vec2 weight = at - 0.5 - first;\n"                                     \
    "    vec2 lo = clamp(first, vec2(0.0), pictureSize - 1.0);\n"               \
    "    vec2 hi = clamp(first + 1.0, vec2(0.0), pictureSize - 1.0);\n"         \
    "    vec3 below = mix(rgbAt(lo), rgbAt(vec2(hi.x, lo.y)), weight.x);\n"     \
    "    vec3 above = mix(rgbAt(vec2(lo.x, hi.y)), rgbAt(hi), weight.x);\n"     \
    "    gl_FragColor = vec4(mix(below, above, weight.y), 1.0);\n"              \
    "}\n"

// Each pixel takes the chroma sample of its 2 x 2 block, as the full-size pass does.
const char* const kScaledYUV420PFragmentShader =
    "#version 110\n"
    "#extension GL_ARB_texture_rectangle : enable\n"
    "uniform sampler2DRect tex;\n"
    "uniform sampler2DRect texU;\n"
    "uniform sampler2DRect texV;\n"
    "uniform vec2 pictureSize;\n" PRASKET_PLANES_MAIN(
        "vec3 rgbAt(vec2 pixel)\n"
        "{\n"
        "    vec2 chroma = floor(pixel * 0.5) + 0.5;\n"
        "    return stored(texture2DRect(tex, pixel + 0.5).r, texture2DRect(texU, chroma).r,\n"
        "                  texture2DRect(texV, chroma).r);\n"
        "}\n");

// The same with texture gathers: one lookup gives the four luma samples, one per chroma plane
// the 2 x 2 chroma block around them, from which each luma sample takes its own; the four
// pixels are converted side by side. Needs GLSL 4.00; the pass falls back to the one above.
const char* const kScaledYUV420PGatherFragmentShader =
    "#version 400 compatibility\n"
    "uniform sampler2DRect tex;\n"
    "uniform sampler2DRect texU;\n"
    "uniform sampler2DRect texV;\n"
    "uniform vec2 pictureSize;\n"
    // Components in gather order: (i0, j1), (i1, j1), (i1, j0), (i0, j0).
    "vec4 chromaOf(sampler2DRect plane, vec2 block, vec2 odd)\n"
    "{\n"
    "    vec4 c = textureGather(plane, block + 1.0);\n"
    "    vec2 low = mix(c.wx, c.zy, odd.x);\n"  // row l, row l + 1 at the column of i1
    "    float i0j1 = mix(c.w, c.x, odd.y);\n"
    "    float i1j1 = mix(low.x, low.y, odd.y);\n"
    "    return vec4(i0j1, i1j1, low.x, c.w);\n"
    "}\n"
    "void main()\n"
    "{\n"
    "    vec2 at = vec2(gl_TexCoord[0].s, pictureSize.y - gl_TexCoord[0].t);\n"
    "    vec2 first = floor(at - 0.5);\n"
    "    vec2 weight = at - 0.5 - first;\n"
    "    vec2 block = floor(first * 0.5);\n"
    "    vec2 odd = first - 2.0 * block;\n"
    "    vec4 y = textureGather(tex, at);\n"
    "    vec4 u = chromaOf(texU, block, odd);\n"
    "    vec4 v = chromaOf(texV, block, odd);\n"
    "    vec4 r = 1.164 * y + 1.596 * v - 0.87075;\n"
    "    vec4 g = 1.164 * y - 0.391 * u - 0.813 * v + 0.52975;\n"
    "    vec4 b = 1.164 * y + 2.018 * u - 1.08175;\n"
    "    r = floor(clamp(r, 0.0, 1.0) * 255.0 + 0.5) / 255.0;\n"
    "    g = floor(clamp(g, 0.0, 1.0) * 255.0 + 0.5) / 255.0;\n"
    "    b = floor(clamp(b, 0.0, 1.0) * 255.0 + 0.5) / 255.0;\n"
    "    vec3 below = mix(vec3(r.w, g.w, b.w), vec3(r.z, g.z, b.z), weight.x);\n"
    "    vec3 above = mix(vec3(r.x, g.x, b.x), vec3(r.y, g.y, b.y), weight.x);\n"
    "    gl_FragColor = vec4(mix(below, above, weight.y), 1.0);\n"
    "}\n";

#define PRASKET_SCALED_PACKED_SHADER(Y0, Y1, U, V)                                      \
    "#version 110\n"                                                                    \
    "#extension GL_ARB_texture_rectangle : enable\n"                                    \
    "uniform sampler2DRect tex;\n"                                                      \
    "uniform vec2 pictureSize;\n" PRASKET_PLANES_MAIN(                                  \
        "vec3 rgbAt(vec2 pixel)\n"                                                      \
        "{\n"                                                                           \
        "    vec4 p = texture2DRect(tex, vec2(floor(pixel.x * 0.5), pixel.y) + 0.5);\n" \
        "    return stored(mix(p." Y0 ", p." Y1 ", mod(pixel.x, 2.0)), p." U ", p." V   \
        ");\n"                                                                          \
        "}\n")

const char* const kScaledUYVYFragmentShader = PRASKET_SCALED_PACKED_SHADER("g", "a", "r", "b");
const char* const kScaledYUYVFragmentShader = PRASKET_SCALED_PACKED_SHADER("r", "b", "g", "a");

#undef PRASKET_SCALED_PACKED_SHADER
#undef PRASKET_PLANES_MAIN
#undef PRASKET_YUV_TO_RGB_FORMULA

// Scaled YCoCg: chroma in red and green, the chroma scale in blue, luma in alpha. The same
// conversion for rectangle textures and for the 2D textures that compressed pictures need.
#define PRASKET_SCALED_YCOCG_SHADER(SAMPLER, LOOKUP)                    \
    "#version 110\n"                                                    \
    "#extension GL_ARB_texture_rectangle : enable\n"                    \
    "uniform " SAMPLER                                                  \
    " cocgsy_src;\n"                                                    \
    "void main()\n"                                                     \
    "{\n"                                                               \
    "    vec4 p = " LOOKUP                                              \
    "(cocgsy_src, gl_TexCoord[0].st);\n"                                \
    "    float scale = p.b * (255.0 / 8.0) + 1.0;\n"                    \
    "    float co = (p.r - 0.50196078431373) / scale;\n"                \
    "    float cg = (p.g - 0.50196078431373) / scale;\n"                \
    "    float y = p.a;\n"                                              \
    "    gl_FragColor = vec4(y + co - cg, y + cg, y - co - cg, 1.0);\n" \
    "}\n"

const char* const kScaledYCoCgToRGBAFragmentShader = PRASKET_SCALED_YCOCG_SHADER("sampler2DRect", "texture2DRect");
const char* const kScaledYCoCgToRGBAFragmentShader2D = PRASKET_SCALED_YCOCG_SHADER("sampler2D", "texture2D");

#undef PRASKET_SCALED_YCOCG_SHADER

}  // namespace prasket
