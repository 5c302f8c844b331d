// Reads the pixels of the framebuffer bound for reading into memory and turns them the right way
// up: 4 bytes per pixel in the order blue, green, red, alpha (which is a premultiplied 32-bit
// ARGB pixel in little-endian order), rows bottom-up as read and top-down after flipImageData.
// A reader lives for one capture, on the thread that has the GL context current.
#pragma once

#include <cstdint>
#include <vector>

#include "render/Geometry.h"

namespace prasket {

class OpenGLReader {
public:
    // Width and height are the size's components truncated to whole pixels.
    explicit OpenGLReader(Size size);

    void readFullScreenToBuffer();
    void readPartialScreenToBuffer(uint32_t width, uint32_t height, uint8_t* bufferBaseAddress);
    // Swaps the rows in place so that they run from the top of the picture down; a buffer is
    // flipped once, after it was read.
    void flipImageData();

    int32_t width() const { return mWidth; }
    int32_t height() const { return mHeight; }
    int32_t byteWidth() const { return mByteWidth; }
    const std::vector<uint8_t>& data() const { return mData; }
    std::vector<uint8_t> takeData() { return std::move(mData); }

private:
    std::vector<uint8_t> mData;
    int32_t mByteWidth;
    int32_t mWidth;
    int32_t mHeight;
};

}  // namespace prasket
