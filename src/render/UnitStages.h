// The middle of the renderer's frame as the unit model fills it: the effect stages (the effect on
// the transition's output and the FX-sequencer rows, the mixer-FX slots, the channel effects)
// drawn through the effect unit controller, the transition drawn through the transition unit
// controller, the sampler channels composited through the sampler's composition units, and the
// overlays: their routing, the text and image overlays on a deck or on the mix, and the
// composition overlay over the mix. It owns the unit controllers, the blend-mode pass, the
// overlay effect units and the frame's render data, and plugs into the renderer through
// OpenGLRendererStages.
//
// Each effect stage runs the slot's unit on its input into the slot's pipe and lays the result
// over the input: by a linear crossfade with the slot's mix for blend mode 0, by the blend-mode
// pass at opacity = mix into the pipe's blend framebuffer for the other modes. Without a
// blend-mode pass every mode is crossfaded. Called only by the renderer on its thread with its
// GL context current.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "render/BuiltInUnits.h"
#include "render/EffectPasses.h"
#include "render/EffectUnitsController.h"
#include "render/InternalRenderData.h"
#include "render/OpenGLFBOKit.h"
#include "render/OpenGLRendererStages.h"
#include "render/PluginGroup.h"
#include "render/SampleCompositionFX.h"
#include "render/TransitionUnitController.h"

namespace prasket {

struct UnitSources {
    std::shared_ptr<const BuiltInUnits> builtInUnits;
    std::shared_ptr<const PluginGroup> effectPlugins;
    std::shared_ptr<const QCPluginGroup> effectCompositions;
    std::shared_ptr<const PluginGroup> transitionPlugins;
    std::shared_ptr<const QCPluginGroup> transitionCompositions;
    // Makers of the sampler's composition units and of the overlay effect units; without one
    // the sampler channels are not composited and the overlays get no effect units.
    std::function<std::unique_ptr<SampleCompositionFXUnitsController>()> sampleCompositionUnits;
    std::function<std::unique_ptr<RenderOverlayEffectUnits>()> overlayEffectUnits;
    // Makers of the passes outside the effect slots; without one the renderer does without it
    // (no colour correction, no border fill, no anti-aliasing, no deinterlacing).
    std::function<std::unique_ptr<OutputColorFilter>(Size pipelineSize, Rect quadRect)> outputColorFilter;
    std::function<std::unique_ptr<RenderEdgeEffectUnits>()> edgeEffectUnits;
    std::function<std::unique_ptr<RenderFXAAPass>()> fxaaPass;
    std::function<std::unique_ptr<RenderDeinterlacePass>()> deinterlacePass;
};

class UnitStages : public OpenGLRendererStages {
public:
    explicit UnitStages(UnitSources sources) : sources(std::move(sources)) {}

    void makeMissingUnits(OpenGLRenderer& renderer) override;
    void remakeUnitsForSize(OpenGLRenderer& renderer) override;
    void releaseUnits() override;

    void beginFrame(RenderAttributes& attributes, SupportedInputs* inputs) override;
    void endFrame() override { renderData.reset(); }

    bool prefersUnblendedFrames(uint16_t tag) override;
    bool effectReadsOtherDeck(uint16_t tag) override;
    bool effectDrawsFromPlanes(uint16_t tag) override;
    bool requiresDepthBuffer(uint16_t tag) override;

    OpenGLFBOKit* renderEffect(OpenGLRenderer& renderer, const RenderEffectAttributes* effect, OpenGLEffectPipe* pipe,
                               OpenGLFBOKit* inputFBO, int32_t effectSlot, double time) override;
    OpenGLFBOKit* renderMixerFXEffect(OpenGLRenderer& renderer, int32_t deck, const RenderEffectAttributes* effect,
                                      OpenGLFBOKit* inputFBO, int32_t effectSlot, OpenGLEffectPipe* pipe,
                                      double time) override;
    OpenGLFBOKit* renderChannelEffect(OpenGLRenderer& renderer, int32_t deck, OpenGLFBOKit* inputFBO,
                                      const RenderChannelAttributes* attributes, double time) override;
    OpenGLFBOKit* renderChannelEffectFromPlanes(OpenGLRenderer& renderer, int32_t deck,
                                                const RenderChannelAttributes* attributes,
                                                const FusedCrossfadeProgram::Deck& planes) override;
    bool drawChannelEffectFromPlanes(OpenGLRenderer& renderer, int32_t deck, const RenderChannelAttributes* attributes,
                                     const FusedCrossfadeProgram::Deck& planes) override;
    bool foldChannelEffect(OpenGLRenderer& renderer, int32_t deck, const RenderChannelAttributes* attributes,
                           uint16_t tag, FoldedEffect& folded) override;

    OpenGLFBOKit* compositeSampleOutputsWithFBO(OpenGLRenderer& renderer, OpenGLFBOKit* fbo,
                                                const RenderSampleAttributes* sample,
                                                const RenderSampleChannelsAttributes* channels) override;

    bool hasBlendModeUnit() override { return blendModeUnit != nullptr; }

