// Wembrisk: the picture as a surface in perspective, lifted toward the viewer by the falling
// peaks of the audio spectrum. Parameter 1 is the height (flat at 0.5, sunk below, raised
// above), parameter 2 the direction in which the spectrum runs over the picture.
#include <array>
#include <cmath>

#include "kit/AudioBands.h"
#include "kit/OwnProjection.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

// Reduces the audio bands to eight peaks and bends the picture over them as 63 joined strips. Each
// frame samples the bands at even positions, passes each level through the peak store under its
// slot and section, then reads a height curve out of the peaks for the strip edges. Without bands,
// the frame ends before the perspective view is set up.
constexpr int kSections = 8;
constexpr int kSamples = 64;

class WembriskPlugin : public AudioBandsEffect {
public:
    explicit WembriskPlugin(PluginInitData* initData) : AudioBandsEffect(true, true, initData, kSections) {}

    void renderEffect(PluginRenderData* renderData) override
    {
        if (!renderData) return;
        const std::optional<std::vector<double>> bands = bandsOrPlainPicture(*renderData);
        if (!bands) return;
        const PluginRect r = renderData->rect();
        // Runs from -1 to 1; a parameter of 0.75 gives 0.5.
        const double height = (renderData->parameter(0) - 0.5) * 4 * 0.5;
        // The factor 3.99 keeps a parameter of 1 at direction 3, where 4 would give a fifth value.
        const int direction = int(renderData->parameter(1) * 3.99);
        const uint32_t slot = renderData->slot();

        // 40 degrees vertical field, aspect 1: the square -1..1 at depth 0 fills the view.
        const double near = 0.01, top = near * std::tan(20.0 * M_PI / 180.0);
        OwnProjection view(top, top, near, 60, 1 / std::tan(20.0 * M_PI / 180.0));
        renderData->helperClearBackground();
        renderData->bindTexture(0);

        std::array<double, kSections> peaks{};
        for (int i = 0; i < kSections; ++i) {
            // The divisor 7 is kSections - 1, so the last section reads position 1; change both
            // together.
            const double level = smoothed(bands->data(), int(bands->size()), double(float(i) / 7.0f), false);
            peaks[size_t(i)] = _peaks.update(slot, i, level, renderData->renderTime());
        }
        const bool alongX = direction == 0 || direction == 2;
        // Directions 0 to 3 run along x, along y reversed, along x reversed and along y.
        const bool reversed = direction == 1 || direction == 2;
        double lastT = 0, lastDepth = 0;
        glBegin(GL_QUADS);
        for (int u = 0; u < kSamples; ++u) {
            const double t = u / double(kSamples - 1);
            const double depth = height * smoothed(peaks.data(), kSections, reversed ? 1 - t : t, false);
            // The first sample is just remembered; each later one closes a strip that starts on
            // the previous edge, which leaves no gaps.
            if (u > 0) {
                if (alongX)
                    stripQuadAlongX(r, lastT, lastDepth, t, depth);
                else
                    stripQuadAlongY(r, lastT, lastDepth, t, depth);
            }
            lastT = t;
            lastDepth = depth;
        }
        glEnd();
        renderData->unbindTexture(0);
    }

private:
    static void vertex(double s, double t, double depth, double x, double y)
    {
        // The texture coordinate comes first because glVertex emits the vertex with the current
        // one.
        glTexCoord2d(s, t);
        glVertex3d(x, y, depth);
    }
    // Position and texture coordinate share the same t, so t = 0.5 puts the picture's middle
    // column at x = 0 and the audio moves points in depth alone.
    static void stripQuadAlongX(const PluginRect& r, double t0, double z0, double t1, double z1)
    {
        vertex(r.x + r.width * t0, r.y, z0, 2 * t0 - 1, -1);
        vertex(r.x + r.width * t0, r.y + r.height, z0, 2 * t0 - 1, 1);
        vertex(r.x + r.width * t1, r.y + r.height, z1, 2 * t1 - 1, 1);
        vertex(r.x + r.width * t1, r.y, z1, 2 * t1 - 1, -1);
    }
    static void stripQuadAlongY(const PluginRect& r, double t0, double z0, double t1, double z1)
    {
        vertex(r.x, r.y + r.height * t0, z0, -1, 2 * t0 - 1);
        vertex(r.x + r.width, r.y + r.height * t0, z0, 1, 2 * t0 - 1);
        vertex(r.x + r.width, r.y + r.height * t1, z1, 1, 2 * t1 - 1);
        vertex(r.x, r.y + r.height * t1, z1, -1, 2 * t1 - 1);
    }
};

const PluginClass kClass = effectClass<WembriskPlugin, 2, 0x100>(
    "WembriskPlugin", [] { return std::string("Wembrisk"); }, [](uint32_t index) { return index == 0 ? 0.5 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
