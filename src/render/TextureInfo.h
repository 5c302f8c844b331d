// A texture as the stages hand it to each other (target and name), the plain functions that bind
// one for drawing, and the placement of a picture of one size in a target of another by scaling
// method. All binding functions act on the GL context current on the calling thread and do
// nothing for a null record; the placement functions are pure.
#pragma once

#include <epoxy/gl.h>

#include "render/Geometry.h"
#include "sdk/PrasketPlugin.h"

namespace prasket {

struct TextureInfo {
    GLenum target;
    GLuint name;
};

// Scaling methods of ScaledQuadRect: any other value stretches.
enum : int {
    kScalingFit = 0,       // whole picture visible
    kScalingFitWidth = 1,  // picture spans the target width
    kScalingFill = 2,      // target covered, picture cropped
    kScalingStretch = 3,
};

// Binds the texture with linear filtering and the edge wrap mode of the capability record.
void BindTextureInfo(const TextureInfo* info);
// The same with the border wrap mode.
void BindTextureInfoBorder(const TextureInfo* info);
void UnbindTextureInfo(const TextureInfo* info);
// A quad over 0..w x 0..h with the same texel coordinates, corners counter-clockwise from the
// lower left.
void DrawPixelQuad(float w, float h);
// One GL_QUADS primitive in immediate mode mapping the texture rect (texels) onto the vertex rect,
// texture coordinate before vertex, corners in the order (x, y), (x, y + h), (x + w, y + h),
// (x + w, y): clockwise with y upward, which effects that cull front faces rely on.
void RenderTexturedQuad(const PluginRect& textureRect, const PluginRect& vertexRect);
// A new rectangle texture of that size and internal format with linear filtering and edges
// clamped, filled from the pixels (format, type) or left undefined when they are null; the
// rectangle binding is 0 afterwards.
GLuint NewRectangleTexture(int width, int height, GLenum internalFormat, const void* pixels = nullptr,
                           GLenum format = GL_RGBA, GLenum type = GL_UNSIGNED_BYTE);
// The same, left undefined, for a stage drawing between binds: the rectangle binding stays as it was.
GLuint NewRectangleTextureKeepingBinding(int width, int height, GLenum internalFormat);

// Keeps the active unit's rectangle texture binding over its scope, for work that binds
// textures of its own in the middle of a stage's binds (an upload, a texture made).
class KeptRectangleBinding {
public:
    KeptRectangleBinding() { glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &_previous); }
    ~KeptRectangleBinding() { glBindTexture(GL_TEXTURE_RECTANGLE, GLuint(_previous)); }
    KeptRectangleBinding(const KeptRectangleBinding&) = delete;
    KeptRectangleBinding& operator=(const KeptRectangleBinding&) = delete;

private:
    GLint _previous = 0;
};

// A quad covering the target, translated by the offsets and scaled by the scales, shows the
// picture centred in the target.
struct ScaledQuad {
    float scaleX;
    float scaleY;
    float offsetX;
    float offsetY;
};

ScaledQuad ScaledQuadRect(Size source, Size target, int scalingMethod);
// Also gives, through the pointers that are not null, the size that the placed picture covers.
ScaledQuad ScaledQuadRectWithSize(Size source, Size target, int scalingMethod, float* width, float* height);
// A source's texture coordinates are scaled by size / media size per axis (1 for an empty media size).
void TextureScales(Size size, Size media, float& sW, float& sH);

}  // namespace prasket
