/*
 * Packs an RGB picture into 4:2:2 video on the graphics card and copies the result to memory. The
 * filter draws the picture at half width, each output pixel carrying two source pixels in its four
 * channels; FrameReader then reads those pixels as BGRA and turns the rows top down. The shader's
 * channel order and the read format belong together, so a change to one needs the matching change
 * to the other. Both classes call OpenGL and need its context current.
 */
#include "recording/FramePacking.h"

#include <cstring>
#include <new>

#include "kit/ConsoleLog.h"
#include "render/OpenGLFBOKit.h"
#include "render/OpenGLInfo.h"

namespace prasket {

namespace {

// The quad squeezes the source to half width, so the first output pixel's centre lands on source
// coordinate 1.0, the border between two pixels. Shifting by half a pixel each way gives 0.5 and
// 1.5, the centres of source pixels 0 and 1.
const char* const kPackVertexShader =
    "#version 110\n"
    "void main()\n"
    "{\n"
    "    gl_TexCoord[0] = gl_MultiTexCoord0 - vec4(0.5, 0.0, 0.0, 0.0);\n"
    "    gl_TexCoord[1] = gl_MultiTexCoord0 + vec4(0.5, 0.0, 0.0, 0.0);\n"
    "    gl_Position = ftransform();\n"
    "}\n";

// BT.601 video range; chroma from the mean of the pair.
const char* const kPackFragmentShader =
    "#version 110\n"
    "#extension GL_ARB_texture_rectangle : enable\n"
    "uniform sampler2DRect rgbsrc;\n"
    "void main()\n"
    "{\n"
    "    vec3 rgb1 = texture2DRect(rgbsrc, gl_TexCoord[0].st).rgb;\n"
    "    vec3 rgb2 = texture2DRect(rgbsrc, gl_TexCoord[1].st).rgb;\n"
    "    vec3 m = (rgb1 + rgb2) * 0.5;\n"
    "    float y1 = dot(rgb1, vec3(0.257, 0.504, 0.098)) + 0.0625;\n"
    "    float y2 = dot(rgb2, vec3(0.257, 0.504, 0.098)) + 0.0625;\n"
    "    float cb = dot(m, vec3(-0.148, -0.291, 0.439)) + 0.5;\n"
    "    float cr = dot(m, vec3(0.439, -0.368, -0.071)) + 0.5;\n"
    "    gl_FragColor = vec4(cr, y1, cb, y2);\n"
    "}\n";

}  // namespace

RGBATo2yuvFilter::RGBATo2yuvFilter()
{
    const OpenGLInfo* info = GetOpenGLInfo();
    // On this and the next early return _shaderAttributes stays null, and filterFrameBufferObject
    // then draws nothing.
    if (info && info->shadersUnavailable) return;
    auto attributes = std::make_unique<GLSLAttributes>();
    attributes->fragmentShaderSource = kPackFragmentShader;
    attributes->vertexShaderSource = kPackVertexShader;
    attributes->programObject = 0;
    if (!GetAndValidateProgramObject(*attributes, "RGBATo2yuvFilter")) return;
    // A uniform is set on the program in use, so the shader must be enabled around the call.
    EnableShader(*attributes);
    Uniform1i(GetUniformLocation(*attributes, "rgbsrc"), 0);
    DisableShader();
    _shaderAttributes = std::move(attributes);
}

RGBATo2yuvFilter::~RGBATo2yuvFilter()
{
    if (_shaderAttributes && _shaderAttributes->programObject) DeleteProgramObject(*_shaderAttributes);
}

Rect RGBATo2yuvFilter::outputRectForInputRect(Rect rect)
{
    // The packed width is rounded up to an even number: 1920 gives 960, while 1918 gives 959 and
    // then 960.
    const int64_t half = int64_t(rect.width) / 2;
    rect.width = double(half + half % 2);
    return rect;
}

Rect RGBATo2yuvFilter::outputDisplayRectForInputRect(Rect rect)
{
    // Not rounded up, unlike outputRectForInputRect: 1918 gives 959 here, leaving out the padding
    // column.
    rect.width = double(int64_t(rect.width) / 2);
    return rect;
}

uint32_t RGBATo2yuvFilter::rowBytesForInputRect(Rect rect)
{
    // Four bytes per packed pixel, so widths 1918 and 1920 both need 960 * 4 = 3840 bytes.
    return uint32_t(outputRectForInputRect(rect).width) * 4;
}

void RGBATo2yuvFilter::filterFrameBufferObject(OpenGLFBOKit* fbo)
{
    if (!fbo || !_shaderAttributes) return;
    const Size size = fbo->quadSize();
    const double w = size.width, h = size.height;
    const double half = double(int64_t(w) / 2);

    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glViewport(0, 0, GLsizei(w), GLsizei(h));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit equals one pixel, so the vertices below are pixel positions.
    glOrtho(0, w, 0, h, -10, 10);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);

