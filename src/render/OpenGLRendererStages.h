// The seams of the renderer's frame pipeline: the units and stages in the middle of a frame
// (effect, mixer-FX, channel-effect and sample-composition stages, the transition units, the
// overlays, the anti-aliasing, blend-mode and deinterlace passes, the output colour correction)
// and the neighbours at its ends (the advanced output, the export's output filter, the overlay
// renderers) as the renderer calls them. The renderer owns the pipes and runs the fixed order of
// stages; whoever implements OpenGLRendererStages owns the unit objects and the frame's render
// data, and draws through the renderer's public pipe accessors.
//
// Without an implementation (or with this base class) every middle stage passes its input on,
// nothing asks for depth buffers, and the transition step draws the renderer's own crossfade of
// the two decks by the mix, so the output is meaningful from the start.
//
// All calls come from the renderer on its thread with its GL context current; each call leaves
// the GL state as the renderer's stages do: blending off, depth writes on, blend and current
// colours (1, 1, 1, 1).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "render/FoldedEffect.h"
#include "render/FusedCrossfadeProgram.h"
#include "render/Geometry.h"
#include "render/TextureInfo.h"
#include "sdk/PrasketPlugin.h"

namespace prasket {

struct CrossfadeWeights;

class OpenGLFBOKit;
class OpenGLRenderer;
class RenderAttributes;
class RenderContext;
class RenderPixelFormat;
class RenderSampleAttributes;
class RenderSampleChannelsAttributes;
class RenderSource;
class SupportedInputs;
struct OpenGLEffectPipe;
struct RenderChannelAttributes;
struct RenderEffectAttributes;

// The output colour-correction unit (brightness, contrast, saturation) as the output stage uses it.
class OutputColorFilter {
public:
    virtual ~OutputColorFilter() = default;
    virtual void setBrightness(double brightness, double contrast, double saturation) = 0;
    // Hands the stored values to the shader (for a draw by someone else, e.g. the advanced output).
    virtual void updateUniformsWithEffectValues(const float* effectValues, Rect rect) = 0;
    // Draws the texture through the filter into rect of the bound target.
    virtual void renderEffectInto(Rect rect, const float* effectValues, const TextureInfo& texture,
                                  int32_t effectSlot) = 0;
    // Switches the filter's program on and off around a quad that someone else draws (the
    // advanced output), after updateUniformsWithEffectValues.
    virtual void enable() {}
    virtual void disable() {}
};

// The offline export's filter: takes the finished picture instead of the view.
class RendererOutputFilter {
public:
    virtual ~RendererOutputFilter() = default;
    virtual void filterFrameBufferObject(OpenGLFBOKit* fbo) = 0;
};

// The advanced output (projection mapping) that draws the mix into the view while it is enabled.
class RendererAdvancedOutput {
public:
    virtual ~RendererAdvancedOutput() = default;
    virtual void renderAdvancedOutputForFBO(OpenGLFBOKit* fbo, bool setViewPort, bool flipHorizontal, bool flipVertical,
                                            OutputColorFilter* filter) = 0;
};

// The overlay effect units (scroll, blink, rotate, ...) through which the overlays are drawn. The
// overlays subsystem makes them (UnitSources); the stages keep them for the renderer's context
// and hand them back with every overlay call.
class RenderOverlayEffectUnits {
public:
    virtual ~RenderOverlayEffectUnits() = default;
    // Drops the units and makes them again for the size in the current context.
    virtual void getOverlayEffectUnitsWithSize(const PluginSize* size, void* glContext, void* glPixelFormat) = 0;
};

// The image inputs of a composition that take the deck pictures.
enum : uint32_t {
    kCompositionInputImage1 = 11,  // "Image1": deck A
    kCompositionInputImage2 = 12,  // "Image2": deck B
};

// A picture handed to a composition as an image input; valid for the call only.
struct CompositionInputImage {
    TextureInfo texture{};
    Size size;
    bool flipped = false;
};

// The composition laid over the mix, as the composition overlay drives it: its published image
// inputs, its clock and its frame. The composition runtime implements it.
class RenderCompositionOverlay {
public:
    virtual ~RenderCompositionOverlay() = default;
    virtual bool hasInput(uint32_t input) = 0;
    virtual void setInputImage(uint32_t input, const CompositionInputImage& image) = 0;
    virtual void setMediaTime(double mediaTime, int mediaTimeLogic, double systemTime, int systemTimeLogic,
                              double externalVelocity) = 0;
    // Makes the current frame ready; answers how many frames are.
    virtual uint32_t prepareFrames(uint32_t framesWanted) = 0;
    // Fills the texture of the frame at the offset; false when there is none.
    virtual bool textureInfo(TextureInfo* info, uint32_t frameOffset) = 0;
    // Binds the frame's rectangle texture on the current texture unit; false when there is none.
    virtual bool bindFrame(uint32_t frameOffset) = 0;
    virtual void unbindFrame(uint32_t) {}
    virtual Size size() = 0;
    // The pipeline size changed: the composition renders at the new size from now on.
    virtual void setSize(Size) {}
};

// An overlay renderer: the text and image overlays, each routed to deck A (0), deck B (1) or the
// mix (2 and up), and the composition overlay over the mix. The defaults describe a renderer
// without overlays.
class RenderOverlayRenderer {
public:
    virtual ~RenderOverlayRenderer() = default;
    virtual void setSize(Size size) = 0;
    // Puts the remembered overlay state back to nothing applied yet.
    virtual void reset() = 0;
    // No path releases the composition overlay.
    virtual void setQuartzCompositionOverlayPath(const std::optional<std::string>& path,
                                                 std::shared_ptr<RenderContext> context,
                                                 std::shared_ptr<RenderPixelFormat> pixelFormat, Size size) = 0;

