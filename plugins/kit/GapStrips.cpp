/*
 * Draws one frame of the strip switch from the progress p alone, keeping nothing between frames.
 * Near either end a complete picture is drawn with black gaps faded over it; in between, each
 * strip shows the outgoing or the incoming picture on a black ground.
 */
#include "kit/GapStrips.h"

#include <algorithm>
#include <cmath>

namespace prasket::bundle {

namespace {

// Share of the fader travel over which the gaps fade, at each end.
constexpr float kEdge = 0.06125f;

}  // namespace

void renderGapStrips(PluginRenderData& data, StripOrder order)
{
    const PluginRect r = data.rect();
    const HeldProgress held = holdChannelRule(data);
    const float p = held.p;
    // The count is odd, so there is one middle strip: parameter 0 gives 3 strips, 0.5 gives 7 and
    // 1 gives 11.
    const uint32_t n = uint32_t(std::lround(unitParameter(data, 0) * 4.0)) * 2 + 3;
    const float gap = r.width * 0.0125f;
    // Strips and the n - 1 gaps fill the width exactly: at width 1000 with 3 strips, the gaps are
    // 12.5 and the strips 325.
    const float strip = (r.width - float(n - 1) * gap) / float(n);
    const float pitch = gap + strip;

    if (p < kEdge || p > 1.0f - kEdge) {
        glPushMatrix();
        {
            BlendingOn blending;
            DepthWrites depthWrites(false);
            glBlendFunc(GL_ONE, GL_ZERO);
            const uint32_t whole = p < 0.5f ? held.outgoing : held.incoming;
            data.bindTexture(whole);
            glQuad(r, r);
            data.unbindTexture(whole);
            // Rises from 0 to 1 at the start and falls back at the end; p = 0.030625 gives 0.5.
            const float opacity = p < 0.5f ? p / kEdge : (1.0f - p) / kEdge;
            if (opacity < 1.0f) {
                glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
                glBlendColor(1.0f, 1.0f, 1.0f, opacity);
            }
            glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
            for (uint32_t i = 0; i + 1 < n; ++i)
                glVQuad(r.x + strip + float(i) * pitch, r.y, gap, r.height);
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        }
        glPopMatrix();
        return;
    }

    data.helperClearBackground();  // the gaps stay black
    const uint32_t middle = n / 2;
    // The divisor is 1 - 2 * kEdge, so q runs from 0 to 1 between the fades; change both together.
    const float q = (p - kEdge) / 0.8775f;
    // With 7 strips reach spans 0 to 5. Centre outward, the middle strip switches at q = 0.2 and
    // the outermost pair at 0.8, leaving a pause at both ends. For the other order reach runs
    // backwards, and j >= k picks the outer pairs first.
    const float reach = order == StripOrder::CentreOutward ? float(middle + 2) * q : (1.0f - q) * float(middle + 2);
    const uint32_t k = uint32_t(std::max(reach, 0.0f));
    auto drawStrip = [&](uint32_t i, uint32_t texture) {
        const PluginRect s{r.x + float(i) * pitch, r.y, strip, r.height};
        data.bindTexture(texture);
        glQuad(s, s);
        data.unbindTexture(texture);
    };
    for (uint32_t j = 0; j <= middle; ++j) {
        const bool incoming = order == StripOrder::CentreOutward ? j < k : j >= k;
        const uint32_t texture = incoming ? held.incoming : held.outgoing;
        drawStrip(middle - j, texture);
        // At j = 0 both sides are the same middle strip, which is drawn once.
        if (j > 0) drawStrip(middle + j, texture);
    }
}

}  // namespace prasket::bundle
