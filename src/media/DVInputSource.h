// The media source that shows a live camera on a deck, for the pseudo path extension
// "DVInputStream" (nothing is read from the path; the camera is VideoCapture's default input).
// A capture thread of its own opens the camera and grabs frames; the render thread takes the
// newest grabbed frame whenever it draws and never waits for the device.
//
// Threads: the capture thread opens, idles and closes the grabber; the render thread prepares
// and binds; the main thread reads warnings and ejects. The grabber hands its newest frame over
// under its own frame lock; the object lock guards the sizes. Eject (prepareForEject) stops the
// capture thread and joins it (reads never block for long), so nothing the thread uses is
// freed while it runs; the destructor does the same when eject was skipped.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "media/MediaSource.h"
#include "media/TimeSource.h"
#include "media/VideoCapture.h"

namespace prasket {

class OpenGLTextureRangeKit;

// Warning codes of the live camera sources.
enum : uint32_t {
    kCameraWarningNoGrabber = 1,
    kCameraWarningNoVideoChannel = 2,
};

class DVInputSource : public MediaSource {
public:
    static void load();
    static const MediaSourceClass& mediaSourceClass();
    static std::vector<std::string> supportedFileExtensions() { return {"DVInputStream"}; }
    static std::shared_ptr<MediaSource> create(const std::string& path, RenderContext* openGLContext, Size size,
                                               uint32_t videoMemory);

    ~DVInputSource() override;

    void lockObject() { _lockObject.lock(); }
    void unlockObject() { _lockObject.unlock(); }

    bool isMediaReady() override { return _isReady.load(std::memory_order_acquire); }
    bool isMediaAlmostReady() override { return false; }
    void completeLoad() override {}
    bool areImagesAvailableNow() override { return true; }
    void setMediaTime(double mediaTime, int mediaTimeLogic, double systemTime, int systemTimeLogic,
                      double externalVelocity) override;
    unsigned prepareFrames(unsigned framesWanted) override;
    bool bindFrame(unsigned frameOffset) override;
    void unbindFrame(unsigned frameOffset) override;
    uint64_t frameNumber() override { return 0; }
    void prepareForEject() override;
    void openGLDealloc() override;
    TimeSource* timeSource() override { return &_timeSource; }
    Size size() override;
    Size mediaSize() override;

    bool hasWarning() override { return _hasWarning.load(); }
    bool warningDisplayed() override { return _warningDisplayed.load(); }
    void setWarningDisplayed(bool displayed) override { _warningDisplayed.store(displayed); }
    std::string warningString() override;

    // The number of the newest grabbed frame; 0 before the first.
    uint64_t videoFrameNumber() const { return _grabber.frameCount(); }
    // Whether the capture thread is still inside its loop.
    bool isCapturing() const { return _isThreadRunning.load(); }

protected:
    DVInputSource();
    // Starts the capture thread; called once the object is complete.
    void startCapture();
    void addWarning(uint32_t code);
    // The frame to show and its number (the render thread releases it after the upload).
    virtual std::shared_ptr<PixelBuffer> retainedVideoPixelBuffer(uint64_t* frameNumber);
    // Work after each idle of the grabber on the capture thread (the scratch ring records here).
    virtual void capturePass() {}
    // Frame size changes are passed on by subclasses that keep frames of their own.
    virtual void mediaSizeChanged(Size /*size*/) {}

    std::mutex _lockObject;
    VideoCapture _grabber;
    TimeSource _timeSource;
    Size _size;
    Size _mediaSize;

private:
    void captureInThreadMethod();

    std::unique_ptr<OpenGLTextureRangeKit> _textureRangeKit;
    uint64_t _frameNumber = 0;
    std::thread _thread;
    std::atomic<bool> _isReady{false};
    std::atomic<bool> _isThreadRunning{false};
    std::atomic<bool> _shouldThreadRun{true};
    std::atomic<bool> _hasWarning{false};
    std::atomic<bool> _warningDisplayed{true};
    std::atomic<uint32_t> _warningCode{0};
};

}  // namespace prasket
