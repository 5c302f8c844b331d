// Arvendis: the output is an n x n grid of cells, each showing its part of deck A or deck B. The
// share of deck B cells follows the crossfader; which cells show deck B follows a random order
// that is drawn anew on every whole beat, so the pattern jumps on the beat while the proportion
// follows the fader. Near the ends of the fader the output is simply the one deck. The parameter
// sets the grid, from 2 x 2 at 0 to 8 x 8 at 1.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "kit/TransitionFrame.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

constexpr int kMaxCells = 8;

struct GridInfo {
    int32_t lastHoldChannel = -1;
    float edgeMargin = 0.05f;  // below this mix only deck A shows, above 1 - margin only deck B
    int32_t columns = kMaxCells;
    int32_t rows = kMaxCells;
    int32_t order[kMaxCells][kMaxCells] = {};  // [column][row]: a permutation over the cells in use
    int32_t image[kMaxCells][kMaxCells] = {};  // [column][row]: the deck the cell shows
    float mix = 0;
    int32_t lastBeat = 0;

    int count() const { return columns * rows; }
    int column(int index) const { return index % columns; }
    int row(int index) const { return index / rows; }
    int32_t& orderOf(int index) { return order[column(index)][row(index)]; }
    int32_t& imageOf(int index) { return image[column(index)][row(index)]; }
};

class ArvendisPlugin : public TransitionUnit {
public:
    explicit ArvendisPlugin(PluginInitData* initData) : _gridInfo(initData ? initData->numSlots() : 0)
    {
        for (GridInfo& grid : _gridInfo)
            refreshOrderMatrix(grid);
    }

    void renderTransition(PluginRenderData* renderData) override
    {
        if (!renderData || renderData->slot() >= _gridInfo.size()) return;
        GridInfo& grid = _gridInfo[renderData->slot()];
        const int32_t hold = int32_t(renderData->holdChannel());
        if (hold != grid.lastHoldChannel) {
            refreshOrderMatrix(grid);
            grid.lastHoldChannel = hold;
        }
        const int32_t n = int32_t(std::lround(renderData->parameter(0) * 6)) + 2;
        if (grid.columns != n || grid.rows != n) {
            grid.columns = grid.rows = n;
            refreshOrderMatrix(grid);
        }
        glDepthMask(GL_FALSE);
        grid.mix = float(renderData->mix());
        const bool onlyA = grid.edgeMargin > grid.mix;
        const bool onlyB = double(grid.mix) > 1.0 - double(grid.edgeMargin);
        if (onlyA) renderData->helperRenderTextureTarget(0);
        if (onlyB) renderData->helperRenderTextureTarget(1);
        if (!onlyA && !onlyB) {
            if (const std::optional<float> beat = beatOf(renderData)) {
                const int32_t whole = int32_t(std::floor(*beat));
                if (whole != grid.lastBeat) {
                    refreshOrderMatrix(grid);
                    grid.lastBeat = whole;
                }
            }
            refreshImageMatrix(grid, grid.mix);
            const PluginRect r = renderData->rect();
            renderTextureGrid(renderData, grid, 0, r);
            renderTextureGrid(renderData, grid, 1, r);
        }
        glDepthMask(GL_TRUE);
    }

private:
    // A random permutation of the cells in use, from the C library's generator.
    static void refreshOrderMatrix(GridInfo& grid)
    {
        const int count = grid.count();
        for (int i = 0; i < count; ++i)
            grid.orderOf(i) = -1;
        for (int k = 0; k < count; ++k) {
            int a = rand() % count;
            for (int tries = 0; tries < count; ++tries) {
                if (grid.orderOf(a) == -1) {
                    grid.orderOf(a) = k;
                    break;
                }
                a = (a + 1) % count;
            }
        }
    }

    // About (count + 2) x (mix - margin) - 1 cells show deck B, taken in the random order.
    static void refreshImageMatrix(GridInfo& grid, float mix)
    {
        const int count = grid.count();
        const float threshold = float(count + 2) * (mix - grid.edgeMargin);
        for (int k = 0; k < count; ++k)
            grid.imageOf(grid.orderOf(k)) = float(k + 1) < threshold ? 1 : 0;
    }

    static void renderTextureGrid(PluginRenderData* renderData, GridInfo& grid, int32_t image, const PluginRect& r)
    {
        const uint32_t texture = uint32_t(image);
        renderData->bindTexture(texture);
        const float w = r.width / float(grid.columns), h = r.height / float(grid.rows);
        for (int i = 0; i < grid.count(); ++i) {
            if (grid.imageOf(i) != image) continue;
            const PluginRect cell{float(grid.column(i)) / float(grid.columns) * r.width,
                                  float(grid.row(i)) / float(grid.rows) * r.height, w, h};
            glQuad(cell.x, cell.y, cell.width, cell.height, cell.x, cell.y, cell.width, cell.height);
        }
        renderData->unbindTexture(texture);
    }

    std::vector<GridInfo> _gridInfo;
};

const PluginClass kClass = transitionClass<ArvendisPlugin, 1, 272>(
    "ArvendisPlugin", [] { return std::string("Arvendis"); }, [](uint32_t index) { return index == 0 ? 1.0 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
