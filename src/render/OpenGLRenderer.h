// The renderer: composites every output frame on the GPU through a fixed pipeline of
// framebuffer stages, from the decks' and the sampler's media sources to the output view (or the
// advanced output, or the offline export's filter), and draws the previews and still captures.
//
// There is one renderer, made at start-up. It has no lock of its own: every operation runs on
// the thread that holds the display lock (the display-link thread inside a frame, the main
// thread during media hand-over, screen changes and export start and end, or the offline export
// while the display link is stopped), with the renderer's GL context current or made current by
// the frame.
//
// The middle of the pipeline (effects, transition units, overlays, anti-aliasing) is reached
// through OpenGLRendererStages; pictures are handed from stage to stage as framebuffers that
// belong to pipes (OpenGLPipes.h). GL objects live from frame to frame and are dropped only when
// the size, the media or the context changes, so that setters given the held value cost nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "render/FusedCrossfadeProgram.h"
#include "render/Geometry.h"
#include "render/OpenGLFBOKit.h"
#include "render/OpenGLPipes.h"
#include "render/OpenGLRendererPresenter.h"
#include "render/OpenGLRendererStages.h"
#include "render/OpenGLViewBase.h"
#include "render/PlaneConversionPrograms.h"
#include "render/RenderSource.h"
#include "render/TextureInfo.h"

namespace prasket {

class BorderFillAttributes;
class PluginGroup;
class QCPluginGroup;
class RenderAttributes;
class RenderSampleAttributes;
class RenderSampleChannelAttributes;
class RenderSampleChannelsAttributes;
class SupportedInputs;
struct RenderChannelAttributes;
struct RenderTransitionAttributes;

constexpr int kNumRenderChannels = 2;
constexpr int kNumSampleChannels = 8;
constexpr int kNumMixerFXSlots = 10;
constexpr int kNumSequencerRows = 8;

// Output arrangements: what the output shows.
enum : uint32_t {
    kOutputArrangementMix = 0,
    kOutputArrangementDecks = 1,        // deck A left half, deck B right half
    kOutputArrangementDecksAndMix = 2,  // deck A, the mix, deck B in three columns
    kOutputArrangementDeckA = 3,
    kOutputArrangementDeckB = 4,
};

// The picture-in-picture camera frame of one output frame, filled by the frame loop and freed after it.
struct PIPVideoInputData {
    RenderPIPInput* input = nullptr;
    double offsetX = 0.0;  // -1..1: moves by up to one framebuffer width
    double offsetY = 0.0;
    double scale = 1.0;    // size around the centre
    double opacity = 1.0;  // picture-in-picture opacity times the input's fade opacity
};

class OpenGLRenderer : public OpenGLViewBase {
public:
    OpenGLRenderer();
    ~OpenGLRenderer() override;

    // Life cycle and context.
    void resetForNewContext();
    void setOutputFilter(std::shared_ptr<RendererOutputFilter> filter) { _outputFilter = std::move(filter); }
    // The units and stages of the middle of the pipeline; null restores the pass-through defaults.
    // Set before the first frame or after resetForNewContext.
    void setStages(std::unique_ptr<OpenGLRendererStages> stages);
    OpenGLRendererStages& stages() { return *_stages; }

