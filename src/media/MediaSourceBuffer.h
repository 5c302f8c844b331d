// The decoded frames of one video source, and the planner that decides which frames to decode
// next. A ring of up to 1024 pixel buffers indexed by sample number modulo the slot count, sized
// from the source's cache memory and the decoded frame size. Around the play head it keeps a
// window of consecutive frames; the planner hands out blocks of samples from one keyframe to the
// next, so that the decoder always runs through whole groups of pictures and the window grows
// ahead of the play head in its direction, and behind it for scratching. It counts the frames
// around the play head for the information display and the preview's buffer display, and warns
// when keyframes lie too far apart or when not even two frames fit in the cache.
//
// Locks: the object lock (lockObject / unlockObject) is taken by the ring's users, never by the
// ring itself: the decode thread while it moves the play head, plans and stores frames; the
// display-link thread while it tests and fetches frames; the source while it changes the cache
// size. The info lock guards the counters' debug copies; the object lock is never taken while it
// is held. The three counters are also read without a lock (each is one 32-bit value).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "media/MediaBufferProtocol.h"

namespace prasket {

class PixelBuffer;
class QuickTimeSampleTableHelper;

// The planner's answer: the sample to decode now (-1: nothing yet) and whether its picture is
// only decoded to keep the decoder's state.
struct MediaSampleDecodeAttributes {
    int32_t sampleNumber;
    bool discardFrame;
};

enum : uint32_t {
    kBufferWarningKeyframeDistance = 1,
    kBufferWarningCacheTooSmall = 2,
};

class MediaSourceBuffer : public MediaBufferProtocol {
public:
    static constexpr int kMaxSlots = 1024;
    // Fewest slots the ring keeps: a current and a next frame.
    static constexpr int kMinSlots = 2;

    MediaSourceBuffer();
    ~MediaSourceBuffer() override;
    MediaSourceBuffer(const MediaSourceBuffer&) = delete;
    MediaSourceBuffer& operator=(const MediaSourceBuffer&) = delete;

    bool isLockedObject() const { return _isLockedObject.load(std::memory_order_relaxed); }
    void lockObject();
    void unlockObject();

    void setQuickTimeSampleTableHelper(std::shared_ptr<const QuickTimeSampleTableHelper> helper);

    void addWarning(uint32_t code);
    bool hasWarning() const override { return _hasWarning; }
    void setWarningDisplayed(bool displayed) override { _warningRead = displayed; }
    bool warningDisplayed() const override { return _warningRead; }
    std::string warningString() const override;

    // Ignored below 0; otherwise empties the ring and sizes it again. 0 (caching off) keeps only
    // the two frames the ring always has.
    void setCacheSize(long megabytes);
    void reset();
    void lockInfo() override { _lockInfo.lock(); }
    void unlockInfo() override { _lockInfo.unlock(); }
    // Slot count from the budget and the bytes of one frame: at most 1024, at least 2 (with the
    // cache warning when fewer would fit).
    void scaleForSize(uint64_t bytesPerFrame);
    void resetDecodingBlock();

    bool hasFrame(int64_t sampleNumber) const;
    // The sample itself when it is decoded; otherwise the nearest decoded sample on the side the
    // play head comes from, anywhere in the ring, that may stand in for it; -1 when none is.
    // After a jump no picture on the way to the jump's target stands in, unless the source has
    // shown none yet (firstPicture). Walks the ring.
    int64_t decodedFrameNearest(int64_t sampleNumber, bool firstPicture = false) const;
    std::shared_ptr<PixelBuffer> getFrame(int64_t sampleNumber) const;
    // Stores the picture (or, without one, marks the sample decoded) and moves the block on.
    // Answers the picture it pushed out of the slot, so that the caller can let it go after
    // unlocking the ring rather than free it while the display-link thread waits for the lock.
    std::shared_ptr<PixelBuffer> setFrame(int64_t sampleNumber, std::shared_ptr<PixelBuffer> buffer);
    void setCurrentFrame(int64_t sampleNumber, bool forwards);

    // Lookups through the sample table; without one they answer 0, and the keyframe searches 1.
    int64_t sampleNumForTime(double showTime) const;
    int64_t nextDisplaySampleNum(int64_t sampleNumber) const;
    int64_t closestInterestingSampleNum(int64_t sampleNumber, bool forwards) const;
    int64_t nextInterestingSampleNum(int64_t sampleNumber, bool forwards) const;
    bool haveFrames(int64_t first, int64_t last) const;

