// The frame-texture uploader of Hap video: takes a pixel buffer of S3TC blocks (DXT1, DXT5 or
// scaled-YCoCg DXT5), uploads it into a compressed 2D texture (rectangle textures cannot hold
// compressed formats, so this path alone uses 2D textures and normalised coordinates), and draws
// the picture into a framebuffer as RGBA, through the scaled-YCoCg program for that variant.
// The framebuffer then holds the picture the right way up (first row at the bottom), as every
// other video frame is bound.
//
// Made, used and destroyed by a video source on the display-link thread with the renderer's
// context current (destroyed in openGLDealloc); no lock.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>

#include "render/Geometry.h"

namespace prasket {

class GLSLHapToRGBA;
class OpenGLFBOKit;
class PixelBuffer;

class HapTextureUploader {
public:
    HapTextureUploader();
    ~HapTextureUploader();
    HapTextureUploader(const HapTextureUploader&) = delete;
    HapTextureUploader& operator=(const HapTextureUploader&) = delete;

    // Uploads the blocks (a new texture when the size or format changes); false when the
    // buffer is not one of the block formats or GL refuses it.
    bool setPixelBuffer(const PixelBuffer& buffer);
    // The picture's size, and the texture's (whole blocks).
    Size pictureSize() const { return {double(_width), double(_height)}; }
    Size textureSize() const { return {double(_textureWidth), double(_textureHeight)}; }
    GLuint textureName() const { return _texture; }
    // The program that turns the texture into RGBA; 0 for the variants that need none.
    GLuint shaderProgram() const;

    // Draws the picture into the framebuffer (of the picture's size), upside down against the
    // uploaded texture, replacing what was there. Saves and restores the state it touches.
    void drawInto(OpenGLFBOKit& target) const;

private:
    GLuint _texture = 0;
    GLenum _internalFormat = 0;
    uint32_t _pixelFormat = 0;
    int _width = 0, _height = 0;
    int _textureWidth = 0, _textureHeight = 0;
    std::unique_ptr<GLSLHapToRGBA> _ycocgPass;  // made for the first YCoCg picture
};

}  // namespace prasket