    virtual uint32_t textOverlayOutputChannel() { return 2; }
    virtual uint32_t graphicOverlayOutputChannel() { return 2; }
    // Draw the overlay for the time into the bound framebuffer.
    virtual void renderTextOverlayAtTime(double, RenderOverlayEffectUnits*) {}
    virtual void renderImageOverlayAtTime(double, RenderOverlayEffectUnits*) {}
    // True when the overlay is shown and its effect needs a depth buffer.
    virtual bool textOverlayRequiresDepthBuffer(RenderOverlayEffectUnits*) { return false; }
    virtual bool graphicOverlayRequiresDepthBuffer(RenderOverlayEffectUnits*) { return false; }
    // Whether drawing the overlay this frame may change a pixel (or the renderer's own state);
    // a renderer that cannot tell answers yes.
    virtual bool textOverlayShown() { return true; }
    virtual bool graphicOverlayShown() { return true; }

    // The composition overlay, null when none is loaded, and its settings.
    virtual RenderCompositionOverlay* quartzCompositionOverlay() { return nullptr; }
    virtual bool quartzCompositionEnabled() { return false; }
    virtual double quartzCompositionOpacity() { return 0.0; }
    virtual uint32_t quartzCompositionBlendMode() { return 0; }
};

// What the transition step hands to the transition units.
struct TransitionRenderArgs {
    Rect rect;                // {0, 0, pipeline width, pipeline height}
    double value1 = 0.0;      // the transition's parameter
    TextureInfo textures[2];  // deck A and deck B; target 0 and name 0 for a deck without picture
};

// What the deck input stage hands to the border-fill edge effect.
struct EdgeEffectRenderArgs {
    uint32_t slot = 0;          // the deck
    float outputLevel = 1.0f;   // the deck's brightness
    Rect outputRect;            // the whole framebuffer
    Rect textureRect;           // the picture's place in it
    Rect textureCoordRect;      // the media's texture coordinates
    RenderSource* mediaSource;  // the deck's source, held by the renderer for the call
};

class OpenGLRendererStages {
public:
    virtual ~OpenGLRendererStages() = default;

