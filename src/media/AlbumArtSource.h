// The media sources for audio files: the file's embedded cover art as a still picture, for as
// long as the file stays on the deck. Both kinds answer isAudioOnly, which tells the factory's
// callers that the file is audio. A file without a picture still gives a valid source that draws
// nothing.
//
// The picture is read through libavformat, which hands out an ID3v2 APIC frame of an mp3 and the
// iTunes `covr` item of an m4a alike as the stream's attached picture. The mp3 kind reads on a
// loader thread of its own; the m4a kind reads at once while it is created. The loader thread
// shares only the loaded picture with the source (shared ownership), so nothing it writes is
// freed under it; eject and the source's end join it (reading one tag is short), so that no
// loader outlives the program's libraries at quit.
#pragma once

#include <QImage>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "media/MediaSource.h"
#include "media/PictureTexture.h"
#include "media/TimeSource.h"

namespace prasket {

// The first attached picture of an audio file in texture form; null when there is none or it is
// no picture.
QImage coverArtOfFile(const std::string& path);

class AlbumArtSource : public MediaSource {
public:
    bool areImagesAvailableNow() override { return true; }
    void setMediaTime(double mediaTime, int mediaTimeLogic, double systemTime, int systemTimeLogic,
                      double externalVelocity) override;
    unsigned prepareFrames(unsigned framesWanted) override;
    bool bindFrame(unsigned frameOffset) override;
    void unbindFrame(unsigned frameOffset) override;
    uint64_t frameNumber() override { return 1; }
    void openGLDealloc() override;
    TimeSource* timeSource() override { return &_timeSource; }
    Size size() override;
    std::string path() override { return _path; }

    static bool isAudioOnly() { return true; }
    static std::shared_ptr<PixelBuffer> createPreviewImageForFile(const std::string& path);

protected:
    // What the loader hands over: the picture and its size, once known.
    struct Cover {
        std::mutex lock;
        QImage picture;
        std::atomic<bool> loaded{false};
    };

    explicit AlbumArtSource(std::string path);

    std::string _path;
    TimeSource _timeSource;
    std::shared_ptr<Cover> _cover;
    PictureTexture _texture;
};

class AlbumArtMP3Source : public AlbumArtSource {
public:
    static void load();
    static const MediaSourceClass& mediaSourceClass();
    static std::vector<std::string> supportedFileExtensions() { return {"mp3"}; }
    static std::shared_ptr<MediaSource> create(const std::string& path, RenderContext* openGLContext, Size size,
                                               uint32_t videoMemory);

    bool isMediaAlmostReady() override { return _cover->loaded.load(std::memory_order_acquire); }
    void completeLoad() override { _isReady = true; }
    bool isMediaReady() override { return _isReady; }
    void prepareForEject() override;
    void finishLoading() override { prepareForEject(); }  // the eject only waits for the loader
    ~AlbumArtMP3Source() override;

private:
    explicit AlbumArtMP3Source(std::string path);
    std::atomic<bool> _isReady{false};
    std::thread _loader;
};

class AlbumArtM4ASource : public AlbumArtSource {
public:
    static void load();
    static const MediaSourceClass& mediaSourceClass();
    static std::vector<std::string> supportedFileExtensions() { return {"m4a"}; }
    static std::shared_ptr<MediaSource> create(const std::string& path, RenderContext* openGLContext, Size size,
                                               uint32_t videoMemory);
    void completeLoad() override {}

private:
    explicit AlbumArtM4ASource(std::string path);
};

}  // namespace prasket
