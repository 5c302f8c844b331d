/*
 * Binds and makes textures, works out where a picture lies in a target, and draws the textured
 * quad. Both binders go through one helper and differ in the wrap mode they take from the
 * capability record. The placement functions touch no GL state; their scales and offsets are for
 * the caller to apply to a quad that covers the target.
 */
#include "render/TextureInfo.h"

#include "render/OpenGLInfo.h"

namespace prasket {

namespace {

void bindWithWrapMode(const TextureInfo* info, GLint wrapMode)
{
    if (info == nullptr) return;
    // The bind comes first because the parameters below go to whichever texture is bound. They
    // stay with the texture object, so setting them at each bind replaces a wrap mode left by the
    // other binder.
    glBindTexture(info->target, info->name);
    glTexParameteri(info->target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(info->target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(info->target, GL_TEXTURE_WRAP_S, wrapMode);
    glTexParameteri(info->target, GL_TEXTURE_WRAP_T, wrapMode);
}

}  // namespace

void BindTextureInfo(const TextureInfo* info)
{
    bindWithWrapMode(info, GetOpenGLInfo()->edgeWrapMode);
}

void BindTextureInfoBorder(const TextureInfo* info)
{
    bindWithWrapMode(info, GetOpenGLInfo()->borderWrapMode);
}

void DrawPixelQuad(float w, float h)
{
    RenderTexturedQuad({0.0f, 0.0f, w, h}, {0.0f, 0.0f, w, h});
}

void UnbindTextureInfo(const TextureInfo* info)
{
    if (info != nullptr) glBindTexture(info->target, 0);
}

GLuint NewRectangleTexture(int width, int height, GLenum internalFormat, const void* pixels, GLenum format, GLenum type)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    // Rectangle textures have no mipmaps, so a minifying filter that needs them, such as GL's
    // usual default, would not work here.
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GLint(internalFormat), width, height, 0, format, type, pixels);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return texture;
}

GLuint NewRectangleTextureKeepingBinding(int width, int height, GLenum internalFormat)
{
    // The return value is made before this object is destroyed, so the earlier binding comes back
    // after the call below has left it at 0.
    const KeptRectangleBinding kept;
    return NewRectangleTexture(width, height, internalFormat);
}

void TextureScales(Size size, Size media, float& sW, float& sH)
{
    // A 1920 wide frame of a 1440 wide medium gives about 1.33.
    sW = media.width > 0.0 ? float(size.width) / float(media.width) : 1.0f;
    sH = media.height > 0.0 ? float(size.height) / float(media.height) : 1.0f;
}

ScaledQuad ScaledQuadRect(Size source, Size target, int scalingMethod)
{
    return ScaledQuadRectWithSize(source, target, scalingMethod, nullptr, nullptr);
}

ScaledQuad ScaledQuadRectWithSize(Size source, Size target, int scalingMethod, float* width, float* height)
{
    const float targetWidth = static_cast<float>(target.width);
    const float targetHeight = static_cast<float>(target.height);
    // Ratios are height over width, so the larger one belongs to the taller shape. Widths and
    // heights must be above 0, since they end up as divisors.
    const float sourceRatio = static_cast<float>(source.height) / static_cast<float>(source.width);
    const float targetRatio = targetHeight / targetWidth;

    ScaledQuad quad{1.0f, 1.0f, 0.0f, 0.0f};
    switch (scalingMethod) {
        case kScalingFit:
            // A 640 x 480 picture (0.75) in a 1920 x 1080 target (0.5625) takes the else branch:
            // scaleX is 0.75, which makes it 1440 wide with offsetX 240.
            if (targetRatio > sourceRatio)
                quad.scaleY = sourceRatio / targetRatio;
            else
                quad.scaleX = targetRatio / sourceRatio;
            break;
        case kScalingFitWidth:
            quad.scaleY = sourceRatio / targetRatio;
            break;
        case kScalingFill:
            // The same test as for fitting, but the other axis is scaled, so the factor is 1 or
            // more. The 640 x 480 picture gets scaleY 1.33 in 1920 x 1080: 1440 high, offsetY
            // -180, cropped above and below.
            if (targetRatio > sourceRatio)
                quad.scaleX = targetRatio / sourceRatio;
            else
                quad.scaleY = sourceRatio / targetRatio;
            break;
        default:
            break;
    }
    if (quad.scaleX != 1.0f) quad.offsetX = (targetWidth - targetWidth * quad.scaleX) * 0.5f;
    if (quad.scaleY != 1.0f) quad.offsetY = (targetHeight - targetHeight * quad.scaleY) * 0.5f;
    // The placed picture reaches as far past (or stops as short of) each edge as its offset says.
    if (width != nullptr) width[0] = targetWidth - 2.0f * quad.offsetX;
    if (height != nullptr) height[0] = targetHeight - 2.0f * quad.offsetY;
    return quad;
}

void RenderTexturedQuad(const PluginRect& t, const PluginRect& v)
{
    glBegin(GL_QUADS);
    // glVertex2f takes the texture coordinate current at that moment, hence the order within each
    // pair.
    glTexCoord2f(t.x, t.y);
    glVertex2f(v.x, v.y);
    glTexCoord2f(t.x, t.y + t.height);
    glVertex2f(v.x, v.y + v.height);
    glTexCoord2f(t.x + t.width, t.y + t.height);
    glVertex2f(v.x + v.width, v.y + v.height);
    glTexCoord2f(t.x + t.width, t.y);
    glVertex2f(v.x + v.width, v.y);
    glEnd();
}

}  // namespace prasket
