/*
 * Turns a pixel buffer of S3TC blocks into a GL texture and draws that texture into a framebuffer.
 * setPixelBuffer comes first: it derives the GL format and the padded texture size, uploads, and
 * commits the describing fields only once GL has accepted the data. drawInto reads those fields to
 * cut the padding away and to turn the picture over, and shaderProgram decides whether the draw
 * runs through a colour conversion. A zero _internalFormat is the shared sign that the texture
 * holds no usable picture.
 */
#include "media/HapTextureUploader.h"

#include "render/GLSLHapToRGBA.h"
#include "render/OpenGLFBOKit.h"
#include "render/PixelBuffer.h"

namespace prasket {

namespace {

// Zero stands for a pixel format that is not block-compressed, and setPixelBuffer refuses on it.
// Scaled YCoCg shares the DXT5 format because only the meaning of the texels differs, which the
// shader deals with.
GLenum internalFormatOf(uint32_t pixelFormat)
{
    if (pixelFormat == PixelFormat::DXT1) return GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
    if (pixelFormat == PixelFormat::DXT5 || pixelFormat == PixelFormat::YCoCgDXT5)
        return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    return 0;
}

}  // namespace

HapTextureUploader::HapTextureUploader() = default;

HapTextureUploader::~HapTextureUploader()
{
    // An uploader that never received a picture has no texture and no conversion pass, so its
    // destruction makes no GL call.
    if (_texture != 0) glDeleteTextures(1, &_texture);
}

GLuint HapTextureUploader::shaderProgram() const
{
    // The pixel format is tested as well as the pass, because the pass outlives a change back to
    // DXT1 or DXT5 and must not be applied to those.
    return _pixelFormat == PixelFormat::YCoCgDXT5 && _ycocgPass ? _ycocgPass->programObject() : 0;
}

bool HapTextureUploader::setPixelBuffer(const PixelBuffer& buffer)
{
    const GLenum internalFormat = internalFormatOf(buffer.pixelFormat());
    if (internalFormat == 0) return false;
    // Rounds each side up to whole 4-texel blocks: a width of 1918 gives (1918 + 3) / 4 = 480
    // blocks, so 1920 texels, while 1080 stays 1080.
    const int textureWidth = (buffer.width() + 3) / 4 * 4;
    const int textureHeight = (buffer.height() + 3) / 4 * 4;
    const size_t bytes = buffer.dataSize();
    // Block rows must follow each other without padding: compressed uploads know no row length.
    const size_t blockBytes = buffer.pixelFormat() == PixelFormat::DXT1 ? 8 : 16;
    // At 1920 texels a row must be 480 * 8 = 3840 bytes for DXT1 or 480 * 16 = 7680 for the DXT5
    // forms.
    if (buffer.rowBytes() != blockBytes * size_t(textureWidth / 4)) return false;

    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    // A change of format or padded size needs new storage, while equal ones let the existing
    // storage be overwritten. After a refused upload _internalFormat is 0, which matches no format
    // and so forces this path.
    const bool fresh = _texture == 0 || internalFormat != _internalFormat || textureWidth != _textureWidth ||
                       textureHeight != _textureHeight;
    if (_texture == 0) glGenTextures(1, &_texture);
    glBindTexture(GL_TEXTURE_2D, _texture);
    // Drains errors left by earlier GL calls, so that the check after the upload speaks only of
    // the calls made here.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (fresh) {
        // The default minifying filter expects mipmaps; with only level 0 uploaded, the texture
        // would be incomplete and could not be sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, textureWidth, textureHeight, 0, GLsizei(bytes),
                               buffer.data());
    } else {
        glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, textureWidth, textureHeight, internalFormat, GLsizei(bytes),
                                  buffer.data());
    }
    const bool uploaded = glGetError() == GL_NO_ERROR;
    // The caller's binding is put back before the result is looked at, so success and failure both
    // leave it as it was.
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    if (!uploaded) {
        // Whatever the texture holds now is not this picture; the next one starts afresh.
        _internalFormat = 0;
        return false;
    }
    // From here on the fields describe the new picture. They are set together because drawInto
    // divides the picture size by the texture size.
    _internalFormat = internalFormat;
    _pixelFormat = buffer.pixelFormat();
    _width = buffer.width();
    _height = buffer.height();
    _textureWidth = textureWidth;
    _textureHeight = textureHeight;
    if (_pixelFormat == PixelFormat::YCoCgDXT5 && !_ycocgPass)
        _ycocgPass = std::make_unique<GLSLHapToRGBA>(GL_TEXTURE_2D);
    return true;
}

void HapTextureUploader::drawInto(OpenGLFBOKit& target) const
{
    // Covers both an uploader that has had no picture and one whose last upload failed; the target
    // is then left untouched.
    if (_texture == 0 || _internalFormat == 0) return;
    const float w = float(_width), h = float(_height);
    // The share of the texture that the picture fills: 1918 of 1920 texels gives s = 0.99896,
    // which keeps the padding columns out of the draw.
    const float s = w / float(_textureWidth), t = h / float(_textureHeight);
    // The texture's first row is the picture's top; the framebuffer's first row is its bottom.
    const GLfloat vertices[] = {0, 0, w, 0, w, h, 0, h};
    // Paired with the vertices in order: the bottom corners take t, the picture's last row, and
    // the top corners take 0, its first row.
    const GLfloat coordinates[] = {0, t, s, t, s, 0, 0, 0};

    GLint viewport[4], program = 0, arrayBuffer = 0;
    // The viewport and the current program belong to none of the attribute groups pushed below, so
    // they are saved by hand.
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_TRANSFORM_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    for (GLenum mode : {GLenum(GL_PROJECTION), GLenum(GL_TEXTURE), GLenum(GL_MODELVIEW)}) {
        glMatrixMode(mode);
        glPushMatrix();
    }

    target.beginUpdate(kProjectionOrthographic, 0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glClearColor(0.0f, 0.5f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0);
    // In fixed-function drawing an enabled rectangle target takes precedence over the 2D one, so
    // it has to be off for this texture to be seen.
    glDisable(GL_TEXTURE_RECTANGLE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, _texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // Program 0 selects the fixed-function path, where GL_REPLACE hands the texel through
    // unchanged by the current colour.
    glUseProgram(shaderProgram());
    // With a buffer bound, the two array pointers below would be read as offsets into it instead
    // of as addresses of the local arrays.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
    glDrawArrays(GL_QUADS, 0, 4);
    target.endUpdate();

    glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    glUseProgram(GLuint(program));
    // The matrices are popped before the attributes, since this loop changes the matrix mode and
    // GL_TRANSFORM_BIT brings the caller's mode back.
    for (GLenum mode : {GLenum(GL_PROJECTION), GLenum(GL_TEXTURE), GLenum(GL_MODELVIEW)}) {
        glMatrixMode(mode);
        glPopMatrix();
    }
    glPopClientAttrib();
    glPopAttrib();
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

}  // namespace prasket
