// The presets as the application runs them: the preset manager loaded at launch and saved at
// quit, the adapter through which the frame loop drains the display-thread queue, the fill
// functions that store the live state into a preset, and the main-thread poll that fires the
// preset controls and applies the sequence, mixer FX, media bank and sample-bank presets. An
// image, composition or camera preset triggered by a button or a trigger control sets its
// picture, composition or camera (with its quality) at once on the main thread; one triggered by
// a list control brings only what the frame applies.
//
// Threads: main thread, except the adapter, which the frame calls on the display-link thread.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "app/FrameServices.h"
#include "presets/PresetManager.h"

namespace prasket {

class ControlManager;
class EffectsServices;
class FXAutomationServices;
class MediaBank;
class OverlayServices;
class OverlayStateModel;
class PresetFXSequence;
class PresetPanels;
class SamplerServices;

class PresetQueueAdapter : public PresetQueue {
public:
    explicit PresetQueueAdapter(presets::PresetManager& manager) : manager(manager) {}
    void lockPresetQueue() override { manager.lockPresetQueue(); }
    void unlockPresetQueue() override { manager.unlockPresetQueue(); }
    uint32_t presetFXTarget() override { return manager.presetFXTarget(); }
    std::shared_ptr<Preset> takeDisplayThreadPreset() override;

    presets::PresetManager& manager;
};

// The live objects the presets are filled from and applied to; each may be null.
struct PresetSources {
    EffectsServices* effects = nullptr;
    FXAutomationServices* fxAutomation = nullptr;
    SamplerServices* sampler = nullptr;
    MediaBank* mediaBank = nullptr;
    // Where an untargeted effect preset resolves at the current crossfader (0, 1, 2).
    std::function<uint32_t()> resolvedFXTarget;
    OverlayStateModel* overlays = nullptr;
    // The picture-in-picture camera's choice (device and quality) and the camera presets' fill.
    OverlayServices* overlayServices = nullptr;
    // Told after an FX sequence preset was loaded into the sequencer.
    std::function<void(const PresetFXSequence&)> fxSequenceLoaded = nullptr;
};

class PresetServices {
public:
    PresetServices(const std::string& settingsFolder, const std::string& resourcesFolder, PresetSources sources);
    ~PresetServices();

    // The ten panels of the preset window (the program has a display; tests without one do not
    // call this); the poll keeps them showing the manager's state.
    void createPanels();
    PresetPanels* panels() const { return _panels.get(); }

    void plugInto(FrameServices& services) { services.presetManager = &_adapter; }
    // Fires the preset controls, applies the main-thread presets, then refreshes the panels.
    void pollTick(ControlManager* controls);
    void save() { _manager.savePresets(); }
    presets::PresetManager& manager() { return _manager; }

private:
    void setFillFunctions();
    void pushOverlaySources(const presets::Preset& triggered);
    void applyMainThreadPresets();

    PresetSources _sources;
    presets::PresetManager _manager;
    PresetQueueAdapter _adapter{_manager};
    std::unique_ptr<PresetPanels> _panels;  // goes before the manager it shows
    std::array<double, 1378> _lastSeen{};
};

}  // namespace prasket
