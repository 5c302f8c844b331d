// Base of every built-in transition unit. Like Effect for effects, it presents the unit to the
// transition unit controller through the PrasketPlugin and TransitionPlugin protocols, answers
// them with fixed values, and turns a render call into renderTransitionIntoRect, which each
// concrete transition implements. It also keeps the full-size quad that simple transitions draw.
//
// Called only by the thread that drives the renderer, with its GL context current; no locks.
#pragma once

#include <memory>
#include <string>

#include "render/OpenGLQuad.h"
#include "render/RenderAttributes.h"
#include "render/TextureInfo.h"
#include "sdk/PrasketPlugin.h"

namespace prasket {

class Transition : public PrasketPlugin, public TransitionPlugin {
public:
    // The constructor the transition unit controller uses: the drawing size is the pipeline size.
    explicit Transition(const PluginSize* size);
    // The init data is not read, so the drawing size stays 0 x 0 until setSize.
    explicit Transition(PluginInitData*) {}
    ~Transition() override;

    // Stores the size; an existing default quad is remade at the new size. Null or an unchanged
    // size does nothing.
    void setSize(const PluginSize* size);
    // Draws the default quad, made at the drawing size on first use. The caller has bound the
    // texture and set the blend state; the argument is not used.
    void renderDefaultQuad(int32_t channel);
    void openGLCleanUp();
    // Whether the unit's picture at that crossfader value (0..1) is a weighted sum of its two
    // pictures over the whole drawing size, both pictures given, and with which weights; a
    // unit that draws anything else answers false (the default).
    virtual bool crossfadeWeights(float /*mix*/, CrossfadeWeights& /*weights*/) const { return false; }

    // Draws the transition from texture 1 to texture 2 into the bound framebuffer. The record is
    // the frame's transition record, or null when the render data carried none.
    virtual void renderTransitionIntoRect(const PluginRect* rect, const TextureInfo* textureInfo1,
                                          const TextureInfo* textureInfo2,
                                          RenderTransitionAttributes* transitionAttributes,
                                          const float* transitionValues) = 0;

    // Whether every draw replaces every pixel of the bound framebuffer over the drawing size
    // (clearing it where it has no picture), so that nothing of what the target held before shows
    // through. Such a unit may draw straight into the view instead of its own framebuffer.
    virtual bool replacesWholeTarget() const { return false; }

    void beginUsingSlot(uint32_t) override {}
    void endUsingSlot(uint32_t) override {}
    bool respondsToQuery(uint32_t) override { return false; }
    PluginObject queryObject(uint32_t) override { return {}; }
    void renderTransition(PluginRenderData* renderData) override;
    TransitionPlugin* asTransitionPlugin() override { return this; }

    static std::string name() { return "Transition"; }
    static uint32_t numParameters() { return 0; }
    static double defaultParameter(uint32_t) { return 0.0; }
    static uint32_t SDKVersion() { return kPluginSDKVersionMax; }

    PluginSize defaultQuadSize() const { return _defaultQuadSize; }
    const OpenGLQuad* defaultQuad() const { return _defaultQuad.get(); }

private:
    std::unique_ptr<OpenGLQuad> makeQuad() const;

    std::unique_ptr<OpenGLQuad> _defaultQuad;
    PluginSize _defaultQuadSize;
};

}  // namespace prasket
