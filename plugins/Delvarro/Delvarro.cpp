// Delvarro: the outgoing picture opens like a pair of doors hinged at its side edges, which fly
// toward the viewer, while the incoming picture comes forward from the back over its fading
// mirror image. Parameter 1 sets the camera's field of view (40 to 140 degrees).
#include "kit/TransitionKit.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class DelvarroPlugin : public OwnViewTransitionUnit {
public:
    explicit DelvarroPlugin(PluginInitData*) {}

    void renderTransition(PluginRenderData* data) override
    {
        if (!data) return;
        const PluginRect t = data->rect();
        const HeldProgress held = holdChannelRule(*data);
        const float p = held.p;
        pushSquareView(float(unitParameter(*data, 0) * 100.0 + 40.0));
        if (p == 0.0f) {
            data->bindTexture(held.outgoing);
            glQuad(t, kUnitSquare);
            data->unbindTexture(held.outgoing);
            glPopMatrix();
            return;
        }
        data->helperClearBackground();
        const float z = (1.0f - p) * 2.0f;
        {
            ReflectionState reflection;
            glPushMatrix();
            glTranslatef(0.0f, 0.0f, -z);
            renderMirrorBelow(*data, held.incoming, t);
            glPopMatrix();
        }
        glPushMatrix();
        data->bindTexture(held.incoming);
        glTranslatef(0.0f, 0.0f, -z);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glQuad(t, kUnitSquare);
        data->unbindTexture(held.incoming);
        glPopMatrix();

        const float angle = 90.0f * p;
        const float forward = 2.0f * p;
        // Doors hinged at their outer edges, the hinges moved toward the viewer.
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        renderPivoted(*data, held.outgoing, {t.x, t.y, t.width / 2, t.height}, {-1.0f, -1.0f, 1.0f, 2.0f},
                      {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, angle, {-1.0f, 0.0f, forward});
        renderPivoted(*data, held.outgoing, {t.x + t.width / 2, t.y, t.width / 2, t.height}, {0.0f, -1.0f, 1.0f, 2.0f},
                      {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, -angle, {1.0f, 0.0f, forward});
        glPopMatrix();
    }
};

const PluginClass kClass = transitionClass<DelvarroPlugin, 1, 0x100>(
    "DelvarroPlugin", [] { return std::string("Delvarro"); }, [](uint32_t index) { return index == 0 ? 0.5 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