    // Unit objects. makeMissingUnits runs at the start of every frame and makes what is missing
    // (transition, effect, edge-effect, overlay-effect and sample-composition unit controllers,
    // FXAA and blend-mode units) for renderer.pipelineSize() in the renderer's context.
    virtual void makeMissingUnits(OpenGLRenderer&) {}
    // The pipeline size changed: controllers that exist make their units again.
    virtual void remakeUnitsForSize(OpenGLRenderer&) {}
    // The GL context changed (or the renderer goes): drop every unit and GL object.
    virtual void releaseUnits() {}

    // The frame's render data over its records, made before the first stage and dropped after the last.
    virtual void beginFrame(RenderAttributes&, SupportedInputs*) {}
    virtual void endFrame() {}

    // Effect unit controller's answers for an effect tag.
    virtual bool prefersUnblendedFrames(uint16_t) { return false; }
    virtual bool requiresDepthBuffer(uint16_t) { return false; }
    // Whether the tag's unit may read the other deck's picture, which a deck's effects are
    // handed as their second picture: a plug-in or composition may, a built-in effect does not.
    virtual bool effectReadsOtherDeck(uint16_t) { return true; }
    // Whether the tag's unit can draw a deck's effect straight from the deck's planes (see
    // UnitPlanesPrograms), so that the deck's input pass is left out.
    virtual bool effectDrawsFromPlanes(uint16_t) { return false; }

    // Overlays: routing at the start of the frame, the depth need of a deck's overlays, drawing
    // the overlays routed to a channel (0, 1 decks, 2 the mix; fbo null = the bound target;
    // true when something was drawn), the flush before the composition overlay reads the decks,
    // and the composition overlay over the mix (the mix's framebuffer is bound; answers the
    // framebuffer that now holds the mix, whose update is then open, so that the mix's overlays
    // go into it and the renderer ends that update).
    virtual void routeOverlays(OpenGLRenderer&) {}
    virtual bool overlayRequiresDepthBuffer(OpenGLRenderer&, int32_t) { return false; }
    virtual bool renderOverlaysForChannel(OpenGLRenderer&, int32_t, OpenGLFBOKit*) { return false; }
    virtual bool channelRenderNeedsFlush(OpenGLRenderer&) { return false; }
    virtual OpenGLFBOKit* renderCompositionOverlay(OpenGLRenderer&, OpenGLFBOKit* mix) { return mix; }
    // Whether this frame's overlays or composition overlay would draw over the mix (after routeOverlays).
    virtual bool drawsOverMix(OpenGLRenderer&) { return false; }

    // Border fill: whether edge-effect units exist, and drawing one into the bound framebuffer.
    virtual bool hasEdgeEffectUnits() { return false; }
    virtual void renderEdgeEffect(int32_t, const EdgeEffectRenderArgs&) {}

    // The effect stages; each answers the framebuffer holding its result (its input when it did nothing).
    virtual OpenGLFBOKit* compositeSampleOutputsWithFBO(OpenGLRenderer&, OpenGLFBOKit* fbo,
                                                        const RenderSampleAttributes*,
                                                        const RenderSampleChannelsAttributes*)
    {
        return fbo;
    }
    virtual OpenGLFBOKit* renderMixerFXEffect(OpenGLRenderer&, int32_t /*deck*/, const RenderEffectAttributes*,
                                              OpenGLFBOKit* inputFBO, int32_t /*effectSlot*/, OpenGLEffectPipe*,
                                              double /*time*/)
    {
        return inputFBO;
    }
    virtual OpenGLFBOKit* renderChannelEffect(OpenGLRenderer&, int32_t /*deck*/, OpenGLFBOKit* inputFBO,
                                              const RenderChannelAttributes*, double /*time*/)
    {
        return inputFBO;
    }
    // The deck's effect drawn so into the deck's effect pipe, the deck's textures bound on the
    // one-pass units for the deck; null when nothing was drawn.
    virtual OpenGLFBOKit* renderChannelEffectFromPlanes(OpenGLRenderer&, int32_t /*deck*/,
                                                        const RenderChannelAttributes*,
                                                        const FusedCrossfadeProgram::Deck&)
    {
        return nullptr;
    }
    // The same drawing into the bound framebuffer, whose projection maps the pipeline's rectangle
    // onto it (a preview's picture); false when nothing was drawn.
    virtual bool drawChannelEffectFromPlanes(OpenGLRenderer&, int32_t /*deck*/, const RenderChannelAttributes*,
                                             const FusedCrossfadeProgram::Deck&)
    {
        return false;
    }
    // Instead, the deck's effect set up to be folded into the pass of the transition `tag` from the
    // planes (FoldedEffect), when both can; false when it is drawn as above.
    virtual bool foldChannelEffect(OpenGLRenderer&, int32_t /*deck*/, const RenderChannelAttributes*, uint16_t /*tag*/,
                                   FoldedEffect&)
    {
        return false;
    }
    virtual OpenGLFBOKit* renderEffect(OpenGLRenderer&, const RenderEffectAttributes*, OpenGLEffectPipe*,
                                       OpenGLFBOKit* inputFBO, int32_t /*effectSlot*/, double /*time*/)
    {
        return inputFBO;
    }

