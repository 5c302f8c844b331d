// PixelBufferReader: reads rendered frames back into a few pixel-buffer objects. start() asks GL
// to copy the current read framebuffer into the next buffer, so that the next frame can be drawn
// while the copy runs where the driver copies asynchronously; take() waits for the oldest copy
// and hands it over upright as BGRA bytes. Frames come out in the order they were started.
//
// Made, used and released with one GL context current (the export's thread).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace prasket {

class PixelBufferReader {
public:
    // Null for a size of 0, a depth below 1 or when the buffers cannot be made.
    static std::unique_ptr<PixelBufferReader> create(uint32_t width, uint32_t height, int depth);
    ~PixelBufferReader();
    PixelBufferReader(const PixelBufferReader&) = delete;
    PixelBufferReader& operator=(const PixelBufferReader&) = delete;

    int depth() const { return int(_buffers.size()); }
    int pending() const { return _pending; }
    // Starts copying width x height pixels of the read framebuffer. NO (nothing started) when
    // every buffer holds a frame not yet taken, or on a GL error.
    bool start();
    // Copies the oldest started frame into `buffer`, top row first, rows `rowBytes` apart. NO
    // when no frame is pending, for rows too short or a failed read (the frame is gone then).
    bool take(uint8_t* buffer, uint32_t rowBytes);
    // Forgets the frames not taken.
    void clear() { _pending = 0; }

private:
    PixelBufferReader(uint32_t width, uint32_t height) : _width(width), _height(height) {}

    uint32_t _width;
    uint32_t _height;
    std::vector<unsigned> _buffers;
    int _next = 0;     // buffer the next start() fills
    int _pending = 0;  // started and not taken, the oldest at _next - _pending
};

}  // namespace prasket