    EnableShader(*_shaderAttributes);
    Uniform1i(GetUniformLocation(*_shaderAttributes, "rgbsrc"), 0);
    fbo->bind();
    // Set after bind, since it acts on the bound texture. Nearest sampling keeps neighbouring
    // pixels from blending into each other's luma.
    glTexParameteri(fbo->textureTarget(), GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(fbo->textureTarget(), GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Only the left half of the viewport is drawn; the colour to its right is left as it was,
    // because the clear above covers depth and stencil only.
    glBegin(GL_QUADS);
    glTexCoord2d(0, 0);
    glVertex2d(0, 0);
    glTexCoord2d(0, h);
    glVertex2d(0, h);
    glTexCoord2d(w, h);
    glVertex2d(half, h);
    glTexCoord2d(w, 0);
    glVertex2d(half, 0);
    glEnd();
    fbo->unbind();
    DisableShader();
}

// Rows are rounded up to a multiple of 64 bytes: width 959 needs 3836 and gets 3840.
FrameReader::FrameReader(uint32_t width, uint32_t height)
    : _width(width), _height(height), _bufferRowBytes((width * 4 + 63) & ~63u)
{
}

std::unique_ptr<FrameReader> FrameReader::create(uint32_t width, uint32_t height)
{
    // Rows of 64-byte multiples must stay addressable in 32 bits.
    if (width == 0 || height == 0 || width > (1u << 28) / 4 || uint64_t(width) * 4 * height > (1ull << 31))
        return nullptr;
    std::unique_ptr<FrameReader> reader(new FrameReader(width, height));
    try {
        reader->_frameBuffer.resize(size_t(reader->_bufferRowBytes) * height);
    } catch (const std::bad_alloc&) {
        ConsoleLog("Memory allocation failed");
        return nullptr;
    }
    return reader;
}

bool FrameReader::readFrameIntoBuffer(uint8_t* buffer, uint32_t rowBytes)
{
    if (!buffer) {
        ConsoleLog("Error: buffer == NULL in readFrameIntoBuffer");
        return false;
    }
    // The caller's rows may be longer than the picture; the extra bytes at their ends are not
    // written.
    if (rowBytes < _width * 4) {
        ConsoleLog("Error: rowBytes < ( _width * 4 ) in readFrameIntoBuffer");
        return false;
    }
    // Drops errors left by earlier calls, so that the check after the read reports only this one.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint alignment = 4, rowLength = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL counts the row length in pixels, hence the division by 4, which is exact for multiples of
    // 64.
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(_bufferRowBytes / 4));
    // On a little-endian machine this format stores blue, green, red, alpha, which the pack shader
    // filled with Cb, Y1, Cr, Y2.
    glReadPixels(0, 0, GLsizei(_width), GLsizei(_height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, _frameBuffer.data());
    // The pack settings belong to the whole context; restoring them before the error check covers
    // the failure path too.
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        ConsoleLog("OpenGL pixels read failed (error 0x%04X)", unsigned(error));
        return false;
    }
    // GL's rows run bottom up.
    for (uint32_t row = 0; row < _height; ++row)
        std::memcpy(buffer + size_t(_height - 1 - row) * rowBytes, _frameBuffer.data() + size_t(row) * _bufferRowBytes,
                    size_t(_width) * 4);
    return true;
}

}  // namespace prasket
