// The ring of a scratchable camera: every grabbed frame with its capture time, held by
// reference, bounded by a memory budget and by 1024 frames. Looked up by time while the platter
// is pulled back.
//
// Every operation but the lock pair expects the caller to hold the ring's lock (lock/unlock, or
// lockInfo/unlockInfo, the same lock).
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "media/MediaBufferProtocol.h"
#include "render/Geometry.h"

namespace prasket {

class PixelBuffer;

class RealTimeScratchBuffer : public MediaBufferProtocol {
public:
    static constexpr unsigned kMostFrames = 1024;

    RealTimeScratchBuffer();

    void lock() { _lockObject.lock(); }
    void unlock() { _lockObject.unlock(); }
    void lockInfo() override { lock(); }
    void unlockInfo() override { unlock(); }

    // Budget in megabytes; a change empties the ring and recomputes its capacity.
    void setCacheSize(long megabytes);
    // Frame size; a change empties the ring and recomputes its capacity.
    void setCacheDimensions(Size dimensions);
    void resetCache();
    unsigned capacity() const { return _maxBufferSize; }

    // Appends a frame grabbed at that time, dropping the oldest when full; null is ignored.
    void addBuffer(std::shared_ptr<PixelBuffer> frame, double time);
    // The last frame captured strictly before the time; the oldest when none is.
    std::shared_ptr<PixelBuffer> getBufferForTime(double time);
    std::shared_ptr<PixelBuffer> getLatestBuffer();
    bool isTimeWithinBuffer(double time, double tolerance) const;
    // Capture time of the newest frame; -1 when the ring is empty.
    double newestTime() const { return _endFrame == _startFrame ? -1.0 : _buffer[indexOf(_endFrame - 1)].time; }
    int bufferedFrames() const { return static_cast<int>(_endFrame - _startFrame); }

    int infoFramesBuffered() const override { return bufferedFrames(); }
    int infoFramesForward() const override { return static_cast<int>(_endFrame - _lastRequestedFrame); }
    int infoFramesBackward() const override { return static_cast<int>(_lastRequestedFrame - _startFrame); }
    void getDEBUGVariables(double* startIndex, double* currentIndex, double* endIndex, double* size,
                           double* frameBuffered) override;
    bool hasWarning() const override { return false; }
    void setWarningDisplayed(bool) override {}
    bool warningDisplayed() const override { return true; }
    std::string warningString() const override { return "Error: No warning string available."; }

private:
    struct Entry {
        std::shared_ptr<PixelBuffer> frame;
        double time = -1.0;
    };
    void updateCache();
    unsigned indexOf(uint32_t count) const { return count % _maxBufferSize; }

    std::array<Entry, kMostFrames> _buffer;
    unsigned _maxBufferSize = kMostFrames;
    // Written under the lock; the main-thread poll reads them without it.
    std::atomic<uint32_t> _startFrame{0}, _endFrame{0}, _lastRequestedFrame{0};
    Size _dimensions;
    long _maxMBSize = 200;
    std::mutex _lockObject;
};

}  // namespace prasket
