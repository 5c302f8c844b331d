// The media source that plays a composition file (ISF, extension "fs") as a medium: each time
// the renderer asks for the current frame it renders the composition once, at the time of its
// media clock, into a buffer of its texture cache and hands that out as a rectangle texture.
// Decks, sampler channels, the composition overlay and the composition plug-ins all get it
// through the media-source factory.
//
// The well-known inputs the program feeds each frame (deck, mix, positions, velocities, tempo,
// beat, audio level and spectrum) reach the composition when it publishes an input of that name
// and of a fitting type: a number (float or long) for the numbers, audio or audioFFT for a
// spectrum. Texts (path, song data) have no ISF type and are never published. The deck pictures
// of the composition overlay arrive through its overlay face (a RenderCompositionOverlay whose
// inputs 11 and 12 are the image inputs "Image1" and "Image2"; the input indexes of the source
// itself are those of MediaSource). A composition that publishes any of these runs on the render time; one
// that publishes none runs on the deck's media time and so follows scratching and pitch.
//
// Threads: created and driven on the display-link thread (loadsInDisplayThread) with the
// renderer's GL context current, in which it draws; during a movie export, on the main thread
// with the export's context current, which the factory makes current when it finds none. The
// thumbnail is made on the thread that asks, in the preview context the application lends
// (setPreviewContext). It may be destroyed on any thread: where the context that made it is not
// current, its GL objects wait in the GLReleaseList for that context. Its size is set on the frame
// thread (the output's size follows the window) and read by the main thread too (the info
// window): `_sizeLock` guards that one value.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>

#include "composition/IsfRenderer.h"
#include "media/MediaSource.h"
#include "media/TimeSource.h"
#include "media/VideoTextureBuffer.h"
#include "render/OpenGLRendererStages.h"

namespace prasket {

class CompositionSource : public MediaSource {
public:
    // The class-load hook: registers the class once. Call at start-up after VideoSource::load.
    static void load();
    static const MediaSourceClass& mediaSourceClass();
    static std::vector<std::string> supportedFileExtensions() { return {"fs"}; }
    static bool loadsInDisplayThread() { return true; }
    // The context thumbnails are rendered in (made current for the call, then released); none
    // means no thumbnails. Set on the main thread before thumbnails are asked for.
    static void setPreviewContext(RenderContext* context);
    // A 640 x 480 picture of the composition at a random time from 1 to 58 s (BGRA); null when
    // the file cannot be played or there is no preview context.
    static std::shared_ptr<PixelBuffer> createPreviewImageForFile(const std::string& path);
    // The factory's initialiser: the composition built on the current GL context or, when none
    // is current, on `openGLContext` (made current for the call), or null (after a console line
    // with the reason).
    static std::shared_ptr<MediaSource> create(const std::string& path, RenderContext* openGLContext, Size size,
                                               uint32_t videoMemory);
    // The same on the current GL context, with the reason for a refusal in error (also when no
    // context is current).
    static std::shared_ptr<CompositionSource> open(const std::string& path, Size size, uint32_t videoMemory,
                                                   std::string* error);
    // Why the last create for the file made no source ("the composition could not be opened: "
    // and the first error found, e.g. a header comment never closed); empty once one was made.
    static std::string whyRefused(const std::string& path);
    // The key of a well-known input index; empty beyond the list.
    static const std::string& keyForSupportedInput(unsigned input);

    ~CompositionSource() override;

    // MediaSource.
    bool areImagesAvailableNow() override { return true; }
    void setMediaTime(double mediaTime, int mediaTimeLogic, double systemTime, int systemTimeLogic,
                      double externalVelocity) override;
    uint32_t prepareFrames(uint32_t framesWanted) override;
    bool textureInfo(TextureInfo* info, uint32_t frameOffset) override;
    bool bindFrame(uint32_t frameOffset) override;
    void unbindFrame(uint32_t frameOffset) override;
    void* getRenderer() override { return renderer.get(); }
    bool supportsInputs() override { return true; }
    bool hasInput(uint32_t input) override;
    bool hasSupportedInputs() override { return _hasSupportedInput; }
    void setInputToDouble(unsigned input, double value) override;
    void setInputToIndex(unsigned input, long index) override;
    void setInputToValue(unsigned input, const std::any& value) override;
    uint64_t frameNumber() override { return _frameNumber++; }
    void completeLoad() override {}
    void openGLDealloc() override;
    TimeSource* timeSource() override { return &_timeSource; }
    Size size() override;
    void setSize(Size size) override;
    std::string path() override { return _path; }

    // The face the composition overlay draws it through; lives as long as the source.
    RenderCompositionOverlay* overlay() { return &overlayFace; }

    // The runtime, for the parameter panels and the plug-ins; null after openGLDealloc.
    IsfRenderer* isfRenderer() const { return renderer.get(); }
    // Sets a published number input by name (the parameter panels, the plug-ins' keys).
    bool setNamedValue(const std::string& name, double value);
    // Sets a published image input by name.
    bool setNamedImage(const std::string& name, const IsfImage& image);
    bool publishes(const std::string& name) const;
    const VideoTextureBuffer* textureCache() const { return _videoTextureBuffer.get(); }

private:
    class OverlayFace : public RenderCompositionOverlay {
    public:
        explicit OverlayFace(CompositionSource& source) : source(source) {}
        bool hasInput(uint32_t input) override;
        void setInputImage(uint32_t input, const CompositionInputImage& image) override;
        void setMediaTime(double mediaTime, int mediaTimeLogic, double systemTime, int systemTimeLogic,
                          double externalVelocity) override
        {
            source.setMediaTime(mediaTime, mediaTimeLogic, systemTime, systemTimeLogic, externalVelocity);
        }
        uint32_t prepareFrames(uint32_t framesWanted) override { return source.prepareFrames(framesWanted); }
        bool textureInfo(TextureInfo* info, uint32_t frameOffset) override
        {
            return source.textureInfo(info, frameOffset);
        }
        bool bindFrame(uint32_t frameOffset) override { return source.bindFrame(frameOffset); }
        void unbindFrame(uint32_t frameOffset) override { source.unbindFrame(frameOffset); }
        Size size() override { return source.size(); }
        void setSize(Size size) override { source.setSize(size); }

    private:
        CompositionSource& source;
    };

    CompositionSource() : overlayFace(*this) {}
    static constexpr unsigned kNumWellKnownInputs = 21;

    uint64_t _frameNumber = 0;
    uint32_t _MBVideoMemory = 0;
    std::string _path;
    mutable std::mutex _sizeLock;
    Size _size;                        // under _sizeLock
    const void* _glContext = nullptr;  // the native context the GL objects were made in
    TimeSource _timeSource;
    std::unique_ptr<IsfRenderer> renderer;
    std::array<bool, kNumWellKnownInputs> _hasInput{};
    std::array<bool, 2> _hasImageInput{};
    bool _hasSupportedInput = false;
    std::unique_ptr<VideoTextureBuffer> _videoTextureBuffer;
    TextureInfo boundFrame{};
    OverlayFace overlayFace;
};

}  // namespace prasket