    // Sources and groups.
    void setMediaSource(std::shared_ptr<RenderSource> source, uint32_t channel);
    void setSampleSource(std::shared_ptr<RenderSource> source, uint32_t channel);
    void onLoad(uint32_t channel);
    void onSamplerChannelLoad(uint32_t channel);
    void setPluginGroupFX(std::shared_ptr<PluginGroup> group) { _pluginGroupFX = std::move(group); }
    void setPluginGroupTransitions(std::shared_ptr<PluginGroup> group) { _pluginGroupTransitions = std::move(group); }
    void setQCPluginGroupFX(std::shared_ptr<QCPluginGroup> group) { _qcPluginGroupFX = std::move(group); }
    void setQCPluginGroupTransitions(std::shared_ptr<QCPluginGroup> group)
    {
        _qcPluginGroupTransitions = std::move(group);
    }
    void setPluginGroupEdgeFX(std::shared_ptr<PluginGroup> group) { _pluginGroupEdgeFX = std::move(group); }
    const std::shared_ptr<PluginGroup>& pluginGroupFX() const { return _pluginGroupFX; }
    const std::shared_ptr<PluginGroup>& pluginGroupTransitions() const { return _pluginGroupTransitions; }
    const std::shared_ptr<QCPluginGroup>& qcPluginGroupFX() const { return _qcPluginGroupFX; }
    const std::shared_ptr<QCPluginGroup>& qcPluginGroupTransitions() const { return _qcPluginGroupTransitions; }
    const std::shared_ptr<PluginGroup>& pluginGroupEdgeFX() const { return _pluginGroupEdgeFX; }

    // Output configuration.
    void setEnableAntiAliasing(bool enabled) { _antialiasingEnabled = enabled; }
    void setOutputColorCorrection(bool enabled, double brightness, double contrast, double saturation);
    void setOutputIsFlippedHorizontal(bool horizontal, bool vertical);
    void setFrameOutput(bool frameOutput) { _frameOutput = frameOutput; }
    // Shortcuts that leave out a pass whose pixels a later draw replaces anyway (on unless told);
    // with them off every clear and pass runs, which gives the same picture more slowly.
    void setPassShortcutsEnabled(bool enabled) { _passShortcuts = enabled; }
    // After a frame's draws, before the swap: lets the decks' sources upload the pictures they
    // will show next while the GPU draws this frame (see RenderSource::uploadNextPicture), then
    // copies the view for the output preview when the mix went into it: the copy waits until the
    // mix is drawn, so the uploads go first.
    void uploadNextPictures();
    // Whether anything reads the mix's picture after the frame (previews, output plug-ins, the
    // export); the frame loop says so before each frame. While nothing does and the mix goes into
    // the view unchanged, the transition draws straight into the view (see transitionDrawsIntoView).
    void setMixPictureNeeded(bool needed) { _mixPictureNeeded = needed; }
    // Whether the previews are drawn after this frame (the frame loop says so before each frame,
    // with their sizes set). They do not keep the mix from going straight into the view: the one
    // pass from the planes then draws the output preview's picture at its own size too (a mix
    // drawn otherwise is copied from the view), and a deck whose picture goes into the mix from its
    // planes is drawn from them at its preview's size, all before the mix, so that the previews
    // need not wait for it.
    void setPreviewsShown(bool shown) { _previewsShown = shown; }
    // Whether a reader after the frame takes the decks' pictures (frameBufferObjectForSlot of a
    // deck): then each deck's effect is drawn into its pipe, never only into the transition's pass.
    void setDeckPicturesRead(bool read) { _deckPicturesRead = read; }
    void setScalingMethod(int32_t scalingMethod);
    void setOutputArrangement(uint32_t arrangement);
    void setOutputSize(Size size);
    Size pipelineSize() const { return _pipelineSize; }
    Size outputSize() const { return _outputSize; }
    int32_t scalingMethod() const { return _scalingMethod; }
    uint32_t outputArrangement() const { return _outputArrangement; }
    bool antialiasingEnabled() const { return _antialiasingEnabled; }
    bool colorCorrectionEnabled() const { return _colorCorrectionEnabled; }
    bool renderOverlaysInFBO() const { return _renderOverlaysInFBO; }
    Rect renderRect(uint32_t index, Rect outputRect) const;
    void newOutputBSCFilter();
    void renderSetup();

    // Frame buffers of the current frame.
    OpenGLFBOKit* channelFBO(uint32_t channel) const;
    OpenGLFBOKit* frameBufferObjectForChannel(uint32_t channel) const { return _currentChannelFBO[channel]; }
    // A slot's picture for a reader after the frame (0 and 1 the decks, 2 the mix); a deck whose
    // picture went into the mix straight from its planes has its pipe drawn first.
    OpenGLFBOKit* frameBufferObjectForSlot(uint32_t slot);
    OpenGLFBOKit* frameBufferObjectForMix(uint32_t) const { return _currentOutputFBO; }
    OpenGLFBOKit* outputFBO() const { return _currentOutputFBO; }
    TextureInfo* fillTextureInfoRef(TextureInfo* info, uint32_t channel) const;
    OpenGLFBOKit* sequencerOutputFBO() const;
    OpenGLFBOKit* mixerFXOutputFBO(uint32_t channel) const;

