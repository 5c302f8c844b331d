/*
 * Runs a live camera as a media source. create starts a capture thread that opens the grabber and
 * keeps it idling, while bindFrame takes the newest frame and uploads it when its number is new.
 * Subclasses hook in at three points: the work after each idle, the choice of the frame to show,
 * and the news of a changed frame size. prepareForEject ends the loop for good, since nothing sets
 * the run flag again.
 */
#include "media/DVInputSource.h"

#include <chrono>

#include "core/DebugLogger.h"
#include "render/OpenGLTextureRangeKit.h"
#include "render/PixelBuffer.h"

namespace prasket {

namespace {

const MediaSourceClassFor<DVInputSource> dvInputClass("DVInputSource");

// Pause between passes while there is no camera to block on.
constexpr auto kIdlePeriod = std::chrono::microseconds(1000000 / 120);

}  // namespace

void DVInputSource::load()
{
    static std::once_flag once;
    std::call_once(once, [] { MediaSource::registerMediaSourceClass(&dvInputClass); });
}

const MediaSourceClass& DVInputSource::mediaSourceClass()
{
    return dvInputClass;
}

std::shared_ptr<MediaSource> DVInputSource::create(const std::string&, RenderContext*, Size, uint32_t)
{
    std::shared_ptr<DVInputSource> source(new DVInputSource);
    // The thread calls the virtual capturePass, so it starts only after the constructors have
    // finished.
    source->startCapture();
    return source;
}

DVInputSource::DVInputSource() = default;

DVInputSource::~DVInputSource()
{
    // Subclasses stop the thread in their own destructor, before their part is gone; this is
    // for a plain camera source.
    prepareForEject();
}

void DVInputSource::startCapture()
{
    // Set before the thread exists; set afterwards, it could overwrite the false that a quickly
    // ending thread stores.
    _isThreadRunning.store(true);
    _thread = std::thread([this] { captureInThreadMethod(); });
}

void DVInputSource::captureInThreadMethod()
{
    bool grabbing = false;
    switch (_grabber.open(VideoCapture::defaultInput())) {
        case VideoCapture::OpenResult::NoInputFormat:
            addWarning(kCameraWarningNoGrabber);
            break;
        case VideoCapture::OpenResult::NoVideoChannel:
            addWarning(kCameraWarningNoVideoChannel);
            break;
        case VideoCapture::OpenResult::Opened: {
            std::lock_guard<std::mutex> guard(_lockObject);
            _size = _grabber.sourceSize();
            grabbing = true;
            break;
        }
    }
    // Reached after a failed open as well: a source without a camera still becomes ready and
    // carries its warning.
    _isReady.store(true, std::memory_order_release);

    while (_shouldThreadRun.load()) {
        // Each idle waits for the camera at most briefly, which paces the loop; it is not done
        // under the object lock, so the render thread never waits for the device.
        if (grabbing && !_grabber.idle()) {
            grabbing = false;
            // An idle that fails during eject is not reported as a lost camera, because
            // prepareForEject clears this flag before it stops the grabber.
            if (_shouldThreadRun.load()) {
                // The camera went away (unplugged, or its stream ended): the last frame stays.
                DebugLogger::logMessage(std::string("Live camera input ended"));
                addWarning(kCameraWarningNoVideoChannel);
            }
        }
        // Runs on even without a camera, so a subclass can still follow the deck's clock; the
        // sleep of 8333 microseconds then paces the loop.
        capturePass();
        if (!grabbing) std::this_thread::sleep_for(kIdlePeriod);
    }
    _grabber.close();
    _isThreadRunning.store(false);
}

void DVInputSource::addWarning(uint32_t code)
{
    _warningCode.store(code);
    _warningDisplayed.store(false);
    // Stored last, so a reader that sees the first warning announced also finds its code. A later
    // warning replaces the earlier code.
    _hasWarning.store(true);
}

std::string DVInputSource::warningString()
{
    switch (_warningCode.load()) {
        case kCameraWarningNoGrabber:
            return "Error: Failed to allocate Sequence Grabber.";
        case kCameraWarningNoVideoChannel:
            return "Error: Failed to create a video channel.  Check your video device connections and try again.";
        default:
            return "Unknown Error";
    }
}

void DVInputSource::setMediaTime(double mediaTime, int mediaTimeLogic, double systemTime, int systemTimeLogic,
                                 double externalVelocity)
{
    // DVScratchSource reads this clock on the capture thread under the same lock.
    std::lock_guard<std::mutex> guard(_lockObject);
    _timeSource.setMediaTime(mediaTime, mediaTimeLogic, systemTime, systemTimeLogic);
    _timeSource.setExternalVelocity(externalVelocity);
}

std::shared_ptr<PixelBuffer> DVInputSource::retainedVideoPixelBuffer(uint64_t* frameNumber)
{
    auto frame = _grabber.newestFrame(frameNumber);
    if (frame) {
        std::lock_guard<std::mutex> guard(_lockObject);
        // _size follows the newest frame fetched, while _mediaSize changes only when a frame is
        // bound.
        _size = {static_cast<double>(frame->width()), static_cast<double>(frame->height())};
    }
    return frame;
}

unsigned DVInputSource::prepareFrames(unsigned)
{
    uint64_t number = 0;
    // Only tells whether a frame exists. The frame is let go at once, and bindFrame fetches again,
    // possibly a newer one.
    return retainedVideoPixelBuffer(&number) ? 1 : 0;
}

bool DVInputSource::bindFrame(unsigned frameOffset)
{
    if (frameOffset != 0) return false;
    uint64_t number = 0;
    const auto frame = retainedVideoPixelBuffer(&number);
    if (!frame) return false;
    Size changedTo;
    bool changed = false;
    {
        std::lock_guard<std::mutex> guard(_lockObject);
        if (frame->width() != static_cast<int>(_mediaSize.width) ||
            frame->height() != static_cast<int>(_mediaSize.height)) {
            logCaptureSizeChange(_mediaSize, frame->width(), frame->height());
            _mediaSize = {static_cast<double>(frame->width()), static_cast<double>(frame->height())};
            changedTo = _mediaSize;
            changed = true;
        }
    }
    // Done after the object lock is released, because DVScratchSource takes its ring lock in
    // mediaSizeChanged and the two are not to be held together. If frames go from 640 by 480 to
    // 1280 by 720, the old textures are dropped here and new ones are built below.
    if (changed) {
        _textureRangeKit.reset();
        mediaSizeChanged(changedTo);
    }
    if (!_textureRangeKit) {
        _textureRangeKit = std::make_unique<OpenGLTextureRangeKit>(*frame);
        // Dropping the failed kit lets the next bind try again.
        if (!_textureRangeKit->attributes()) {
            _textureRangeKit.reset();
            return false;
        }
        // Forces an upload into the new textures: frame 57 differs from 0 and is uploaded, and a
        // second bind of frame 57 skips the upload.
        _frameNumber = 0;
    }
    // A frame is uploaded once; a number of 0 means the frame changes without being grabbed
    // (the scratch ring), so it is uploaded every time.
    if (number == 0 || number != _frameNumber) {
        _textureRangeKit->update(*frame, 0);
        _frameNumber = number;
    }
    _textureRangeKit->bind();
    return true;
}

void DVInputSource::unbindFrame(unsigned frameOffset)
{
    if (frameOffset == 0 && _textureRangeKit) _textureRangeKit->unbind();
}

void DVInputSource::prepareForEject()
{
    // The flag goes down before the grabber is stopped, so the loop finds it cleared when its idle
    // returns.
    _shouldThreadRun.store(false);
    _grabber.requestStop();
    if (_thread.joinable()) _thread.join();
}

void DVInputSource::openGLDealloc()
{
    _textureRangeKit.reset();
}

Size DVInputSource::size()
{
    std::lock_guard<std::mutex> guard(_lockObject);
    return _size;
}

Size DVInputSource::mediaSize()
{
    std::lock_guard<std::mutex> guard(_lockObject);
    return _mediaSize;
}

}  // namespace prasket
