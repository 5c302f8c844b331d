// Yorvanta: the two decks on the faces of a cube turning about its vertical axis, over mirror
// reflections. The cube spins while the fader is away from its ends, backs away in the middle of
// the travel, and after the fader comes to rest turns on until the resting deck's face is in
// front. Parameter 1 sets the spin speed (45 to 135 degrees per second).
#include <cmath>
#include <vector>

#include "kit/CubeFaces.h"
#include "kit/TransitionKit.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

// The clock step since the last frame; 0 on the first frame and across a jump of the render
// clock (backward, or forward by more than 2 s).
double clockStep(SpinInfo& info, double now)
{
    const double last = info.lastRenderTime;
    info.lastRenderTime = now;
    if (last == 0.0 || now < last || now > last + 2.0) return 0.0;
    return now - last;
}

// The new angle: turning on while the fader is away from the end it rested on; once at rest,
// turning on until the resting deck's face (0 for deck A, 90 for deck B) is in front.
double nextAngle(double angle, double turned, uint32_t hold, uint32_t cut)
{
    if (hold != cut) return std::fmod(turned, 180.0);
    if (hold == 1) return angle <= 90.0 && turned >= 90.0 ? 90.0 : std::fmod(turned, 180.0);
    if ((angle <= 180.0 && turned >= 180.0) || (angle == 0.0 && turned >= 0.0)) return 0.0;
    return std::fmod(turned, 180.0);
}

class YorvantaPlugin : public TransitionUnit {
public:
    explicit YorvantaPlugin(PluginInitData* initData)
        : TransitionUnit(View::OwnWithDepth), _spinInfo(initData->numSlots())
    {
    }

    void beginUsingSlot(uint32_t slot) override
    {
        if (slot < _spinInfo.size()) resetSpinInfo(_spinInfo[slot]);
    }

    void renderTransition(PluginRenderData* data) override
    {
        if (!data || data->slot() >= _spinInfo.size()) return;
        SpinInfo& info = _spinInfo[data->slot()];
        const PluginRect t = data->rect();
        const double step = clockStep(info, data->renderTime());
        const float m = float(data->mix());
        const float fromEnd = m < 0.5f ? m : 1.0f - m;
        const uint32_t hold = data->holdChannel(), cut = data->cutChannel();
        if (info.reset) {
            info.reset = false;
            info.angle = hold != 0 ? 90.0 : 0.0;  // start on the resting deck's face
        }
        const float depth = smoothstep(0.0, 0.34, fromEnd) * 0.8f;
        const double turned = info.angle + (data->parameter(0) * 90.0 + 45.0) * step;
        info.angle = nextAngle(info.angle, turned, hold, cut);
        const float angle = float(info.angle);

        pushSquareView(60.0f);
        data->helperClearBackground();
        {
            DepthWrites depthWrites(true);
            glTranslatef(0.0f, 0.0f, -depth);
            const struct {
                uint32_t texture;
                float angle;
            } faces[4] = {{0, angle}, {0, angle + 180.0f}, {1, angle + 90.0f}, {1, angle - 90.0f}};
            {
                ReflectionState reflections;
                for (const auto& face : faces)
                    renderCubeReflection(data, face.texture, face.angle, t, kUnitSquare);
            }
            glPushMatrix();
            for (const auto& face : faces)
                renderCubeFace(data, face.texture, face.angle, t, kUnitSquare);
            glPopMatrix();
        }
        glPopMatrix();
    }

private:
    std::vector<SpinInfo> _spinInfo;  // per slot
};

const PluginClass kClass = transitionClass<YorvantaPlugin, 1, 0x100>(
    "YorvantaPlugin", [] { return std::string("Yorvanta"); }, [](uint32_t) { return 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