    // Pipes, for the stages (see OpenGLRendererStages). The references let a stage make or
    // drop the pipe in place.
    OpenGLInputPipe*& pipeInput(uint32_t channel) { return _pipeInputs[channel]; }
    OpenGLEffectPipe*& pipeEffect(uint32_t channel) { return _pipeEffects[channel]; }
    OpenGLEffectPipe*& pipeMixerFXEffect(uint32_t channel, uint32_t slot) { return _pipeMixerFXEffects[channel][slot]; }
    OpenGLTransitionPipe*& pipeTransition() { return _pipeTransition; }
    OpenGLEffectPipe*& pipeTransitionEffect() { return _pipeTransitionEffects[0]; }
    OpenGLEffectPipe*& pipeFXSequencerEffect(uint32_t row) { return _pipeFXSequencerEffects[row]; }
    OpenGLEffectPipe*& pipeFXSequencerMix() { return _pipeFXSequencerMix; }
    OpenGLInputPipe*& pipeSampleInput(uint32_t channel) { return _pipeSampleInputs[channel]; }
    OpenGLEffectPipe*& pipeSampleComposition(uint32_t channel) { return _pipeSampleComposition[channel]; }
    OpenGLEffectPipe*& pipeSampleFinalComposition() { return _pipeSampleFinalComposition; }
    const std::shared_ptr<RenderSource>& mediaSource(uint32_t channel) const { return _mediaSources[channel]; }
    const std::shared_ptr<RenderSource>& sampleSource(uint32_t channel) const { return _sampleSources[channel]; }

    // Previews and overlays.
    void setPreviewContext(std::shared_ptr<RenderContext> context, uint32_t channel);
    void setPreviewContextForMix(std::shared_ptr<RenderContext> context, uint32_t index);
    const std::shared_ptr<RenderContext>& previewContext(uint32_t channel) const
    {
        return _previewChannelContext[channel];
    }
    const std::shared_ptr<RenderContext>& previewContextForMix() const { return _previewMixContext; }
    void setPreviewSize(Size size, uint32_t channel) { _previewChannelSize[channel] = size; }
    void setPreviewSizeForMix(Size size, uint32_t) { _previewMixSize = size; }
    void setRenderOverlaysInFBO(bool inFBO) { _renderOverlaysInFBO = inFBO; }
    void addOverlayRenderer(std::shared_ptr<RenderOverlayRenderer> renderer);
    RenderOverlayRenderer* firstOverlayRenderer() const;
    const std::vector<std::shared_ptr<RenderOverlayRenderer>>& overlayRenderers() const { return _overlayRenderers; }
    bool requiresSupportedInputs() const { return true; }

    // Overlay routing, kept between frames for the overlay stages: where each overlay goes
    // (0 deck A, 1 deck B, 2 the mix) and the render time handed to the overlays.
    uint32_t _textOverlayChannel = 2;
    uint32_t _imageOverlayChannel = 2;
    uint32_t _quartzCompositionOverlayChannel = 2;
    double overlayRenderTime() const { return _overlayRenderTime; }

    // The frame.
    void renderAtTime(double renderTime, RenderAttributes* renderAttributes,
                      const RenderSampleAttributes* renderSampleAttributes,
                      const RenderSampleChannelsAttributes* renderSampleChannelsAttributes,
                      SupportedInputs* supportedInputs, RendererAdvancedOutput* advancedOutputController,
                      const BorderFillAttributes* borderFillAttributes, const PIPVideoInputData* pipVideoInputData);
    void renderBegin();
    void renderEnd() {}

