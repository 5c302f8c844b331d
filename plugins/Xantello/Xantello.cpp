// Xantello: the two pictures swap places in a perspective view, texture 0 swinging away to the
// back left while texture 1 swings in from the back right, each over a fading mirror image.
// Parameter 1 sets the camera's field of view (40 to 140 degrees).
#include "kit/TransitionKit.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

struct Pose {
    uint32_t texture;
    float x, y, z, angle;
    void apply() const
    {
        glTranslatef(x, y, z);
        glRotatef(angle, 0.0f, 1.0f, 0.0f);
    }
};

class XantelloPlugin : public OwnViewTransitionUnit {
public:
    explicit XantelloPlugin(PluginInitData*) {}

    void renderTransition(PluginRenderData* data) override
    {
        if (!data) return;
        const PluginRect t = data->rect();
        const float m = float(data->mix());
        pushSquareView(float(unitParameter(*data, 0) * 100.0 + 40.0));
        if (m == 0.0f || m == 1.0f) {
            const uint32_t texture = m == 0.0f ? 0 : 1;
            data->bindTexture(texture);
            glQuad(t, kUnitSquare);
            data->unbindTexture(texture);
        } else {
            data->helperClearBackground();
            const float q = 1.0f - m;
            const Pose leaving{0, -1.8f * m, 0.5f * m, -2.0f * m, 60.0f * m};
            const Pose arriving{1, 1.8f * q, 0.5f * q, -2.0f * q, -60.0f * q};
            // The picture nearer its resting place is drawn last, on top.
            const Pose order[2] = {m >= 0.5f ? leaving : arriving, m >= 0.5f ? arriving : leaving};
            {
                ReflectionState reflections;
                for (const Pose& pose : order) {
                    glPushMatrix();
                    pose.apply();
                    renderMirrorBelow(*data, pose.texture, t);
                    glPopMatrix();
                }
            }
            for (const Pose& pose : order) {
                glPushMatrix();
                data->bindTexture(pose.texture);
                pose.apply();
                glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
                glQuad(t, kUnitSquare);
                data->unbindTexture(pose.texture);
                glPopMatrix();
            }
        }
        glPopMatrix();
    }
};

const PluginClass kClass = transitionClass<XantelloPlugin, 1, 0x100>(
    "XantelloPlugin", [] { return std::string("Xantello"); }, [](uint32_t index) { return index == 0 ? 0.5 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
