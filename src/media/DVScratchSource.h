// A live camera that can be scratched, for the pseudo path extension "DVScratchStream". While
// the deck plays it shows the newest grabbed frame, like DVInputSource, and records every frame
// with its capture time into a ring. When the deck's clock runs backwards it fixes the offset
// between capture time and media time and shows the frame captured at the moment the media time
// points to; when that moment leaves the recorded span it empties the ring and returns to live.
//
// Locks: the object lock guards the mode and the offset (and the clock); the ring's lock guards
// the ring and the latest frame. Neither thread holds both at once.
#pragma once

#include "media/DVInputSource.h"
#include "media/RealTimeScratchBuffer.h"

namespace prasket {

class DVScratchSource : public DVInputSource {
public:
    static void load();
    static const MediaSourceClass& mediaSourceClass();
    static std::vector<std::string> supportedFileExtensions() { return {"DVScratchStream"}; }
    static std::shared_ptr<MediaSource> create(const std::string& path, RenderContext* openGLContext, Size size,
                                               uint32_t videoMemory);

    ~DVScratchSource() override;

    void setCacheSize(long megabytes) override;
    MediaBufferProtocol* mediaBuffer() override { return &_rtBuffer; }
    // Whether the newest frame is shown (live) rather than a recorded one.
    bool isLive();

protected:
    std::shared_ptr<PixelBuffer> retainedVideoPixelBuffer(uint64_t* frameNumber) override;
    void capturePass() override;
    void mediaSizeChanged(Size size) override;

private:
    DVScratchSource() = default;

    RealTimeScratchBuffer _rtBuffer;
    long _cacheSize = 200;
    bool _useLatestFrame = true;
    double _cacheTimeOffset = 0.0;
    std::shared_ptr<PixelBuffer> _latestFrame;

    // Capture-thread state between passes.
    uint64_t _lastSeenFrame = 0;
    bool _enteredLive = true;
    bool _appending = true;
    bool _scratching = false;
    bool _ringSized = false;
};

}  // namespace prasket
