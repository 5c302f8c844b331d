// The middle of the renderer's frame as the unit model fills it: the effect stages (the effect on
// the transition's output and the FX-sequencer rows, the mixer-FX slots, the channel effects)
// drawn through the effect unit controller, and the transition drawn through the transition unit
// controller. It owns both controllers and the frame's render data, and plugs into the renderer
// through OpenGLRendererStages.
//
// Each effect stage runs the slot's unit on its input into the slot's pipe and lays the result
// over the input by a linear crossfade with the slot's mix (blend mode 0); other blend modes
// need the blend-mode unit of the effects subsystem and give the unit's result unmixed until it
// is plugged in. Called only by the renderer on its thread with its GL context current.
#pragma once

#include <memory>

#include "render/BuiltInUnits.h"
#include "render/EffectUnitsController.h"
#include "render/InternalRenderData.h"
#include "render/OpenGLRendererStages.h"
#include "render/PluginGroup.h"
#include "render/TransitionUnitController.h"

namespace prasket {

struct UnitSources {
    std::shared_ptr<const BuiltInUnits> builtInUnits;
    std::shared_ptr<const PluginGroup> effectPlugins;
    std::shared_ptr<const QCPluginGroup> effectCompositions;
    std::shared_ptr<const PluginGroup> transitionPlugins;
    std::shared_ptr<const QCPluginGroup> transitionCompositions;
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
    bool requiresDepthBuffer(uint16_t tag) override;

    OpenGLFBOKit* renderEffect(OpenGLRenderer& renderer, const RenderEffectAttributes* effect, OpenGLEffectPipe* pipe,
                               OpenGLFBOKit* inputFBO, int32_t effectSlot, double time) override;
    OpenGLFBOKit* renderMixerFXEffect(OpenGLRenderer& renderer, int32_t deck, const RenderEffectAttributes* effect,
                                      OpenGLFBOKit* inputFBO, int32_t effectSlot, OpenGLEffectPipe* pipe,
                                      double time) override;
    OpenGLFBOKit* renderChannelEffect(OpenGLRenderer& renderer, int32_t deck, OpenGLFBOKit* inputFBO,
                                      const RenderChannelAttributes* attributes, double time) override;

    bool hasTransitionUnits() override { return transitionUnits != nullptr; }
    bool transitionRequiresDepthBuffer(uint16_t tag) override;
    void renderTransition(uint16_t tag, const TransitionRenderArgs& args) override;

    EffectUnitsController* effectUnitsController() const { return effectUnits.get(); }
    TransitionUnitController* transitionUnitController() const { return transitionUnits.get(); }

private:
    // The shared effect step; `other` is the other deck's input picture for the deck variants.
    OpenGLFBOKit* runEffect(OpenGLRenderer& renderer, const RenderEffectAttributes* effect, OpenGLEffectPipe* pipe,
                            OpenGLFBOKit* inputFBO, int32_t effectSlot, OpenGLFBOKit* other, bool remakeForDepth);
    OpenGLFBOKit* otherDeckInput(OpenGLRenderer& renderer, int32_t deck);

    UnitSources sources;
    std::unique_ptr<EffectUnitsController> effectUnits;
    std::unique_ptr<TransitionUnitController> transitionUnits;
    std::unique_ptr<InternalRenderData> renderData;
};

}  // namespace prasket