    // Input stages (called by the frame; public for the stages that chain onto them).
    OpenGLFBOKit* renderChannelInput(int32_t channel, const RenderChannelAttributes* attributes,
                                     const BorderFillAttributes* borderFillAttributes);
    bool renderSampleChannelInput(int32_t channel, const RenderSampleChannelAttributes* sampleChannelAttributes);
    void renderPIP(const PIPVideoInputData* pip, OpenGLFBOKit* fbo);

    // Previews and capture, after the frame's pipeline.
    // `copySlot` (a deck, or kNumRenderChannels for the output preview) lets a picture drawn at the
    // preview's own size be copied in instead of drawn.
    void renderPreview(RenderContext* context, bool shouldFlushContext, Size size, const OpenGLFBOKit* fbo,
                       bool renderOverlay, RenderMediaBuffer* mediaSourceBuffer, int copySlot = -1);
    void renderPreviewChannel(uint32_t channel, bool shouldFlushContext, RenderMediaBuffer* mediaSourceBuffer);
    void renderPreviewMix(uint32_t index, bool shouldFlushContext);
    void renderPreviewOutput(uint32_t index);
    // Shows the previews on a thread of their own from now on (OpenGLRendererPresenter.h): each
    // frame then hands its preview pictures over with presentPreviews instead of drawing them with
    // renderPreviewChannel and renderPreviewMix. `surfaceLock` (may be null) is held while a
    // preview's window is drawn into. Between frames.
    void presentPreviewsApart(std::mutex* surfaceLock);
    const PreviewPresenter* previewPresenter() const { return _presenter.get(); }
    // Before a frame whose previews are drawn: each deck's decode buffer for its preview's
    // indicator, or null (held by the caller until the frame's previews are handed over).
    void setPreviewBuffers(const std::array<RenderMediaBuffer*, kNumRenderChannels>& buffers)
    {
        _previewBuffers = buffers;
    }
    // After the frame's swap: the previews' pictures of this frame at their own sizes, handed to
    // the presenter.
    void presentPreviews();
    // The deck's input picture scaled to the size, rows top-down, 4 bytes per pixel in the
    // order blue, green, red, alpha; empty when the deck has no input picture.
    struct CapturedImage {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> bgra;
        bool empty() const { return bgra.empty(); }
    };
    CapturedImage captureImage(uint32_t channel, Size size);

private:
    void disposeDeckPipes(uint32_t channel);
    void disposeMixPipes();
    void disposeAllPipes();
    Size pipelineSizeFor(Size outputSize, uint32_t arrangement) const;

