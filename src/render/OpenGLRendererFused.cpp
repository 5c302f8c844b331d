// The crossfade in one pass from the decks' planes: which decks' pictures reach the crossfade
// unchanged by their pipes, the pass that converts, scales and mixes them into the view or the
// transition's pipe, and the pipes that pass left undrawn, drawn once something reads them.
#include <epoxy/gl.h>

#include <algorithm>

#include "render/OpenGLInfo.h"
#include "render/OpenGLRenderer.h"
#include "render/OverlayAttributes.h"
#include "render/PlaneConversionPrograms.h"
#include "render/RenderAttributes.h"
#include "render/RenderSampleAttributes.h"

namespace prasket {

namespace {

using Input = FusedCrossfadeProgram::Input;

// Whether a deck's effect or mixer FX runs; with `readingOtherDeck`, only one that may read the
// other deck's picture, which the deck's effects are handed as their second picture; with
// `withEffect` false, only its mixer FX.
bool deckEffectsRun(const RenderChannelAttributes& deck, OpenGLRendererStages* readingOtherDeck = nullptr,
                    bool withEffect = true)
{
    const auto counts = [&](const RenderEffectAttributes& effect) {
        return effect.runs() &&
               (readingOtherDeck == nullptr || readingOtherDeck->effectReadsOtherDeck(effect.effectTag));
    };
    return (withEffect && counts(deck.channelEffect)) ||
           std::any_of(std::begin(deck.mixerFXEffects), std::end(deck.mixerFXEffects), counts);
}

Input inputOf(PicturePlanes::Layout layout)
{
    switch (layout) {
        case PicturePlanes::Layout::Planar420:
            return Input::Planar420;
        case PicturePlanes::Layout::UYVY:
            return Input::UYVY;
        case PicturePlanes::Layout::YUYV:
            return Input::YUYV;
        default:
            return Input::None;
    }
}

// A one-pass draw of the mix: into the transition's pipe (intoPipe), or into the view (bound
// since the frame began) with the viewport and projection the pipe would give it. The pass
// writes no depth over a cleared depth buffer (or none), so the depth test would pass
// everywhere; it is left off, as a software rasteriser would read the depth of every pixel.
template <class Draw>
bool drawOnePassMix(OpenGLFBOKit& pipe, bool intoPipe, Draw&& draw)
{
    if (intoPipe)
        pipe.beginUpdate(kProjectionPerspective, GL_DEPTH_BUFFER_BIT);
    else
        pipe.reset(kProjectionPerspective, 0);
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    if (depthTest) glDisable(GL_DEPTH_TEST);
    const bool drawn = draw();
    if (depthTest) glEnable(GL_DEPTH_TEST);
    if (intoPipe) pipe.endUpdate();
    return drawn;
}

}  // namespace

// Whether the deck's picture would reach the crossfade exactly as its input pass draws it (an
// opaque picture, scaled and dimmed, over the cleared pipe) and can be sampled from its planes;
// then the deck's placement is set for the crossfade's pass. Asked only when the crossfade is
// the frame's mix as it is (see transitionIsTheMix).
bool OpenGLRenderer::deckGoesStraightToMix(uint32_t channel, const RenderAttributes& attributes,
                                           const RenderSampleAttributes* sample,
                                           const RenderSampleChannelsAttributes* channels,
                                           const BorderFillAttributes& borderFill)
{
    FusedCrossfadeProgram::Deck& fused = _fusedDecks[channel];
    fused = {};
    const RenderChannelAttributes* deck = attributes.channelAttributes(channel);
    const std::shared_ptr<RenderSource>& source = _mediaSources[channel];
    OpenGLInputPipe*& pipe = _pipeInputs[channel];
    if (pipe == nullptr) pipe = NewInputPipe(float(_pipelineSize.width), float(_pipelineSize.height), false);
    if (deck == nullptr || !source || pipe == nullptr || !pipe->fbo) return false;
    // Without a new picture the pipe holds the last one, unless that went by the planes too.
    if (deck->preparedFrames == 0 && !pipe->stale) return false;
    const bool frameBlending = source->supportsFrameBlending() && deck->frameBlending && deck->preparedFrames > 1;
    const bool overlays =
        !_overlayRenderers.empty() && (_textOverlayChannel == channel || _imageOverlayChannel == channel);
    // The deck's own effects change its picture (but one may draw it from the planes); the other
    // deck's may read its pipe.
    _effectFromPlanes[channel] = effectDrawnFromPlanes(*deck);
    const RenderChannelAttributes* other = attributes.channelAttributes(channel == 0 ? 1 : 0);
    if (deckEffectsRun(*deck, nullptr, !_effectFromPlanes[channel]) ||
        (other != nullptr && deckEffectsRun(*other, _stages.get())))
        return false;
    // The sampler's channels are laid over the deck only while one of them is shown.
    const bool samplerOverDeck =
        sample != nullptr && sample->_outputChannel == int32_t(channel) && samplerChannelShown(channels);
    if (overlays || samplerOverDeck || !source->isMediaReady() || source->hasAlpha() || source->requiresClear() ||
        drawsBorderFill(*source, borderFill))
        return false;

    // Without a new picture the planes are those the last frame showed, blended as it blended them.
    _fusedShownPicture[channel] = deck->preparedFrames == 0;
    _fusedBlendMix[channel] = _fusedShownPicture[channel] ? pipe->staleBlend
                              : frameBlending             ? float(source->getFrameBlendingMix())
                                                          : 0.0f;
    PicturePlanes planes;
    if (!bindFusedPlanes(channel, 0, planes)) return false;
    source->unbindFramePlanes(0);
    fused.input = inputOf(planes.layout);
    if (fused.input == Input::None) return false;
    PicturePlanes next;
    // The blend lays nothing over at a mix of 0.
    if (_fusedBlendMix[channel] > 0.0f) {
        if (!bindFusedPlanes(channel, 1, next)) return false;
        source->unbindFramePlanes(1);
        fused.blendInput = inputOf(next.layout);
        if (fused.blendInput == Input::None) return false;
    }

    fused = planesDeck(*source, _pipelineSize, planes, fused.blendInput != Input::None ? &next : nullptr,
                       deck->brightness, _fusedBlendMix[channel]);
    return true;
}

// Whether the deck's own effect (the only one of its effects that runs) can take its picture
// straight from its planes: a unit that can, drawn whole (its result laid over nothing).
bool OpenGLRenderer::effectDrawnFromPlanes(const RenderChannelAttributes& deck)
{
    const RenderEffectAttributes& effect = deck.channelEffect;
    return effect.runs() && effect.mix >= 1.0f && effect.blendMode == 0 &&
           !_stages->prefersUnblendedFrames(effect.effectTag) && _stages->effectDrawsFromPlanes(effect.effectTag);
}

// The deck's effect drawn from its planes into its effect pipe; null when it could not be, and
// the deck's input pipe is then drawn for the effect's usual pass.
OpenGLFBOKit* OpenGLRenderer::renderChannelEffectFromPlanes(uint32_t channel, const RenderChannelAttributes* attributes)
{
    FusedCrossfadeProgram::Deck deck = _effectDecks[channel];
    OnePassBindings bound;
    OpenGLFBOKit* drawn = bindOnePassDeck(channel, deck, bound, false)
                              ? _stages->renderChannelEffectFromPlanes(*this, int32_t(channel), attributes, deck)
                              : nullptr;
    unbindOnePassDecks(bound);
    if (drawn == nullptr) redrawStalePipe(channel);
    return drawn;
}

// A deck whose effect takes its planes, under a transition drawn from the planes: the effect
// is folded into the transition's pass where both can, so that neither of the deck's pipes is
// drawn. Not while a reader after the frame takes the deck's picture, which the effect's unit
// could no longer draw then.
bool OpenGLRenderer::foldChannelEffect(uint32_t channel, const RenderChannelAttributes* attributes,
                                       const RenderTransitionAttributes& transition)
{
    FoldedEffect& folded = _foldedEffects[channel];
    folded = {};
    // One deck's effect a frame: two effects' names could clash in one program.
    if (_deckPicturesRead || std::find(_effectFolded.begin(), _effectFolded.end(), true) != _effectFolded.end())
        return false;
    OpenGLEffectPipe*& pipe = _pipeEffects[channel];
    if (pipe == nullptr) pipe = NewEffectPipe(float(_pipelineSize.width), float(_pipelineSize.height), false, true);
    if (pipe == nullptr || !pipe->fbo ||
        !_stages->foldChannelEffect(*this, int32_t(channel), attributes, transition.transitionTag, folded))
        return false;
    // The transition's program with the effect, built now: one that cannot be is known before
    // anything of this frame depends on it. The decks as the pass will bind them.
    std::array<FusedCrossfadeProgram::Deck, kNumRenderChannels> decks = _fusedDecks;
    std::array<const FoldedEffect*, kNumRenderChannels> effects{};
    decks[channel] = _effectDecks[channel];
    effects[channel] = &folded;
    for (FusedCrossfadeProgram::Deck& deck : decks)
        if (deck.input == Input::None) {
            deck = {};
            deck.input = Input::Pipe;
        }
    if (!_stages->transitionBuildsFromPlanes(transition.transitionTag, decks, effects)) return false;
    _effectFolded[channel] = true;
    _foldedAttributes[channel] = attributes;
    // The mix takes the deck's planes again, through the effect.
    _fusedDecks[channel] = _effectDecks[channel];
    // The pipe holds an older picture: nothing may take it for this frame's.
    pipe->active = 0;
    _currentChannelFBO[channel] = pipe->fbo.get();
    return true;
}

// The folded effect drawn into the deck's effect pipe after all (the transition's pass could not
// take it), and the mix takes the pipe.
void OpenGLRenderer::unfoldEffect(uint32_t channel)
{
    if (!_effectFolded[channel]) return;
    _effectFolded[channel] = false;
    _fusedDecks[channel] = {};
    OpenGLFBOKit* drawn = renderChannelEffectFromPlanes(channel, _foldedAttributes[channel]);
    // As when the effect cannot take the planes: its usual pass over the input pipe.
    if (drawn == nullptr && _pipeInputs[channel] != nullptr)
        drawn = _stages->renderChannelEffect(*this, int32_t(channel), _pipeInputs[channel]->fbo.get(),
                                             _foldedAttributes[channel], _overlayRenderTime);
    _currentChannelFBO[channel] = drawn;
}

// The preview of a deck whose effect went into the transition's pass: the effect drawn from the
// deck's planes at the preview's picture size, as its pipe would show there scaled; null when it
// cannot be drawn so.
OpenGLFBOKit* OpenGLRenderer::foldedEffectPreview(uint32_t channel)
{
    OpenGLFBOKit* fbo = previewFramebuffer(deckPreviewFBO(channel), _previewChannelSize[channel]);
    if (fbo == nullptr) return nullptr;
    FusedCrossfadeProgram::Deck deck = _effectDecks[channel];
    // Scaled, so every picture is sampled between its pixels.
    deck.pixelOnPixel = deck.blendPixelOnPixel = false;
    fbo->beginUpdate(kProjectionOrthographic, GL_DEPTH_BUFFER_BIT);
    // The effect's quad covers the pipeline's rectangle: that rectangle onto the picture.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, _pipelineSize.width, 0.0, _pipelineSize.height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    OnePassBindings bound;
    const bool drawn = bindOnePassDeck(channel, deck, bound, false) &&
                       _stages->drawChannelEffectFromPlanes(*this, int32_t(channel), _foldedAttributes[channel], deck);
    unbindOnePassDecks(bound);
    fbo->endUpdate();
    return drawn ? fbo : nullptr;
}

// A deck's pictures as the one-pass programs draw them into a target of that size: placed by
// the scaling method as its input pass places them, dimmed by its brightness, the next picture
// (when given) laid over at the blend's share.
FusedCrossfadeProgram::Deck OpenGLRenderer::planesDeck(RenderSource& source, Size target, const PicturePlanes& first,
                                                       const PicturePlanes* next, float brightness,
                                                       float blendShare) const
{
    FusedCrossfadeProgram::Deck deck;
    deck.input = inputOf(first.layout);
    const Size size = source.size();
    float sW = 1.0f, sH = 1.0f;
    TextureScales(size, source.mediaSize(), sW, sH);
    const ScaledQuad quad = ScaledQuadRect(size, target, _scalingMethod);
    const float W = float(target.width), H = float(target.height);
    deck.picture = first.picture;
    deck.placement = {quad.offsetX, quad.offsetY, W * quad.scaleX, H * quad.scaleY};
    deck.span = {float(size.width) / sW, float(size.height) / sH};
    deck.level = std::clamp(brightness, 0.0f, 1.0f);
    deck.pixelOnPixel = PlaneConversionPrograms::pixelOnPixel(deck.picture, deck.placement, deck.span);
    if (next != nullptr) {
        deck.blendInput = inputOf(next->layout);
        deck.blendPicture = next->picture;
        deck.blendPixelOnPixel = PlaneConversionPrograms::pixelOnPixel(next->picture, deck.placement, deck.span);
        deck.blendShare = blendShare;
    }
    // A picture at no brightness leaves the pipe as cleared.
    if (!(deck.level > 0.0f)) deck.placement = {};
    return deck;
}

// Whether the frame's mix is a weighted sum of the decks' pictures (the renderer's
// own crossfade, or a unit that says so), so that one pass can draw it from their planes.
bool OpenGLRenderer::mixIsWeightedSumOfDecks(const RenderTransitionAttributes& transition)
{
    if (!_passShortcuts) return false;
    if (_stages->hasTransitionUnits())
        return _stages->transitionCrossfadeWeights(transition.transitionTag, transition.mix, _fusedWeights);
    const float m = std::clamp(transition.mix, 0.0f, 1.0f);
    _fusedWeights = {1.0f - m, 1.0f - m, m, m};
    return true;
}

// Whether the frame's transition unit can take the decks straight from their planes (or from
// their pipes) in its own pass: a built-in GLSL unit between the crossfader's ends, where it
// draws its program over both pictures.
bool OpenGLRenderer::transitionTakesDecksFromPlanes(const RenderTransitionAttributes& transition)
{
    return _passShortcuts && _stages->hasTransitionUnits() && transition.mix > 0.0f && transition.mix < 1.0f &&
           _stages->transitionDrawsDecksFromPlanes(transition.transitionTag);
}

// Whether the sampler's input stage will draw any channel this frame (as renderSamplerInputs decides).
bool OpenGLRenderer::samplerChannelShown(const RenderSampleChannelsAttributes* channels) const
{
    for (uint32_t channel = 0; channel < kNumSampleChannels && channels != nullptr; ++channel) {
        const RenderSampleChannelAttributes* attributes = channels->sampleChannelAttributes(channel);
        if (attributes != nullptr && attributes->_display && _sampleSources[channel]) return true;
    }
    return false;
}

// Binds the deck's planes (frameOffset 1: the next picture, which frame blending lays over)
// for the one-pass crossfade onto the deck's texture units.
bool OpenGLRenderer::bindFusedPlanes(uint32_t channel, uint32_t frameOffset, PicturePlanes& planes)
{
    RenderSource& source = *_mediaSources[channel];
    planes.firstUnit = uint8_t((frameOffset == 0 ? 0 : FusedCrossfadeProgram::kBlendUnits) +
                               channel * FusedCrossfadeProgram::kDeckUnits);
    return _fusedShownPicture[channel] ? source.bindShownFramePlanes(frameOffset, planes)
                                       : source.bindFramePlanes(frameOffset, planes);
}

// The deck's input stage left out: its pipe is drawn when something reads it.
OpenGLFBOKit* OpenGLRenderer::skipChannelInput(uint32_t channel)
{
    OpenGLInputPipe* pipe = _pipeInputs[channel];
    pipe->stale = 1;
    pipe->staleLevel = _fusedDecks[channel].level;
    pipe->staleBlend = _fusedDecks[channel].blendInput != Input::None ? _fusedBlendMix[channel] : 0.0f;
    // What the pipe holds is no longer known to be clear.
    pipe->clean = 0;
    return pipe->fbo.get();
}

// Into the view, the output preview's picture is drawn by the same pass at the preview's size,
// ahead of the mix, instead of copied from the view, which would wait until the whole mix is drawn.
// Leaves the full-size pass in use; false when that cannot be had again.
bool OpenGLRenderer::fusedMixPreview(const std::array<FusedCrossfadeProgram::Deck, kNumRenderChannels>& decks)
{
    const float clearAlpha = GetOpenGLInfo()->clearAlpha;
    OpenGLFBOKit* fbo =
        _previewsShown && _previewMixContext ? previewFramebuffer(mixPreviewFBO(), _previewMixSize) : nullptr;
    if (fbo == nullptr) return true;
    // Scaled, so every picture is sampled between its pixels.
    std::array<FusedCrossfadeProgram::Deck, kNumRenderChannels> small = decks;
    for (FusedCrossfadeProgram::Deck& deck : small)
        deck.pixelOnPixel = deck.blendPixelOnPixel = false;
    if (_fusedCrossfade->use(small[0], small[1], _fusedWeights, clearAlpha)) {
        const Size size = fbo->quadSize();
        fbo->beginUpdate(kProjectionOrthographic, 0);
        glDepthMask(GL_FALSE);
        // The pass reads the pipeline's coordinates, as in the view.
        RenderTexturedQuad({0.0f, 0.0f, float(_pipelineSize.width), float(_pipelineSize.height)},
                           {0.0f, 0.0f, float(size.width), float(size.height)});
        glDepthMask(GL_TRUE);
        fbo->endUpdate();
        _mixPreviewKept = true;
    }
    return _fusedCrossfade->use(decks[0], decks[1], _fusedWeights, clearAlpha);
}

// After the output's swap, with the previews shown apart: the output preview's picture of the one
// pass that went into the view, drawn from the same pictures into the bound framebuffer's
// rectangle at `picture` (whole pixels), as fusedMixPreview draws it into a framebuffer of that size.
void OpenGLRenderer::drawFusedMixPreviewInto(Rect picture)
{
    if (!_fusedCrossfade && _planesMixPreview == nullptr) return;
    std::array<FusedCrossfadeProgram::Deck, kNumRenderChannels> decks = _fusedDecks;
    OnePassBindings bound;
    // The pictures the frame bound, as its slots hold them: binding the frame's pictures anew
    // would take (and upload) a newer one that the decoder has since made ready.
    const std::array<bool, kNumRenderChannels> shown = _fusedShownPicture;
    _fusedShownPicture.fill(true);
    const bool bindable =
        bindOnePassDecks(decks, bound, _planesMixPreview == nullptr && !_stages->hasTransitionUnits());
    _fusedShownPicture = shown;
    if (bindable) {
        // Scaled, so every picture is sampled between its pixels.
        for (FusedCrossfadeProgram::Deck& deck : decks)
            deck.pixelOnPixel = deck.blendPixelOnPixel = false;
        if (_planesMixPreview != nullptr) {
            // The transition's unit draws its quad over the pipeline's rectangle: that rectangle
            // onto the picture.
            drawOnlyInto(picture);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(0.0, _pipelineSize.width, 0.0, _pipelineSize.height, -1.0, 1.0);
            glMatrixMode(GL_MODELVIEW);
            _stages->renderTransitionFromPlanes(_planesMixPreview->transitionTag, decks, foldedEffects(), true);
        } else if (_fusedCrossfade->use(decks[0], decks[1], _fusedWeights, GetOpenGLInfo()->clearAlpha)) {
            drawOnlyInto(picture);
            // The pass reads the pipeline's coordinates, as in the view.
            RenderTexturedQuad({0.0f, 0.0f, float(_pipelineSize.width), float(_pipelineSize.height)},
                               {0.0f, 0.0f, float(picture.width), float(picture.height)});
            FusedCrossfadeProgram::done();
        }
    }
    unbindOnePassDecks(bound);
}

// Frame blending's two pictures drawn into the bound pipe in one pass from their planes: the
// pass gives each pixel what the two layers would leave there (the first stored in 8 bits, the
// next laid over it at the blend's share, the pipe's cleared colour around the picture), so the
// pipe is written once instead of drawn, read back and drawn again. False when the pictures
// are not both planes the programs read (the caller then draws the two layers).
bool OpenGLRenderer::drawBlendedPlanes(RenderSource& source, Size target, float brightness, float blendMix,
                                       bool shownPicture)
{
    if (!_passShortcuts || source.hasAlpha()) return false;
    const auto bind = [&](uint32_t frameOffset, PicturePlanes& planes) {
        planes.firstUnit = uint8_t(frameOffset == 0 ? 0 : FusedCrossfadeProgram::kBlendUnits);
        return shownPicture ? source.bindShownFramePlanes(frameOffset, planes)
                            : source.bindFramePlanes(frameOffset, planes);
    };
    PicturePlanes first, next;
    if (!bind(0, first)) return false;
    if (!bind(1, next)) {
        source.unbindFramePlanes(0);
        return false;
    }
    const FusedCrossfadeProgram::Deck deck = planesDeck(source, target, first, &next, brightness, blendMix);
    if (!_fusedCrossfade) _fusedCrossfade = std::make_unique<FusedCrossfadeProgram>();
    const bool drawn = deck.input != Input::None && deck.blendInput != Input::None &&
                       _fusedCrossfade->use(deck, {}, CrossfadeWeights{}, GetOpenGLInfo()->clearAlpha);
    if (drawn) {
        DrawPixelQuad(float(target.width), float(target.height));
        FusedCrossfadeProgram::done();
    }
    source.unbindFramePlanes(0);
    source.unbindFramePlanes(1);
    return drawn;
}

void OpenGLRenderer::redrawStalePipe(uint32_t channel)
{
    if (channel >= kNumRenderChannels) return;
    OpenGLInputPipe* pipe = _pipeInputs[channel];
    if (pipe == nullptr || !pipe->stale || !pipe->fbo) return;
    pipe->stale = 0;
    // A reader after the frame may have another context current; the pipe belongs to this one.
    if (openGLContext()) openGLContext()->makeCurrent();
    const std::shared_ptr<RenderSource>& source = _mediaSources[channel];
    // The source's current slot still holds the picture last shown, also while it is not ready
    // for a new one; without a source (or one that asks for a clear) the pipe is cleared.
    const bool drawable = source && !source->requiresClear();
    clearPipeIfNeeded(pipe, drawable ? source.get() : nullptr, 1, drawable && pipe->staleLevel > 0.0f);
    if (drawable)
        drawDeckFrame(channel, pipe->fbo.get(), source.get(), pipe->staleLevel, pipe->staleBlend, nullptr, true);
}

// The renderer's crossfade drawn in one pass into the view (bound since the frame began), or
// into the transition's pipe as the frame's mix: the decks whose input stage was left out from
// their planes, the others from their pipes. False when the pass cannot be drawn; the pipes are
// then drawn and the caller crossfades them.
bool OpenGLRenderer::renderFusedCrossfade(bool intoPipe)
{
    if (!_fusedCrossfade) _fusedCrossfade = std::make_unique<FusedCrossfadeProgram>();
    const float w = float(_pipelineSize.width), h = float(_pipelineSize.height);
    if (_pipeTransition == nullptr) _pipeTransition = NewTransitionPipe(w, h, false);
    std::array<FusedCrossfadeProgram::Deck, kNumRenderChannels> decks = _fusedDecks;
    OnePassBindings bound;
    // A unit's weights hold for two pictures; only the renderer's crossfade takes none as black.
    bool drawn = _pipeTransition != nullptr && _pipeTransition->fbo &&
                 bindOnePassDecks(decks, bound, !_stages->hasTransitionUnits());
    OpenGLFBOKit* pipe = drawn ? _pipeTransition->fbo.get() : nullptr;
    if (drawn) drawn = _fusedCrossfade->use(decks[0], decks[1], _fusedWeights, GetOpenGLInfo()->clearAlpha);
    if (drawn && !intoPipe) {
        // Shown apart, the output preview's picture is drawn with the other previews' pictures.
        if (!_presenter)
            drawn = fusedMixPreview(decks);
        else
            _fusedMixPreviewPending = _previewsShown && _previewMixContext;
    }
    if (drawn) {
        // The pass replaces every pixel: only a depth buffer left from a unit that needed one is cleared.
        drawOnePassMix(*pipe, intoPipe, [&] {
            glDepthMask(GL_FALSE);
            DrawPixelQuad(w, h);
            glDepthMask(GL_TRUE);
            return true;
        });
        if (intoPipe) _currentOutputFBO = pipe;
        FusedCrossfadeProgram::done();
    }
    unbindOnePassDecks(bound);
    if (!drawn)
        for (uint32_t channel = 0; channel < kNumRenderChannels; ++channel)
            redrawStalePipe(channel);
    return drawn;
}

// The transition's unit drawn between its ends into the view (bound since the frame began) or
// into the transition's pipe, the decks whose input stage was left out taken from their planes
// and the others from their pipes. False when the unit cannot draw so; the pipes are then drawn
// and the caller draws the transition from them.
bool OpenGLRenderer::renderTransitionFromPlanes(const RenderTransitionAttributes* transition, bool intoPipe)
{
    const float w = float(_pipelineSize.width), h = float(_pipelineSize.height);
    if (_pipeTransition == nullptr) _pipeTransition = NewTransitionPipe(w, h, false);
    std::array<FusedCrossfadeProgram::Deck, kNumRenderChannels> decks = _fusedDecks;
    OnePassBindings bound;
    bool drawn = _pipeTransition != nullptr && _pipeTransition->fbo && !_pipeTransition->fbo->hasDepthBuffer() &&
                 bindOnePassDecks(decks, bound, false);
    if (drawn) {
        OpenGLFBOKit* pipe = _pipeTransition->fbo.get();
        const std::array<const FoldedEffect*, kNumRenderChannels> effects = foldedEffects();
        drawn = drawOnePassMix(*pipe, intoPipe, [&] {
            return _stages->renderTransitionFromPlanes(transition->transitionTag, decks, effects, false);
        });
        if (drawn && intoPipe) _currentOutputFBO = pipe;
    }
    unbindOnePassDecks(bound);
    if (drawn && !intoPipe && _presenter && _previewsShown && _previewMixContext) {
        // Shown apart, the output preview's picture is drawn with the other previews' pictures.
        _planesMixPreview = transition;
        _fusedMixPreviewPending = true;
    }
    if (!drawn) {
        for (uint32_t channel = 0; channel < kNumRenderChannels; ++channel)
            redrawStalePipe(channel);
        for (uint32_t channel = 0; channel < kNumRenderChannels; ++channel)
            unfoldEffect(channel);
    }
    return drawn;
}

// Binds each deck's textures for a one-pass program on the deck's units: a deck whose input stage
// was left out its planes (and its blended next picture's), any other its pipe (its input becomes
// Pipe). A deck without a pipe stays None when noneAllowed, else nothing is drawn. False when a
// deck's textures cannot be bound as the frame found them; what was bound is in `bound` either way.
bool OpenGLRenderer::bindOnePassDecks(std::array<FusedCrossfadeProgram::Deck, kNumRenderChannels>& decks,
                                      OnePassBindings& bound, bool noneAllowed)
{
    for (uint32_t channel = 0; channel < kNumRenderChannels; ++channel)
        if (!bindOnePassDeck(channel, decks[channel], bound, noneAllowed)) return false;
    return true;
}

bool OpenGLRenderer::bindOnePassDeck(uint32_t channel, FusedCrossfadeProgram::Deck& deck, OnePassBindings& bound,
                                     bool noneAllowed)
{
    if (deck.input == Input::None) {
        const OpenGLFBOKit* fbo = _currentChannelFBO[channel];
        if (fbo == nullptr) return noneAllowed;
        deck.input = Input::Pipe;
        glActiveTexture(GLenum(GL_TEXTURE0 + channel * FusedCrossfadeProgram::kDeckUnits));
        glBindTexture(fbo->textureTarget(), fbo->textureName());
        glActiveTexture(GL_TEXTURE0);
        bound.pipe[channel] = true;
        return true;
    }
    PicturePlanes planes;
    bound.planes[channel] = bindFusedPlanes(channel, 0, planes);
    if (!bound.planes[channel] || inputOf(planes.layout) != deck.input) return false;
    if (deck.blendInput != Input::None) {
        bound.next[channel] = bindFusedPlanes(channel, 1, planes);
        if (!bound.next[channel] || inputOf(planes.layout) != deck.blendInput) return false;
    }
    return true;
}

void OpenGLRenderer::unbindOnePassDecks(const OnePassBindings& bound)
{
    for (uint32_t channel = 0; channel < kNumRenderChannels; ++channel) {
        if (bound.planes[channel]) _mediaSources[channel]->unbindFramePlanes(0);
        if (bound.next[channel]) _mediaSources[channel]->unbindFramePlanes(1);
        if (bound.pipe[channel]) {
            glActiveTexture(GLenum(GL_TEXTURE0 + channel * FusedCrossfadeProgram::kDeckUnits));
            glBindTexture(GL_TEXTURE_RECTANGLE, 0);
            glActiveTexture(GL_TEXTURE0);
        }
    }
}

}  // namespace prasket
