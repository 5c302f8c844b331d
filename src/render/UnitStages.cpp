/*
 * Holds the units and extra passes that draw effects, transitions, sampler layers, edge fills and
 * overlays, and runs them on the renderer's pipes. makeMissingUnits has to come first, and
 * beginFrame has to set up the frame's shared record before effects or transitions are drawn. Each
 * draw fills that one record with its rectangle, parameters and textures and hands it to a
 * controller, which picks the unit by its tag. Deck effects take one of two paths: from the deck's
 * input framebuffer through runEffect, or straight from decoded planes. Where a controller or pass
 * is absent, the draws mostly hand back their input or report false, so the picture goes on
 * unchanged.
 */
#include "render/UnitStages.h"

#include "render/OpenGLPipes.h"
#include "render/OpenGLRenderer.h"
#include "render/RenderSampleAttributes.h"
#include "render/ScopedBlend.h"

namespace prasket {

namespace {

PluginSize pluginSize(Size size)
{
    return {float(size.width), float(size.height)};
}

PluginRect pipelineRect(Size size)
{
    return {0, 0, float(size.width), float(size.height)};
}

// A null framebuffer becomes texture name 0 with target 0, so the plane paths can fill the record
// without an input picture.
TextureInfo textureOf(const OpenGLFBOKit* fbo)
{
    return fbo ? TextureInfo{fbo->textureTarget(), fbo->textureName()} : TextureInfo{0, 0};
}

}  // namespace

// Can be called repeatedly: a controller that exists is left alone. A new one gets its built-in
// units and plug-in groups before it is asked to make units for the pipeline size, since it makes
// them from those sources.
void UnitStages::makeMissingUnits(OpenGLRenderer& renderer)
{
    const PluginSize size = pluginSize(renderer.pipelineSize());
    // The renderer's context is current; units take it from there, so no handle is passed on.
    if (!effectUnits) {
        effectUnits = std::make_unique<EffectUnitsController>();
        effectUnits->setBuiltInUnits(sources.builtInUnits);
        effectUnits->setPluginGroup(sources.effectPlugins);
        effectUnits->setQCPluginGroup(sources.effectCompositions);
        effectUnits->getShaderUnitsWithSize(&size, nullptr, nullptr);
    }
    if (!transitionUnits) {
        transitionUnits = std::make_unique<TransitionUnitController>();
        transitionUnits->setBuiltInUnits(sources.builtInUnits);
        transitionUnits->setPluginGroup(sources.transitionPlugins);
        transitionUnits->setQCPluginGroup(sources.transitionCompositions);
        transitionUnits->getTransitionUnitsWithSize(&size, nullptr, nullptr);
    }
    // The passes hang on a flag rather than on null checks, because a factory may be absent or may
    // return nothing.
    if (!passesMade) makeMissingPasses(size);
}

// Each source here is optional, and what it does not supply stays null, which the draw methods
// check for.
void UnitStages::makeMissingPasses(const PluginSize& size)
{
    // Set before the factories are called, so one that returns null is not asked again at the next
    // makeMissingUnits. releaseUnits clears the flag.
    passesMade = true;
    if (sources.builtInUnits && sources.builtInUnits->blendModeUnitMaker())
        blendModeUnit = sources.builtInUnits->blendModeUnitMaker()();
    if (sources.overlayEffectUnits) {
        overlayEffectUnits = sources.overlayEffectUnits();
        if (overlayEffectUnits) overlayEffectUnits->getOverlayEffectUnitsWithSize(&size, nullptr, nullptr);
    }
    if (sources.sampleCompositionUnits) {
        sampleCompositionUnits = sources.sampleCompositionUnits();
        if (sampleCompositionUnits)
            sampleCompositionUnits->getSampleCompositionFXUnitsWithSize(&size, nullptr, nullptr);
    }
    if (sources.edgeEffectUnits) {
        edgeEffectUnits = sources.edgeEffectUnits();
        if (edgeEffectUnits) edgeEffectUnits->getEdgeEffectUnitsWithSize(&size, nullptr, nullptr);
    }
    if (sources.fxaaPass) fxaaPass = sources.fxaaPass();
}

// Has the existing controllers make their units again for the new pipeline size, without replacing
// the controllers. The blend-mode and FXAA passes were made without a size, so they are left as
// they are.
void UnitStages::remakeUnitsForSize(OpenGLRenderer& renderer)
{
    const PluginSize size = pluginSize(renderer.pipelineSize());
    if (effectUnits) effectUnits->getShaderUnitsWithSize(&size, nullptr, nullptr);
    if (transitionUnits) transitionUnits->getTransitionUnitsWithSize(&size, nullptr, nullptr);
    if (overlayEffectUnits) overlayEffectUnits->getOverlayEffectUnitsWithSize(&size, nullptr, nullptr);
    if (sampleCompositionUnits) sampleCompositionUnits->getSampleCompositionFXUnitsWithSize(&size, nullptr, nullptr);
    if (edgeEffectUnits) edgeEffectUnits->getEdgeEffectUnitsWithSize(&size, nullptr, nullptr);
    quartzCompositionBlendFBO.reset();
}

// Returns the object to its state before makeMissingUnits. Both flags are cleared along with the
// objects, otherwise the passes and the deinterlacer would stay null after the next
// makeMissingUnits.
void UnitStages::releaseUnits()
{
    effectUnits.reset();
    transitionUnits.reset();
    renderData.reset();
    blendModeUnit.reset();
    overlayEffectUnits.reset();
    sampleCompositionUnits.reset();
    edgeEffectUnits.reset();
    fxaaPass.reset();
    deinterlacePass.reset();
    deinterlaceAsked = false;
    passesMade = false;
    quartzCompositionBlendFBO.reset();
}

void UnitStages::beginFrame(RenderAttributes& attributes, SupportedInputs* inputs)
{
    // Builds a new record in place of the last frame's, so parameters, textures and slot set by
    // earlier draws do not carry over.
    renderData.emplace(&attributes, inputs);
}

bool UnitStages::prefersUnblendedFrames(uint16_t tag)
{
    return effectUnits && effectUnits->prefersUnblendedFrames(tag);
}

// Unlike its neighbours this answers true without a controller: while nothing is known about the
// effect, the other deck is taken to be needed.
bool UnitStages::effectReadsOtherDeck(uint16_t tag)
{
    return !effectUnits || effectUnits->readsOtherDeck(tag);
}

bool UnitStages::effectDrawsFromPlanes(uint16_t tag)
{
    return effectUnits && effectUnits->drawsFromPlanes(tag);
}

bool UnitStages::requiresDepthBuffer(uint16_t tag)
{
    return effectUnits && effectUnits->requiresDepthBuffer(tag);
}

// No second picture is passed, and the pipe's framebuffer may be replaced when the effect's need
// for a depth buffer differs from what the pipe has.
OpenGLFBOKit* UnitStages::renderEffect(OpenGLRenderer& renderer, const RenderEffectAttributes* effect,
                                       OpenGLEffectPipe* pipe, OpenGLFBOKit* inputFBO, int32_t effectSlot, double)
{
    return runEffect(renderer, effect, pipe, inputFBO, effectSlot, nullptr, true);
}

// Deck 0 gets deck 1's input framebuffer and deck 1 gets deck 0's. Null for other deck numbers,
// for a missing pipe and for a pipe without a framebuffer; callers take null as a reason not to
// run the effect.
OpenGLFBOKit* UnitStages::otherDeckInput(OpenGLRenderer& renderer, int32_t deck)
{
    if (deck != 0 && deck != 1) return nullptr;
    OpenGLInputPipe* other = renderer.pipeInput(deck == 0 ? 1 : 0);
    return other ? other->fbo.get() : nullptr;
}

// Gives the effect both decks' pictures. While the other deck has no input framebuffer, the
// picture passes through and the effect pipe is not touched.
OpenGLFBOKit* UnitStages::renderMixerFXEffect(OpenGLRenderer& renderer, int32_t deck,
                                              const RenderEffectAttributes* effect, OpenGLFBOKit* inputFBO,
                                              int32_t effectSlot, OpenGLEffectPipe* pipe, double)
{
    OpenGLFBOKit* other = otherDeckInput(renderer, deck);
    if (!other) return inputFBO;
    return runEffect(renderer, effect, pipe, inputFBO, effectSlot, other, false);
}

// Runs the deck's own effect with the other deck as second texture. The overlays are reached only
// when the other deck's picture, the attributes and an effect pipe are all there; before that the
// input is returned as it came.
OpenGLFBOKit* UnitStages::renderChannelEffect(OpenGLRenderer& renderer, int32_t deck, OpenGLFBOKit* inputFBO,
                                              const RenderChannelAttributes* attributes, double)
{
    if (!inputFBO) return nullptr;
    OpenGLFBOKit* other = otherDeckInput(renderer, deck);
    if (!other || !attributes) return inputFBO;
    // A reference to the renderer's slot, so a pipe made below is stored there and used again in
    // later frames.
    OpenGLEffectPipe*& pipe = renderer.pipeEffect(uint32_t(deck));
    if (!pipe) {
        const Size size = renderer.pipelineSize();
        pipe = NewEffectPipe(float(size.width), float(size.height), false, true);
    }
    if (!pipe) return inputFBO;
    // With tag 0, a mix of 0 or an uninstalled unit the result is inputFBO itself, and the
    // overlays are then drawn into the deck's input framebuffer. The depth check is off here, so
    // the pipe keeps the framebuffer it was made with.
    OpenGLFBOKit* result = runEffect(renderer, &attributes->channelEffect, pipe, inputFBO, deck, other, false);
    // The overlays routed to the deck go onto the deck's picture as it leaves this stage.
    renderOverlaysForChannel(renderer, deck, result);
    return result;
}

// Drawn as renderChannelEffect would draw it over the deck's input pipe, which is not drawn: the
// unit's program converts the deck's planes at each pixel it draws.
OpenGLFBOKit* UnitStages::renderChannelEffectFromPlanes(OpenGLRenderer& renderer, int32_t deck,
                                                        const RenderChannelAttributes* attributes,
                                                        const FusedCrossfadeProgram::Deck& planes)
{
    // As there, the deck's effect runs only while the other deck has its pipe.
    if (!attributes || !renderData || !effectUnits || !otherDeckInput(renderer, deck)) return nullptr;
    const Size size = renderer.pipelineSize();
    OpenGLEffectPipe*& pipe = renderer.pipeEffect(uint32_t(deck));
    if (!pipe) pipe = NewEffectPipe(float(size.width), float(size.height), false, true);
    if (!pipe || !pipe->fbo) return nullptr;
    OpenGLFBOKit& target = *pipe->fbo;
    // The picture lands in the pipe's main framebuffer, so a blend result from an earlier frame
    // must no longer be marked as the current one.
    pipe->useBlendFBO = 0;
    target.beginUpdate(kProjectionOrthographic, GL_DEPTH_BUFFER_BIT);
    const bool drawn = drawChannelEffectFromPlanes(renderer, deck, attributes, planes);
    // The update is closed before the outcome is looked at, so a failed draw does not leave the
    // target bound for drawing.
    target.endUpdate();
    // A failed draw marks the pipe inactive and returns null, telling the caller that there is no
    // deck picture from this path.
    pipe->active = drawn ? 1 : 0;
    if (!drawn) return nullptr;
    renderOverlaysForChannel(renderer, deck, &target);
    return &target;
}

// Draws into whatever framebuffer is current, so the caller has to begin and end the update. The
// effect's mix and blend mode are not applied here: the unit's picture goes in at full weight.
// Blending stays off afterwards, while depth writes are switched back on.
bool UnitStages::drawChannelEffectFromPlanes(OpenGLRenderer& renderer, int32_t deck,
                                             const RenderChannelAttributes* attributes,
                                             const FusedCrossfadeProgram::Deck& planes)
{
    if (!attributes || !renderData || !effectUnits || !otherDeckInput(renderer, deck)) return false;
    const RenderEffectAttributes& effect = attributes->channelEffect;
    // The pass replaces every pixel: no blend, which would read the target back for each.
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    // Neither an input nor the other deck is given as a texture; the decoded planes travel
    // separately in the deck description.
    InternalRenderData& data = effectData(effect, deck, renderer.pipelineSize(), nullptr, nullptr);
    const bool drawn = effectUnits->renderEffectFromPlanes(effect.effectTag, &data, planes, deck);
    glDepthMask(GL_TRUE);
    return drawn;
}

// Draws nothing. The effect's parameters are put into the shared record, the effect controller
// fills folded from it, and the transition with this tag then decides whether it can take the
// result in. The order matters because the second test reads what the first wrote. When the
// transition refuses, folded has already been filled, so its content counts only if this returns
// true.
bool UnitStages::foldChannelEffect(OpenGLRenderer& renderer, int32_t deck, const RenderChannelAttributes* attributes,
                                   uint16_t tag, FoldedEffect& folded)
{
    if (!attributes || !renderData || !effectUnits || !transitionUnits || !otherDeckInput(renderer, deck)) return false;
    const RenderEffectAttributes& effect = attributes->channelEffect;
    InternalRenderData& data = effectData(effect, deck, renderer.pipelineSize(), nullptr, nullptr);
    return effectUnits->foldEffectFromPlanes(effect.effectTag, &data, folded) &&
           transitionUnits->foldsEffect(tag, folded);
}

// Fills the frame's one shared record and returns a reference to it. The next effect or transition
// overwrites it, so it has to be used before another draw is prepared. A frame must have begun, as
// renderData is dereferenced unchecked.
InternalRenderData& UnitStages::effectData(const RenderEffectAttributes& effect, int32_t effectSlot, Size size,
                                           OpenGLFBOKit* inputFBO, OpenGLFBOKit* other)
{
    InternalRenderData& data = *renderData;
    data._rect = pipelineRect(size);
    data._numParameters = 2;
    data._parameters[0] = effect.value1;
    data._parameters[1] = effect.value2;
    data._slot = uint32_t(effectSlot);
    data._texuteInfo[0] = textureOf(inputFBO);
    data._numTextures = 1;
    // Without another deck the second texture entry keeps what an earlier draw left, such as a
    // transition's second picture. The count of 1 set above is what marks it as not in use.
    if (other) {
        data._texuteInfo[1] = textureOf(other);
        data._numTextures = 2;
    }
    return data;
}

// Draws the effect into the pipe's framebuffer, then applies the mix in one of two ways: by laying
// the input over it, or by the blend-mode pass into a second framebuffer. Returns the framebuffer
// that holds the outcome, which is inputFBO when nothing ran, so callers must go on with the
// returned pointer and not with the pipe's.
OpenGLFBOKit* UnitStages::runEffect(OpenGLRenderer& renderer, const RenderEffectAttributes* effect,
                                    OpenGLEffectPipe* pipe, OpenGLFBOKit* inputFBO, int32_t effectSlot,
                                    OpenGLFBOKit* other, bool remakeForDepth)
{
    if (!effect || !pipe || !inputFBO) return inputFBO;
    // Cleared ahead of the early returns, so a pipe whose effect has been switched off does not go
    // on pointing at an old blend result.
    pipe->useBlendFBO = 0;
    // Tag 0 means no effect: the pipe is marked inactive and the input goes on as it is.
    if (effect->effectTag == 0) {
        pipe->active = 0;
        return inputFBO;
    }
    // A tag without a unit (an effect named by a preset or recording but not installed) leaves
    // the picture as it is rather than showing the pipe's old content.
    pipe->active = effect->mix > 0.0f && effectUnits && effectUnits->effectUnit(effect->effectTag) ? 1 : 0;
    if (!pipe->active) return inputFBO;

    const Size size = renderer.pipelineSize();
    if (remakeForDepth && pipe->fbo) {
        const bool depthNeeded = requiresDepthBuffer(effect->effectTag);
        // A framebuffer is replaced only when its depth buffer does not match the need, so it is
        // not allocated anew each frame. Its old picture can be dropped because the unit draws a
        // new one.
        if (depthNeeded != pipe->fbo->hasDepthBuffer())
            pipe->fbo = OpenGLFBOKit::initFBOWithSize(size, depthNeeded, false);
    }
    // Also catches a replacement that could not be made just above; the input is then passed on.
    if (!pipe->fbo) return inputFBO;
    OpenGLFBOKit& target = *pipe->fbo;

    target.beginUpdate(kProjectionOrthographic, GL_DEPTH_BUFFER_BIT);
    // Whatever the unit draws replaces the pipe's content.
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ZERO);
    // With the constant alpha at 1 the blend gives the unit's colour times 1 plus the old content
    // times 0, a plain overwrite although blending is on.
    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);

    bool viewChanged = false;
    if (renderData && effectUnits) {
        InternalRenderData& data = effectData(*effect, effectSlot, size, inputFBO, other);
        effectUnits->renderEffect(effect->effectTag, &data);
        // Asked after the draw and before the crossfade, which has to know whether the projection
        // still stands as beginUpdate set it.
        viewChanged = effectUnits->manipulatedView(effect->effectTag);
    }

    // Other blend modes lay the result over the input in the blend framebuffer below; without the
    // blend-mode pass they are crossfaded like mode 0, so that the mix still means something.
    const bool byBlendMode = effect->blendMode != 0 && pipe->blendFBO && blendModeUnit;
    // At a mix of 0.25 the input is laid over the effect with weight 0.75, which leaves the effect
    // a quarter. At a mix of 1 the effect stands alone and this draw is skipped.
    if (effect->mix < 1.0f && !byBlendMode) {
        // Switched on again because the unit has drawn in between and may have left blending off.
        glEnable(GL_BLEND);
        // A unit that moved the view would place the input elsewhere: back to the plain view.
        if (viewChanged) target.reset(kProjectionOrthographic, 0);
        inputFBO->bind();
        target.renderTexture(size, 1.0f - effect->mix);
        inputFBO->unbind();
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    target.endUpdate();

    OpenGLFBOKit* result = &target;
    // Here the mix is handed to the blend-mode pass, which is why the crossfade above was skipped;
    // otherwise it would count twice. The pass reads the effect's framebuffer as a texture, so it
    // has to draw into another one, and only after the effect's update has ended.
    if (byBlendMode) {
        // Records that this frame's result lies in the blend framebuffer and not in the main one.
        pipe->useBlendFBO = 1;
        OpenGLFBOKit& blend = *pipe->blendFBO;
        blend.beginUpdate(kProjectionOrthographic, GL_DEPTH_BUFFER_BIT);
        const TextureInfo below = textureOf(inputFBO), above = textureOf(&target);
        blendModeUnit->renderBlendMode(effect->blendMode, effect->mix, &below, &above,
                                       {0.0, 0.0, size.width, size.height});
        blend.endUpdate();
        result = &blend;
    }
    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    return result;
}

