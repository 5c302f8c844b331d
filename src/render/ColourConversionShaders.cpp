/*
 * Holds the GLSL sources that turn YUV and scaled YCoCg textures into RGB, assembled from macros
 * by joining string literals. The full-size YUV shaders convert the one pixel under the fragment
 * and take rows as the coordinates give them. The scaled and exact ones read the planes directly,
 * flip the rows themselves and need the picture's size as a uniform. The YUV formula is written
 * out three times, in the full-size formula, in stored() and in the gathered function, so a change
 * to its constants must be made in all three or the paths will differ in colour.
 */
#include "render/ColourConversionShaders.h"

namespace prasket {

// BT.601 video range to RGB; both layouts end in it with y, u and v in 0..1.
#define PRASKET_YUV_TO_RGB_FORMULA                                           \
    "    gl_FragColor = vec4(1.164 * y + 1.596 * v - 0.87075,\n"             \
    "                        1.164 * y - 0.391 * u - 0.813 * v + 0.52975,\n" \
    "                        1.164 * y + 2.018 * u - 1.08175,\n"             \
    "                        1.0);\n"

// One RGBA texel carries two neighbouring pixels, so s counts picture pixels while the texture is
// half as wide. At s = 5.5, xmod is 1 and the lookup goes to 2.5, the centre of texel 2, where y1
// is taken; s = 4.5 reads the same texel with xmod 0 and takes y0. UNPACK must declare y0, y1, u
// and v from p. The constants of the formula fold in the black level and the chroma centre: for
// red, 1.164 * 0.0625 + 1.596 * 0.5 = 0.87075.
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

// ftransform applies the fixed-function matrices, so the projection and the mirrored modelview
// that drawThroughProgram relies on still take effect. The texture coordinate is passed on without
// the texture matrix.
const char* const kPassThroughVertexShader =
    "#version 110\n"
    "void main()\n"
    "{\n"
    "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "    gl_Position = ftransform();\n"
    "}\n";

// The bytes of a pixel pair lie in memory as U, Y0, V, Y1 and arrive as red, green, blue and
// alpha; a texture upload that reorders components would swap luma and chroma here.
const char* const kUYVYToRGBFragmentShader =
    PRASKET_YUV_TO_RGB_SHADER("    float u = p.r; float y0 = p.g; float v = p.b; float y1 = p.a;\n");

// Same as above with the luma bytes first: Y0, U, Y1, V. Only this unpacking line tells the two
// layouts apart.
const char* const kYUYVToRGBFragmentShader =
    PRASKET_YUV_TO_RGB_SHADER("    float y0 = p.r; float u = p.g; float y1 = p.b; float v = p.a;\n");

#undef PRASKET_YUV_TO_RGB_SHADER

// Chroma planes have half the luma plane's width and height. Pixel centres 4.5 and 5.5 both give
// floor(at * 0.5) + 0.5 = 2.5, so the two share chroma sample 2, and reading at a texel centre
// keeps a linear filter from mixing in its neighbours. The three samplers need a texture unit
// each; a sampler uniform that is never set reads unit 0.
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
// are those of the converted picture (first row the bottom), and each function gives the colour
// that the bilinear lookup of the converted picture gives there, without drawing that picture.
// The lookup is done by hand over the four pixels it mixes: each is converted, clamped and
// rounded to 8 bits as the converted picture stores it, then mixed by the lookup's weights, so
// that the result differs from the full path's by rounding only. (Filtering the planes instead
// would be cheaper but rounds the filtered chroma, whose error the conversion doubles, and
// mixes colours outside 0..1 before they are clamped.) PIXEL(texel) gives one pixel's colour.
#define PRASKET_BILINEAR_PICTURE(NAME, SAMPLERS, PIXEL)          \
    "vec3 " NAME "(" SAMPLERS                                    \
    ", vec2 size, vec2 st)\n"                                    \
    "{\n"                                                        \
    "    vec2 at = vec2(st.x, size.y - st.y);\n"                 \
    "    vec2 first = floor(at - 0.5);\n"                        \
    "    vec2 weight = at - 0.5 - first;\n"                      \
    "    vec2 lo = clamp(first, vec2(0.0), size - 1.0);\n"       \
    "    vec2 hi = clamp(first + 1.0, vec2(0.0), size - 1.0);\n" \
    "    vec3 below = mix(" PIXEL "lo), " PIXEL                  \
    "vec2(hi.x, lo.y)), weight.x);\n"                            \
    "    vec3 above = mix(" PIXEL "vec2(lo.x, hi.y)), " PIXEL    \
    "hi), weight.x);\n"                                          \
    "    return mix(below, above, weight.y);\n"                  \
    "}\n"

// The same where the picture lies pixel on pixel (no scaling, whole-pixel offsets): the bilinear
// lookup then falls on one pixel's centre and gives that pixel alone, so only it is converted.
#define PRASKET_PIXEL_PICTURE(NAME, SAMPLERS, PIXEL) \
    "vec3 " NAME "(" SAMPLERS                        \
    ", vec2 size, vec2 st)\n"                        \
    "{\n"                                            \
    "    return " PIXEL                              \
    "floor(vec2(st.x, size.y - st.y)));\n"           \
    "}\n"

// Each 4:2:0 pixel takes the chroma sample of its 2 x 2 block, as the full-size pass does.
#define PRASKET_PLANE_PICTURE_FUNCTIONS                                                                            \
    "vec3 stored(float y, float u, float v)\n"                                                                     \
    "{\n"                                                                                                          \
    "    vec3 rgb = vec3(1.164 * y + 1.596 * v - 0.87075,\n"                                                       \
    "                    1.164 * y - 0.391 * u - 0.813 * v + 0.52975,\n"                                           \
    "                    1.164 * y + 2.018 * u - 1.08175);\n"                                                      \
    "    return floor(clamp(rgb, 0.0, 1.0) * 255.0 + 0.5) / 255.0;\n"                                              \
    "}\n"                                                                                                          \
    "vec4 texelAt(sampler2DRect plane, vec2 texel)\n"                                                              \
    "{\n"                                                                                                          \
    "#if __VERSION__ >= 140\n"                                                                                     \
    "    return texelFetch(plane, ivec2(texel));\n" /* the texel itself, not filtered */                           \
    "#else\n"                                                                                                      \
    "    return texture2DRect(plane, texel + 0.5);\n"                                                              \
    "#endif\n"                                                                                                     \
    "}\n"                                                                                                          \
    "vec3 planar420Pixel(sampler2DRect y, sampler2DRect u, sampler2DRect v, vec2 pixel)\n"                         \
    "{\n"                                                                                                          \
    "    vec2 chroma = floor(pixel * 0.5);\n"                                                                      \
    "    return stored(texelAt(y, pixel).r, texelAt(u, chroma).r, texelAt(v, chroma).r);\n"                        \
    "}\n"                                                                                                          \
    "vec4 packedTexel(sampler2DRect tex, vec2 pixel)\n"                                                            \
    "{\n"                                                                                                          \
    "    return texelAt(tex, vec2(floor(pixel.x * 0.5), pixel.y));\n"                                              \
    "}\n"                                                                                                          \
    "vec3 uyvyPixel(sampler2DRect tex, vec2 pixel)\n"                                                              \
    "{\n"                                                                                                          \
    "    vec4 p = packedTexel(tex, pixel);\n"                                                                      \
    "    return stored(mix(p.g, p.a, mod(pixel.x, 2.0)), p.r, p.b);\n"                                             \
    "}\n"                                                                                                          \
    "vec3 yuyvPixel(sampler2DRect tex, vec2 pixel)\n"                                                              \
    "{\n"                                                                                                          \
    "    vec4 p = packedTexel(tex, pixel);\n"                                                                      \
    "    return stored(mix(p.r, p.b, mod(pixel.x, 2.0)), p.g, p.a);\n"                                             \
    "}\n" PRASKET_BILINEAR_PICTURE("planar420Picture", "sampler2DRect y, sampler2DRect u, sampler2DRect v",        \
                                   "planar420Pixel(y, u, v, ")                                                     \
        PRASKET_BILINEAR_PICTURE("uyvyPicture", "sampler2DRect tex", "uyvyPixel(tex, ")                            \
            PRASKET_BILINEAR_PICTURE("yuyvPicture", "sampler2DRect tex", "yuyvPixel(tex, ") PRASKET_PIXEL_PICTURE( \
                "planar420Exact", "sampler2DRect y, sampler2DRect u, sampler2DRect v", "planar420Pixel(y, u, v, ") \
                PRASKET_PIXEL_PICTURE("uyvyExact", "sampler2DRect tex", "uyvyPixel(tex, ")                         \
                    PRASKET_PIXEL_PICTURE("yuyvExact", "sampler2DRect tex", "yuyvPixel(tex, ")

// The 4:2:0 picture with texture gathers: one lookup gives the four luma samples, one per
// chroma plane the 2 x 2 chroma block around them, from which each luma sample takes its own;
// the four pixels are converted side by side. Needs GLSL 4.00.
#define PRASKET_PLANAR420_GATHERED_FUNCTION                                                                    \
    /* Components in gather order: (i0, j1), (i1, j1), (i1, j0), (i0, j0). */                                  \
    "vec4 chromaOf(sampler2DRect plane, vec2 block, vec2 odd)\n"                                               \
    "{\n"                                                                                                      \
    "    vec4 c = textureGather(plane, block + 1.0);\n"                                                        \
    "    vec2 low = mix(c.wx, c.zy, odd.x);\n" /* row l, row l + 1 at the column of i1 */                      \
    "    float i0j1 = mix(c.w, c.x, odd.y);\n"                                                                 \
    "    float i1j1 = mix(low.x, low.y, odd.y);\n"                                                             \
    "    return vec4(i0j1, i1j1, low.x, c.w);\n"                                                               \
    "}\n"                                                                                                      \
    "vec3 planar420Gathered(sampler2DRect texY, sampler2DRect texU, sampler2DRect texV, vec2 size, vec2 st)\n" \
    "{\n"                                                                                                      \
    "    vec2 at = vec2(st.x, size.y - st.y);\n"                                                               \
    "    vec2 first = floor(at - 0.5);\n"                                                                      \
    "    vec2 weight = at - 0.5 - first;\n"                                                                    \
    "    vec2 block = floor(first * 0.5);\n"                                                                   \
    "    vec2 odd = first - 2.0 * block;\n"                                                                    \
    "    vec4 y = textureGather(texY, at);\n"                                                                  \
    "    vec4 u = chromaOf(texU, block, odd);\n"                                                               \
    "    vec4 v = chromaOf(texV, block, odd);\n"                                                               \
    "    vec4 r = 1.164 * y + 1.596 * v - 0.87075;\n"                                                          \
    "    vec4 g = 1.164 * y - 0.391 * u - 0.813 * v + 0.52975;\n"                                              \
    "    vec4 b = 1.164 * y + 2.018 * u - 1.08175;\n"                                                          \
    "    r = floor(clamp(r, 0.0, 1.0) * 255.0 + 0.5) / 255.0;\n"                                               \
    "    g = floor(clamp(g, 0.0, 1.0) * 255.0 + 0.5) / 255.0;\n"                                               \
    "    b = floor(clamp(b, 0.0, 1.0) * 255.0 + 0.5) / 255.0;\n"                                               \
    "    vec3 below = mix(vec3(r.w, g.w, b.w), vec3(r.z, g.z, b.z), weight.x);\n"                              \
    "    vec3 above = mix(vec3(r.x, g.x, b.x), vec3(r.y, g.y, b.y), weight.x);\n"                              \
    "    return mix(below, above, weight.y);\n"                                                                \
    "}\n"

// Functions alone, without a version line or main, for pasting into a larger shader; that shader
// must make sampler2DRect available. In the Picture functions, a size of 4 x 4 and st = (2.25,
// 1.0) give at = (2.25, 3.0), first = (1, 2) and weight = (0.75, 0.5), so columns 1 and 2 of rows
// 2 and 3 are mixed. At at.x = 0.25, first.x is -1 and both columns clamp to 0, which repeats the
// edge pixel; the clamp is needed because texelFetch ignores the wrap mode. The Exact functions do
// not clamp, so st must lie inside the picture.
const char* const kPlanePictureFunctions = PRASKET_PLANE_PICTURE_FUNCTIONS;
// With first = (3, 2), block is (1, 1) and odd is (1, 0): columns 3 and 4 take chroma columns 1
// and 2, while rows 2 and 3 share chroma row 1. Gathering at block + 1.0, the corner between four
// texels, returns exactly block and its next neighbours. Nothing is clamped by hand: at the left
// edge first.x is -1, so the planes must be exactly as large as the picture and wrap with
// clamp-to-edge for the border pixels to repeat as in planar420Picture.
const char* const kPlanar420GatheredFunction = PRASKET_PLANAR420_GATHERED_FUNCTION;

// PICTURE is a function call left open after its sampler arguments; the macro adds the size and
// the coordinate and closes it, so the text passed must end in a comma. VERSION has to come first
// because GLSL allows only comments and white space before #version. pictureSize is in picture
// pixels, not texels: for the packed layouts it is twice the texture's width.
#define PRASKET_SCALED_PLANES_SHADER(VERSION, FUNCTIONS, SAMPLERS, PICTURE) \
    VERSION "uniform vec2 pictureSize;\n" SAMPLERS FUNCTIONS                \
            "void main()\n"                                                 \
            "{\n"                                                           \
            "    gl_FragColor = vec4(" PICTURE                              \
            "pictureSize, gl_TexCoord[0].st), 1.0);\n"                      \
            "}\n"

// Version 1.10 knows sampler2DRect only through the extension. It also makes texelAt take its
// texture2DRect branch, which adds 0.5 to hit the texel's centre.
#define PRASKET_GLSL_110 "#version 110\n#extension GL_ARB_texture_rectangle : enable\n"
// The names match those of the full-size 4:2:0 shader, so the same uniform lookups serve both.
#define PRASKET_PLANAR_SAMPLERS "uniform sampler2DRect tex;\nuniform sampler2DRect texU;\nuniform sampler2DRect texV;\n"

// Costs twelve lookups a fragment: luma, U and V for each of the four pixels that are mixed.
const char* const kScaledYUV420PFragmentShader = PRASKET_SCALED_PLANES_SHADER(
    PRASKET_GLSL_110, PRASKET_PLANE_PICTURE_FUNCTIONS, PRASKET_PLANAR_SAMPLERS, "planar420Picture(tex, texU, texV, ");
// Does the same work with three gathers. The compatibility profile is needed because gl_TexCoord
// and gl_FragColor are gone from the core profile, and rectangle samplers are built in at this
// version, so no extension line is required. The gathered function uses none of the plane helpers,
// which is why it is passed alone.
const char* const kScaledYUV420PGatherFragmentShader =
    PRASKET_SCALED_PLANES_SHADER("#version 400 compatibility\n", PRASKET_PLANAR420_GATHERED_FUNCTION,
                                 PRASKET_PLANAR_SAMPLERS, "planar420Gathered(tex, texU, texV, ");
// Costs four lookups, one per mixed pixel. Since pixel coordinates are whole numbers, mod(pixel.x,
// 2.0) is exactly 0 or 1 and the mix in uyvyPixel selects one of the two luma values instead of
// blending them.
const char* const kScaledUYVYFragmentShader = PRASKET_SCALED_PLANES_SHADER(
    PRASKET_GLSL_110, PRASKET_PLANE_PICTURE_FUNCTIONS, "uniform sampler2DRect tex;\n", "uyvyPicture(tex, ");
// Differs from the UYVY shader only in the components that yuyvPixel picks.
const char* const kScaledYUYVFragmentShader = PRASKET_SCALED_PLANES_SHADER(
    PRASKET_GLSL_110, PRASKET_PLANE_PICTURE_FUNCTIONS, "uniform sampler2DRect tex;\n", "yuyvPicture(tex, ");
// Defines the three unscaled variants for one GLSL version. They convert a single pixel per
// fragment, so they fit only when st falls on pixel centres: with a height of 4, st = (2.5, 0.5)
// selects column 2 of row 3, the last row of the plane. Used with scaling they would give
// nearest-pixel sampling, not the bilinear result.
#define PRASKET_EXACT_SHADERS(VERSION, SUFFIX)                                                                  \
    const char* const kExactYUV420PFragmentShader##SUFFIX = PRASKET_SCALED_PLANES_SHADER(                       \
        VERSION, PRASKET_PLANE_PICTURE_FUNCTIONS, PRASKET_PLANAR_SAMPLERS, "planar420Exact(tex, texU, texV, "); \
    const char* const kExactUYVYFragmentShader##SUFFIX = PRASKET_SCALED_PLANES_SHADER(                          \
        VERSION, PRASKET_PLANE_PICTURE_FUNCTIONS, "uniform sampler2DRect tex;\n", "uyvyExact(tex, ");           \
    const char* const kExactYUYVFragmentShader##SUFFIX = PRASKET_SCALED_PLANES_SHADER(                          \
        VERSION, PRASKET_PLANE_PICTURE_FUNCTIONS, "uniform sampler2DRect tex;\n", "yuyvExact(tex, ");

