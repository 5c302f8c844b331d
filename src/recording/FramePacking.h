// Turning a rendered frame into memory a movie writer takes directly.
//
// RGBATo2yuvFilter packs an RGBA frame into 2vuy (8-bit Y'CbCr 4:2:2, bytes Cb Y0 Cr Y1, BT.601
// video range) in one shader pass: two RGBA pixels become one output texel, whose red, green,
// blue and alpha are Cr, Y0, Cb and Y1, so a BGRA read-back gives the 2vuy byte order. The
// renderer calls it in place of drawing its output stage while it is set as the output filter.
//
// FrameReader reads the current read framebuffer back into a caller's buffer, upright, as BGRA
// bytes. Both must be made, used and released with a GL context current (the export's thread).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/GLSLUtils.h"
#include "render/Geometry.h"
#include "render/OpenGLRendererStages.h"

namespace prasket {

class OpenGLFBOKit;

class RGBATo2yuvFilter : public RendererOutputFilter {
public:
    // Builds the program; without shaders, or when the build fails, the filter has none.
    RGBATo2yuvFilter();
    ~RGBATo2yuvFilter() override;
    RGBATo2yuvFilter(const RGBATo2yuvFilter&) = delete;
    RGBATo2yuvFilter& operator=(const RGBATo2yuvFilter&) = delete;

    bool hasProgram() const { return _shaderAttributes != nullptr; }
    // Packs the kit's colour texture into the framebuffer bound at the call: its left
    // floor(w / 2) columns, rows one to one.
    void filterFrameBufferObject(OpenGLFBOKit* fbo) override;

    // The packed rectangle: half the width rounded down, then up to an even number.
    static Rect outputRectForInputRect(Rect rect);
    // The columns that hold picture: half the width rounded down.
    static Rect outputDisplayRectForInputRect(Rect rect);
    static uint32_t rowBytesForInputRect(Rect rect);

private:
    std::unique_ptr<GLSLAttributes> _shaderAttributes;
};

class FrameReader {
public:
    // Null for a size of 0 or one whose buffer cannot be had.
    static std::unique_ptr<FrameReader> create(uint32_t width, uint32_t height);

    uint32_t width() const { return _width; }
    // Copies the read framebuffer's width x height pixels as BGRA bytes, top row first, rows
    // `rowBytes` apart. NO (and nothing written) for no buffer, rows too short or a GL error.
    bool readFrameIntoBuffer(uint8_t* buffer, uint32_t rowBytes);

private:
    FrameReader(uint32_t width, uint32_t height);
    uint32_t _width;
    uint32_t _height;
    uint32_t _bufferRowBytes;  // width x 4 rounded up to 64 bytes
    std::vector<uint8_t> _frameBuffer;
};

}  // namespace prasket
