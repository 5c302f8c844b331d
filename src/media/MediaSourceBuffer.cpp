#include "media/MediaSourceBuffer.h"

#include <algorithm>
#include <utility>

#include "media/QuickTimeSampleTableHelper.h"
#include "render/PixelBuffer.h"

namespace prasket {

namespace {
// A block longer than this means keyframes too far apart for smooth scratching.
constexpr int64_t kRecommendedBlockLength = 60;
}  // namespace

MediaSourceBuffer::MediaSourceBuffer()
{
    _imageBufferFrameNumber.fill(-1);
}

MediaSourceBuffer::~MediaSourceBuffer() = default;

void MediaSourceBuffer::lockObject()
{
    _lockObject.lock();
    _isLockedObject.store(true, std::memory_order_relaxed);
}

void MediaSourceBuffer::unlockObject()
{
    _isLockedObject.store(false, std::memory_order_relaxed);
    _lockObject.unlock();
}

void MediaSourceBuffer::setQuickTimeSampleTableHelper(std::shared_ptr<const QuickTimeSampleTableHelper> helper)
{
    _qtHelper = std::move(helper);
}

void MediaSourceBuffer::addWarning(uint32_t code)
{
    _warningCode = code;
    _hasWarning = true;
}

std::string MediaSourceBuffer::warningString() const
{
    switch (_warningCode.load()) {
        case kBufferWarningKeyframeDistance:
            return "Warning: Distance between keyframes is greater than recommended.";
        case kBufferWarningCacheTooSmall:
            return "Warning: The cache is too small to hold two frames of this video.";
        default:
            return "Unkown Error";
    }
}

void MediaSourceBuffer::setCacheSize(long megabytes)
{
    if (megabytes < 0) return;
    _maxMBSize = static_cast<int32_t>(std::min<long>(megabytes, INT32_MAX));
    reset();
    scaleForSize(_outputDataSize);
}

void MediaSourceBuffer::reset()
{
    for (auto& buffer : _imageBuffer)
        buffer.reset();
    _imageBufferFrameNumber.fill(-1);
    _startIndex = _currentIndex = _endIndex = -1;
    _currentFrame = -1;
    _lastDecodedFrame = -1;
    _jumpTarget = -1;
    _fallingBehind = false;
    _paceHead = -1;
    _forwards = true;
    _nextFrameToDecode = 0;
    _hasWarning = false;
    _warningCode = 0;
    _warningRead = false;
    _infoFramesBuffered = _infoFramesBackward = _infoFramesForward = 0;
    {
        std::lock_guard<std::mutex> info(_lockInfo);
        _DEBUGStartIndex = _DEBUGCurrentIndex = _DEBUGEndIndex = _DEBUGSize = _DEBUGBufferedFrames = 0;
    }
    resetDecodingBlock();
}

void MediaSourceBuffer::scaleForSize(uint64_t bytesPerFrame)
{
    uint64_t slots = 0;
    if (bytesPerFrame > 0)
        slots = std::min<uint64_t>(kMaxSlots, static_cast<uint64_t>(_maxMBSize) * 1048576ull / bytesPerFrame);
    // With fewer than two slots there is no room for a current and a next frame, and none at all
    // for a sample to live in: keep two and tell the user the cache is too small, unless caching
    // is off (0 MB), where two is what was asked for.
    if (slots < kMinSlots) {
        if (bytesPerFrame > 0 && _maxMBSize > 0) addWarning(kBufferWarningCacheTooSmall);
        slots = kMinSlots;
    } else if (_hasWarning && _warningCode == kBufferWarningCacheTooSmall) {
        // The first sizing only estimates a frame (four bytes a pixel); the decoded pictures fit.
        _hasWarning = false;
        _warningCode = 0;
        _warningRead = false;
    }
    _imageBufferSize = static_cast<int32_t>(slots);
    _outputDataSize = bytesPerFrame;
    for (int slot = _imageBufferSize; slot < kMaxSlots; ++slot) {
        _imageBuffer[slot].reset();
        _imageBufferFrameNumber[slot] = -1;
    }
}

void MediaSourceBuffer::resetDecodingBlock()
{
    _decodingBlockStartFrame = _decodingBlockCurrentFrame = _decodingBlockEndFrame = -1;
}

int MediaSourceBuffer::slotFor(int64_t sampleNumber) const
{
    return static_cast<int>(static_cast<uint64_t>(sampleNumber) % static_cast<uint64_t>(_imageBufferSize));
}

bool MediaSourceBuffer::hasFrame(int64_t sampleNumber) const
{
    return _imageBufferFrameNumber[slotFor(sampleNumber)] == sampleNumber;
}

int64_t MediaSourceBuffer::decodedFrameNearest(int64_t sampleNumber, bool firstPicture) const
{
    if (sampleNumber < 1) return -1;
    if (hasFrame(sampleNumber)) return sampleNumber;
    // However far behind: a decoder starved of time (a busy machine) puts each picture out after
    // the play head has moved on by more than any fixed reach, and a reach would then leave the
    // play head with nothing to show at all, its first picture included.
    const int64_t floor = _forwards && !firstPicture ? standInFloor(sampleNumber) : 0;
    int64_t nearest = -1;
    for (int slot = 0; slot < _imageBufferSize; ++slot) {
        const int64_t sample = _imageBufferFrameNumber[slot];
        if (sample < 1 || !_imageBuffer[slot] || slotFor(sample) != slot) continue;
        const bool comesFrom = _forwards ? sample < sampleNumber : sample > sampleNumber;
        if (comesFrom && sample >= floor && (nearest < 0 || (_forwards ? sample > nearest : sample < nearest)))
            nearest = sample;
    }
    return nearest;
}

int64_t MediaSourceBuffer::standInFloor(int64_t sampleNumber) const
{
    if (_jumpTarget >= 1) return _jumpTarget;
    // The decoder has the last pass's play head, this one it lacks: it jumped since (or the
    // decoder has only just fallen behind), and the next pass tells which.
    if (!_fallingBehind && sampleNumber != _paceHead && _paceHead >= 1 && hasFrame(_paceHead)) return sampleNumber;
    return 0;
}

bool MediaSourceBuffer::wouldStandIn(int64_t sampleNumber) const
{
    if (_forwards ? sampleNumber >= _currentFrame : sampleNumber <= _currentFrame) return false;
    if (_forwards && sampleNumber < standInFloor(_currentFrame)) return false;
    const int64_t nearest = decodedFrameNearest(_currentFrame);
    if (nearest >= 1 && (_forwards ? nearest >= sampleNumber : nearest <= sampleNumber)) return false;
    // Nor may it push out a picture that the play head is still to reach.
    const int64_t occupant = _imageBufferFrameNumber[slotFor(sampleNumber)];
    return occupant < 1 || (_forwards ? occupant < _currentFrame : occupant > _currentFrame);
}

std::shared_ptr<PixelBuffer> MediaSourceBuffer::getFrame(int64_t sampleNumber) const
{
    const int slot = slotFor(sampleNumber);
    return _imageBufferFrameNumber[slot] == sampleNumber ? _imageBuffer[slot] : nullptr;
}

std::shared_ptr<PixelBuffer> MediaSourceBuffer::setFrame(int64_t sampleNumber, std::shared_ptr<PixelBuffer> buffer)
{
    std::shared_ptr<PixelBuffer> displaced;
    if (buffer && sampleNumber >= 1) {
        const int slot = slotFor(sampleNumber);
        displaced = std::exchange(_imageBuffer[slot], std::move(buffer));
        _imageBufferFrameNumber[slot] = static_cast<int32_t>(sampleNumber);
        if (_jumpTarget >= 1 && sampleNumber >= _jumpTarget) _jumpTarget = -1;
    }
    if (sampleNumber == _decodingBlockCurrentFrame) ++_decodingBlockCurrentFrame;
    _lastDecodedFrame = static_cast<int32_t>(sampleNumber);
    return displaced;
}

void MediaSourceBuffer::setCurrentFrame(int64_t sampleNumber, bool forwards)
{
    _currentFrame = static_cast<int32_t>(sampleNumber);
    _currentIndex = sampleNumber >= 1 ? slotFor(sampleNumber) : -1;
    _forwards = forwards;
}

int64_t MediaSourceBuffer::sampleNumForTime(double showTime) const
{
    return _qtHelper ? _qtHelper->displaySampleForShowTime(showTime) : 0;
}

int64_t MediaSourceBuffer::nextDisplaySampleNum(int64_t sampleNumber) const
{
    return _qtHelper ? _qtHelper->displayNextSampleForShowTime(_qtHelper->showTimeForFrame(sampleNumber)) : 0;
}

int64_t MediaSourceBuffer::closestInterestingSampleNum(int64_t sampleNumber, bool forwards) const
{
    const int64_t found = _qtHelper ? _qtHelper->syncSampleFrom(sampleNumber, forwards, true) : -1;
    return found < 1 ? 1 : found;
}

int64_t MediaSourceBuffer::nextInterestingSampleNum(int64_t sampleNumber, bool forwards) const
{
    const int64_t found = _qtHelper ? _qtHelper->syncSampleFrom(sampleNumber, forwards, false) : -1;
    if (found >= 1) return found;
    if (!forwards || !_qtHelper) return 1;
    const int64_t last = _qtHelper->lastSample();
    return last < 1 ? 1 : last;
}

bool MediaSourceBuffer::haveFrames(int64_t first, int64_t last) const
{
    for (int64_t sample = first; sample <= last; ++sample)
        if (!hasFrame(sample)) return false;
    return true;
}

void MediaSourceBuffer::setBlock(int64_t start, int64_t end)
{
    _decodingBlockStartFrame = static_cast<int32_t>(start);
    _decodingBlockCurrentFrame = static_cast<int32_t>(start);
    _decodingBlockEndFrame = static_cast<int32_t>(end);
    _decodingBlockForwards = _forwards;
    if (end - start > kRecommendedBlockLength) addWarning(kBufferWarningKeyframeDistance);
}

void MediaSourceBuffer::planBackwardBlock(int64_t windowStart)
{
    // The first picture shown; samples before it are decoder pre-roll that never reaches the
    // ring, so a window starting here has nothing left to grow into.
    const int64_t firstShown = std::max<int64_t>(sampleNumForTime(0.0), 1);
    if (windowStart <= firstShown) {
        if (!hasFrame(firstShown)) setBlock(firstShown, firstShown);
        return;
    }
    const int64_t syncBefore = nextInterestingSampleNum(windowStart, false);
    if (windowStart - 1 < syncBefore)
        setBlock(syncBefore, syncBefore);
    else
        setBlock(syncBefore, windowStart - 1);
}

void MediaSourceBuffer::calculateNextFramesToDecode()
{
    const int64_t current = _currentFrame;
    if (_currentIndex == -1) {
        setBlock(1, 1);
        return;
    }
    const int lookAhead = std::min(_imageBufferSize / 5, 60);
    const int margin = std::min(_imageBufferSize / 2, 75);
    const bool noWindow = _startIndex == -1 || _endIndex == -1 || _imageBufferFrameNumber[_currentIndex] == -1;
    if (noWindow) {
        // The head left the block before the decoder reached the last jump's target.
        if (_jumpTarget >= 1 && _jumpTarget != current) {
            _jumpTarget = -1;
            _fallingBehind = true;
        }
        const int64_t start = closestInterestingSampleNum(current, false);
        const int64_t end =
            _forwards ? nextInterestingSampleNum(current, true) : closestInterestingSampleNum(current, true);
        setBlock(start, std::max(start, end));
        return;
    }
    const int64_t windowStart = _imageBufferFrameNumber[_startIndex];
    const int64_t windowEnd = _imageBufferFrameNumber[_endIndex];
    const int64_t lastSample = _qtHelper ? _qtHelper->lastSample() : -1;
    if (_forwards && current > windowEnd - lookAhead && windowEnd < lastSample) {
        if (_lastDecodedFrame == windowEnd) {
            const int64_t start = windowEnd + 1;
            setBlock(start, std::max(start, closestInterestingSampleNum(start, true)));
        } else {
            const int64_t start = closestInterestingSampleNum(windowEnd, false);
            const int64_t end = std::max(start, nextInterestingSampleNum(windowEnd, true));
            if (!haveFrames(start, end)) setBlock(start, end);
        }
        return;
    }
    if (current < windowStart + margin) planBackwardBlock(windowStart);
}

void MediaSourceBuffer::checkDecodeBounds()
{
    const bool windowMissing = _startIndex == -1 || _endIndex == -1;
    const int64_t current = _currentFrame;
    bool outsideWindow = false;
    if (!windowMissing)
        outsideWindow = current < _imageBufferFrameNumber[_startIndex] || current > _imageBufferFrameNumber[_endIndex];
    if ((windowMissing && _currentIndex != -1) || outsideWindow) {
        if (current < _decodingBlockStartFrame || current > _decodingBlockEndFrame) resetDecodingBlock();
    }
    const bool finished =
        _decodingBlockCurrentFrame < _decodingBlockStartFrame || _decodingBlockCurrentFrame > _decodingBlockEndFrame;
    // A block planned for the other direction grows the window on the side the play head now
    // leaves; kept, it would hold the decoder (or leave it waiting beyond the ahead limit) until
    // the window runs dry.
    const bool flipped = _decodingBlockStartFrame != -1 && _decodingBlockForwards != _forwards;
    if (finished || flipped || (windowMissing && !_forwards && _decodingBlockCurrentFrame > current))
        resetDecodingBlock();
}

MediaSampleDecodeAttributes MediaSourceBuffer::mediaSampleDecodeAttributesForNextDecodeFrame() const
{
    const int64_t aheadLimit = std::max(_imageBufferSize / 4, 1);
    // Playing forwards, frames more than half a ring behind the play head are past use. Playing
    // backwards the samples below the play head are the ones coming up: each takes the slot of
    // one a whole ring above it, long shown, so nearly the whole ring may lie below the play head
    // (the play head's sample and the one after it stay). Without that the window could never
    // reach the backward margin, and each new frame would decode a group's prefix again.
    const int64_t halfRing = std::max(_imageBufferSize / 2, 1);
    const int64_t behindLimit = _forwards ? halfRing : std::max<int64_t>(_imageBufferSize - 2, halfRing);
    const int64_t next = _nextFrameToDecode;
    if (next > _currentFrame + aheadLimit) return {-1, false};
    // A sample that far behind is kept all the same while it is the nearest picture the play head
    // could be shown: a decoder that cannot keep pace has nothing else to show.
    const bool pastUse = next < _currentFrame - behindLimit && !wouldStandIn(next);
    return {static_cast<int32_t>(next), pastUse || hasFrame(next)};
}

void MediaSourceBuffer::notePace()
{
    const int64_t head = _currentFrame;
    if (head < 1) return;
    // Kept pace: by now the decoder has the picture of the last pass's play head.
    const bool keptPace = _paceHead >= 1 && hasFrame(_paceHead);
    _paceHead = static_cast<int32_t>(head);
    if (hasFrame(head)) {
        _jumpTarget = -1;
        _fallingBehind = false;
    } else if (!_forwards) {
        _jumpTarget = -1;
    } else if (_jumpTarget < 1 && !_fallingBehind) {
        // A head the decoder lacks although it had kept pace has jumped (on the first pass
        // nothing is decoded yet, and the first picture is its target).
        if (keptPace || _lastDecodedFrame < 1)
            _jumpTarget = static_cast<int32_t>(head);
        else
            _fallingBehind = true;
    }
}

MediaSampleDecodeAttributes MediaSourceBuffer::calculateNextFrameToDecode()
{
    notePace();
    checkDecodeBounds();
    if (_decodingBlockStartFrame == -1) calculateNextFramesToDecode();
    _nextFrameToDecode = _decodingBlockCurrentFrame;
    return mediaSampleDecodeAttributesForNextDecodeFrame();
}

void MediaSourceBuffer::calculateBufferBounds()
{
    int forward = 0, backward = 0, buffered = 0;
    if (_currentIndex != -1 && _imageBufferFrameNumber[_currentIndex] == _currentFrame) {
        const int slots = _imageBufferSize;
        int end = _currentIndex;
        while (forward < slots - 1) {
            const int next = (end + 1) % slots;
            if (_imageBufferFrameNumber[next] != _imageBufferFrameNumber[end] + 1) break;
            end = next;
            ++forward;
        }
        int start = _currentIndex;
        while (forward + backward < slots - 1) {
            const int previous = (start + slots - 1) % slots;
            if (_imageBufferFrameNumber[previous] == -1 ||
                _imageBufferFrameNumber[previous] != _imageBufferFrameNumber[start] - 1)
                break;
            start = previous;
            ++backward;
        }
        _startIndex = start;
        _endIndex = end;
        buffered = forward + backward + 1;
    } else if (_currentIndex != -1) {
        _startIndex = _endIndex = -1;
    }
    _infoFramesBuffered = buffered;
    _infoFramesForward = forward;
    _infoFramesBackward = backward;
    std::lock_guard<std::mutex> info(_lockInfo);
    _DEBUGStartIndex = _startIndex;
    _DEBUGCurrentIndex = _currentIndex;
    _DEBUGEndIndex = _endIndex;
    _DEBUGSize = _imageBufferSize;
    _DEBUGBufferedFrames = buffered;
}

int MediaSourceBuffer::framesBuffered() const
{
    if (_currentIndex == -1 || _imageBufferFrameNumber[_currentIndex] != _currentFrame) return 0;
    return _infoFramesBuffered;
}

void MediaSourceBuffer::getDEBUGVariables(double* startIndex, double* currentIndex, double* endIndex, double* size,
                                          double* frameBuffered)
{
    if (startIndex) *startIndex = _DEBUGStartIndex;
    if (currentIndex) *currentIndex = _DEBUGCurrentIndex;
    if (endIndex) *endIndex = _DEBUGEndIndex;
    if (size) *size = _DEBUGSize;
    if (frameBuffered) *frameBuffered = _DEBUGBufferedFrames;
}

std::shared_ptr<PixelBuffer> MediaSourceBuffer::DEBUGframeAtIndex(int slot) const
{
    if (slot < 0) return nullptr;
    return _imageBuffer[slot % _imageBufferSize];
}

int32_t MediaSourceBuffer::DEBUGframeNumberAtIndex(int slot) const
{
    if (slot < 0) return -1;
    return _imageBufferFrameNumber[slot % _imageBufferSize];
}

}  // namespace prasket
