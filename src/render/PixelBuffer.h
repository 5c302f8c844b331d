// A decoded picture in memory, as the texture kits take it: pixel format code, size, row
// stride and the address of the first row. It wraps an FFmpeg frame, so a decoder's frame is
// handed on without a copy; the frame's buffers stay alive as long as a reference to the
// pixel buffer does. Shared through std::shared_ptr between the decode thread that makes it
// and the display-link thread that uploads it; the pixels are not written after creation,
// so readers need no lock. Packed formats and planar 4:2:0 YUV (three planes, chroma at half
// the width and height) are carried, and S3TC blocks (Hap frames), whose rows are rows of 4 x 4
// blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct AVBufferRef;
struct AVFrame;

namespace prasket {

// Four-character pixel format codes, first character in the most significant byte.
constexpr uint32_t fourCharCode(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
           uint32_t(uint8_t(code[3]));
}

namespace PixelFormat {
constexpr uint32_t ARGB32 = 32;                       // bytes A, R, G, B
constexpr uint32_t BGRA32 = fourCharCode("BGRA");     // bytes B, G, R, A
constexpr uint32_t UYVY422 = fourCharCode("2vuy");    // bytes U, Y0, V, Y1 per pixel pair
constexpr uint32_t YUYV422 = fourCharCode("yuvs");    // bytes Y0, U, Y1, V per pixel pair
constexpr uint32_t YUV420P = fourCharCode("y420");    // planes Y, U, V; U and V at half width and height
constexpr uint32_t DXT1 = fourCharCode("DXt1");       // S3TC DXT1 blocks, opaque RGB
constexpr uint32_t DXT5 = fourCharCode("DXT5");       // S3TC DXT5 blocks, RGBA
constexpr uint32_t YCoCgDXT5 = fourCharCode("DYt5");  // S3TC DXT5 blocks holding scaled YCoCg
}  // namespace PixelFormat

// Whether the format is one of the S3TC block formats.
constexpr bool isBlockFormat(uint32_t pixelFormat)
{
    return pixelFormat == PixelFormat::DXT1 || pixelFormat == PixelFormat::DXT5 ||
           pixelFormat == PixelFormat::YCoCgDXT5;
}

class PixelBuffer {
public:
    // A new zero-filled buffer of a carried format; null for another format or a size not above 0.
    static std::shared_ptr<PixelBuffer> create(uint32_t pixelFormat, int width, int height);
    // Takes a new reference to the frame's buffers; null when the frame has no data or its
    // format is not one that pixel buffers carry.
    static std::shared_ptr<PixelBuffer> wrapFrame(const AVFrame* frame);
    // Takes over one reference to `blocks`, which holds the S3TC blocks of a picture of that
    // size in a block format, block rows of rowBytes each; null for another format or a
    // buffer too small.
    static std::shared_ptr<PixelBuffer> wrapBlocks(uint32_t pixelFormat, int width, int height, size_t rowBytes,
                                                   AVBufferRef* blocks);

    ~PixelBuffer();
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    uint32_t pixelFormat() const { return pixelFormat_; }
    int width() const;
    int height() const;
    // The first plane's (the only one, but for planar formats).
    size_t rowBytes() const;
    uint8_t* data() const;
    // Planes of a planar format: 0 luma, 1 and 2 chroma.
    size_t rowBytes(int plane) const;
    uint8_t* data(int plane) const;
    // Bytes from the first row's start to the last row's end (block rows for block formats),
    // summed over the planes.
    size_t dataSize() const;
    const AVFrame* frame() const { return frame_; }

private:
    PixelBuffer(AVFrame* frame, uint32_t pixelFormat) : frame_(frame), pixelFormat_(pixelFormat) {}

    AVFrame* frame_;
    uint32_t pixelFormat_;
};

}  // namespace prasket
