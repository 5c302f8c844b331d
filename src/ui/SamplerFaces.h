// What the themes read of the sampler's two views: a pad (its thumbnail, whether the image must
// be fitted, whether its sample plays) and the small settings button under it. The views
// themselves live with the sampler panel; they derive from these faces so that the kit can draw
// them without knowing the panel.
//
// Main thread only (drawing code).
#pragma once

#include <QImage>
#include <QRectF>

namespace prasket {

class SamplerSlotFace {
public:
    virtual ~SamplerSlotFace() = default;
    virtual QRectF bounds() const = 0;
    static constexpr bool isFlipped() { return false; }
    // Null when the pad shows no image.
    virtual const QImage& mediaImage() const = 0;
    // The image is a file icon that must keep its aspect inside the pad.
    virtual bool imageNeedScaling() const = 0;
    virtual bool isPlaying() const = 0;
};

class SamplerMiniSettingsFace {
public:
    virtual ~SamplerMiniSettingsFace() = default;
    virtual QRectF bounds() const = 0;
    static constexpr bool isFlipped() { return false; }
};

}  // namespace prasket