    // Transition units. When there is no transition unit controller the renderer draws its own
    // crossfade; with one, renderTransition draws the tag's unit into the bound framebuffer.
    virtual bool hasTransitionUnits() { return false; }
    virtual bool transitionRequiresDepthBuffer(uint16_t) { return false; }
    // Whether the tag's unit replaces every pixel of the mix and needs no depth buffer, so that
    // it can draw straight into the view with the transition pipe's viewport and projection.
    virtual bool transitionReplacesWholeMix(uint16_t) { return false; }
    virtual void renderTransition(uint16_t, const TransitionRenderArgs&) {}
    // Whether the tag's unit can take the decks' pictures as the one-pass programs give them
    // (straight from a deck's planes, or from its pipe; see UnitPlanesPrograms), and
    // drawing it so between its ends into the bound framebuffer, the decks' textures bound on
    // the one-pass units; false when nothing was drawn.
    virtual bool transitionDrawsDecksFromPlanes(uint16_t) { return false; }
    // `effects`: each deck's effect folded into the pass (foldChannelEffect), or null. `whole`:
    // one program over the whole picture, for a small one (a preview), where drawing the spans of
    // one picture apart would save little and cost programs of their own.
    virtual bool renderTransitionFromPlanes(uint16_t, const std::array<FusedCrossfadeProgram::Deck, 2>&,
                                            const std::array<const FoldedEffect*, 2>& /*effects*/, bool /*whole*/)
    {
        return false;
    }
    // Whether renderTransitionFromPlanes's program for these decks and effects can be built (built now).
    virtual bool transitionBuildsFromPlanes(uint16_t, const std::array<FusedCrossfadeProgram::Deck, 2>&,
                                            const std::array<const FoldedEffect*, 2>&)
    {
        return false;
    }
    // Whether the tag's unit draws a weighted sum of the two pictures over the whole mix at that
    // crossfader value, and with which weights, so that the mix may be drawn another way.
    virtual bool transitionCrossfadeWeights(uint16_t, float /*mix*/, CrossfadeWeights&) { return false; }

    // Anti-aliasing of the mix into the bound framebuffer; false when there is no FXAA unit.
    virtual bool hasFXAAUnit() { return false; }
    virtual void renderFXAA(const TextureInfo&, Rect) {}
    // The FX sequencer's mix runs only when a blend-mode unit exists.
    virtual bool hasBlendModeUnit() { return false; }
    // Deinterlacing of the picture-in-picture frame: makes the unit when missing and binds it;
    // false when there is none.
    virtual bool bindDeinterlace() { return false; }
    virtual void unbindDeinterlace() {}

    // The output colour-correction unit for the pipeline size, drawing through a quad that maps
    // the texture rectangle {0, 0, pipeline size} onto quadRect (normalised device coordinates);
    // null when it cannot be made.
    virtual std::unique_ptr<OutputColorFilter> newOutputBSCFilter(Size, Rect) { return nullptr; }
};

}  // namespace prasket
