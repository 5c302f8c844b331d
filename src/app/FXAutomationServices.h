// The beat-synced FX automation as the application runs it: the FX sequencer and the mixer FX,
// made at launch with their settings files, plugged into the frame loop's seams and saved at
// quit. The adapters translate the seams into the models' own operations, so that nothing in
// src/fxauto knows the application.
//
// A settings file that exists but cannot be used is moved aside to "<name>.unreadable" (so the
// save at quit does not write over it) and reported in the log; the model then starts from its
// defaults, the mixer FX from the shipped "Default" preset.
//
// Threads: launch, save and quit run on the main thread; the frame loop calls the seams on the
// display-link thread, bracketing each model's update and fill with that model's lock. No file
// is read or written while a model's lock is held by a save.
#pragma once

#include <memory>
#include <string>

#include "app/FrameServices.h"
#include "fxauto/FXSequencer.h"
#include "fxauto/MixerFX.h"

namespace prasket {

namespace platform {
class UserDefaults;
}

class FXSequencerAdapter : public FXSequencerService {
public:
    explicit FXSequencerAdapter(FXSequencer& sequencer) : sequencer(sequencer) {}
    void lockSequencer() override { sequencer.lockSequencer(); }
    void unlockSequencer() override { sequencer.unlockSequencer(); }
    void updateWithBeat(double beat, double time) override { sequencer.updateWithBeat(beat, time); }
    void fillEffectAttributes(RenderEffectAttributes* rows, float* sequencerMix) override
    {
        sequencer.fillEffectAttributes(rows, sequencerMix);
    }

private:
    FXSequencer& sequencer;
};

class MixerFXAdapter : public MixerFXService {
public:
    explicit MixerFXAdapter(MixerFX& mixerFX) : mixerFX(mixerFX) {}
    void lockMixerFX() override { mixerFX.lockMixerFX(); }
    void unlockMixerFX() override { mixerFX.unlockMixerFX(); }
    void updateWithBeat(double beat, unsigned channel) override { mixerFX.updateWithBeat(beat, int(channel)); }
    void fillEffectAttributes(RenderEffectAttributes* records, unsigned arraySize, unsigned channel) override
    {
        mixerFX.fillEffectAttributes(records, int(arraySize), int(channel));
    }

private:
    MixerFX& mixerFX;
};

class FXAutomationServices {
public:
    static constexpr const char* kFXSequencerSettings = "FXSequencerSettings.xml";
    static constexpr const char* kMixerFXSettings = "MixerFXSettings.xml";
    static constexpr const char* kDefaultMixerFXPreset = "Default.PresetMixerFX";

    // Reads both settings files from `settingsFolder` (the mixer FX falls back to the default
    // preset in `resourcesFolder`) and takes the smoothing preference.
    FXAutomationServices(const std::string& settingsFolder, const std::string& resourcesFolder,
                         platform::UserDefaults& defaults);
    FXAutomationServices(const FXAutomationServices&) = delete;
    FXAutomationServices& operator=(const FXAutomationServices&) = delete;

    // Hands the frame loop the seams; they stay valid as long as this object.
    void plugInto(FrameServices& services);
    // Writes both settings files (at quit, and from the autosave while frames run). The models'
    // state is copied under their locks and written after them.
    void save();

    FXSequencer& fxSequencer() { return _fxSequencer; }
    MixerFX& mixerFX() { return _mixerFX; }

private:
    void loadFXSequencer();
    void loadMixerFX(const std::string& resourcesFolder);

    std::string _settingsFolder;
    FXSequencer _fxSequencer;
    MixerFX _mixerFX;
    FXSequencerAdapter _sequencerAdapter{_fxSequencer};
    MixerFXAdapter _mixerFXAdapter{_mixerFX};
};

}  // namespace prasket