// The empty suffix gives the plain names, such as kExactUYVYFragmentShader; the second use appends
// 400 to them, and its version makes texelAt compile to texelFetch. The macros have to stay
// defined up to here, since their text is expanded only at this point.
PRASKET_EXACT_SHADERS(PRASKET_GLSL_110, )
PRASKET_EXACT_SHADERS("#version 400 compatibility\n#define texture2DRect texture\n", 400)
#undef PRASKET_EXACT_SHADERS

#undef PRASKET_SCALED_PLANES_SHADER
#undef PRASKET_GLSL_110
#undef PRASKET_PLANAR_SAMPLERS
#undef PRASKET_PLANAR420_GATHERED_FUNCTION
#undef PRASKET_PLANE_PICTURE_FUNCTIONS
#undef PRASKET_BILINEAR_PICTURE
#undef PRASKET_PIXEL_PICTURE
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
// Coordinates for this variant run from 0 to 1, while the rectangle variant takes them in texels,
// so the geometry drawn must suit the shader chosen. A blue byte of 0 gives a scale of 1 and a
// byte of 8 gives 2. With red at 160, green at 128, blue at 8 and luma 0.5, co is (160 - 128) /
// 255 / 2, about 0.063, and cg is about 0, so the colour is roughly (0.563, 0.5, 0.437). Luma
// occupies the alpha channel, so the output is always opaque.
const char* const kScaledYCoCgToRGBAFragmentShader2D = PRASKET_SCALED_YCOCG_SHADER("sampler2D", "texture2D");

#undef PRASKET_SCALED_YCOCG_SHADER

}  // namespace prasket