    // Frame steps.
    void renderSamplerInputs(const RenderSampleChannelsAttributes* channels);
    void compositeSamplerOverDeck(const RenderSampleAttributes* sample, const RenderSampleChannelsAttributes* channels);
    void renderMixerFX(uint32_t channel, RenderChannelAttributes* attributes, double time);
    void renderTransitionStage(const RenderTransitionAttributes* transition);
    bool transitionDrawsIntoView(const RenderTransitionAttributes* transition, const RenderSampleAttributes* sample,
                                 const RenderSampleChannelsAttributes* channels, RendererAdvancedOutput* advanced,
                                 const PIPVideoInputData* pip);
    void renderTransitionIntoView(const RenderTransitionAttributes* transition);
    bool deckGoesStraightToMix(uint32_t channel, const RenderAttributes& attributes,
                               const RenderSampleAttributes* sample, const RenderSampleChannelsAttributes* channels,
                               const BorderFillAttributes& borderFill);
    bool samplerChannelShown(const RenderSampleChannelsAttributes* channels) const;
    bool bindFusedPlanes(uint32_t channel, uint32_t frameOffset, PicturePlanes& planes);
    FusedCrossfadeProgram::Deck planesDeck(RenderSource& source, Size target, const PicturePlanes& first,
                                           const PicturePlanes* next, float brightness, float blendShare) const;
    OpenGLFBOKit* skipChannelInput(uint32_t channel);
    bool mixIsWeightedSumOfDecks(const RenderTransitionAttributes& transition);
    bool renderFusedCrossfade(bool intoPipe);
    bool transitionTakesDecksFromPlanes(const RenderTransitionAttributes& transition);
    bool renderTransitionFromPlanes(const RenderTransitionAttributes* transition, bool intoPipe);
    // Which textures of each deck a one-pass program has bound.
    struct OnePassBindings {
        std::array<bool, kNumRenderChannels> planes{}, next{}, pipe{};
    };
    bool bindOnePassDecks(std::array<FusedCrossfadeProgram::Deck, kNumRenderChannels>& decks, OnePassBindings& bound,
                          bool noneAllowed);
    bool bindOnePassDeck(uint32_t channel, FusedCrossfadeProgram::Deck& deck, OnePassBindings& bound, bool noneAllowed);
    void unbindOnePassDecks(const OnePassBindings& bound);
    bool effectDrawnFromPlanes(const RenderChannelAttributes& deck);
    OpenGLFBOKit* renderChannelEffectFromPlanes(uint32_t channel, const RenderChannelAttributes* attributes);
    bool foldChannelEffect(uint32_t channel, const RenderChannelAttributes* attributes,
                           const RenderTransitionAttributes& transition);
    void unfoldEffect(uint32_t channel);
    OpenGLFBOKit* foldedEffectPreview(uint32_t channel);
    void endStagesFrame();
    std::array<const FoldedEffect*, kNumRenderChannels> foldedEffects() const
    {
        return {_effectFolded[0] ? &_foldedEffects[0] : nullptr, _effectFolded[1] ? &_foldedEffects[1] : nullptr};
    }
    bool transitionIsTheMix(const RenderTransitionAttributes* transition, const RenderSampleAttributes* sample,
                            const RenderSampleChannelsAttributes* channels, const PIPVideoInputData* pip);
    bool transitionPipeFromPlanes(const RenderTransitionAttributes* transition, const RenderSampleAttributes* sample,
                                  const RenderSampleChannelsAttributes* channels, const PIPVideoInputData* pip);
    void drawDefaultCrossfade(const TransitionRenderArgs& args, float mix);
    void renderTransitionEffectStage(const RenderTransitionAttributes* transition);
    void renderFXSequencerStage(const RenderTransitionAttributes* transition);
    void mixSequencerResult(OpenGLFBOKit* input, float sequencerMix);
    void renderAntialiasing();
    void renderOutputStage(RendererAdvancedOutput* advancedOutput);
    void renderOutputDeck(uint32_t channel);
    void renderOutputMix(RendererAdvancedOutput* advancedOutput);
    void renderFrameOutline();

    // Input stage steps.
    bool clearPipeIfNeeded(OpenGLInputPipe* pipe, RenderSource* source, uint8_t preparedFrames,
                           bool drawsOpaquePicture = false);
    OpenGLInputPipe* prepareDepthBuffers(uint32_t channel, const RenderChannelAttributes* attributes,
                                         bool& frameBlending);
    void drawDeckFrame(uint32_t channel, OpenGLFBOKit* fbo, RenderSource* source, float brightness, float blendMix,
                       const BorderFillAttributes* borderFill, bool shownPicture = false);
    bool drawBlendedPlanes(RenderSource& source, Size target, float brightness, float blendMix, bool shownPicture);
    // Draws a deck's pipe whose last picture went into the mix straight from its planes.
    void redrawStalePipe(uint32_t channel);
    bool bindDeckPicture(RenderSource* source, uint32_t frameOffset, bool& planes, Size target,
                         bool shownPicture = false);
    bool deckPixelOnPixel(RenderSource& source, Size picture, Size target) const;
    void unbindDeckPicture(RenderSource* source, uint32_t frameOffset, bool planes);
    bool drawsBorderFill(RenderSource& source, const BorderFillAttributes& borderFill);
    void drawBorderFill(uint32_t channel, const std::shared_ptr<RenderSource>& source, float brightness,
                        const BorderFillAttributes& borderFill);

