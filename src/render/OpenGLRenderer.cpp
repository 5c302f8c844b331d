// The renderer as an object: set-up, tear-down, sources, output configuration and accessors.
// The frame itself is in OpenGLRendererFrame.cpp, the input stages in OpenGLRendererInput.cpp,
// the output stage in OpenGLRendererOutput.cpp and the previews in OpenGLRendererPreview.cpp.
#include "render/OpenGLRenderer.h"

#include <algorithm>
#include <cmath>

#include "render/InternalAssertion.h"

namespace prasket {

namespace {

// Takes the pointer by reference so that the field is null afterwards and a second disposal finds
// nothing to free. The dispose function is called for empty fields too, so it is also handed null.
template <typename Pipe, typename Dispose>
void disposeInto(Pipe*& field, Dispose dispose)
{
    dispose(field);
    field = nullptr;
}

// Setting the source already held does nothing, so a source still in use is not told to release
// its display-thread state. Otherwise the old source is released before it is replaced; passing
// null just empties the slot.
void releaseSource(std::shared_ptr<RenderSource>& held, std::shared_ptr<RenderSource> source)
{
    if (held == source) return;
    if (held) held->displayThreadRelease();
    held = std::move(source);
}

}  // namespace

OpenGLRenderer::OpenGLRenderer() : _stages(std::make_unique<OpenGLRendererStages>())
{
    _overlayRenderers.reserve(1);
}

// Pipes are held by raw pointers, so each one has to be disposed of explicitly here. Unlike
// resetForNewContext, this also lets go of the media and sample sources.
OpenGLRenderer::~OpenGLRenderer()
{
    // Its thread reads the preview pictures dropped below.
    _presenter.reset();
    for (uint32_t channel = 0; channel < kNumRenderChannels; ++channel) {
        releaseSource(_mediaSources[channel], nullptr);
        disposeDeckPipes(channel);
    }
    for (uint32_t channel = 0; channel < kNumSampleChannels; ++channel) {
        releaseSource(_sampleSources[channel], nullptr);
        disposeInto(_pipeSampleInputs[channel], DisposeInputPipe);
        disposeInto(_pipeSampleComposition[channel], DisposeEffectPipe);
    }
    disposeInto(_pipeSampleFinalComposition, DisposeEffectPipe);
    disposeMixPipes();
    _antialiasingFBO.reset();
    _stages->releaseUnits();
    _outputBSCFilter.reset();
    _planePrograms.reset();
    _fusedCrossfade.reset();
    dropPreviewPictures();
    _overlayRenderers.clear();
}

// The old units are released before their owner is replaced. Null installs a default object, so
// _stages stays non-null, which stages() relies on when it dereferences it unchecked.
void OpenGLRenderer::setStages(std::unique_ptr<OpenGLRendererStages> stages)
{
    if (_stages) _stages->releaseUnits();
    _stages = stages ? std::move(stages) : std::make_unique<OpenGLRendererStages>();
}

// _currentChannelFBO may point into these pipes, so a caller that goes on using the renderer must
// clear that entry as well, as onLoad does.
void OpenGLRenderer::disposeDeckPipes(uint32_t channel)
{
    disposeInto(_pipeInputs[channel], DisposeInputPipe);
    disposeInto(_pipeEffects[channel], DisposeEffectPipe);
    for (auto& pipe : _pipeMixerFXEffects[channel])
        disposeInto(pipe, DisposeEffectPipe);
}

// Drops the pipes from the transition onwards. _currentOutputFBO may point into them, so
// setOutputSize and resetForNewContext null it after this call.
void OpenGLRenderer::disposeMixPipes()
{
    disposeInto(_pipeTransition, DisposeTransitionPipe);
    disposeInto(_pipeTransitionEffects[0], DisposeEffectPipe);
    for (auto& pipe : _pipeFXSequencerEffects)
        disposeInto(pipe, DisposeEffectPipe);
    disposeInto(_pipeFXSequencerMix, DisposeEffectPipe);
}

void OpenGLRenderer::disposeAllPipes()
{
    for (uint32_t channel = 0; channel < kNumRenderChannels; ++channel)
        disposeDeckPipes(channel);
    for (uint32_t channel = 0; channel < kNumSampleChannels; ++channel) {
        disposeInto(_pipeSampleInputs[channel], DisposeInputPipe);
        disposeInto(_pipeSampleComposition[channel], DisposeEffectPipe);
    }
    disposeInto(_pipeSampleFinalComposition, DisposeEffectPipe);
    disposeMixPipes();
}

// Drops what was made in the old context but keeps the sources, sizes and settings. The output
// filter is not remade here; newOutputBSCFilter makes one when next called.
void OpenGLRenderer::resetForNewContext()
{
    disposeAllPipes();
    _antialiasingFBO.reset();
    _stages->releaseUnits();
    _outputBSCFilter.reset();
    _planePrograms.reset();
    _fusedCrossfade.reset();
    dropPreviewPictures();
    _mixPreviewKept = false;
    if (RenderOverlayRenderer* overlay = firstOverlayRenderer()) {
        overlay->setQuartzCompositionOverlayPath(std::nullopt, nullptr, nullptr, {80.0, 80.0});
        overlay->reset();
    }
    // The current pictures pointed into the pipes just dropped.
    _currentChannelFBO = {};
    _currentOutputFBO = nullptr;
}

void OpenGLRenderer::setMediaSource(std::shared_ptr<RenderSource> source, uint32_t channel)
{
    if (channel >= kNumRenderChannels)
        failInternalAssertion("OpenGLRenderer::setMediaSource", "Channel out of range in setMediaSource");
    releaseSource(_mediaSources[channel], std::move(source));
}

void OpenGLRenderer::setSampleSource(std::shared_ptr<RenderSource> source, uint32_t channel)
{
    if (channel >= kNumSampleChannels)
        failInternalAssertion("OpenGLRenderer::setSampleSource", "Channel out of range in setSampleSource");
    releaseSource(_sampleSources[channel], std::move(source));
}

// Discards the deck's pipes along with the pointer to its current picture, so channelFBO returns
// null for the deck until a new picture is set.
void OpenGLRenderer::onLoad(uint32_t channel)
{
    if (channel >= kNumRenderChannels)
        failInternalAssertion("OpenGLRenderer::onLoad", "Channel out of range in onLoad");
    disposeDeckPipes(channel);
    _currentChannelFBO[channel] = nullptr;
}

// The final composition is shared by all sampler channels, so a load on any one of them drops it.
// The channel indexes the arrays directly and must be below kNumSampleChannels.
void OpenGLRenderer::onSamplerChannelLoad(uint32_t channel)
{
    disposeInto(_pipeSampleInputs[channel], DisposeInputPipe);
    disposeInto(_pipeSampleComposition[channel], DisposeEffectPipe);
    disposeInto(_pipeSampleFinalComposition, DisposeEffectPipe);
}

void OpenGLRenderer::setOutputColorCorrection(bool enabled, double brightness, double contrast, double saturation)
{
    _colorCorrectionEnabled = enabled;
    _brightness = brightness;
    _contrast = contrast;
    _saturation = saturation;
}

void OpenGLRenderer::setOutputIsFlippedHorizontal(bool horizontal, bool vertical)
{
    _flipHorizontal = horizontal;
    _flipVertical = vertical;
}

void OpenGLRenderer::setScalingMethod(int32_t scalingMethod)
{
    // Without this return, setting the same method again would throw away both decks' pipes.
    if (scalingMethod == _scalingMethod) return;
    onLoad(0);
    onLoad(1);
    _scalingMethod = scalingMethod;
}

void OpenGLRenderer::setOutputArrangement(uint32_t arrangement)
{
    if (arrangement == _outputArrangement) return;
    _outputArrangement = arrangement;
    // The size is unchanged, but the new arrangement is already stored, so setOutputSize sees
    // whether the pipeline size still fits. From the mix to two decks at 1920 wide it goes from
    // 1920 to 960 and everything is rebuilt; from the mix to deck A alone it stays 1920 and the
    // call returns early.
    setOutputSize(_outputSize);
}

// Gives the size one picture is composed at, in whole pixels across. An output 1280 wide gives 640
// for two decks and 426 for three columns, while renderRect leaves the column at 426.67. The other
// arrangements use the full output size.
Size OpenGLRenderer::pipelineSizeFor(Size outputSize, uint32_t arrangement) const
{
    double width = outputSize.width;
    if (arrangement == kOutputArrangementDecks)
        width = std::floor(outputSize.width * 0.5);
    else if (arrangement == kOutputArrangementDecksAndMix)
        width = std::floor(outputSize.width / 3.0);
    return {width, outputSize.height};
}

void OpenGLRenderer::setOutputSize(Size size)
{
    // Computed from the held output size, which is enough because the shortcut also requires the
    // new size to equal it. The pipeline comparison is what lets a changed arrangement through.
    const Size computed = pipelineSizeFor(_outputSize, _outputArrangement);
    if (size.width == _outputSize.width && size.height == _outputSize.height && _pipelineSize.width == computed.width &&
        _pipelineSize.height == computed.height)
        return;

    // Both sizes are stored before anything is remade, because the new output filter, the sources
    // and the overlays below all take the new pipeline size.
    _outputSize = size;
    _pipelineSize = pipelineSizeFor(size, _outputArrangement);
    onLoad(0);
    onLoad(1);
    disposeMixPipes();
    // Framebuffers of the old size would be drawn at one size and read at the other: the sampler
    // pipes and the anti-aliasing target go too and are made again at the new size when needed.
    for (uint32_t channel = 0; channel < kNumSampleChannels; ++channel)
        onSamplerChannelLoad(channel);
    _antialiasingFBO.reset();
    _currentOutputFBO = nullptr;
    _stages->remakeUnitsForSize(*this);
    // The old filter has to go first, since newOutputBSCFilter returns at once while one exists.
    _outputBSCFilter.reset();
    newOutputBSCFilter();
    for (auto& source : _mediaSources)
        if (source) source->setSize(_pipelineSize);
    for (auto& source : _sampleSources)
        if (source) source->setSize(_pipelineSize);
    for (auto& overlay : _overlayRenderers)
        overlay->setSize(_pipelineSize);
}

// Index 0 is deck A, 1 is deck B and 2 is the mix. For a rectangle 1920 wide starting at 0, two
// decks start at 0 and 960; in three columns deck A starts at 0, the mix at 640 and deck B at
// 1280. Other arrangements return the rectangle unchanged.
Rect OpenGLRenderer::renderRect(uint32_t index, Rect outputRect) const
{
    Rect rect = outputRect;
    if (_outputArrangement == kOutputArrangementDecks) {
        rect.width = outputRect.width * 0.5;
        rect.x = outputRect.x + index * rect.width;
    } else if (_outputArrangement == kOutputArrangementDecksAndMix) {
        rect.width = outputRect.width / 3.0;
        // Deck A left, the mix in the middle, deck B right.
        if (index == 2)
            rect.x = outputRect.x + rect.width;
        else if (index == 1)
            rect.x = outputRect.x + 2.0 * rect.width;
    }
    return rect;
}

void OpenGLRenderer::newOutputBSCFilter()
{
    if (_outputBSCFilter) return;
    // The rectangle spans -1 to 1 in both directions. In the three-column arrangement the mix gets
    // x = -0.333 and width 0.667, the middle third.
    _outputBSCFilter = _stages->newOutputBSCFilter(_pipelineSize, renderRect(2, {-1.0, -1.0, 2.0, 2.0}));
}

void OpenGLRenderer::renderSetup()
{
    setupView(0.5f);
}

OpenGLFBOKit* OpenGLRenderer::channelFBO(uint32_t channel) const
{
    if (channel >= kNumRenderChannels)
        failInternalAssertion("OpenGLRenderer::channelFBO", "Channel (FBO) out of range");
    return _currentChannelFBO[channel];
}

OpenGLFBOKit* OpenGLRenderer::frameBufferObjectForSlot(uint32_t slot)
{
    // Any slot number from 2 up means the mix.
    if (slot >= kNumRenderChannels) return _currentOutputFBO;
    redrawStalePipe(slot);
    return _currentChannelFBO[slot];
}

TextureInfo* OpenGLRenderer::fillTextureInfoRef(TextureInfo* info, uint32_t channel) const
{
    if (channel >= kNumRenderChannels)
        failInternalAssertion("OpenGLRenderer::fillTextureInfoRef", "Channel out of range");
    const OpenGLFBOKit* fbo = _currentChannelFBO[channel];
    // Without a picture the caller's struct is left untouched and null is returned. A name that is
    // filled in still belongs to the framebuffer, so it is good only as long as the pipe that owns
    // it.
    if (info == nullptr || fbo == nullptr) return nullptr;
    info->target = fbo->textureTarget();
    info->name = fbo->textureName();
    return info;
}

namespace {

// Null stands for a stage that did not contribute, which lets the callers below fall through to an
// earlier one. The blend framebuffer is preferred when the pipe is flagged to use it and it
// exists.
OpenGLFBOKit* effectPipeOutput(const OpenGLEffectPipe* pipe)
{
    if (pipe == nullptr || !pipe->active) return nullptr;
    return pipe->useBlendFBO && pipe->blendFBO ? pipe->blendFBO.get() : pipe->fbo.get();
}

}  // namespace

// Searches from the last stage back to the first, so the latest active result wins. If the
// sequencer mix is inactive and rows 2 and 5 are active, row 5 is returned. With no active effect
// it is the transition's own picture, or null without a transition pipe.
OpenGLFBOKit* OpenGLRenderer::sequencerOutputFBO() const
{
    if (OpenGLFBOKit* fbo = effectPipeOutput(_pipeFXSequencerMix)) return fbo;
    for (int row = kNumSequencerRows - 1; row >= 0; --row)
        if (OpenGLFBOKit* fbo = effectPipeOutput(_pipeFXSequencerEffects[row])) return fbo;
    if (OpenGLFBOKit* fbo = effectPipeOutput(_pipeTransitionEffects[0])) return fbo;
    return _pipeTransition ? _pipeTransition->fbo.get() : nullptr;
}

// Later slots are searched first: with slots 0 and 3 active, slot 3 is returned. With none active
// it falls back to the deck's input picture, or null if there is no input pipe.
OpenGLFBOKit* OpenGLRenderer::mixerFXOutputFBO(uint32_t channel) const
{
    for (int slot = kNumMixerFXSlots - 1; slot >= 0; --slot)
        if (OpenGLFBOKit* fbo = effectPipeOutput(_pipeMixerFXEffects[channel][slot])) return fbo;
    return _pipeInputs[channel] ? _pipeInputs[channel]->fbo.get() : nullptr;
}

void OpenGLRenderer::setPreviewContext(std::shared_ptr<RenderContext> context, uint32_t channel)
{
    if (channel >= kNumRenderChannels)
        failInternalAssertion("OpenGLRenderer::setPreviewContext",
                              "Channel out of range in setPreviewContext:forChannel:");
    // A read framebuffer belongs to the context it was made in: another context makes its own.
    if (context != _previewChannelContext[channel]) _previewReadFramebuffer[channel] = 0;
    // Stored only after the comparison above, which needs the old context as well as the new one.
    _previewChannelContext[channel] = std::move(context);
}

void OpenGLRenderer::setPreviewContextForMix(std::shared_ptr<RenderContext> context, uint32_t index)
{
    if (index != 0)
        failInternalAssertion("OpenGLRenderer::setPreviewContext", "Channel out of range in setPreviewContext:forMix:");
    // The entry after the decks' entries, index 2, belongs to the output preview.
    if (context != _previewMixContext) _previewReadFramebuffer[kNumRenderChannels] = 0;
    _previewMixContext = std::move(context);
}

// Null and renderers already in the list are ignored, so none is added twice.
void OpenGLRenderer::addOverlayRenderer(std::shared_ptr<RenderOverlayRenderer> renderer)
{
    if (!renderer || std::find(_overlayRenderers.begin(), _overlayRenderers.end(), renderer) != _overlayRenderers.end())
        return;
    // setOutputSize reaches only renderers already in the list, so a new one gets the current size
    // here, before the pointer is moved away.
    renderer->setSize(_pipelineSize);
    _overlayRenderers.push_back(std::move(renderer));
}

// The pointer is borrowed from the list, which keeps the ownership; it is null when no overlay
// renderer was added.
RenderOverlayRenderer* OpenGLRenderer::firstOverlayRenderer() const
{
    return _overlayRenderers.empty() ? nullptr : _overlayRenderers.front().get();
}

}  // namespace prasket
