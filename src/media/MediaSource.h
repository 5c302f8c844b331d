// The one interface behind which every kind of playable media sits (video files, compositions,
// images, cover art, live camera input), plus the process-wide registry of concrete source
// classes and the factory that picks one by the file's extension.
//
// Owners (decks, sampler channels) create a source through the factory and drive it: the main
// thread polls readiness, completes the load and ejects; the display-link thread steps the clock
// (setMediaTime), does the per-frame work and prepares and binds frames with the renderer's GL
// context current; the main-thread poll reads the warnings. A subclass that decodes or captures
// on a thread of its own guards its state with its own locks.
//
// A concrete class is described by a MediaSourceClass (the class operations: extensions,
// preview image, the initialiser) that the subclass registers from its class-load hook, before
// any other thread exists; afterwards the registry is only read, so it needs no lock.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/RenderSource.h"
#include "render/Geometry.h"
#include "render/TextureInfo.h"

namespace prasket {

class BeatGrid;
class BPMGrid;
class MediaBufferProtocol;
class MediaSource;
class PixelBuffer;
class PixelBufferAllocator;
class RenderContext;
class TimeSource;

// Indexes of the published inputs (the position of each name in supportedInputKeys).
enum MediaSourceInput : unsigned {
    kMediaInputPath = 0,
    kMediaInputDeck,
    kMediaInputMix,
    kMediaInputPosition1,
    kMediaInputPosition2,
    kMediaInputVelocity1,
    kMediaInputVelocity2,
    kMediaInputBPM1,
    kMediaInputBPM2,
    kMediaInputBeat1,
    kMediaInputBeat2,
    kMediaInputAudioLevel1,
    kMediaInputAudioLevel2,
    kMediaInputAudioSpectrum1,
    kMediaInputAudioSpectrum2,
    kMediaInputMediaTitle1,
    kMediaInputMediaTitle2,
    kMediaInputMediaAlbum1,
    kMediaInputMediaAlbum2,
    kMediaInputMediaArtist1,
    kMediaInputMediaArtist2,
};

// The class operations of one concrete source class. A subclass T registers the single
// instance of MediaSourceClassFor<T>, which forwards to T's static members.
class MediaSourceClass {
public:
    virtual ~MediaSourceClass() = default;
    virtual const char* name() const = 0;
    virtual std::vector<std::string> supportedFileExtensions() const = 0;
    // The file is audio and the picture is its cover art.
    virtual bool isAudioOnly() const = 0;
    // The source must be created and its GL objects freed on the display-link thread.
    virtual bool loadsInDisplayThread() const = 0;
    virtual std::vector<std::string> supportedInputKeys() const = 0;
    // A picture to make a thumbnail from (BGRA), or null.
    virtual std::shared_ptr<PixelBuffer> createPreviewImageForFile(const std::string& path) const = 0;
    // A new source for the file; null when it cannot be made.
    virtual std::shared_ptr<MediaSource> create(const std::string& path, RenderContext* openGLContext, Size size,
                                                uint32_t videoMemory) const = 0;
    // Why the last create for the file made no source, in the performer's words; empty when the
    // class keeps no reason or the last create made one.
    virtual std::string whyRefused(const std::string& /*path*/) const { return {}; }
};

// The renderer sees a source only through RenderSource, the part of this interface it calls.
class MediaSource : public RenderSource {
public:
    virtual ~MediaSource() = default;
    MediaSource(const MediaSource&) = delete;
    MediaSource& operator=(const MediaSource&) = delete;

    // --- Registry and factory ---
    // Appends the class unless it is null or already listed.
    static void registerMediaSourceClass(const MediaSourceClass* mediaSourceClass);
    // The registered classes in registration order.
    static const std::vector<const MediaSourceClass*>& registeredClasses();
    // The first class, in registration order, one of whose extensions equals the path's
    // extension ignoring case; null for an empty path or when none takes it.
    static const MediaSourceClass* _mediaSourceClassForFile(const std::string& path);
    static bool canCreateMediaSourceWithFile(const std::string& path);
    static bool isAudioOnlyFile(const std::string& path);
    static bool canLoadInMainThread(const std::string& path);
    // Why the file's class last made no source for it (MediaSourceClass::whyRefused); empty when
    // no class takes the path or the class keeps no reason.
    static std::string whyRefusedFile(const std::string& path);
    // A new source, or null when no class takes the path or its initialiser fails.
    static std::shared_ptr<MediaSource> mediaSourceWithFile(const std::string& path, RenderContext* openGLContext,
                                                            Size size, uint32_t videoMemory);
    static std::shared_ptr<PixelBuffer> previewImageForFile(const std::string& path);

    // --- Class-operation defaults that subclasses hide with their own static members ---
    static std::shared_ptr<PixelBuffer> createPreviewImageForFile(const std::string&) { return nullptr; }
    static bool isAudioOnly() { return false; }
    static bool loadsInDisplayThread() { return false; }
    static std::vector<std::string> supportedInputKeys();

