// One output frame: the fixed order of stages from the deck inputs to the output, the
// transition step with the renderer's own crossfade, the FX-sequencer mix and anti-aliasing.
#include <epoxy/gl.h>

#include <algorithm>

#include "render/InternalAssertion.h"
#include "render/OpenGLRenderer.h"
#include "render/OverlayAttributes.h"
#include "render/RenderAttributes.h"
#include "render/RenderSampleAttributes.h"
#include "render/SupportedInputs.h"

namespace prasket {

namespace {

// Effect slots of the stages on the mix and of the mixer FX.
constexpr int32_t kTransitionEffectSlot = 2;
constexpr int32_t kSequencerEffectSlotOffset = 3;
constexpr int32_t kMixerFXEffectSlotOffset = 11;

TextureInfo textureOf(const OpenGLFBOKit* fbo)
{
    return fbo ? TextureInfo{fbo->textureTarget(), fbo->textureName()} : TextureInfo{0, 0};
}

void drawTexture(const TextureInfo& texture, float w, float h)
{
    BindTextureInfo(&texture);
    DrawPixelQuad(w, h);
    UnbindTextureInfo(&texture);
}

}  // namespace

void OpenGLRenderer::renderBegin()
{
    if (openGLContext()) openGLContext()->makeCurrent();
    prepareOpenGL();
    // The output stage clears the view before it draws; without shortcuts it is cleared here too.
    if (!_passShortcuts) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Every picture of the pipeline is a rectangle texture.
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_RECTANGLE);
    _stages->makeMissingUnits(*this);
}

