// Hovendra: the picture cut off above a curve shaped like the audio spectrum, lows at the left.
// Parameter 1 is the gain of the curve, parameter 2 lifts it.
#include "kit/AudioBands.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

// Samples the audio bands at 64 points across the width and joins neighbouring points into 63
// quads that reach from the bottom edge up to the curve. The quads carry the picture as their
// texture, so the curve trims it without stretching it. When no bands come back, renderEffect
// stops before any of this.
class HovendraPlugin : public AudioBandsEffect {
public:
    explicit HovendraPlugin(PluginInitData*) : AudioBandsEffect(false, true) {}

    void renderEffect(PluginRenderData* renderData) override
    {
        if (!renderData) return;
        const std::optional<std::vector<double>> bands = bandsOrPlainPicture(*renderData);
        if (!bands) return;
        const PluginRect r = renderData->rect();
        // Runs from 0.25 to 2, so the curve never goes flat at 0; the default 0.5 gives 1.125.
        const double gain = 0.25 + 1.75 * renderData->parameter(0);
        const double lift = r.height * renderData->parameter(1) * 0.9;
        glPushMatrix();
        // The quads leave the area above the curve untouched, so it has to be cleared first.
        renderData->helperClearBackground();
        renderData->bindTexture(0);
        float lastX = 0, lastTop = 0;
        glBegin(GL_QUADS);
        for (int u = 0; u < 64; ++u) {
            // Dividing by 63 rather than 64 puts the last sample at exactly 1, on the right edge.
            const double t = u / 63.0;
            const float x = float(r.x + t * r.width);
            const float top =
                float(r.y + lift + gain * r.height * smoothed(bands->data(), int(bands->size()), t, false));
            // The first sample has no left neighbour and only sets the starting edge.
            if (u > 0) {
                const float corners[4][2] = {{lastX, r.y}, {lastX, lastTop}, {x, top}, {x, r.y}};
                for (const auto& corner : corners) {
                    glTexCoord2f(corner[0], corner[1]);
                    glVertex2f(corner[0], corner[1]);
                }
            }
            lastX = x;
            lastTop = top;
        }
        glEnd();
        renderData->unbindTexture(0);
        glPopMatrix();
    }
};

const PluginClass kClass = effectClass<HovendraPlugin, 2, 0x100>(
    "HovendraPlugin", [] { return std::string("Hovendra"); }, [](uint32_t index) { return index == 0 ? 0.5 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
