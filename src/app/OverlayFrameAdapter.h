// The overlays as the frame loop sees them: each frame, snapshots of the overlay state model are
// handed to the overlay renderer (strings copied only when their counters moved) and the renderer
// is given to the frame for the render engine's overlay stage. Runs on the frame thread.
#pragma once

#include <memory>

#include "app/FrameServices.h"
#include "overlays/OverlayStateModel.h"

namespace prasket {

class OverlayRenderer;

class OverlayFrameAdapter : public OverlayService {
public:
    OverlayFrameAdapter();
    ~OverlayFrameAdapter() override;

    void takeOverlayState(const std::array<std::shared_ptr<Preset>, 4>& presets, Size pipelineSize,
                          OverlayFrame& frame) override;

    // What the overlays window, presets and state files edit.
    OverlayStateModel& state() { return model; }
    OverlayRenderer& renderer() { return *overlayRenderer; }

private:
    OverlayStateModel model;
    std::shared_ptr<OverlayRenderer> overlayRenderer;
    // Kept between frames so that taking a snapshot allocates nothing.
    OverlayStateModel::TextSnapshot text;
    OverlayStateModel::ImageSnapshot image;
};

}  // namespace prasket
