// Ulvarrin: a slanted panel of the incoming picture slides in from the right behind a black band
// until the seam runs diagonally through the middle, then the outgoing picture's panel slides
// out to the left, each half eased.
#include <algorithm>

#include "kit/TransitionKit.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class UlvarrinPlugin : public TransitionUnit {
public:
    explicit UlvarrinPlugin(PluginInitData*) {}

    void renderTransition(PluginRenderData* data) override
    {
        if (!data) return;
        const PluginRect r = data->rect();
        const float w = r.width, h = r.height;
        const float b = 1.0f - float(data->mix());
        const float e = b >= 0.5f ? 0.5f + 0.5f * smoothstep(0.5, 1.0, b) : 0.5f * smoothstep(0.0, 0.5, b);
        const float band = std::min(w, h) * 0.05f;
        const float seam = -(w / 3 + band / 2) + e * (4 * w / 3 + band);  // x of the seam at the bottom
        const float shift = seam - w / 3;

        const uint32_t background = e < 0.5f ? 1 : 0;
        data->bindTexture(background);
        glQuad(r, r);
        data->unbindTexture(background);

        // The panel's corners in texture pixels, drawn shifted along x.
        const bool incomingPanel = e >= 0.5f;
        const float panel[4][2] = {{w / 3, 0}, {2 * w / 3, h}, {w, h}, {w, 0}};
        const float leaving[4][2] = {{0, 0}, {0, h}, {2 * w / 3, h}, {w / 3, 0}};
        const uint32_t texture = incomingPanel ? 1 : 0;
        data->bindTexture(texture);
        glBegin(GL_QUADS);
        for (const auto& corner : incomingPanel ? panel : leaving) {
            glTexCoord2f(corner[0], corner[1]);
            glVertex2f(r.x + corner[0] + shift, r.y + corner[1]);
        }
        glEnd();
        data->unbindTexture(texture);

        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        glBegin(GL_QUADS);
        glVertex2f(r.x + seam - band / 2, r.y);
        glVertex2f(r.x + seam - band / 2 + w / 3, r.y + h);
        glVertex2f(r.x + seam + band / 2 + w / 3, r.y + h);
        glVertex2f(r.x + seam + band / 2, r.y);
        glEnd();
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
};

const PluginClass kClass = transitionClass<UlvarrinPlugin, 0, 0x100>(
    "UlvarrinPlugin", [] { return std::string("Ulvarrin"); }, [](uint32_t) { return 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
