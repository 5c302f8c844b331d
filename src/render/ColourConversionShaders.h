// GLSL 1.10 sources of the colour-conversion passes that turn uploaded video textures into
// RGB framebuffer textures. All read rectangle textures in texels and share one vertex
// shader that passes texture coordinate 0 on and uses the fixed-function transform, so the
// passes draw with the framebuffer kit's ordinary quads. Constant data, any thread.
#pragma once

namespace prasket {

extern const char* const kPassThroughVertexShader;
// Packed 4:2:2 YUV (two pixels per RGBA texel) to RGB, BT.601 video range; sampler "tex".
// The output is as wide as the picture, the packed texture half as wide.
extern const char* const kUYVYToRGBFragmentShader;  // texel U, Y0, V, Y1 ('2vuy')
extern const char* const kYUYVToRGBFragmentShader;  // texel Y0, U, Y1, V ('yuvs')
// Planar 4:2:0 (three luminance textures, chroma at half width and height) to RGB, the same
// conversion; samplers "tex" (luma), "texU" and "texV". Each pixel takes the chroma sample of its
// 2 x 2 block.
extern const char* const kYUV420PToRGBFragmentShader;
// The same conversions for a pass that scales the picture as it converts it (see PicturePlanes):
// texture coordinates in pixels of the converted picture, first row its bottom; uniform
// "pictureSize" in pixels; samplers as above. Each gives the colour that the bilinear lookup of
// the converted picture gives at that coordinate, up to rounding and to pictures whose
// conversion leaves 0..1 (a converted picture clamps before it is filtered).
extern const char* const kScaledYUV420PFragmentShader;
extern const char* const kScaledYUV420PGatherFragmentShader;  // the same; needs GLSL 4.00
extern const char* const kScaledUYVYFragmentShader;
extern const char* const kScaledYUYVFragmentShader;
// The same for a picture that lies pixel on pixel on the pass's target (scale 1, offsets in whole
// pixels): each pixel converted alone, the same colours for less work.
extern const char* const kExactYUV420PFragmentShader;
extern const char* const kExactUYVYFragmentShader;
extern const char* const kExactYUYVFragmentShader;
// The same in GLSL 4.00, which reads each texel without filtering it.
extern const char* const kExactYUV420PFragmentShader400;
extern const char* const kExactUYVYFragmentShader400;
extern const char* const kExactYUYVFragmentShader400;
// The functions these programs are made of, for programs that sample several pictures' planes
// in one pass (no version line; sampler parameters): planar420Picture(y, u, v, size, st),
// uyvyPicture(tex, size, st), yuyvPicture(tex, size, st), each the RGB colour at st, and with
// GLSL 4.00 planar420Gathered(y, u, v, size, st), the same through texture gathers;
// planar420Exact, uyvyExact and yuyvExact (the same parameters) for a picture pixel on pixel.
extern const char* const kPlanePictureFunctions;
extern const char* const kPlanar420GatheredFunction;
// Scaled YCoCg (chroma in r, g; scale in b; luma in a) to RGBA; sampler "cocgsy_src".
extern const char* const kScaledYCoCgToRGBAFragmentShader;
extern const char* const kScaledYCoCgToRGBAFragmentShader2D;

}  // namespace prasket
