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
