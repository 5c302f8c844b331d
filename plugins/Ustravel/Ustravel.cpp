// Ustravel: the picture on the six faces of a cube that turns in perspective. Parameter 1 sets
// the turning speed (-90 to +90 degrees a second, standing still at 0.5), parameter 2 the
// camera's distance from the cube.
#include <cmath>
#include <vector>

#include "kit/EffectBase.h"
#include "kit/OwnProjection.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

// The faces of the cube -1..1, each corner matched in turn to the texture corners lower-left,
// upper-left, upper-right, lower-right: front, right, back, left, top, bottom.
constexpr float kFaces[6][4][3] = {
    {{-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}},     {{1, -1, 1}, {1, 1, 1}, {1, 1, -1}, {1, -1, -1}},
    {{1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}}, {{-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}},
    {{-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}},     {{-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}}};

struct SpinInfo {
    bool reset = true;
    double angle = 0;     // degrees
    double distance = 0;  // of the camera from the cube
    double lastTime = 0;  // seconds; 0 before the first frame
};

class UstravelPlugin : public EffectBase {
public:
    explicit UstravelPlugin(PluginInitData* initData)
        : EffectBase({{kQueryContinuous, false}, {kQueryDepthBuffer, true}, {kQueryManipulatesView, true}}),
          _spin(initData ? initData->numSlots() : 0)
    {
    }

    void beginUsingSlot(uint32_t slot) override
    {
        if (slot < _spin.size()) _spin[slot] = SpinInfo{};
    }

    void renderEffect(PluginRenderData* renderData) override
    {
        if (!renderData) return;
        const uint32_t slot = renderData->slot();
        if (slot >= _spin.size()) return;
        SpinInfo& spin = _spin[slot];
        const PluginRect r = renderData->rect();
        const PluginRect square = r.width <= r.height
                                      ? PluginRect{r.x, r.y + (r.height - r.width) / 2, r.width, r.width}
                                      : PluginRect{r.x + (r.width - r.height) / 2, r.y, r.height, r.height};
        const double t = renderData->renderTime();
        // The first frame and any pause or jump back leave the cube where it was.
        const double dt = t < spin.lastTime || t > spin.lastTime + 2 || spin.lastTime == 0 ? 0 : t - spin.lastTime;
        spin.lastTime = t;
        if (spin.reset) {
            spin.reset = false;
            spin.angle = 0;
        }
        spin.distance = renderData->parameter(1) * 2;
        spin.angle = std::fmod(spin.angle + (renderData->parameter(0) * 180 - 90) * dt, 360);
        if (spin.angle < 0) spin.angle += 360;

        const double f = std::tan(0.5235988f) * 0.1;
        const double aspect = r.height > 0 ? r.width / r.height : 1;
        // 60 degrees across; the host's depth test lets the near faces hide the far ones.
        OwnProjection view(f, f / aspect, 0.1, 1000, 1 / std::tan(0.5235988f));
        renderData->helperClearBackground();
        glTranslatef(0, 0, float(-spin.distance));
        for (const auto& face : kFaces)
            drawFace(*renderData, float(spin.angle), square, face);
    }

private:
    static void drawFace(PluginRenderData& renderData, float angle, const PluginRect& t, const float (&corners)[4][3])
    {
        glPushMatrix();
        renderData.bindTexture(0);
        glTranslatef(0, 0, -1);
        glRotatef(angle, 1, 0, 0);
        glRotatef(angle, 0, 1, 0);
        const float texture[4][2] = {
            {t.x, t.y}, {t.x, t.y + t.height}, {t.x + t.width, t.y + t.height}, {t.x + t.width, t.y}};
        glBegin(GL_QUADS);
        for (int i = 0; i < 4; ++i) {
            glTexCoord2f(texture[i][0], texture[i][1]);
            glVertex3f(corners[i][0], corners[i][1], corners[i][2]);
        }
        glEnd();
        renderData.unbindTexture(0);
        glPopMatrix();
    }

    std::vector<SpinInfo> _spin;
};

const PluginClass kClass = effectClass<UstravelPlugin, 2, 0x100>(
    "UstravelPlugin", [] { return std::string("Ustravel"); }, [](uint32_t index) { return index < 2 ? 0.5 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
