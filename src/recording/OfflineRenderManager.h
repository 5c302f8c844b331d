// OfflineRenderManager: renders a performance recording again, one frame per requested recording
// time, for movie export. For each time it puts the application's own decks and sampler channels
// into the state the recording holds (the media loaded, the media clocks), renders one frame at
// the export size through the application's single renderer into an offscreen framebuffer, with
// the renderer's output packed into 2vuy by RGBATo2yuvFilter, and reads the packed frame back into
// the caller's memory: at once (renderForTime), or through pixel-buffer objects while the next
// frames render (beginFrame, then takeFrame). Frames begun are drawn into two framebuffers in
// turn, and each one's read-back starts only once the next frame is drawn (or when it is taken),
// so that nothing waits for the rasteriser to finish it while the next frame is prepared.
//
// It never drops a frame for lack of decoded media: while a deck or sampler channel has not
// delivered its picture, renderForTime answers NO and the caller asks again for the same time,
// until the media delivers or 4 s have passed since it last did.
//
// The recorded overlays go to the application's overlay renderer: the image, text and
// composition overlays' settings every frame (each can be left out of the export by its switch),
// the picture, text and composition only when the recorded change differs from the one last
// applied. Every composition (on a deck or over the mix) gets its recorded automatic inputs and
// generated controls.
//
// Threads: everything runs on the one thread that drives the export (the main thread) while the
// display link is stopped, so the renderer, decks and sampler are used by this object alone. It
// takes no lock of its own. The decks and sampler channels arrive through OfflineMediaChannels,
// which the application implements over its deck and sampler managers.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recording/ExportFrameSource.h"
#include "render/Geometry.h"

namespace prasket {

class FrameReader;
class PixelBufferReader;
class GraphicChangeEvent;
class MediaSource;
class OffscreenTarget;
class OpenGLRenderer;
class OutputDataReader;
class OverlayRenderer;
class RenderAttributes;
class RenderContext;
class SupportedInputs;
class TextChangeEvent;
struct RenderChannelAttributes;

// The decks or the sampler channels lent to an export (main thread).
class OfflineMediaChannels {
public:
    virtual ~OfflineMediaChannels() = default;
    virtual uint32_t numChannels() const = 0;
    // The empty text when nothing is loaded.
    virtual std::string mediaPath(uint32_t channel) const = 0;
    // Loads the path on the channel; the empty path empties it.
    virtual void loadMedia(uint32_t channel, const std::string& path) = 0;
    virtual void ejectMedia(uint32_t channel) = 0;
    virtual std::shared_ptr<MediaSource> mediaSource(uint32_t channel) const = 0;
    // Whether the channel's source can be shown; completes an almost-ready one.
    virtual bool isMediaReady(uint32_t channel) = 0;
};

class OfflineRenderManager : public ExportFrameSource {
public:
    // Patience with a source that delivers no frame, and the waits that give it time. A threaded
    // source is given up to kThreadedSourceSleep per try, looked at every kThreadedSourcePoll so
    // that its first picture is not waited for longer than it takes to decode.
    static constexpr double kMediaPatience = 4.0;
    static constexpr double kThreadedSourceSleep = 0.1;
    static constexpr double kThreadedSourcePoll = 0.002;
    static constexpr int kReadyPolls = 1024;
    static constexpr double kReadyPollSleep = 0.001;

    // Builds the offscreen framebuffer of the packed rectangle on `context` (the context the
    // renderer and the media draw with during the export); null, with a log line, when it
    // cannot be made.
    static std::unique_ptr<OfflineRenderManager> create(std::shared_ptr<RenderContext> context, Rect exportRect,
                                                        Rect readerRect);
    ~OfflineRenderManager() override;
    OfflineRenderManager(const OfflineRenderManager&) = delete;
    OfflineRenderManager& operator=(const OfflineRenderManager&) = delete;

    // Lent objects, kept until changed; set before startWorking.
    void setDataReader(OutputDataReader* reader);
    void setDecks(OfflineMediaChannels* decks) { _decks = decks; }
    void setSampler(OfflineMediaChannels* sampler) { _sampler = sampler; }
    void setOpenGLRenderer(OpenGLRenderer* renderer) { _renderer = renderer; }
    // The application's overlay renderer, given to the renderer for the export; none draws no
    // overlays. The second argument answers the composition overlay's source (null for none).
    void setOverlayRenderer(std::shared_ptr<OverlayRenderer> overlays,
                            std::function<std::shared_ptr<MediaSource>()> compositionOverlaySource = {});
    // Whether the recorded image, text and composition overlays are drawn (all at first).
    void setImageOverlayEnabled(bool enabled) { _enableImageOverlay = enabled; }
    void setTextOverlayEnabled(bool enabled) { _enableTextOverlay = enabled; }
    void setQuartzCompositionOverlayEnabled(bool enabled) { _enableQuartzCompositionOverlay = enabled; }
    // Where the exported picture is shown while the export runs: the context that draws into the
    // preview (sharing objects with the export's context) and the size to draw at. Drawn after a
    // frame is read back, at most every kPreviewWait so that the preview does not slow the export;
    // no context shows nothing. Set before startWorking.
    static constexpr double kPreviewWait = 0.25;
    void setPreview(std::shared_ptr<RenderContext> context, std::function<Size()> size);
    // The context every deck and sampler channel must create its sources with during the export.
    std::shared_ptr<RenderContext> glContext() const;