void OpenGLRenderer::renderAtTime(double renderTime, RenderAttributes* renderAttributes,
                                  const RenderSampleAttributes* renderSampleAttributes,
                                  const RenderSampleChannelsAttributes* renderSampleChannelsAttributes,
                                  SupportedInputs* supportedInputs, RendererAdvancedOutput* advancedOutputController,
                                  const BorderFillAttributes* borderFillAttributes,
                                  const PIPVideoInputData* pipVideoInputData)
{
    if (renderAttributes == nullptr)
        failInternalAssertion("OpenGLRenderer::renderAtTime", "renderAttributes is not set in OpenGLRenderer render");
    const RenderTransitionAttributes* transition = renderAttributes->transitionAttributes();
    if (transition == nullptr)
        failInternalAssertion("OpenGLRenderer::renderAtTime",
                              "transitionAttributes is not set in OpenGLRenderer render");
    endStagesFrame();
    _stages->beginFrame(*renderAttributes, supportedInputs);
    _stagesFrameOpen = true;
    _planesMixPreview = nullptr;

    _currentChannelFBO = {};
    _currentOutputFBO = nullptr;
    // The previews' pictures go into a set the presenter is not reading.
    if (_presenter) _previewSet = _presenter->freeSet();
    _mixPreviewKept = false;
    _mixPreviewView = 0;
    _fusedMixPreviewPending = false;
    _deckPreviewDrawn = {};
    _stages->routeOverlays(*this);
    _overlayRenderTime = renderTime;
    renderBegin();

    const double effectTime = transition->renderTime;
    const bool intoView = transitionDrawsIntoView(transition, renderSampleAttributes, renderSampleChannelsAttributes,
                                                  advancedOutputController, pipVideoInputData);
    const bool intoPipe = !intoView && transitionPipeFromPlanes(transition, renderSampleAttributes,
                                                                renderSampleChannelsAttributes, pipVideoInputData);
    const bool weightedSum =
        (intoView || intoPipe) && borderFillAttributes != nullptr && mixIsWeightedSumOfDecks(*transition);
    // Any other transition whose unit takes the decks as the one-pass programs give them.
    const bool planesTransition = !weightedSum && (intoView || intoPipe) && borderFillAttributes != nullptr &&
                                  transitionTakesDecksFromPlanes(*transition);
    const auto onePassMix = [&](bool intoTransitionPipe) {
        return weightedSum ? renderFusedCrossfade(intoTransitionPipe)
                           : renderTransitionFromPlanes(transition, intoTransitionPipe);
    };
    bool fused = false;
    for (uint32_t channel = 0; channel < kNumRenderChannels; ++channel) {
        if ((weightedSum || planesTransition) &&
            deckGoesStraightToMix(channel, *renderAttributes, renderSampleAttributes, renderSampleChannelsAttributes,
                                  *borderFillAttributes)) {
            _currentChannelFBO[channel] = skipChannelInput(channel);
            if (_effectFromPlanes[channel]) {
                // The deck's effect takes the planes; the mix takes the effect's picture.
                _effectDecks[channel] = _fusedDecks[channel];
                _fusedDecks[channel] = {};
            } else {
                fused = true;
            }
            continue;
        }
        _effectFromPlanes[channel] = false;
        _fusedDecks[channel] = {};
        _currentChannelFBO[channel] =
            renderChannelInput(int32_t(channel), renderAttributes->channelAttributes(channel), borderFillAttributes);
    }
    renderSamplerInputs(renderSampleChannelsAttributes);
    compositeSamplerOverDeck(renderSampleAttributes, renderSampleChannelsAttributes);
    for (uint32_t channel = 0; channel < kNumRenderChannels; ++channel)
        renderMixerFX(channel, renderAttributes->channelAttributes(channel), effectTime);
    _effectFolded = {};
    for (uint32_t channel = 0; channel < kNumRenderChannels; ++channel) {
        RenderChannelAttributes* deck = renderAttributes->channelAttributes(channel);
        if (_effectFromPlanes[channel] && planesTransition && foldChannelEffect(channel, deck, *transition)) {
            fused = true;
            continue;
        }
        OpenGLFBOKit* fromPlanes = _effectFromPlanes[channel] ? renderChannelEffectFromPlanes(channel, deck) : nullptr;
        _currentChannelFBO[channel] =
            fromPlanes != nullptr
                ? fromPlanes
                : _stages->renderChannelEffect(*this, int32_t(channel), _currentChannelFBO[channel], deck, effectTime);
    }
    if (_stages->channelRenderNeedsFlush(*this)) glFlush();
    // The previews of decks that go into the mix from their planes are drawn ahead of the mix
    // (shown apart, with the other previews' pictures after the output's swap).
    if (fused && _previewsShown && !_presenter)
        for (uint32_t channel = 0; channel < kNumRenderChannels; ++channel)
            if (_fusedDecks[channel].input != FusedCrossfadeProgram::Input::None && !_effectFolded[channel])
                _deckPreviewDrawn[channel] = deckPreviewFromPlanes(channel, true);
    // A folded effect's deck preview is drawn now, while the effect's unit can draw.
    for (uint32_t channel = 0; channel < kNumRenderChannels; ++channel)
        if (_effectFolded[channel] && _previewsShown && _previewChannelContext[channel]) {
            _deckPreviewDrawn[channel] = foldedEffectPreview(channel);
            if (_deckPreviewDrawn[channel] == nullptr) unfoldEffect(channel);
        }

    if (intoView) {
        // The depth test is on, and the view's depth buffer holds what an earlier frame (or
        // nothing, after a new or hidden surface) left: cleared, as the transition's pipe is
        // before its pass, so that the mix is not tested against it and lost.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        if (!fused || !onePassMix(false)) renderTransitionIntoView(transition);
        keepViewForMixPreview();
        renderEnd();
        // The output preview's picture of a transition drawn from the planes is drawn after the
        // swap by the transition's unit, which needs the frame's stages until then.
        if (_planesMixPreview == nullptr) endStagesFrame();
        return;
    }
    if (!fused || !onePassMix(true)) renderTransitionStage(transition);
    renderTransitionEffectStage(transition);
    renderFXSequencerStage(transition);
    if (renderSampleAttributes != nullptr && renderSampleAttributes->_outputChannel == 2)
        _currentOutputFBO = _stages->compositeSampleOutputsWithFBO(*this, _currentOutputFBO, renderSampleAttributes,
                                                                   renderSampleChannelsAttributes);

    if (_currentOutputFBO != nullptr) {
        _currentOutputFBO->beginUpdate(kProjectionPerspective, 0);
        // The composition may move the mix into another framebuffer and leave that one's update open.
        _currentOutputFBO = _stages->renderCompositionOverlay(*this, _currentOutputFBO);
        if (_renderOverlaysInFBO) _stages->renderOverlaysForChannel(*this, 2, nullptr);
        _currentOutputFBO->endUpdate();
        renderAntialiasing();
        if (pipVideoInputData != nullptr && _currentOutputFBO != nullptr)
            renderPIP(pipVideoInputData, _currentOutputFBO);
        renderOutputStage(advancedOutputController);
        if (_frameOutput) renderFrameOutline();
        glDepthMask(GL_TRUE);
    } else if (_passShortcuts) {
        // Without an output stage the view's only clear is this one; the framebuffer kits have
        // given the view's binding back, but a stage may have changed the clear colour.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    renderEnd();
    endStagesFrame();
}

void OpenGLRenderer::endStagesFrame()
{
    if (!_stagesFrameOpen) return;
    _stagesFrameOpen = false;
    _stages->endFrame();
}

void OpenGLRenderer::renderSamplerInputs(const RenderSampleChannelsAttributes* channels)
{
    for (uint32_t channel = 0; channel < kNumSampleChannels; ++channel) {
        const RenderSampleChannelAttributes* attributes =
            channels != nullptr ? channels->sampleChannelAttributes(channel) : nullptr;
        if (attributes != nullptr && attributes->_display && _sampleSources[channel]) {
            renderSampleChannelInput(int32_t(channel), attributes);
        } else {
            DisposeInputPipe(_pipeSampleInputs[channel]);
            _pipeSampleInputs[channel] = nullptr;
        }
    }
}

void OpenGLRenderer::compositeSamplerOverDeck(const RenderSampleAttributes* sample,
                                              const RenderSampleChannelsAttributes* channels)
{
    if (sample == nullptr) return;
    const int32_t deck = sample->_outputChannel;
    if ((deck == 0 || deck == 1) && _currentChannelFBO[deck] != nullptr)
        _currentChannelFBO[deck] =
            _stages->compositeSampleOutputsWithFBO(*this, _currentChannelFBO[deck], sample, channels);
}

void OpenGLRenderer::renderMixerFX(uint32_t channel, RenderChannelAttributes* attributes, double time)
{
    if (attributes == nullptr) return;
    const float w = float(_pipelineSize.width), h = float(_pipelineSize.height);
    auto& pipes = _pipeMixerFXEffects[channel];
    // First every slot gets the pipe it needs (idle slots free theirs), then the slots run in order.
    for (int slot = 0; slot < kNumMixerFXSlots; ++slot) {
        OpenGLEffectPipe*& pipe = pipes[slot];
        const RenderEffectAttributes& effect = attributes->mixerFXEffects[slot];
        if (!effect.runs()) {
            DisposeEffectPipe(pipe);
            pipe = nullptr;
            continue;
        }
        const bool depthNeed = _stages->requiresDepthBuffer(effect.effectTag);
        if (pipe == nullptr) pipe = NewEffectPipe(w, h, depthNeed, true);
        if (pipe != nullptr && pipe->fbo && pipe->fbo->hasDepthBuffer() != depthNeed) {
            DisposeEffectPipe(pipe);
            pipe = NewEffectPipe(w, h, depthNeed, true);
        }
        if (pipe != nullptr) pipe->active = pipe->useBlendFBO = 0;
    }
    for (int slot = 0; slot < kNumMixerFXSlots; ++slot) {
        OpenGLEffectPipe*& pipe = pipes[slot];
        const RenderEffectAttributes& effect = attributes->mixerFXEffects[slot];
        if (!effect.runs()) continue;
        if (pipe == nullptr) pipe = NewEffectPipe(w, h, false, true);
        if (pipe == nullptr || !pipe->fbo) continue;
        _currentChannelFBO[channel] = _stages->renderMixerFXEffect(
            *this, int32_t(channel), &effect, _currentChannelFBO[channel],
            kMixerFXEffectSlotOffset + int32_t(channel) * kNumMixerFXSlots + slot, pipe, time);
    }
}

void OpenGLRenderer::renderTransitionStage(const RenderTransitionAttributes* transition)
{
    const float w = float(_pipelineSize.width), h = float(_pipelineSize.height);
    if (_pipeTransition == nullptr) _pipeTransition = NewTransitionPipe(w, h, false);
    if (_pipeTransition == nullptr || !_pipeTransition->fbo) return;

    const bool units = _stages->hasTransitionUnits();
    if (units) {
        const bool depthNeed = _stages->transitionRequiresDepthBuffer(transition->transitionTag);
        if (depthNeed != _pipeTransition->fbo->hasDepthBuffer()) {
            DisposeTransitionPipe(_pipeTransition);
            _pipeTransition = NewTransitionPipe(w, h, depthNeed);
            if (_pipeTransition == nullptr || !_pipeTransition->fbo) return;
        }
    }
    TransitionRenderArgs args;
    args.rect = {0.0, 0.0, w, h};
    args.value1 = transition->value1;
    args.textures[0] = textureOf(_currentChannelFBO[0]);
    args.textures[1] = textureOf(_currentChannelFBO[1]);

    OpenGLFBOKit* fbo = _pipeTransition->fbo.get();
    fbo->beginUpdate(kProjectionPerspective, GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    if (units)
        _stages->renderTransition(transition->transitionTag, args);
    else
        drawDefaultCrossfade(args, transition->mix);
    glDepthMask(GL_TRUE);
    fbo->endUpdate();
    _currentOutputFBO = fbo;
}

// Whether the mix would go into the view unchanged, pixel for pixel, and nothing reads it
// afterwards: then the transition draws straight into the view instead of into its pipe, and
// the output stage's copy is left out. Only a transition that replaces every pixel it covers
// without a depth buffer is drawn this way: the renderer's own crossfade, or a unit that says so.
bool OpenGLRenderer::transitionDrawsIntoView(const RenderTransitionAttributes* transition,
                                             const RenderSampleAttributes* sample,
                                             const RenderSampleChannelsAttributes* channels,
                                             RendererAdvancedOutput* advanced, const PIPVideoInputData* pip)
{
    const Rect mixRect = renderRect(2, {-1.0, -1.0, 2.0, 2.0});
    const bool mixFillsView = mixRect.x == -1.0 && mixRect.y == -1.0 && mixRect.width == 2.0 && mixRect.height == 2.0 &&
                              _pipelineSize.width == bounds().width && _pipelineSize.height == bounds().height;
    const bool viewTakesItAsIs = !_outputFilter && advanced == nullptr && !_colorCorrectionEnabled &&
                                 !_flipHorizontal && !_flipVertical && !_frameOutput;
    return !_mixPictureNeeded && mixFillsView && viewTakesItAsIs &&
           transitionIsTheMix(transition, sample, channels, pip) && viewCopiesForMixPreview();
}

// Whether the transition's picture is the frame's mix as it is, nothing drawn over it after and
// no deck drawn beside it (the arrangement Mix), and the transition replaces every pixel without
// a depth buffer: the renderer's own crossfade, or a unit that says so.
bool OpenGLRenderer::transitionIsTheMix(const RenderTransitionAttributes* transition,
                                        const RenderSampleAttributes* sample,
                                        const RenderSampleChannelsAttributes* channels, const PIPVideoInputData* pip)
{
    // The sequencer's mix and the sampler over the mix change no pixel while no row runs and no
    // sampler channel is shown. Which channels are shown is this frame's (as the sampler's input
    // stage will draw them), not the pipes the last frame left: a pad shows in its first frame.
    const bool sequencerRuns =
        transition->sequencerMix > 0.0f &&
        std::any_of(std::begin(transition->sequencerEffects), std::end(transition->sequencerEffects),
                    [](const RenderEffectAttributes& effect) { return effect.runs(); });
    const bool samplerOverMix = sample != nullptr && sample->_outputChannel == 2 && samplerChannelShown(channels);
    const bool mixUnchanged = !transition->transitionEffect.runs() && !sequencerRuns && !samplerOverMix &&
                              !_stages->drawsOverMix(*this) && !(_antialiasingEnabled && _stages->hasFXAAUnit()) &&
                              pip == nullptr;
    return _passShortcuts && _outputArrangement == kOutputArrangementMix &&
           (!_stages->hasTransitionUnits() || _stages->transitionReplacesWholeMix(transition->transitionTag)) &&
           mixUnchanged;
}

// Whether the transition's pipe may be drawn in one pass from the decks' planes although the
// mix is read after it (an output filter, a reader of the mix): only while no deck preview is
// shown, since a preview would draw each deck's pipe as well, so the frame would cost more.
bool OpenGLRenderer::transitionPipeFromPlanes(const RenderTransitionAttributes* transition,
                                              const RenderSampleAttributes* sample,
                                              const RenderSampleChannelsAttributes* channels,
                                              const PIPVideoInputData* pip)
{
    for (const auto& preview : _previewChannelContext)
        if (preview) return false;
    return transitionIsTheMix(transition, sample, channels, pip);
}

// The crossfade (or the transition's unit) into the view (bound since the frame began), with
// the viewport and projection that the transition pipe would give it. The view is not cleared:
// the crossfade's first layer replaces every pixel, or the crossfade clears when deck A has no
// picture; a unit drawn here has said that it replaces every pixel.
void OpenGLRenderer::renderTransitionIntoView(const RenderTransitionAttributes* transition)
{
    const float w = float(_pipelineSize.width), h = float(_pipelineSize.height);
    if (_pipeTransition == nullptr) _pipeTransition = NewTransitionPipe(w, h, false);
    if (_pipeTransition == nullptr || !_pipeTransition->fbo) {
        // As the full path gives a frame without a mix: a black view.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    _pipeTransition->fbo->reset(kProjectionPerspective, 0);
    TransitionRenderArgs args;
    args.rect = {0.0, 0.0, w, h};
    args.value1 = transition->value1;
    args.textures[0] = textureOf(_currentChannelFBO[0]);
    args.textures[1] = textureOf(_currentChannelFBO[1]);
    glDepthMask(GL_FALSE);
    if (_stages->hasTransitionUnits())
        _stages->renderTransition(transition->transitionTag, args);
    else
        drawDefaultCrossfade(args, transition->mix);
    glDepthMask(GL_TRUE);
}

// Without transition units the mix is (1 - mix) x deck A + mix x deck B, colour and alpha
// alike; a deck without a picture counts as transparent black.
void OpenGLRenderer::drawDefaultCrossfade(const TransitionRenderArgs& args, float mix)
{
    const float weightB = std::clamp(mix, 0.0f, 1.0f);
    const float w = float(args.rect.width), h = float(args.rect.height);
    GLint savedSource = GL_ONE, savedDestination = GL_ZERO;
    glGetIntegerv(GL_BLEND_SRC, &savedSource);
    glGetIntegerv(GL_BLEND_DST, &savedDestination);
    if (args.textures[0].name != 0) {
        // The first layer replaces the framebuffer, so it is weighted through the texture
        // environment instead of a blend that would read the framebuffer back.
        const float weightA = 1.0f - weightB;
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glColor4f(weightA, weightA, weightA, weightA);
        drawTexture(args.textures[0], w, h);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    } else {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (args.textures[1].name != 0 && weightB > 0.0f) {
        glEnable(GL_BLEND);
        glBlendColor(1.0f, 1.0f, 1.0f, weightB);
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE);
        drawTexture(args.textures[1], w, h);
    }
    glBlendFunc(GLenum(savedSource), GLenum(savedDestination));
    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_BLEND);
}

void OpenGLRenderer::renderTransitionEffectStage(const RenderTransitionAttributes* transition)
{
    OpenGLEffectPipe*& pipe = _pipeTransitionEffects[0];
    if (pipe == nullptr) pipe = NewEffectPipe(float(_pipelineSize.width), float(_pipelineSize.height), false, true);
    if (pipe == nullptr || !pipe->fbo) return;
    _currentOutputFBO = _stages->renderEffect(*this, &transition->transitionEffect, pipe, _currentOutputFBO,
                                              kTransitionEffectSlot, transition->renderTime);
}

void OpenGLRenderer::renderFXSequencerStage(const RenderTransitionAttributes* transition)
{
    const float sequencerMix = transition->sequencerMix;
    const float w = float(_pipelineSize.width), h = float(_pipelineSize.height);
    for (int row = 0; row < kNumSequencerRows; ++row) {
        OpenGLEffectPipe*& pipe = _pipeFXSequencerEffects[row];
        if (sequencerMix > 0.0f && transition->sequencerEffects[row].runs()) {
            if (pipe != nullptr) pipe->active = pipe->useBlendFBO = 0;
        } else {
            DisposeEffectPipe(pipe);
            pipe = nullptr;
        }
    }
    if (!(sequencerMix > 0.0f)) {
        DisposeEffectPipe(_pipeFXSequencerMix);
        _pipeFXSequencerMix = nullptr;
        return;
    }

    OpenGLFBOKit* input = _currentOutputFBO;
    if (_pipeFXSequencerMix == nullptr) _pipeFXSequencerMix = NewEffectPipe(w, h, false, false);
    for (int row = 0; row < kNumSequencerRows; ++row) {
        const RenderEffectAttributes& effect = transition->sequencerEffects[row];
        if (!effect.runs()) continue;
        OpenGLEffectPipe*& pipe = _pipeFXSequencerEffects[row];
        if (pipe == nullptr) pipe = NewEffectPipe(w, h, false, true);
        if (pipe == nullptr || !pipe->fbo) continue;
        _currentOutputFBO = _stages->renderEffect(*this, &effect, pipe, _currentOutputFBO,
                                                  kSequencerEffectSlotOffset + row, transition->renderTime);
    }
    if (_pipeFXSequencerMix != nullptr) _pipeFXSequencerMix->active = _pipeFXSequencerMix->useBlendFBO = 0;
    if (_currentOutputFBO != nullptr && input != nullptr && _stages->hasBlendModeUnit() &&
        _pipeFXSequencerMix != nullptr && _pipeFXSequencerMix->fbo)
        mixSequencerResult(input, sequencerMix);
    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// The sequencer's result over its input by the sequencer mix; from 1.0 up the result alone.
void OpenGLRenderer::mixSequencerResult(OpenGLFBOKit* input, float sequencerMix)
{
    OpenGLFBOKit* target = _pipeFXSequencerMix->fbo.get();
    const TextureInfo result = textureOf(_currentOutputFBO);
    const float w = float(_pipelineSize.width), h = float(_pipelineSize.height);
    _pipeFXSequencerMix->active = 1;
    target->beginUpdate(kProjectionOrthographic, GL_DEPTH_BUFFER_BIT);
    GLboolean blendWasOn = GL_FALSE, depthWritesWereOn = GL_TRUE;
    glGetBooleanv(GL_BLEND, &blendWasOn);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWritesWereOn);
    if (!blendWasOn) glEnable(GL_BLEND);
    if (depthWritesWereOn) glDepthMask(GL_FALSE);
    GLint savedSource = GL_ONE, savedDestination = GL_ZERO;
    glGetIntegerv(GL_BLEND_SRC, &savedSource);
    glGetIntegerv(GL_BLEND_DST, &savedDestination);
    if (sequencerMix < 1.0f) {
        // The input replaces whatever the framebuffer held.
        glBlendFunc(GL_ONE, GL_ZERO);
        drawTexture(textureOf(input), w, h);
    }
    glBlendColor(1.0f, 1.0f, 1.0f, sequencerMix);
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    drawTexture(result, w, h);
    glBlendFunc(GLenum(savedSource), GLenum(savedDestination));
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (depthWritesWereOn) glDepthMask(GL_TRUE);
    if (!blendWasOn) glDisable(GL_BLEND);
    target->endUpdate();
    _currentOutputFBO = target;
}

void OpenGLRenderer::renderAntialiasing()
{
    if (!_antialiasingEnabled || !_stages->hasFXAAUnit()) return;
    if (!_antialiasingFBO) _antialiasingFBO = OpenGLFBOKit::initFBOWithSize(_pipelineSize, false, false);
    if (!_antialiasingFBO) return;
    _antialiasingFBO->beginUpdate(kProjectionPerspective, 0);
    _stages->renderFXAA(textureOf(_currentOutputFBO), {0.0, 0.0, _pipelineSize.width, _pipelineSize.height});
    _antialiasingFBO->endUpdate();
    _currentOutputFBO = _antialiasingFBO.get();
}

}  // namespace prasket
