// The overlays as the application runs them: the overlay state model, read from its state files
// at launch, the files written again as the sources change (on the main-thread poll) and at
// quit, and the frame loop's overlay seam: each frame, snapshots of the model are handed to the
// overlay renderer (strings copied only when their counters moved) and the renderer is given to
// the frame for the render engine's overlay stage.
//
// The composition overlay is loaded on the frame thread when the model's composition path
// changed, and handed to the renderer with its on/off, opacity and blend mode every frame.
//
// The picture-in-picture camera is handed over at launch (its camera and quality then come from
// "VideoInput.xml") and taken back at quit (they are written again). Each frame it is switched on
// or off as the model says, and while on with a frame ready its newest frame is uploaded and
// placed for the renderer. A camera that went away while open is closed by the poll.
//
// The overlays window (made at launch by createWindow) edits the model; the poll lets it follow
// the overlay controls of the control table and the model's changes from presets.
//
// Threads: the files, the window, the camera hand-over and choice on the main thread, while no
// frame runs; takeOverlayState on the frame thread. The model may be edited from either.
#pragma once

#include <memory>
#include <string>

#include "app/FrameServices.h"
#include "render/OpenGLRenderer.h"
#include "overlays/OverlayStateFiles.h"
#include "overlays/OverlayStateModel.h"

class QWidget;

namespace prasket {

class ControlManager;
class NSOverlaysWindowController;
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
    // Chooses the camera by its name ("Default" or empty: the system's first) among the cameras
    // present now, and its quality (0 High, 1 Medium, 2 Low); nothing without a camera held. An
    // unknown name keeps the chosen camera.
    void setPIPVideoInputDeviceName(const std::string& name, int quality);
    // The chosen camera's name ("Default" for the system's first; empty without a camera held)
    // and its quality (0 without one).
    std::string pipVideoInputDeviceName() const;
    int pipVideoInputQuality() const;
    // At launch, once: the overlays window, with the border fill's edge effects as registered
    // now, its overlay controls registered with the control table (when there is one). Answers
    // the top-level window, which the shell shows and hides.
    QWidget* createWindow(ControlManager* controls);
    NSOverlaysWindowController* window() const { return overlaysWindow.get(); }
    // Main-thread poll: the window follows the controls and the model, the source files that
    // changed are written and a camera that went away is closed.
    void pollTick();
    // At quit: the changed sources, both effect files and the window's visibility and frame.
    void save();
    // At quit, with the renderer's context current: the composition overlay's GL objects go.
    void openGLDealloc();
    std::shared_ptr<MediaSource> compositionOverlay() override { return compositionSource.lock(); }

    // What the overlays window, presets and state files edit.
    OverlayStateModel& state() { return model; }
    OverlayRenderer& renderer() { return *overlayRenderer; }
    // The same renderer, for the movie export that draws the recorded overlays with it.
    std::shared_ptr<OverlayRenderer> sharedRenderer() const { return overlayRenderer; }

private:
    void applyPresets(const std::array<std::shared_ptr<Preset>, 4>& presets);
    void addRecordedSnapshots(OverlayFrame& frame);

    OverlayStateModel model;
    std::unique_ptr<OverlayStateFiles> files;
    std::shared_ptr<OverlayRenderer> overlayRenderer;
    // Kept between frames so that taking a snapshot allocates nothing.
    OverlayStateModel::TextSnapshot text;
    OverlayStateModel::ImageSnapshot image;
    OverlayStateModel::CompositionSnapshot composition;
    // The frame's border fill, refreshed in place; the recorder is handed copies.
    std::shared_ptr<BorderFillAttributes> borderFill = std::make_shared<BorderFillAttributes>();
    // The loaded composition overlay, owned by the renderer.
    std::weak_ptr<MediaSource> compositionSource;
    std::shared_ptr<PIPVideoInput> pipInput;
    PIPVideoInputData pipData;
    // What the recorder was last handed, so that a frame without a change hands nothing.
    struct Handed {
        bool any = false;
        uint32_t imageCount = 0, textCount = 0, fontCount = 0, compositionCount = 0;
        GraphicOverlayAttributes image;
        TextOverlayAttributes text;
    } handed;
    ControlManager* controlManager = nullptr;
    // Last: its widgets go before the model they write.
    std::unique_ptr<NSOverlaysWindowController> overlaysWindow;
};

}  // namespace prasket