    void setEnableFrameBlending(bool enabled) { _enableFrameBlending = enabled; }
    void setScalingMethod(int32_t method) { _scalingMethod = method; }
    // Only the arrangements whose whole picture the packing filter sees can be exported: the mix,
    // deck A or deck B. Any other is refused (answers NO) and the arrangement stays as it was.
    static bool isExportableArrangement(uint32_t arrangement);
    bool setOutputArrangement(uint32_t arrangement);
    void setExportStartTime(double startTime, double endTime);

    // For the tests: the clock and the sleep of the retry rule.
    void setClock(std::function<double()> now, std::function<void(double)> sleep);

    void startWorking();
    void stopWorking();

    // ExportFrameSource.
    bool isTimeValid(double time) const override;
    void resetForNewPass() override;
    bool renderForTime(double time, uint8_t* imageBuffer) override;
    static constexpr int kReadBackDepth = 2;
    int framesInFlight() const override { return kReadBackDepth; }
    bool beginFrame(double time) override;
    bool takeFrame(uint8_t* imageBuffer) override;
    bool shouldStop() const override { return _shouldStop; }
    double progress() const override { return _progress; }

    // The recorded media that played in the exported range and could not be loaded (missing or
    // unreadable files), each once, in the order met: the movie shows empty decks or pads where
    // they played. A deck's file counts from the time the deck held it, a pad's only from a time
    // the pad was shown (pressed): a pad's file that was never pressed leaves nothing out.
    const std::vector<std::string>& unloadableMedia() const { return _unloadableMedia; }

    // Feeds the automatic inputs of a composition source on `channel` from the recorded records.
    static void updateSourceInputs(MediaSource* source, uint32_t channel, const RenderChannelAttributes* own,
                                   const RenderChannelAttributes* opposite, const SupportedInputs* inputs);
    // Sets the generated controls of a composition source on `channel` (the decks, then the
    // output's composition overlay) to those recorded while the composition loaded at the time
    // was loaded; nothing for another kind of source or when none were recorded.
    void updateQCInputs(double time, uint32_t channel, MediaSource* source);

private:
    OfflineRenderManager(std::shared_ptr<OffscreenTarget> target, Rect exportRect, Rect readerRect,
                         std::unique_ptr<FrameReader> frameReader);

    // Loads the recorded path where it differs from the loaded one; false for no change.
    void loadRecordedMedia(OfflineMediaChannels& channels, uint32_t channel, const std::string& path, bool sampler);
    // Puts the recorded state of the time into the decks, the sampler and the overlays and renders
    // it into the offscreen framebuffer; NO while a source has not delivered (ask again).
    bool renderFrame(double time);
    bool hasFailedToLoad(const std::string& path) const;
    void noteUnloadable(const std::string& path);
    // The retry rule for one waiting channel; true when the frame must be asked for again.
    bool mustWait(double& lastFrameReturnedTime, MediaSource* source, double now);
    // Gives a threaded source's decode thread time: kThreadedSourceSleep, or less when its picture
    // arrives sooner.
    void waitForPicture(MediaSource& source);
    // A frame begun and not taken: the framebuffer it was drawn into, whether its read-back has
    // started and whether starting it failed.
    struct FrameInFlight {
        int framebuffer;
        bool reading;
        bool failed;
    };
    // Starts the read-back of every frame in flight, or of the one, unless it has started.
    void startReadBacks();
    void startReadBack(FrameInFlight& frame);
    // Draws the picture just rendered into the preview when the last one is old enough.
    void showPreview();
    // Puts the recorded overlays of the time into the overlay renderer.
    void applyRecordedOverlays(double time, const RenderAttributes& attributes, const SupportedInputs* inputs);

    std::shared_ptr<OffscreenTarget> _target;
    Rect _exportRect;
    Rect _readerRect;
    std::unique_ptr<FrameReader> _frameReader;
    std::unique_ptr<PixelBufferReader> _pixelBufferReader;  // made with the first frame begun
    std::deque<FrameInFlight> _inFlight;                    // oldest first

    OutputDataReader* _reader = nullptr;
    OfflineMediaChannels* _decks = nullptr;
    OfflineMediaChannels* _sampler = nullptr;
    OpenGLRenderer* _renderer = nullptr;
    std::shared_ptr<OverlayRenderer> _overlayRenderer;
    std::function<std::shared_ptr<MediaSource>()> _compositionOverlaySource;
    // The changes last applied (owned by the reader); none after a new pass.
    const GraphicChangeEvent* _lastGraphicChangeEvent = nullptr;
    const TextChangeEvent* _lastTextChangeEvent = nullptr;
    bool _enableImageOverlay = true;
    bool _enableTextOverlay = true;
    bool _enableQuartzCompositionOverlay = true;

    std::vector<double> _lastFrameReturnedTime;
    std::vector<double> _lastSampleFrameReturnedTime;  // empty until the first frame of a pass
    bool _enableFrameBlending = true;
    int32_t _scalingMethod = 0;
    uint32_t _outputArrangement = 0;
    bool _shouldStop = false;
    std::vector<std::string> _failedMedia;      // every recorded path whose load failed
    std::vector<std::string> _unloadableMedia;  // those of them that played
    double _progress = 0.0;
    double _exportStartTime = 0.0;
    double _exportEndTime = 1.0;
    bool _working = false;
    std::shared_ptr<RenderContext> _previousContext;  // the renderer's, given back at the end
    // The live previews' contexts (decks, then the mix), given back at the end with it.
    std::array<std::shared_ptr<RenderContext>, 3> _previousPreviews;
    std::shared_ptr<RenderContext> _previewContext;
    std::function<Size()> _previewSize;
    double _lastPreviewTime = -1.0;  // none yet
    std::function<double()> _now;
    std::function<void(double)> _sleep;
};

}  // namespace prasket
