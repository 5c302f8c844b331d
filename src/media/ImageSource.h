// The media source for still pictures and animated GIFs. A still picture becomes one texture,
// uploaded once. An animated GIF keeps every frame in memory; its clock runs over the sum of the
// frame times and the frame whose span holds the render time is uploaded when it changes. A GIF
// that states a delay in the graphic-control extension before its first image plays every frame
// for that delay (1/60 s for a delay of 0); otherwise each frame keeps the duration the decoder
// reports for it.
//
// Loading (the factory, on the thread the deck loads on) decodes the whole file; afterwards the
// frames are only read, so the display-link thread needs no lock to upload them.
#pragma once

#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "media/MediaSource.h"
#include "media/PictureTexture.h"
#include "media/TimeSource.h"

namespace prasket {

class ImageSource : public MediaSource {
public:
    // The class-load hook: registers the class once. Call at start-up after the camera source.
    static void load();
    static const MediaSourceClass& mediaSourceClass();
    // Every picture type the image decoder reads, lower case.
    static std::vector<std::string> supportedFileExtensions();
    // The picture (its first frame), BGRA; null when it cannot be read.
    static std::shared_ptr<PixelBuffer> createPreviewImageForFile(const std::string& path);
    static std::shared_ptr<MediaSource> create(const std::string& path, RenderContext* openGLContext, Size size,
                                               uint32_t videoMemory);
    // The loaded source, or null when the file is no readable picture.
    static std::shared_ptr<ImageSource> sourceWithFile(const std::string& path);
    // Why a picture that the reader knows cannot be opened, when it can tell (a picture too
    // large for the reader's memory limit); empty otherwise.
    static std::string whyUnreadable(const std::string& path);

    bool areImagesAvailableNow() override { return true; }
    void setMediaTime(double mediaTime, int mediaTimeLogic, double systemTime, int systemTimeLogic,
                      double externalVelocity) override;
    unsigned prepareFrames(unsigned framesWanted) override;
    bool bindFrame(unsigned frameOffset) override;
    void unbindFrame(unsigned frameOffset) override;
    bool hasAlpha() override { return _hasAlpha; }
    uint64_t frameNumber() override { return 1; }
    void completeLoad() override {}
    void openGLDealloc() override;
    TimeSource* timeSource() override { return &_timeSource; }
    Size size() override { return _size; }
    std::string path() override { return _path; }

    // The frame for the clock's render time: the first whose span holds it; 0 past the end.
    int frameForTime() const;
    int numFrames() const { return static_cast<int>(_frames.size()); }
    const std::vector<float>& frameTimes() const { return _frameTimes; }
    // The frame last uploaded.
    int currentFrame() const { return _currentFrame; }

private:
    explicit ImageSource(std::string path) : _path(std::move(path)) {}
    bool loadFile();

    std::string _path;
    Size _size;
    TimeSource _timeSource;
    // 8-bit RGBA, first row at the top; one for a still picture.
    std::vector<QImage> _frames;
    std::vector<float> _frameTimes;
    int _currentFrame = 0;
    PictureTexture _texture;
    bool _hasAlpha = false;
};

}  // namespace prasket
