// What the transition bundles share beyond the bundle frame: their class descriptor, the query
// answers of flat and 3D transitions, the beat the host reports for the transition's channel,
// the cut detection of the cut-driven transitions and the perspective view of the 3D ones.
//
// Everything runs inside the host's plug-in calls on its render thread, with its GL context
// current.
#pragma once

#include <optional>

#include "kit/BundleFrame.h"

namespace prasket::bundle {

// The descriptor of a transition bundle's principal class: the unit made from the init data.
// Any further template arguments are handed to the unit's constructor after the init data, so
// that bundles differing only in a setting of one kit class need no class of their own.
template <class Unit, uint32_t NumParameters, uint32_t SDKVersion, auto... UnitArguments>
PluginClass transitionClass(const char* className, std::string (*name)(), double (*defaultParameter)(uint32_t))
{
    PluginClass c;
    c.className = className;
    c.conformsToPrasketPlugin = true;
    c.conformsToTransitionPlugin = true;
    c.name = name;
    c.numParameters = [] { return NumParameters; };
    c.defaultParameter = defaultParameter;
    c.SDKVersion = [] { return SDKVersion; };
    c.initWithPluginInitData = [](PluginInitData* initData) -> PrasketPlugin* {
        return new Unit(initData, UnitArguments...);
    };
    return c;
}

// Transitions drawn in the host's view: NO to "cont", "dpth" and "mnpl".
inline constexpr std::initializer_list<QueryAnswer> kFlatTransitionQueries = {
    {kQueryContinuous, false}, {kQueryDepthBuffer, false}, {kQueryManipulatesView, false}};
// Transitions with a depth-tested view of their own: YES to "dpth" and "mnpl", NO to "cont".
inline constexpr std::initializer_list<QueryAnswer> kDepthTransitionQueries = {
    {kQueryContinuous, false}, {kQueryDepthBuffer, true}, {kQueryManipulatesView, true}};

// The deck of a hold or cut channel: 0 deck A, any other value deck B.
inline uint32_t deckOf(uint32_t channel)
{
    return channel == 0 ? 0 : 1;
}

// Remembers whether blending and depth writes are on and the blend factors and colour, and
// puts them back when it goes.
class SavedBlendState {
public:
    SavedBlendState();
    ~SavedBlendState();
    SavedBlendState(const SavedBlendState&) = delete;
    SavedBlendState& operator=(const SavedBlendState&) = delete;

private:
    GLboolean _blend = GL_FALSE;
    GLboolean _depthWrites = GL_TRUE;
    GLint _source = GL_ONE, _destination = GL_ZERO;
};

// The plug-in protocol as every transition bundle answers it: the flat or the 3D query answers,
// and slot start and end doing nothing unless the bundle says otherwise.
class TransitionUnit : public PrasketPlugin, public TransitionPlugin {
public:
    enum class View { Host, OwnWithDepth };
    explicit TransitionUnit(View view = View::Host) : _view(view) {}

    void beginUsingSlot(uint32_t) override {}
    void endUsingSlot(uint32_t) override {}
    bool respondsToQuery(uint32_t code) override;
    PluginObject queryObject(uint32_t code) override;
    TransitionPlugin* asTransitionPlugin() override { return this; }

private:
    View _view;
};

// The beat position of the slot's channel as the host reports it; nothing when it has none.
std::optional<float> beatOf(PluginRenderData* renderData);

// Binds the texture of the index, draws its texture rectangle onto the vertex rectangle, unbinds.
void drawTexture(PluginRenderData* renderData, uint32_t index, const PluginRect& textureRect,
                 const PluginRect& vertexRect);

// Binds a texture with linear filtering and clamping (GL_CLAMP) in both directions.
void bindLinearClamped(GLenum target, GLuint texture);

// The cut detection of the cut-driven transitions: which picture left the screen in this frame.
// The first frame after a reset takes the channels as its reference and captures nothing; a
// change of the hold channel captures the deck that was held, else a change of the cut channel
// the deck that was cut to. With repeat suppression a capture of the same deck as the last one
// is dropped, so that one crossfade from end to end (which moves the cut channel and later the
// hold channel) captures the leaving picture once.
class CutDetector {
public:
    // Slot start: the next frame is a first frame.
    void reset();
    // The deck (0 or 1) whose picture left in this frame, or -1.
    int detect(uint32_t holdChannel, uint32_t cutChannel);
    // Hold changes only, without repeat suppression.
    int detectHoldChange(uint32_t holdChannel, uint32_t cutChannel);

private:
    int32_t _prevHoldChannel = -1;
    int32_t _prevCutChannel = -1;
    int32_t _lastQueueChannel = -1;
};

// The rectangle S shrunk about its centre by the zoom (1 keeps it, 0.5 halves it), centred on D
// and clipped to D.
PluginRect zoomCenterCropRect(const PluginRect& source, float zoom, const PluginRect& destination);

// Multiplies the current matrix by a symmetric perspective of the vertical field of view
// (degrees), the aspect (width over height) and the clip distances.
void perspective(double fieldOfView, double aspect, double zNear, double zFar);
// Loads the perspective of the field of view (aspect 1) into the projection matrix and, in the
// model-view matrix, looks at the origin from 1 / tan(field / 2) on the z axis, so that the plane
// z = 0 shows x and y from -1 to 1 over the whole output. Leaves the model-view matrix current.
void perspectiveOnPlane(double fieldOfView, double zNear, double zFar);

}  // namespace prasket::bundle
