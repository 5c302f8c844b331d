/*
 * Stores frames in a ring addressed by two counters that only grow between resets: _startFrame
 * names the oldest frame, _endFrame the place after the newest, and the remainder by the capacity
 * gives the slot. addBuffer advances them; lookups by time read between them and note the count
 * they chose. Changes of budget or frame size go through updateCache.
 */
#include "media/RealTimeScratchBuffer.h"

#include <algorithm>

#include "render/PixelBuffer.h"

namespace prasket {

namespace {

// The ring keeps one entry fewer than its capacity; a scratch needs at least two frames to move
// between, whatever the budget (a smaller ring would keep nothing, or divide by zero).
constexpr unsigned kLeastCapacity = 3;

}  // namespace

RealTimeScratchBuffer::RealTimeScratchBuffer() = default;

void RealTimeScratchBuffer::setCacheSize(long megabytes)
{
    if (megabytes == _maxMBSize) return;
    _maxMBSize = megabytes;
    updateCache();
}

void RealTimeScratchBuffer::setCacheDimensions(Size dimensions)
{
    if (dimensions.width == _dimensions.width && dimensions.height == _dimensions.height) return;
    _dimensions = dimensions;
    updateCache();
}

void RealTimeScratchBuffer::resetCache()
{
    updateCache();
}

void RealTimeScratchBuffer::updateCache()
{
    const double frameBytes = _dimensions.width * _dimensions.height * 4.0;
    // At 1920 x 1080 a frame takes 8294400 bytes, so 200 MB fit 25.28 and the capacity is 25,
    // holding 24 frames. Empty dimensions give 0 and fall to the least capacity.
    const double fitting =
        frameBytes > 0.0 ? std::max(0.0, static_cast<double>(_maxMBSize)) * 1048576.0 / frameBytes : 0.0;
    _maxBufferSize = static_cast<unsigned>(std::clamp(fitting, double(kLeastCapacity), double(kMostFrames)));
    _startFrame = _endFrame = _lastRequestedFrame = 0;
    for (Entry& entry : _buffer)
        entry = Entry{};
}

void RealTimeScratchBuffer::addBuffer(std::shared_ptr<PixelBuffer> frame, double time)
{
    if (!frame) return;
    // With capacity 3, counts 0 and 2 mean full: (2 + 1) % 3 meets slot 0, which is cleared before
    // the new frame goes to slot 2.
    if ((_endFrame + 1) % _maxBufferSize == indexOf(_startFrame)) {
        _buffer[indexOf(_startFrame)] = Entry{};
        ++_startFrame;
    }
    _buffer[indexOf(_endFrame)] = Entry{std::move(frame), time};
    ++_endFrame;
}

std::shared_ptr<PixelBuffer> RealTimeScratchBuffer::getBufferForTime(double time)
{
    uint32_t chosen = _startFrame;
    for (uint32_t count = _startFrame; count < _endFrame; ++count) {
        // The comparison is strict: among 1.0, 2.0 and 3.0, asking for 2.0 gives 1.0. In an empty
        // ring the start slot is cleared, so the result is null.
        if (_buffer[indexOf(count)].time < time) chosen = count;
    }
    _lastRequestedFrame = chosen;
    return _buffer[indexOf(chosen)].frame;
}

std::shared_ptr<PixelBuffer> RealTimeScratchBuffer::getLatestBuffer()
{
    _lastRequestedFrame = _endFrame < 2 ? 0 : _endFrame - 1;
    return _endFrame == 0 ? nullptr : _buffer[indexOf(_endFrame - 1)].frame;
}

bool RealTimeScratchBuffer::isTimeWithinBuffer(double time, double tolerance) const
{
    const double oldest = _buffer[indexOf(_startFrame)].time;
    // Adding the capacity first keeps the unsigned subtraction from wrapping at count 0.
    const double newest = _buffer[(_endFrame + _maxBufferSize - 1) % _maxBufferSize].time;
    return oldest - tolerance <= time && time <= newest + tolerance;
}

void RealTimeScratchBuffer::getDEBUGVariables(double* startIndex, double* currentIndex, double* endIndex, double* size,
                                              double* frameBuffered)
{
    if (startIndex) *startIndex = indexOf(_startFrame);
    if (currentIndex) *currentIndex = indexOf(_lastRequestedFrame);
    if (endIndex) *endIndex = indexOf(_endFrame);
    if (size) *size = _maxBufferSize;
    if (frameBuffered) *frameBuffered = bufferedFrames();
}

}  // namespace prasket
