// Wintrevel: the outgoing picture turns, shrinks to nothing and finally fades over the incoming
// one, drawn flat in the host's view. Parameter 1 sets up to one full turn.
#include "kit/TransitionKit.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

// Draws the incoming picture at full size, then the outgoing one over it, turned and scaled about
// the centre. One held progress value drives turn, scale and fade; the scale is the square of what
// remains, so it is down to 0.01 when the fade begins at 0.9.
class WintrevelPlugin : public TransitionUnit {
public:
    explicit WintrevelPlugin(PluginInitData*) {}

    void renderTransition(PluginRenderData* data) override
    {
        if (!data) return;
        const PluginRect t = data->rect();
        const HeldProgress held = holdChannelRule(*data);
        const float q = held.p;
        const float zoom = (1.0f - q) * (1.0f - q);
        // Halfway through, a parameter of 0.25 gives 45 degrees.
        const float angle = float(q * data->parameter(0) * 360.0);
        glPushMatrix();
        data->bindTexture(held.incoming);
        glQuad(t, t);
        data->unbindTexture(held.incoming);
        glPopMatrix();

        BlendingOn blending;
        DepthWrites depthWrites(false);
        // Progress 0.95 gives an alpha of 0.5.
        const float alpha = q > 0.9f ? 1.0f - (q - 0.9f) / (1.0f - 0.9f) : 1.0f;
        if (alpha <= 0.0f) return;
        glPushMatrix();
        glBlendFunc(GL_CONSTANT_ALPHA, alpha == 1.0f ? GL_ZERO : GL_ONE_MINUS_CONSTANT_ALPHA);
        glBlendColor(1.0f, 1.0f, 1.0f, alpha);
        data->bindTexture(held.outgoing);
        const float cx = t.x + t.width / 2, cy = t.y + t.height / 2;
        // The last call acts on the vertices first: centre to origin, scale, turn, then back, so
        // the picture stays in place as it shrinks.
        glTranslatef(cx, cy, 0.0f);
        glRotatef(angle, 0.0f, 0.0f, 1.0f);
        glScalef(zoom, zoom, 0.0f);
        glTranslatef(-cx, -cy, 0.0f);
        glQuad(t, t);
        data->unbindTexture(held.outgoing);
        glPopMatrix();
    }
};

const PluginClass kClass = transitionClass<WintrevelPlugin, 1, 0x100>(
    "WintrevelPlugin", [] { return std::string("Wintrevel"); }, [](uint32_t index) { return index == 0 ? 0.25 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