    // The passes outside the effect slots.
    bool hasEdgeEffectUnits() override { return edgeEffectUnits != nullptr; }
    void renderEdgeEffect(int32_t tag, const EdgeEffectRenderArgs& args) override;
    bool hasFXAAUnit() override { return fxaaPass != nullptr; }
    void renderFXAA(const TextureInfo& texture, Rect rect) override;
    bool bindDeinterlace() override;
    void unbindDeinterlace() override;
    std::unique_ptr<OutputColorFilter> newOutputBSCFilter(Size pipelineSize, Rect quadRect) override;

    // Overlays (UnitStagesOverlays.cpp).
    void routeOverlays(OpenGLRenderer& renderer) override;
    bool overlayRequiresDepthBuffer(OpenGLRenderer& renderer, int32_t channel) override;
    bool renderOverlaysForChannel(OpenGLRenderer& renderer, int32_t channel, OpenGLFBOKit* fbo) override;
    bool channelRenderNeedsFlush(OpenGLRenderer& renderer) override;
    OpenGLFBOKit* renderCompositionOverlay(OpenGLRenderer& renderer, OpenGLFBOKit* mix) override;
    bool drawsOverMix(OpenGLRenderer& renderer) override;
    // An overlay's output channel as a render channel: 0 deck A, 1 deck B, anything else the mix.
    static uint32_t mapOverlayEnumToChannel(uint32_t overlayChannel)
    {
        return overlayChannel <= 2 ? overlayChannel : 2;
    }

    bool hasTransitionUnits() override { return transitionUnits != nullptr; }
    bool transitionRequiresDepthBuffer(uint16_t tag) override;
    bool transitionReplacesWholeMix(uint16_t tag) override;
    void renderTransition(uint16_t tag, const TransitionRenderArgs& args) override;
    bool transitionCrossfadeWeights(uint16_t tag, float mix, CrossfadeWeights& weights) override;
    bool transitionDrawsDecksFromPlanes(uint16_t tag) override;
    bool renderTransitionFromPlanes(uint16_t tag, const std::array<FusedCrossfadeProgram::Deck, 2>& decks,
                                    const std::array<const FoldedEffect*, 2>& effects, bool whole) override;
    bool transitionBuildsFromPlanes(uint16_t tag, const std::array<FusedCrossfadeProgram::Deck, 2>& decks,
                                    const std::array<const FoldedEffect*, 2>& effects) override;

    EffectUnitsController* effectUnitsController() const { return effectUnits.get(); }
    TransitionUnitController* transitionUnitController() const { return transitionUnits.get(); }
    BlendModeUnit* blendMode() const { return blendModeUnit.get(); }
    SampleCompositionFXUnitsController* sampleCompositionFXUnitsController() const
    {
        return sampleCompositionUnits.get();
    }
    RenderOverlayEffectUnits* overlayEffectUnitsController() const { return overlayEffectUnits.get(); }
    // The mix with the composition laid over it by a blend mode; kept while a blend mode is in use.
    OpenGLFBOKit* compositionBlendFBO() const { return quartzCompositionBlendFBO.get(); }

private:
    // The shared effect step; `other` is the other deck's input picture for the deck variants.
    OpenGLFBOKit* runEffect(OpenGLRenderer& renderer, const RenderEffectAttributes* effect, OpenGLEffectPipe* pipe,
                            OpenGLFBOKit* inputFBO, int32_t effectSlot, OpenGLFBOKit* other, bool remakeForDepth);
    OpenGLFBOKit* otherDeckInput(OpenGLRenderer& renderer, int32_t deck);
    // The frame's render data set up for the effect in that slot over its input (and `other`).
    InternalRenderData& effectData(const RenderEffectAttributes& effect, int32_t effectSlot, Size size,
                                   OpenGLFBOKit* inputFBO, OpenGLFBOKit* other);
    void makeMissingPasses(const PluginSize& size);
    void renderTextOverlay(OpenGLRenderer& renderer);
    void renderImageOverlay(OpenGLRenderer& renderer);
    OpenGLFBOKit* blendCompositionOverMix(OpenGLRenderer& renderer, OpenGLFBOKit* mix,
                                          RenderCompositionOverlay& composition, uint32_t blendMode, double opacity);

    UnitSources sources;
    std::unique_ptr<EffectUnitsController> effectUnits;
    std::unique_ptr<TransitionUnitController> transitionUnits;
    // The frame's render data: made in place at the start of each frame and gone after it, so
    // that no unit is given stale attributes between frames and no frame allocates it.
    std::optional<InternalRenderData> renderData;
    std::unique_ptr<BlendModeUnit> blendModeUnit;
    std::unique_ptr<SampleCompositionFXUnitsController> sampleCompositionUnits;
    std::unique_ptr<RenderOverlayEffectUnits> overlayEffectUnits;
    std::unique_ptr<RenderEdgeEffectUnits> edgeEffectUnits;
    std::unique_ptr<RenderFXAAPass> fxaaPass;
    // Made on the first frame that asks for deinterlacing, then kept for the context.
    std::unique_ptr<RenderDeinterlacePass> deinterlacePass;
    bool deinterlaceAsked = false;
    // The makers of the three passes above are asked once per GL context: a maker that cannot
    // make its pass (no shaders) would otherwise be asked, and log, in every frame.
    bool passesMade = false;
    std::unique_ptr<OpenGLFBOKit> quartzCompositionBlendFBO;
    SampleCompositionFXRenderAttributes sampleComposition;
};

}  // namespace prasket