    void calculateNextFramesToDecode();
    void checkDecodeBounds();
    MediaSampleDecodeAttributes mediaSampleDecodeAttributesForNextDecodeFrame() const;
    MediaSampleDecodeAttributes nextFrameToDecode() const { return mediaSampleDecodeAttributesForNextDecodeFrame(); }
    MediaSampleDecodeAttributes calculateNextFrameToDecode();
    void calculateBufferBounds();

    int framesBuffered() const;
    int startIndex() const { return _startIndex; }
    int currentIndex() const { return _currentIndex; }
    int endIndex() const { return _endIndex; }
    int bufferSize() const { return _imageBufferSize; }
    int32_t currentFrame() const { return _currentFrame; }
    int32_t decodingBlockStartFrame() const { return _decodingBlockStartFrame; }
    int32_t decodingBlockCurrentFrame() const { return _decodingBlockCurrentFrame; }
    int32_t decodingBlockEndFrame() const { return _decodingBlockEndFrame; }

    int infoFramesBuffered() const override { return _infoFramesBuffered.load(std::memory_order_relaxed); }
    int infoFramesForward() const override { return _infoFramesForward.load(std::memory_order_relaxed); }
    int infoFramesBackward() const override { return _infoFramesBackward.load(std::memory_order_relaxed); }
    void getDEBUGVariables(double* startIndex, double* currentIndex, double* endIndex, double* size,
                           double* frameBuffered) override;
    std::shared_ptr<PixelBuffer> DEBUGframeAtIndex(int slot) const;
    int32_t DEBUGframeNumberAtIndex(int slot) const;

private:
    int slotFor(int64_t sampleNumber) const;
    // Whether the sample's picture would be the nearest one the play head could be shown (none
    // nearer is held on the side it comes from) without pushing out one it is still to reach.
    bool wouldStandIn(int64_t sampleNumber) const;
    // Playing forwards, the lowest sample that may stand in for the play head's (0: any): none on
    // the way from a jump's keyframe to its target.
    int64_t standInFloor(int64_t sampleNumber) const;
    // At each planning pass: tells a jump of the play head from a decoder falling behind it.
    void notePace();
    void setBlock(int64_t start, int64_t end);
    void planBackwardBlock(int64_t windowStart);

    std::shared_ptr<const QuickTimeSampleTableHelper> _qtHelper;
    int32_t _maxMBSize = 1000;
    uint64_t _outputDataSize = 320 * 240 * 4;
    std::array<std::shared_ptr<PixelBuffer>, kMaxSlots> _imageBuffer;
    std::array<int32_t, kMaxSlots> _imageBufferFrameNumber;
    int32_t _imageBufferSize = kMaxSlots;
    int32_t _startIndex = -1, _currentIndex = -1, _endIndex = -1;
    std::atomic<int32_t> _infoFramesBuffered{0}, _infoFramesBackward{0}, _infoFramesForward{0};
    int32_t _DEBUGStartIndex = 0, _DEBUGCurrentIndex = 0, _DEBUGEndIndex = 0, _DEBUGSize = 0, _DEBUGBufferedFrames = 0;
    std::mutex _lockInfo;
    int32_t _currentFrame = -1;
    bool _forwards = true;
    int32_t _decodingBlockStartFrame = -1, _decodingBlockCurrentFrame = -1, _decodingBlockEndFrame = -1;
    bool _decodingBlockForwards = true;  // the play direction the block was planned for
    int32_t _lastDecodedFrame = -1;
    // The stand-in picture is for a decoder that cannot keep pace in play. When the play head
    // lands on a picture the ring lacks while the decoder had kept pace (a jump, a cue, a loop's
    // wrap), the pictures from the keyframe to that head are only the way there: none of them
    // stands in, and the ring keeps them only as near the head as any other, so the source holds
    // the picture it showed until the target's is decoded. _jumpTarget is that head (-1: none);
    // a jump whose target the decoder never reaches (the head left its block first) means the
    // decoder cannot keep pace after all (_fallingBehind), and its pictures stand in again.
    int32_t _jumpTarget = -1;
    bool _fallingBehind = false;
    int32_t _paceHead = -1;  // the play head of the last planning pass
    int32_t _nextFrameToDecode = 0;
    std::mutex _lockObject;
    std::atomic<bool> _isLockedObject{false};
    std::atomic<bool> _hasWarning{false};
    std::atomic<uint32_t> _warningCode{0};
    std::atomic<bool> _warningRead{false};
};

}  // namespace prasket