// The sampler channels in order, each over the composition so far (the first over the picture),
// and then the whole composition over the picture by the sampler's mix.
OpenGLFBOKit* UnitStages::compositeSampleOutputsWithFBO(OpenGLRenderer& renderer, OpenGLFBOKit* fbo,
                                                        const RenderSampleAttributes* sample,
                                                        const RenderSampleChannelsAttributes* channels)
{
    if (!fbo || !sample || !sampleCompositionUnits) return fbo;
    const Size size = renderer.pipelineSize();
    const float w = float(size.width), h = float(size.height);
    SampleCompositionFXRenderAttributes& record = sampleComposition;
    // Starts from an empty record, so no texture or channel of the previous frame remains in it.
    record = {};
    record.rect = pipelineRect(size);
    record.backgroundTexture = textureOf(fbo);
    record.blendModeUnit = blendModeUnit.get();
    for (uint32_t channel = 0; channel < kNumSampleChannels; ++channel) {
        // A channel that has lost its sampler input gives up its composition pipe. The slot is a
        // reference and is set to null, so the renderer keeps no pointer to the disposed pipe and
        // a later frame makes a new one.
        if (renderer.pipeSampleInput(channel)) continue;
        OpenGLEffectPipe*& pipe = renderer.pipeSampleComposition(channel);
        DisposeEffectPipe(pipe);
        pipe = nullptr;
    }

    GLboolean blendWasOn = GL_FALSE, depthWritesWereOn = GL_TRUE;
    // Both states are read first and put back at the end, so the caller finds blending and depth
    // writes as it left them.
    glGetBooleanv(GL_BLEND, &blendWasOn);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWritesWereOn);
    if (!blendWasOn) glEnable(GL_BLEND);
    if (depthWritesWereOn) glDepthMask(GL_FALSE);

    OpenGLFBOKit* composition = nullptr;
    for (uint32_t channel = 0; channel < kNumSampleChannels; ++channel) {
        const RenderSampleChannelAttributes* attributes =
            channels ? channels->sampleChannelAttributes(channel) : nullptr;
        const OpenGLInputPipe* input = renderer.pipeSampleInput(channel);
        // A skipped channel leaves the background as it was. With channels 0 and 2 in use, 0 is
        // composed over the picture and 2 over the result of 0.
        if (!attributes || !input || !input->fbo) continue;
        record.useAlpha = attributes->_useAlpha;
        record.channel = channel;
        record.sampleTexture = textureOf(input->fbo.get());
        OpenGLEffectPipe*& pipe = renderer.pipeSampleComposition(channel);
        if (!pipe) pipe = NewEffectPipe(w, h, false, false);
        if (!pipe || !pipe->fbo) continue;
        // Each channel draws into its own pipe, because the composition so far is being read as
        // the background texture and cannot be the target at the same time.
        pipe->fbo->beginUpdate(kProjectionOrthographic, 0);
        sampleCompositionUnits->renderSampleCompositionFX(attributes->_compositionMode, &record);
        pipe->fbo->endUpdate();
        composition = pipe->fbo.get();
        // This carries the chain on: the next channel reads this result as its background.
        record.backgroundTexture = textureOf(composition);
    }

    OpenGLFBOKit* result = fbo;
    // When no channel drew, the picture is returned untouched and no final pipe is made.
    if (composition) {
        OpenGLEffectPipe*& final = renderer.pipeSampleFinalComposition();
        if (!final) final = NewEffectPipe(w, h, false, false);
        if (!final || !final->fbo) {
            // Without a final pipe the last composition is shown as it is, which means without the
            // sampler's mix.
            result = composition;
        } else {
            OpenGLFBOKit& target = *final->fbo;
            target.beginUpdate(kProjectionOrthographic, 0);
            fbo->bind();
            // The picture goes down at full weight first and the composition over it by the mix:
            // at 0.3, three tenths of the composition and seven tenths of the picture. Swapping
            // the two draws would hide the composition.
            target.renderTexture(size, 1.0f);
            fbo->unbind();
            composition->bind();
            target.renderTexture(size, sample->_mix);
            composition->unbind();
            target.endUpdate();
            result = &target;
        }
    }

    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (depthWritesWereOn) glDepthMask(GL_TRUE);
    if (!blendWasOn) glDisable(GL_BLEND);
    return result;
}

