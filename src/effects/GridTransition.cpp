/*
 * Changes one picture into another cell by cell on a square grid. The order matrix holds a random
 * permutation of the cells, which stays put between frames so that changed cells do not jump
 * about. From it and the mix, each frame between the end zones fills the image matrix with 0 or 1
 * per cell, and renderTextureGrid then draws the cells of each image in turn. Subclasses alter
 * which texture an image number means and which part of it a cell shows.
 */
#include "effects/GridTransition.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "effects/TexturedQuad.h"
#include "render/TransitionUtils.h"

namespace prasket {

GridTransition::GridTransition(const PluginSize* size) : BuiltInTransition(size), random(std::random_device{}())
{
    refreshOrderMatrix();
}

void GridTransition::refreshOrderMatrix()
{
    const int32_t count = cellCount();
    for (int32_t index = 0; index < count; ++index)
        gridOrderMatrix[xFromGridIndex(index)][yFromGridIndex(index)] = -1;
    // Each number goes to a random cell or, if that is taken, to the next free one, wrapping at
    // the end. The search ends because a free cell remains for every number still to be placed.
    for (int32_t order = 0; order < count; ++order) {
        int32_t index = int32_t(random() % uint32_t(count));
        while (gridOrderMatrix[xFromGridIndex(index)][yFromGridIndex(index)] != -1)
            index = (index + 1) % count;
        gridOrderMatrix[xFromGridIndex(index)][yFromGridIndex(index)] = order;
    }
}

void GridTransition::fillImageMatrix(float localMix)
{
    const int32_t count = cellCount();
    // The entry at place index names the cell that changes at that turn; being a permutation, it
    // reaches each cell once. With 4 cells and a mix of 0.5, changed is 6 x 0.45 = 2.7, so the
    // first two turns are over.
    const float changed = float(count + 2) * (localMix - _gridDistance);
    for (int32_t index = 0; index < count; ++index) {
        const int32_t cell = gridOrderMatrix[xFromGridIndex(index)][yFromGridIndex(index)];
        gridImageMatrix[xFromGridIndex(cell)][yFromGridIndex(cell)] = float(index + 1) < changed ? 1 : 0;
    }
}

void GridTransition::refreshImageMatrix(float localMix)
{
    fillImageMatrix(localMix);
}

Rect GridTransition::quadRectForGridIndex(int32_t index, const Rect& target) const
{
    const double cellWidth = target.width / _gridWidth, cellHeight = target.height / _gridHeight;
    return {xFromGridIndex(index) * cellWidth, yFromGridIndex(index) * cellHeight, cellWidth, cellHeight};
}

Rect GridTransition::textureRectForGridIndex(int32_t, const Rect& target, int32_t) const
{
    return target;
}

void GridTransition::renderTextureGrid(const TextureInfo* texture, int32_t imageNumber, const Rect& target)
{
    if (!present(texture)) return;
    const BoundTexture bound(texture);
    for (int32_t index = 0; index < cellCount(); ++index) {
        if (gridImageMatrix[xFromGridIndex(index)][yFromGridIndex(index)] != imageNumber) continue;
        drawTexturedQuad(textureRectForGridIndex(index, target, imageNumber), quadRectForGridIndex(index, target));
    }
}

void GridTransition::renderTransitionIntoRect(const PluginRect* rect, const TextureInfo* textureInfo1,
                                              const TextureInfo* textureInfo2,
                                              RenderTransitionAttributes* transitionAttributes, const float*)
{
    if (!transitionAttributes || !rect) return;
    // The indicator starts at -1, so a hold index of 0 or 1 also counts as new on the first frame.
    if (int32_t(transitionAttributes->holdIndex) != updateIndicator) {
        refreshOrderMatrix();
        updateIndicator = transitionAttributes->holdIndex;
    }
    // The knob may overshoot its range; the grid must stay within its matrices.
    const float value1 = std::clamp(transitionAttributes->value1, 0.0f, 1.0f);
    // Value 0 gives 2, 0.5 gives 5 and 1 gives 8, the full side of the matrices.
    const int32_t size = int32_t(std::lround(value1 * 6.0f)) + 2;
    // The order must be redrawn with the size, as its entries are cell numbers: 63 from an 8 x 8
    // grid would mean row 31 in a 2 x 2 grid.
    if (size != _gridWidth || size != _gridHeight) {
        _gridWidth = _gridHeight = size;
        refreshOrderMatrix();
    }

    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    _mix2Right = TransitionCurveValue(transitionAttributes->mix, 1);
    const TextureInfo* textures[2] = {textureInfo1, textureInfo2};
    if (_mix2Right < _gridDistance || _mix2Right > 1.0f - _gridDistance) {
        const TextureInfo* whole = textures[_mix2Right < _gridDistance ? 0 : 1];
        if (present(whole))
            drawWhole(whole);
        else
            clearTarget();
    } else {
        // This has to come before the textures are chosen, because Grid2Transition sets its
        // texture numbers in here.
        refreshImageMatrix(_mix2Right);
        const Rect target{rect->x, rect->y, rect->width, rect->height};
        const TextureInfo* image0 = textures[textureNumberForImageNumber(0) == 0 ? 0 : 1];
        const TextureInfo* image1 = textures[textureNumberForImageNumber(1) == 0 ? 0 : 1];
        // The cells of a missing picture are skipped, so without the clear they would keep what
        // the target held before.
        if (!present(image0) || !present(image1)) clearTarget();
        renderTextureGrid(image0, 0, target);
        renderTextureGrid(image1, 1, target);
    }
    glDepthMask(GL_TRUE);
}

void Grid2Transition::refreshImageMatrix(float localMix)
{
    struct Phase {
        float start;
        int32_t textureNumber0, textureNumber1;
        bool small0, small1;
    };
    static constexpr Phase kPhases[3] = {{0.0f, 0, 0, false, true},      // A whole into small copies of A
                                         {0.3333f, 0, 1, true, true},    // small copies of A into small copies of B
                                         {0.6666f, 1, 1, true, false}};  // small copies of B into B whole
    const int32_t mode = localMix < 0.3333f ? 0 : localMix < 0.6666f ? 1 : 2;
    const Phase& phase = kPhases[mode];
    _textureNumber0 = phase.textureNumber0;
    _textureNumber1 = phase.textureNumber1;
    _small0 = phase.small0;
    _small1 = phase.small1;
    // The new order has to be in place before the matrix is filled, and within a phase it must not
    // change.
    if (mode != _mode) {
        _mode = mode;
        refreshOrderMatrix();
    }
    // Stretches the phase to a full local mix: 0.5 lies in the middle phase and becomes about 0.5
    // again, which on 64 cells means 29 changed.
    fillImageMatrix((localMix - phase.start) * 3.0f);
}

int32_t Grid2Transition::textureNumberForImageNumber(int32_t imageNumber)
{
    return imageNumber == 0 ? _textureNumber0 : _textureNumber1;
}

// In the first phase image 0 matches texture number 0 and is not small, so it is tiled, while
// image 1 matches neither number and stays small. In the middle phase both are small; in the last,
// image 1 alone is tiled.
Rect Grid2Transition::textureRectForGridIndex(int32_t index, const Rect& target, int32_t imageNumber) const
{
    // The image shows its own tile (the picture whole) unless it is the small-copy side of the phase.
    const bool tile = (imageNumber == _textureNumber0 && !_small0) || (imageNumber == _textureNumber1 && !_small1);
    return tile ? quadRectForGridIndex(index, target) : target;
}

}  // namespace prasket
