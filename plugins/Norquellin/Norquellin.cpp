// Norquellin: the picture becomes a grid of square tiles behind thin black gaps; every tile flips
// about its vertical centre line, in a random order and to a random side, from the outgoing to
// the incoming picture. The order is drawn afresh from the render clock whenever the fader
// reaches an end or the grid changes. Parameter 1 sets 3 to 12 columns.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "kit/TransitionKit.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

// Share of the fader travel over which the gaps fade, at each end.
constexpr float kEdge = 0.125f;

class NorquellinPlugin : public TransitionUnit {
public:
    explicit NorquellinPlugin(PluginInitData*) : TransitionUnit(View::OwnWithDepth) {}

    void renderTransition(PluginRenderData* data) override
    {
        if (!data) return;
        const PluginRect t = data->rect();
        const float m = float(data->mix());
        const float aspect = t.height / t.width;
        const uint32_t columns = uint32_t(std::lround(unitParameter(*data, 0) * 9.0)) + 3;
        // H tiles of 15 gap widths and H + 1 gaps span the width 2 of the unit square; tiles are
        // square in pixels, and an even row count covers the height symmetrically.
        const float gap = 2.0f / float(16 * columns + 1);
        const float gapHeight = gap / aspect;
        const float pitchHeight = 16.0f * gap / aspect;
        const uint32_t rows = 2 * uint32_t(std::ceil((2.0f - gapHeight) * 0.5f / pitchHeight));
        if (columns != _tilesH || rows != _tilesV || data->holdChannel() != _refreshIndicator) {
            _refreshIndicator = data->holdChannel();
            allocateGrid(columns, rows, data->renderTime());
        }

        pushSquareView(40.0f);
        if (m < kEdge || m > 1.0f - kEdge)
            renderGaps(*data, m, gap, aspect);
        else
            renderTiles(*data, m, gap, aspect);
        glPopMatrix();
    }

private:
    // A random permutation of the tiles' flip ranks and a random side for each, seeded from the
    // time so the same moment gives the same order.
    void allocateGrid(uint32_t columns, uint32_t rows, double time)
    {
        _tilesH = columns;
        _tilesV = rows;
        const uint32_t tiles = columns * rows;
        _order.assign(tiles, -1);
        _direction.assign(tiles, 0);
        std::srand(uint32_t(time * 100.0));
        for (uint32_t c = 0; c < columns; ++c)
            for (uint32_t r = 0; r < rows; ++r)
                _direction[r * columns + c] = uint8_t(std::rand() & 1);
        for (uint32_t rank = 0; rank < tiles; ++rank) {
            uint32_t index = uint32_t(std::rand()) % tiles;
            while (_order[index] >= 0)
                index = (index + 1) % tiles;
            _order[index] = int32_t(rank);
        }
    }

    void renderGaps(PluginRenderData& data, float m, float gap, float aspect) const
    {
        BlendingOn blending;
        DepthWrites depthWrites(false);
        glBlendFunc(GL_ONE, GL_ZERO);
        const uint32_t whole = m < 0.5f ? 0 : 1;
        data.bindTexture(whole);
        glQuad(data.rect(), kUnitSquare);
        data.unbindTexture(whole);
        const float opacity = m < 0.5f ? 8.0f * m : 8.0f * (1.0f - m);
        if (opacity < 1.0f) {
            glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
            glBlendColor(1.0f, 1.0f, 1.0f, opacity);
        }
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        for (uint32_t j = 0; j <= _tilesH; ++j)
            glVQuad(-1.0f + 16.0f * gap * float(j), -1.0f, gap, 2.0f);
        const float pitchHeight = 16.0f * gap / aspect;
        auto inside = [](float y, float h) { return y < 1.0f && y + h > -1.0f; };
        for (uint32_t c = 0; c < _tilesH; ++c) {
            const float x = -1.0f + gap + 16.0f * gap * float(c);
            for (int step : {1, -1})
                for (int r = step > 0 ? 0 : -1;; r += step) {
                    const float y = -gap / (2.0f * aspect) + pitchHeight * float(r);
                    if (!inside(y, gap / aspect)) break;
                    glVQuad(x, y, 15.0f * gap, gap / aspect);
                }
        }
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }

    void renderTiles(PluginRenderData& data, float m, float gap, float aspect) const
    {
        glDepthMask(GL_TRUE);  // the host sets depth writes again after the call
        BackFacesCulled culling;
        const float q = (m - kEdge) / 0.75f;
        const float sweep = 1.25f * q - 0.125f;
        const float tiles = float(_tilesH * _tilesV);
        data.helperClearBackground();
        const float pitchHeight = 16.0f * gap / aspect;
        const float top = (float(_tilesV) / 2.0f - 1.0f) * pitchHeight + gap / (2.0f * aspect);
        for (uint32_t c = 0; c < _tilesH; ++c)
            for (uint32_t r = 0; r < _tilesV; ++r) {
                const PluginRect tile{-1.0f + gap + 16.0f * gap * float(c), top - pitchHeight * float(r), 15.0f * gap,
                                      15.0f * gap / aspect};
                const PluginRect picture = convertRectFromTo(tile, kUnitSquare, data.rect());
                const uint32_t index = r * _tilesH + c;
                const float rank = float(_order[index]) / tiles;
                const float flip = smoothstep(rank - 0.125f, rank + 0.125f, sweep);
                const float angle = _direction[index] ? 180.0f * flip : -180.0f * flip;
                renderTurnedStrip(data, 0, angle, picture, tile);
                renderTurnedStrip(data, 1, angle + 180.0f, picture, tile);
            }
    }

    uint32_t _refreshIndicator = 0;
    uint32_t _tilesH = 0;
    uint32_t _tilesV = 0;
    std::vector<int32_t> _order;      // flip rank of tile (column, row) at row x columns + column
    std::vector<uint8_t> _direction;  // 1 turns one way, 0 the other
};

const PluginClass kClass = transitionClass<NorquellinPlugin, 1, 0x100>(
    "NorquellinPlugin", [] { return std::string("Norquellin"); },
    [](uint32_t index) { return index == 0 ? 0.33 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