    // --- Playback (display-link thread unless said otherwise) ---
    virtual bool areImagesAvailableNow() = 0;
    // Per-frame clock update, passed on to the source's TimeSource.
    virtual void setMediaTime(double mediaTime, int mediaTimeLogic, double systemTime, int systemTimeLogic,
                              double externalVelocity) = 0;
    virtual void doBufferedMediaWork() {}
    // Makes the current frame (offset 0) and, for 2, the next one ready; answers how many are.
    virtual unsigned prepareFrames(unsigned framesWanted) = 0;
    // The live frame's preparation: as prepareFrames, but while the decoder is behind the play
    // head a source may let the newest picture it has stand in (an export asks prepareFrames,
    // which holds out for the picture of the time).
    virtual unsigned prepareFramesWhileLive(unsigned framesWanted) { return prepareFrames(framesWanted); }
    // Binds that frame as the current texture on the calling thread's context.
    virtual bool bindFrame(unsigned frameOffset) = 0;
    virtual void unbindFrame(unsigned /*frameOffset*/) {}
    virtual bool textureInfo(TextureInfo* /*info*/, unsigned /*frameOffset*/) { return false; }
    virtual bool requiresClear() { return false; }
    virtual bool hasAlpha() { return false; }
    virtual bool isThreaded() { return false; }
    // The composition renderer behind the source, for the parameter panels.
    virtual void* getRenderer() { return nullptr; }
    virtual MediaBufferProtocol* mediaBuffer() { return nullptr; }

    virtual void setInputToDouble(unsigned /*input*/, double /*value*/) {}
    virtual void setInputToIndex(unsigned /*input*/, long /*index*/) {}
    virtual void setInputToValue(unsigned /*input*/, const std::any& /*value*/) {}
    virtual bool hasInput(unsigned /*input*/) { return false; }
    virtual bool hasSupportedInputs() { return false; }
    virtual bool supportsInputs() { return false; }

    // Number of the frame last shown.
    virtual uint64_t frameNumber() = 0;
    virtual bool supportsFrameBlending() { return false; }
    // Weight of frame 1 in the blend, 0..1.
    virtual double getFrameBlendingMix() { return 0.0; }
    virtual bool isMediaBuffered() { return false; }

    // --- Loading and eject (main thread unless said otherwise) ---
    virtual void completeLoad() = 0;
    virtual bool isMediaReady() { return true; }
    virtual bool isMediaAlmostReady() { return true; }
    // Why the file could not be opened, once the opening has ended (isMediaReady or
    // isMediaAlmostReady answered yes): "the file is not a video" and the like; empty when it
    // opened. An owner lets its playing source go only for a source that opened.
    virtual std::string openFailure() { return {}; }
    virtual void prepareForEject() {}
    // Waits for work that the load started on other threads (opening the file, reading a cover)
    // to end; the source stays loaded and usable. At quit, so that no load writes to the log late.
    virtual void finishLoading() {}
    // Frees GL objects; called with the shared GL context current.
    virtual void openGLDealloc() {}
    virtual void mainThreadDealloc() {}
    // The renderer lets the source go (display-link thread).
    virtual void displayThreadRelease() {}

    virtual TimeSource* timeSource() = 0;
    virtual BeatGrid* beatGrid() { return nullptr; }
    virtual BPMGrid* bpmGrid() { return nullptr; }
    // Beat position at the media time: media time x tempo / 60 (single precision); 0 for a
    // tempo not above 0 or without a clock.
    virtual float beat(float bpm);
    virtual double bpm() { return 120.0; }
    virtual void setCacheSize(long /*megabytes*/) {}
    virtual void setPixelBufferAllocator(std::shared_ptr<PixelBufferAllocator> /*allocator*/) {}

    // Picture size in pixels as drawn.
    virtual Size size() = 0;
    virtual Size mediaSize() { return size(); }
    virtual void setSize(Size /*size*/) {}
    virtual std::string path() { return {}; }

    // --- Warnings (main thread) ---
    virtual double warningLevel() { return 0.0; }
    virtual bool hasWarning() { return false; }
    virtual void setWarningDisplayed(bool /*displayed*/) {}
    virtual bool warningDisplayed() { return true; }
    virtual std::string warningString() { return "Unknown Error"; }

protected:
    MediaSource() = default;
};

// The beat at a time for a constant tempo: tempo / 60 x time in single precision, 0 when the
// tempo is not above 0.
float constantTempoBeat(double time, float bpm);

template <class T>
class MediaSourceClassFor final : public MediaSourceClass {
public:
    explicit MediaSourceClassFor(const char* className) : className_(className) {}
    const char* name() const override { return className_; }
    std::vector<std::string> supportedFileExtensions() const override { return T::supportedFileExtensions(); }
    bool isAudioOnly() const override { return T::isAudioOnly(); }
    bool loadsInDisplayThread() const override { return T::loadsInDisplayThread(); }
    std::vector<std::string> supportedInputKeys() const override { return T::supportedInputKeys(); }
    std::shared_ptr<PixelBuffer> createPreviewImageForFile(const std::string& path) const override
    {
        return T::createPreviewImageForFile(path);
    }
    std::shared_ptr<MediaSource> create(const std::string& path, RenderContext* openGLContext, Size size,
                                        uint32_t videoMemory) const override
    {
        return T::create(path, openGLContext, size, videoMemory);
    }
    std::string whyRefused(const std::string& path) const override
    {
        // Only the kinds that keep a reason have the member.
        if constexpr (requires { T::whyRefused(path); })
            return T::whyRefused(path);
        else
            return {};
    }

private:
    const char* className_;
};

}  // namespace prasket