// The border fill draws its bars blended over what the deck stage left, also when the deck's
// opaque frame was drawn with blending off. The units draw colours already weighted by the
// deck's level, so they go over the bars as they are, whatever blend function the deck stage
// left behind.
void UnitStages::renderEdgeEffect(int32_t tag, const EdgeEffectRenderArgs& args)
{
    if (!edgeEffectUnits) return;
    // Source plus destination times one minus source alpha. A white pixel at level 0.5 arrives as
    // 0.5, and over a bar of 0.2 gives 0.5 + 0.5 x 0.2 = 0.6. Weighting the source by its alpha
    // again would give 0.35.
    const ScopedBlend blend(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    edgeEffectUnits->renderEdgeEffect(tag, args, renderData ? renderData->renderTime() : 0.0);
}

void UnitStages::renderFXAA(const TextureInfo& texture, Rect rect)
{
    if (fxaaPass) fxaaPass->renderFXAA(texture, rect);
}

// Asks for the pass on first use and keeps the answer, null included, until releaseUnits, so a
// missing deinterlacer is not requested on each call. On true the pass is bound, and
// unbindDeinterlace has to follow; on false nothing was bound.
bool UnitStages::bindDeinterlace()
{
    if (!deinterlaceAsked) {
        deinterlaceAsked = true;
        if (sources.deinterlacePass) deinterlacePass = sources.deinterlacePass();
    }
    if (!deinterlacePass) return false;
    deinterlacePass->bind();
    return true;
}

void UnitStages::unbindDeinterlace()
{
    if (deinterlacePass) deinterlacePass->unbind();
}

std::unique_ptr<OutputColorFilter> UnitStages::newOutputBSCFilter(Size pipelineSize, Rect quadRect)
{
    // Null when no filter source is set; otherwise the caller owns the new filter.
    return sources.outputColorFilter ? sources.outputColorFilter(pipelineSize, quadRect) : nullptr;
}

bool UnitStages::transitionRequiresDepthBuffer(uint16_t tag)
{
    return transitionUnits && transitionUnits->requiresDepthBuffer(tag);
}

bool UnitStages::transitionReplacesWholeMix(uint16_t tag)
{
    return transitionUnits && transitionUnits->replacesWholePicture(tag);
}

// Writes over the shared record that effects use too, so what an effect may have left is set again
// here: the slot, the second parameter and both textures. Draws nothing before the frame has
// begun.
void UnitStages::renderTransition(uint16_t tag, const TransitionRenderArgs& args)
{
    if (!transitionUnits || !renderData) return;
    InternalRenderData& data = *renderData;
    data._isEffectSlot = false;
    data._slot = 0;
    data._rect = {float(args.rect.x), float(args.rect.y), float(args.rect.width), float(args.rect.height)};
    data._numParameters = 1;
    data._parameters[0] = args.value1;
    data._parameters[1] = 0.0;
    data._numTextures = 2;
    data._texuteInfo[0] = args.textures[0];
    data._texuteInfo[1] = args.textures[1];
    transitionUnits->renderTransition(tag, &data);
}

bool UnitStages::transitionDrawsDecksFromPlanes(uint16_t tag)
{
    return transitionUnits && transitionUnits->drawsDecksFromPlanes(tag);
}

// Passes the frame's own transition attributes instead of filling the shared record, hence the
// extra check that the record has them. False means the transition was not drawn and the caller
// needs another way.
bool UnitStages::renderTransitionFromPlanes(uint16_t tag, const std::array<FusedCrossfadeProgram::Deck, 2>& decks,
                                            const std::array<const FoldedEffect*, 2>& effects, bool whole)
{
    if (!transitionUnits || !renderData || !renderData->renderAttributes()) return false;
    return transitionUnits->renderTransitionFromPlanes(
        tag, decks, renderData->renderAttributes()->transitionAttributes(), effects, whole);
}

// Needs no frame, unlike the draw itself, so it can be asked ahead of it.
bool UnitStages::transitionBuildsFromPlanes(uint16_t tag, const std::array<FusedCrossfadeProgram::Deck, 2>& decks,
                                            const std::array<const FoldedEffect*, 2>& effects)
{
    return transitionUnits && transitionUnits->buildsFromPlanes(tag, decks, effects);
}

// Without a controller it returns false and leaves weights as they were, so they may be read only
// after true.
bool UnitStages::transitionCrossfadeWeights(uint16_t tag, float mix, CrossfadeWeights& weights)
{
    return transitionUnits && transitionUnits->crossfadeWeights(tag, mix, weights);
}

}  // namespace prasket
