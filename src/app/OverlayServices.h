// The overlays as the application runs them: the overlay state model, read from its state files
// at launch, the files written again as the sources change (on the main-thread poll) and at
// quit, and the frame loop's overlay seam: each frame, snapshots of the model are handed to the
// overlay renderer (strings copied only when their counters moved) and the renderer is given to
// the frame for the render engine's overlay stage.
//
// The picture-in-picture camera is handed over at launch (its camera and quality then come from
// "VideoInput.xml") and taken back at quit (they are written again). Each frame it is switched on
// or off as the model says, and while on with a frame ready its newest frame is uploaded and
// placed for the renderer.
//
// Threads: the files and the camera hand-over on the main thread, while no frame runs;
// takeOverlayState on the frame thread. The model may be edited from either.
#pragma once

#include <memory>
#include <string>

#include "app/FrameServices.h"
#include "render/OpenGLRenderer.h"
#include "overlays/OverlayStateFiles.h"
#include "overlays/OverlayStateModel.h"

namespace prasket {

class OverlayRenderer;
class PIPVideoInput;

class OverlayServices : public OverlayService {
public:
    // Without a settings folder nothing is read or written (tests of the frame alone).
    explicit OverlayServices(const std::string& settingsFolder = {});
    ~OverlayServices() override;

    void plugInto(FrameServices& services) { services.overlays = this; }
    void takeOverlayState(const std::array<std::shared_ptr<Preset>, 4>& presets, Size pipelineSize,
                          OverlayFrame& frame) override;
    // Null takes the camera back, saving its choice; handing the held camera again does nothing.
    void setPIPVideoInput(std::shared_ptr<PIPVideoInput> input);
    // Main-thread poll: writes the source files that changed.
    void pollTick();
    // At quit: the changed sources and both effect files.
    void save();

    // What the overlays window, presets and state files edit.
    OverlayStateModel& state() { return model; }
    OverlayRenderer& renderer() { return *overlayRenderer; }

private:
    void applyPresets(const std::array<std::shared_ptr<Preset>, 4>& presets);
    void addRecordedSnapshots(OverlayFrame& frame);

    OverlayStateModel model;
    std::unique_ptr<OverlayStateFiles> files;
    std::shared_ptr<OverlayRenderer> overlayRenderer;
    // Kept between frames so that taking a snapshot allocates nothing.
    OverlayStateModel::TextSnapshot text;
    OverlayStateModel::ImageSnapshot image;
    std::shared_ptr<PIPVideoInput> pipInput;
    PIPVideoInputData pipData;
};

}  // namespace prasket
