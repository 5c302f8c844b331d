// The grid transitions: the target is cut into a square grid of cells (2 x 2 up to 8 x 8, set by
// value 1) that change over from deck A to deck B one by one, in a random order that is drawn
// anew when a crossfade has ended or the grid size changes.
// - Grid: every cell shows a small copy of the whole picture, A's before its turn, B's after.
// - Grid 2: in three phases, A breaks into small copies of A, these change to small copies of B,
//   and these join into B (a new order for each phase).
// - Grid 3: every cell shows its own part of the picture, so A changes into B tile by tile.
// Below 5 % and above 95 % of the crossfader the picture at that end shows whole.
//
// Used only on the thread that drives the renderer, with its GL context current.
#pragma once

#include <cstdint>
#include <random>

#include "effects/BuiltInTransition.h"

namespace prasket {

class GridTransition : public BuiltInTransition {
public:
    static constexpr int32_t kMaxGridSize = 8;

    explicit GridTransition(const PluginSize* size);
    void renderTransitionIntoRect(const PluginRect* rect, const TextureInfo* textureInfo1,
                                  const TextureInfo* textureInfo2, RenderTransitionAttributes* transitionAttributes,
                                  const float* transitionValues) override;

    int32_t gridWidth() const { return _gridWidth; }
    int32_t gridHeight() const { return _gridHeight; }
    float gridDistance() const { return _gridDistance; }
    float mix2Right() const { return _mix2Right; }

protected:
    int32_t cellCount() const { return _gridWidth * _gridHeight; }
    int32_t xFromGridIndex(int32_t index) const { return index % _gridWidth; }
    int32_t yFromGridIndex(int32_t index) const { return index / _gridWidth; }
    // A new random order in which the cells change over.
    void refreshOrderMatrix();
    // Which cells have changed over at the local mix: one more cell per 1 / (n + 2) of it.
    virtual void refreshImageMatrix(float localMix);
    // 0 for texture 1, 1 for texture 2.
    virtual int32_t textureNumberForImageNumber(int32_t imageNumber) { return imageNumber; }
    Rect quadRectForGridIndex(int32_t index, const Rect& target) const;
    // The texels that the cell shows of the image: here the whole picture.
    virtual Rect textureRectForGridIndex(int32_t index, const Rect& target, int32_t imageNumber) const;
    void fillImageMatrix(float localMix);

private:
    void renderTextureGrid(const TextureInfo* texture, int32_t imageNumber, const Rect& target);

    int32_t updateIndicator = -1;  // the hold index last seen
    float _gridDistance = 0.05f;
    int32_t _gridWidth = kMaxGridSize;
    int32_t _gridHeight = kMaxGridSize;
    int32_t gridOrderMatrix[kMaxGridSize][kMaxGridSize] = {};  // [column][row]
    int32_t gridImageMatrix[kMaxGridSize][kMaxGridSize] = {};  // [column][row]
    float _mix2Right = 0.0f;
    std::minstd_rand random;
};

class Grid2Transition : public GridTransition {
public:
    using GridTransition::GridTransition;

protected:
    void refreshImageMatrix(float localMix) override;
    int32_t textureNumberForImageNumber(int32_t imageNumber) override;
    Rect textureRectForGridIndex(int32_t index, const Rect& target, int32_t imageNumber) const override;

private:
    int32_t _textureNumber0 = 0;
    int32_t _textureNumber1 = 1;
    bool _small0 = false;
    bool _small1 = false;
    int32_t _mode = 0;
};

class Grid3Transition : public GridTransition {
public:
    using GridTransition::GridTransition;

protected:
    Rect textureRectForGridIndex(int32_t index, const Rect& target, int32_t) const override
    {
        return quadRectForGridIndex(index, target);
    }
};

}  // namespace prasket