    void drawPreviewQuad(const OpenGLFBOKit* fbo, Size source, Size preview);
    bool copyPreviewPicture(int slot, const OpenGLFBOKit* fbo, Size preview);
    Size previewPictureSize(Size preview) const;
    OpenGLFBOKit* previewFramebuffer(std::unique_ptr<OpenGLFBOKit>& fbo, Size preview);
    bool viewCopiesForMixPreview();
    void keepViewForMixPreview();
    void copyViewForMixPreview();
    bool fusedMixPreview(const std::array<FusedCrossfadeProgram::Deck, kNumRenderChannels>& decks);
    OpenGLFBOKit* deckPreviewFromPlanes(uint32_t channel, bool inFrame = false);
    void drawPreviewAtlas();
    // Viewport, scissor and a pixel projection of the rectangle of the bound framebuffer.
    static void drawOnlyInto(Rect picture);
    bool drawDeckPlanesInto(uint32_t channel, Rect picture);
    void drawFusedMixPreviewInto(Rect picture);
    void drawPreviewPicture(const OpenGLFBOKit* fbo, Size preview);
    void dropPreviewPictures();
    std::unique_ptr<OpenGLFBOKit>& mixPreviewFBO() { return _previewSets[size_t(_previewSet)].mix; }
    std::unique_ptr<OpenGLFBOKit>& deckPreviewFBO(uint32_t channel)
    {
        return _previewSets[size_t(_previewSet)].deck[channel];
    }

