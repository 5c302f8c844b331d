// FrameLoop: one output frame of the program, and the hand-over of media sources between the
// decks, the sampler and the renderer. The application's display-link callback calls
// renderGL() once per refresh; it runs the mixer half (FrameMixer), fills the frame's records,
// prepares the decks' and the sampler's sources, calls the renderer, serves the output plug-in,
// the recorder, the previews and image capture, and finally creates the sources that must be
// created on the render thread.
//
// Threads and locks:
// - renderGL() runs on the display-link thread while the caller holds the display lock. It never
//   waits for the main thread or the disk: thumbnails are written by the ThumbnailWriter's own
//   thread. The frame's records are kept from frame to frame and reused unless the recorder
//   still holds them.
// - The hand-over operations run on the main thread. They change _sources, the sampler's
//   buffered sources and the renderer's per-channel state only under the display lock, so a
//   frame sees the old state or the new one whole. Per-media effect settings are saved before
//   taking the lock and loaded after releasing it.
// - The output target (context, bounds, full-screen flag) is set on the main thread under the
//   display lock. Settings the main thread writes are atomics (RenderSettings, FrameSettings).
// - _variableLock guards the song strings; _imageCaptureLock the capture requests and results.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/FrameMixer.h"
#include "app/RecordedStateChanges.h"
#include "app/ThumbnailWriter.h"
#include "render/Geometry.h"
#include "render/SupportedInputs.h"

namespace prasket {

class Deck;
class DeckManager;
class MediaSource;
class OpenGLRenderer;
class OutputMathController;
class RenderAttributes;
class RenderContext;
class RenderSampleAttributes;
class RendererAdvancedOutput;
class RenderSampleChannelAttributes;
class RenderSampleChannelsAttributes;
struct RenderChannelAttributes;

namespace platform {
class DisplayLock;
}

// Output settings from the preferences, written by the main thread and read once per frame.
struct RenderSettings {
    std::atomic<uint32_t> outputArrangement{0};
    std::atomic<bool> enableAntiAliasing{false};
    std::atomic<bool> outputEnableColorCorrection{false};
    std::atomic<double> outputBrightness{1.0};
    std::atomic<double> outputContrast{1.0};
    std::atomic<double> outputSaturation{1.0};
    std::atomic<bool> outputFlipHorizontal{false};
    std::atomic<bool> outputFlipVertical{false};
    std::atomic<bool> enableFrameBlending{false};
    std::atomic<uint32_t> previewUpdateRateTag{0};  // previews every (tag + 1)th frame
    std::atomic<bool> displayDebugBuffers{false};
    std::atomic<bool> viewChanging{false};  // the output view is being resized live
    std::atomic<bool> outputExposed{true};  // the output view can be drawn into
    // Frames keep the mix's picture for a reader on the main thread (a still of the output),
    // even when nothing on the frame thread reads it.
    std::atomic<bool> keepMixPicture{false};
};

// What the frame loop renders with; set at launch and cleared at quit (not owned).
struct FrameLoopParts {
    MixerParts mixer;
    OpenGLRenderer* renderer = nullptr;
    OutputMathController* outputMath = nullptr;
    platform::DisplayLock* displayLock = nullptr;
    // The root context, made current on the main thread to free a source's GL objects.
    RenderContext* mainThreadContext = nullptr;
};

class FrameLoop {
public:
    FrameLoop();
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    void setParts(const FrameLoopParts& parts);
    FrameSettings& settings() { return _settings; }
    RenderSettings& renderSettings() { return _renderSettings; }
    FrameMixer& mixer() { return _mixer; }
    ThumbnailWriter& thumbnailWriter() { return _thumbnailWriter; }

    // Main thread, under the display lock: where the frame is drawn and the view's size.
    void setOutputTarget(std::shared_ptr<RenderContext> context, Size bounds);
    void setOutputBounds(Size bounds) { _bounds = bounds; }

    // --- The frame (display-link thread, display lock held) ---
    void renderGL(const platform::DisplayLinkTimeStamp& output, const platform::DisplayLinkTimeStamp& now,
                  double secondsNow);
    // The mixer state of the last frame, for tests and the information window.
    const MixerFrame& lastMixerFrame() const { return _frame; }
    RenderAttributes* lastRenderAttributes() const { return _renderAttributes.get(); }
    uint64_t framesRendered() const { return _framesRendered.load(); }
    // The opacity the output window takes in full screen, as the last frame's transition and
    // mix ask (any thread; the main thread applies it to the window).
    float outputOpacity() const { return _outputOpacity.load(); }
    static float outputOpacityFor(const MixerFrame& frame);

