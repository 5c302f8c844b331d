// Farnquill: the picture seen through a grid of 3 columns by 6 rows of cells, each column lit
// from the bottom up to the level of its section of the audio spectrum (lows, mids, highs).
// Parameter 1 is the gain, parameter 2 the gap between the cells.
#include "kit/AudioBands.h"
#include "kit/ShaderQuad.h"
#include "kit/BandPanels.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

constexpr int kColumns = 3;
constexpr int kRows = 6;

class FarnquillPlugin : public AudioBandsEffect {
public:
    explicit FarnquillPlugin(PluginInitData* initData) : AudioBandsEffect(false, false, initData, kColumns) {}

    void renderEffect(PluginRenderData* renderData) override
    {
        if (!renderData || renderData->numTextures() == 0) return;
        const PluginRect r = renderData->rect();
        // Gain runs from 0.25 to 2, so a quiet section still lights something at parameter 0.
        const double gain = 0.25 + 1.75 * renderData->parameter(0);
        // At most 2.5% of the width, and used for both directions so that the gaps are equally
        // wide.
        const float gap = float(renderData->parameter(1) * r.width * 0.1 * 0.25);
        const std::optional<std::vector<double>> bands = slotBands(*renderData);
        renderData->helperClearBackground();
        // Without enough bands to split into sections, the picture is drawn whole instead of
        // black.
        if (!bands || bands->size() < 4) {
            drawTexture(*renderData, 0, r, r);
            return;
        }
        GLint envMode = GL_REPLACE;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
        {
            SavedBlending saved;
            glEnable(GL_BLEND);
            // The source is multiplied by the constant colour and the destination dropped, so
            // brightness 0 gives a black cell, not a see-through one.
            glBlendFunc(GL_CONSTANT_COLOR, GL_ZERO);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
            renderData->bindTexture(0);
            const float columnWidth = (r.width - 2 * gap) / kColumns;
            const float rowHeight = (r.height - 2 * gap) / kRows;
            for (int i = 0; i < kColumns; ++i) {
                // Updated once per column, outside the row loop, so that all six cells of a column
                // share one value.
                const double peak =
                    _peaks.update(renderData->slot(), i, sectionLevel(*bands, i, kColumns), renderData->renderTime());
                const double level = gain * peak * kRows;
                for (int j = 0; j < kRows; ++j) {
                    // The level counts rows: at 2.5, rows 0 and 1 are full, row 2 is half lit and
                    // the rest are black. A level above 6 just lights the whole column.
                    const float brightness = smoothstep(0, 1, level - j);
                    glBlendColor(brightness, brightness, brightness, 1);
                    // Each cell is inset by the gap on every side, on top of the outer margin.
                    // With width 1200 and gap 30, columns are 380 wide and cells 320, starting at
                    // 60, 440 and 820.
                    const PluginRect cell{r.x + gap + float(i) * columnWidth + gap,
                                          r.y + gap + float(j) * rowHeight + gap, columnWidth - 2 * gap,
                                          rowHeight - 2 * gap};
                    glQuad(cell.x, cell.y, cell.width, cell.height, cell.x, cell.y, cell.width, cell.height);
                }
            }
            renderData->unbindTexture(0);
            // Put back by hand because the mode belongs to the texture environment, not to
            // blending.
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, envMode);
        }
    }
};

const PluginClass kClass = effectClass<FarnquillPlugin, 2, 0x100>(
    "FarnquillPlugin", [] { return std::string("Farnquill"); }, halfDefaults);

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