    std::array<OpenGLFBOKit*, kNumRenderChannels> _currentChannelFBO{};
    OpenGLFBOKit* _currentOutputFBO = nullptr;
    std::array<std::shared_ptr<RenderSource>, kNumRenderChannels> _mediaSources;
    std::array<OpenGLInputPipe*, kNumRenderChannels> _pipeInputs{};
    std::array<OpenGLEffectPipe*, kNumRenderChannels> _pipeEffects{};
    std::array<std::array<OpenGLEffectPipe*, kNumMixerFXSlots>, kNumRenderChannels> _pipeMixerFXEffects{};
    OpenGLTransitionPipe* _pipeTransition = nullptr;
    std::array<OpenGLEffectPipe*, 1> _pipeTransitionEffects{};
    std::array<OpenGLEffectPipe*, kNumSequencerRows> _pipeFXSequencerEffects{};
    OpenGLEffectPipe* _pipeFXSequencerMix = nullptr;
    std::array<std::shared_ptr<RenderSource>, kNumSampleChannels> _sampleSources;
    std::array<OpenGLInputPipe*, kNumSampleChannels> _pipeSampleInputs{};
    std::array<OpenGLEffectPipe*, kNumSampleChannels> _pipeSampleComposition{};
    OpenGLEffectPipe* _pipeSampleFinalComposition = nullptr;
    bool _antialiasingEnabled = true;
    std::unique_ptr<OpenGLFBOKit> _antialiasingFBO;
    std::unique_ptr<OpenGLRendererStages> _stages;
    std::shared_ptr<PluginGroup> _pluginGroupFX;
    std::shared_ptr<PluginGroup> _pluginGroupTransitions;
    std::shared_ptr<QCPluginGroup> _qcPluginGroupFX;
    std::shared_ptr<QCPluginGroup> _qcPluginGroupTransitions;
    std::shared_ptr<PluginGroup> _pluginGroupEdgeFX;
    std::unique_ptr<OutputColorFilter> _outputBSCFilter;
    std::unique_ptr<PlaneConversionPrograms> _planePrograms;  // made on first use
    std::unique_ptr<FusedCrossfadeProgram> _fusedCrossfade;   // made on first use
    // This frame: which decks go into the mix straight from their planes, and how.
    std::array<FusedCrossfadeProgram::Deck, kNumRenderChannels> _fusedDecks{};
    CrossfadeWeights _fusedWeights;
    std::array<bool, kNumRenderChannels> _fusedShownPicture{};  // no new picture: the one last shown
    std::array<float, kNumRenderChannels> _fusedBlendMix{};     // the next picture's blend mix, or 0
    // The decks whose effect draws their picture from their planes (their planes as _fusedDecks
    // gave them before the mix, where such a deck is a pipe).
    std::array<bool, kNumRenderChannels> _effectFromPlanes{};
    std::array<FusedCrossfadeProgram::Deck, kNumRenderChannels> _effectDecks{};
    // The decks whose effect went into the transition's pass from the planes instead of into their
    // effect pipes (left undrawn), as their units set the effects up, and with the frame's values.
    std::array<bool, kNumRenderChannels> _effectFolded{};
    std::array<FoldedEffect, kNumRenderChannels> _foldedEffects{};
    std::array<const RenderChannelAttributes*, kNumRenderChannels> _foldedAttributes{};
    bool _deckPicturesRead = false;
    // The transition drawn from the planes into the view this frame, which the output preview's
    // picture is drawn of after the swap (null: none); the stages' frame stays open until then.
    const RenderTransitionAttributes* _planesMixPreview = nullptr;
    bool _stagesFrameOpen = false;
    bool _colorCorrectionEnabled = false;
    double _brightness = 1.0;
    double _contrast = 1.0;
    double _saturation = 1.0;
    bool _flipHorizontal = false;
    bool _flipVertical = false;
    bool _frameOutput = false;
    bool _passShortcuts = true;
    bool _mixPictureNeeded = true;
    bool _previewsShown = false;
    // The previews' own pictures, at their sizes: the view copied for the output preview (valid
    // for the frame when kept), and the decks drawn from their planes. One set a frame; with
    // the previews shown apart, a set the presenter is not reading (only set 0 without it).
    // Shown apart, the three previews' whole pictures lie side by side in `atlas`.
    struct PreviewPictureSet {
        std::unique_ptr<OpenGLFBOKit> mix;
        std::array<std::unique_ptr<OpenGLFBOKit>, kNumRenderChannels> deck;
        std::unique_ptr<OpenGLFBOKit> atlas;
    };
    std::array<PreviewPictureSet, PreviewPresenter::kSets> _previewSets;
    int _previewSet = 0;
    std::unique_ptr<PreviewPresenter> _presenter;
    // Shown apart, the previews' pictures are drawn after the output's swap, so that the swap
    // does not wait for them in the rasteriser's queue: the one pass's output preview waits for
    // that (this frame).
    bool _fusedMixPreviewPending = false;
    // After the last previews' pass (null: none pending).
    GLsync _previewsRead = nullptr;
    PreviewPresenter::Pictures _previewPictures;
    std::array<RenderMediaBuffer*, kNumRenderChannels> _previewBuffers{};
    bool _mixPreviewKept = false;
    // The view the mix went into, to be copied for the output preview once the uploads are queued
    // (0: no copy pending).
    GLuint _mixPreviewView = 0;
    // The decks' previews drawn from their planes during this frame (null: not drawn).
    std::array<OpenGLFBOKit*, kNumRenderChannels> _deckPreviewDrawn{};
    bool _renderOverlaysInFBO = true;
    double _overlayRenderTime = 0.0;
    std::vector<std::shared_ptr<RenderOverlayRenderer>> _overlayRenderers;
    Size _pipelineSize{160.0, 180.0};
    Size _outputSize{160.0, 180.0};
    int32_t _scalingMethod = kScalingStretch;
    uint32_t _outputArrangement = kOutputArrangementMix;
    std::array<Size, kNumRenderChannels> _previewChannelSize{Size{160.0, 180.0}, Size{160.0, 180.0}};
    Size _previewMixSize{160.0, 180.0};
    std::array<std::shared_ptr<RenderContext>, kNumRenderChannels> _previewChannelContext;
    // Per preview (the decks', then the output's): a framebuffer made in its context to read the
    // picture copied into it (0: none made yet).
    std::array<GLuint, kNumRenderChannels + 1> _previewReadFramebuffer{};
    std::shared_ptr<RenderContext> _previewMixContext;
    std::shared_ptr<RendererOutputFilter> _outputFilter;
};

}  // namespace prasket