    // --- Media hand-over (main thread) ---
    // A deck's complete-load and eject actions; `deck` is 0 (A) or 1 (B).
    void takeMediaSource(unsigned deck, Deck& sender);
    void beginLoadingMediaSource(unsigned deck, Deck& sender);
    // The same for sampler channel `channel`.
    void takeSamplerChannel(unsigned channel);
    void beginLoadingSamplerChannel(unsigned channel);
    // Frees the application's reference, with the root context current for the GL objects of a
    // source that is not one of those created on the render thread.
    void releaseSource(std::shared_ptr<MediaSource> source);
    // Deck 0's or 1's source as the renderer gets it; call under the display lock.
    const std::shared_ptr<MediaSource>& source(unsigned deck) const { return _sources[deck]; }

    // --- Song data (main thread writes under the lock) ---
    void setSongData(unsigned deck, SharedString title, SharedString artist, SharedString album);

    // --- Image capture (main thread) ---
    // Asks the frame loop to capture deck 0's or 1's next picture as thumbnail `name`.
    void requestImageCapture(unsigned deck, const std::string& name);
    // Whether the thumbnail was written since the last request.
    bool imageCaptured(unsigned deck);

    // --- Parts of the frame, public for the tests ---
    void prepareSource(MediaSource* source, RenderChannelAttributes* record);
    void prepareSamplerSource(MediaSource* source, RenderSampleChannelAttributes* record, unsigned channel);
    void updateSupportedInputsForMediaSource(MediaSource* source, unsigned channel, RenderChannelAttributes* records,
                                             SupportedInputs* inputs);
    // Advances the preview counter; answers whether the previews are drawn in this frame.
    bool stepPreviewCounter();

private:
    struct OutputGeometry {
        Size pipelineSize;
        int32_t scalingMethod = 3;
        RendererAdvancedOutput* advancedOutput = nullptr;  // the projection mapping, while it is on
    };

    OutputGeometry outputGeometry();
    // Whether something reads the mix's picture after the frame (the previews take theirs
    // during the frame, at their own size).
    bool mixIsRead();
    bool previewsAreShown();
    // Whether something reads the frame's other pictures or records (a recording, a thumbnail).
    bool picturesAreRead();
    void renewRecords(bool connected);
    void fillSupportedInputs();
    void fillChannelRecords(const OutputGeometry& geometry);
    void setUpRenderer(const OutputGeometry& geometry);
    void fillSequencerAndMixerFX(float mix);
    void prepareSampler();
    void queueToRecorder(const OutputGeometry& geometry);
    bool preparePreviews();
    void drawPreviews();
    void captureImages();
    void doDisplayThreadLoads();

    FrameSettings _settings;
    RenderSettings _renderSettings;
    FrameMixer _mixer;
    FrameLoopParts _parts;
    ThumbnailWriter _thumbnailWriter;

    // Written under the display lock.
    std::array<std::shared_ptr<MediaSource>, 2> _sources;
    RecordedStateChanges _recordedChanges;  // frame thread, under the recording lock
    std::shared_ptr<RenderContext> _outputContext;
    Size _bounds{320, 240};

    // Display-link thread only.
    MixerFrame _frame;
    OverlayFrame _overlays;
    std::shared_ptr<RenderAttributes> _renderAttributes;
    std::shared_ptr<SupportedInputs> _supportedInputs;  // null in frames without the DJ software
    std::shared_ptr<SupportedInputs> _supportedInputsStore;
    std::shared_ptr<RenderSampleAttributes> _sampleAttributes;
    std::shared_ptr<RenderSampleChannelsAttributes> _sampleChannels;
    uint32_t _previewLoop = 0;
    std::atomic<uint64_t> _framesRendered{0};
    std::atomic<float> _outputOpacity{1.0f};

    std::mutex _variableLock;
    std::array<SharedString, 2> _songName, _songArtist, _songAlbum;  // guarded by _variableLock

    std::mutex _imageCaptureLock;  // guards the four arrays below
    std::array<bool, 2> _bCaptureImage{};
    std::array<bool, 2> _bImageCaptured{};
    std::array<std::string, 2> _capturedImageString;
    std::array<uint64_t, 2> _captureRequest{};  // counts requests, so a late write of an old one is ignored
};

}  // namespace prasket
