/*
 * Draws the picture as panels whose size follows the music. Each frame groups the slot's bands
 * into one level per panel, runs it through the inherited falling peaks and turns the peak into an
 * inset. The panel count is also the section count of the peaks, so both must stay equal.
 */
#include "kit/BandPanels.h"

#include <algorithm>

namespace prasket::bundle {

BandPanelsEffect::BandPanelsEffect(PluginInitData* initData, int panels)
    : AudioBandsEffect(false, false, initData, panels), _panels(panels)
{
}

void BandPanelsEffect::renderEffect(PluginRenderData* renderData)
{
    if (!renderData || renderData->numTextures() == 0) return;
    const PluginRect r = renderData->rect();
    const double gain = 0.25 + 1.75 * renderData->parameter(0);
    const double threshold = renderData->parameter(1);
    const std::optional<std::vector<double>> bands = slotBands(*renderData);
    renderData->helperClearBackground();
    renderData->bindTexture(0);
    // Too few bands leave the picture whole, and the peaks are not advanced in such a frame.
    if (!bands || bands->size() < 4) {
        glQuad(r.x, r.y, r.width, r.height, r.x, r.y, r.width, r.height);
    } else {
        const uint32_t slot = renderData->slot();
        const float sliceWidth = r.width / float(_panels);
        for (int i = 0; i < _panels; ++i) {
            const float left = r.x + float(i) * r.width / float(_panels);
            const double peak = _peaks.update(slot, i, sectionLevel(*bands, i, _panels), renderData->renderTime());
            // With both parameters at 0.5 the gain is 1.125, so a peak of 0.2 gives 1 - 0.225 -
            // 0.5 = 0.275 and the panel keeps 72.5% of its slice.
            const float shrink = std::clamp(float(1.0 - gain * peak - threshold), 0.0f, 0.9f);
            const float insetX = 0.5f * shrink * sliceWidth;
            const float insetY = 0.5f * shrink * r.height;
            glQuad(left, r.y, sliceWidth, r.height, left + insetX, r.y + insetY, sliceWidth - 2 * insetX,
                   r.height - 2 * insetY);
        }
    }
    renderData->unbindTexture(0);
}

double halfDefaults(uint32_t index)
{
    return index < 2 ? 0.5 : 0.0;
}

}  // namespace prasket::bundle
