#include "media/DVScratchSource.h"

#include "core/Clock.h"
#include "render/PixelBuffer.h"

namespace prasket {

namespace {

const MediaSourceClassFor<DVScratchSource> dvScratchClass("DVScratchSource");

// The platter pulled back faster than this starts playing the recording.
constexpr double kScratchVelocity = -0.01;
// How far the wanted moment may lie outside the recording before live returns.
constexpr double kSpanTolerance = 1.0 / 30.0;

}  // namespace

void DVScratchSource::load()
{
    static std::once_flag once;
    std::call_once(once, [] { MediaSource::registerMediaSourceClass(&dvScratchClass); });
}

const MediaSourceClass& DVScratchSource::mediaSourceClass()
{
    return dvScratchClass;
}

std::shared_ptr<MediaSource> DVScratchSource::create(const std::string&, RenderContext*, Size, uint32_t)
{
    std::shared_ptr<DVScratchSource> source(new DVScratchSource);
    source->startCapture();
    return source;
}

DVScratchSource::~DVScratchSource()
{
    // The capture thread runs this class's pass: it must end before the ring goes.
    prepareForEject();
}

void DVScratchSource::setCacheSize(long megabytes)
{
    std::lock_guard<RealTimeScratchBuffer> guard(_rtBuffer);
    _cacheSize = megabytes;
    _rtBuffer.setCacheSize(megabytes);
}

bool DVScratchSource::isLive()
{
    std::lock_guard<std::mutex> guard(_lockObject);
    return _useLatestFrame;
}

void DVScratchSource::capturePass()
{
    const double captureTime = secondsNow();
    double offset, mediaTime;
    Size mediaSize;
    {
        std::lock_guard<std::mutex> guard(_lockObject);
        const double velocity = _timeSource.velocity();
        mediaTime = _timeSource.mediaRenderTime();
        if (velocity < kScratchVelocity) _scratching = true;
        _appending = _appending && !_scratching;
        offset = _cacheTimeOffset;
        mediaSize = _mediaSize;
    }
    uint64_t frameNumber = 0;
    std::shared_ptr<PixelBuffer> newFrame = _grabber.newestFrame(&frameNumber);
    if (frameNumber == _lastSeenFrame) newFrame.reset();
    _lastSeenFrame = frameNumber;
    if (newFrame) {
        std::lock_guard<std::mutex> guard(_lockObject);
        _size = {static_cast<double>(newFrame->width()), static_cast<double>(newFrame->height())};
    }

    if (_appending) {
        if (!_enteredLive) {
            std::lock_guard<RealTimeScratchBuffer> guard(_rtBuffer);
            _rtBuffer.resetCache();
            _enteredLive = true;
        }
        std::lock_guard<std::mutex> guard(_lockObject);
        _useLatestFrame = true;
        _cacheTimeOffset = 0.0;
    } else {
        if (_enteredLive) {
            // The scratch starts from the picture on screen, the newest recorded frame: a camera
            // that delivers once a frame period would otherwise leave the pass's own time just
            // outside the recording, and the scratch would end before it began.
            double startTime = captureTime;
            {
                std::lock_guard<RealTimeScratchBuffer> guard(_rtBuffer);
                if (_rtBuffer.newestTime() >= 0.0) startTime = _rtBuffer.newestTime();
            }
            std::lock_guard<std::mutex> guard(_lockObject);
            _useLatestFrame = false;
            offset = startTime - mediaTime;
            _cacheTimeOffset = offset;
        }
        bool within;
        {
            std::lock_guard<RealTimeScratchBuffer> guard(_rtBuffer);
            within = _rtBuffer.isTimeWithinBuffer(mediaTime + offset, kSpanTolerance);
            if (!within) _rtBuffer.resetCache();
        }
        if (!within) {
            std::lock_guard<std::mutex> guard(_lockObject);
            _useLatestFrame = true;
            _cacheTimeOffset = 0.0;
            _appending = true;
            _scratching = false;
        }
        _enteredLive = false;
    }

    if (newFrame) {
        std::lock_guard<RealTimeScratchBuffer> guard(_rtBuffer);
        if (!_ringSized) {
            // Until the first bind the frame's own size stands in for the shown size.
            if (mediaSize.width <= 0 || mediaSize.height <= 0)
                mediaSize = {static_cast<double>(newFrame->width()), static_cast<double>(newFrame->height())};
            _rtBuffer.setCacheDimensions(mediaSize);
            _rtBuffer.setCacheSize(_cacheSize);
            _ringSized = true;
        }
        if (_appending) _rtBuffer.addBuffer(newFrame, captureTime);
        _latestFrame = std::move(newFrame);
    }
}

std::shared_ptr<PixelBuffer> DVScratchSource::retainedVideoPixelBuffer(uint64_t* frameNumber)
{
    bool live;
    double offset, mediaTime;
    {
        std::lock_guard<std::mutex> guard(_lockObject);
        live = _useLatestFrame;
        offset = _cacheTimeOffset;
        mediaTime = _timeSource.mediaRenderTime();
    }
    // The shown frame may change without a new grab, so every bind uploads.
    if (frameNumber) *frameNumber = 0;
    std::lock_guard<RealTimeScratchBuffer> guard(_rtBuffer);
    if (live) {
        _rtBuffer.getLatestBuffer();
        return _latestFrame;
    }
    return _rtBuffer.getBufferForTime(mediaTime + offset);
}

void DVScratchSource::mediaSizeChanged(Size size)
{
    std::lock_guard<RealTimeScratchBuffer> guard(_rtBuffer);
    _rtBuffer.setCacheDimensions(size);
}

}  // namespace prasket
