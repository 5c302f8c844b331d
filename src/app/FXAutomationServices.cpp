/*
 * Loads, lends out and saves the state of the two automation models. Loading runs under the
 * model's lock and brings back a reason text, which decides whether the settings file is moved
 * aside. Saving turns each model into text under its lock and writes the files afterwards.
 */
#include "app/FXAutomationServices.h"

#include "core/DebugLogger.h"
#include "core/UnreadableFile.h"
#include "platform/FileWriting.h"
#include "platform/UserDefaults.h"

namespace prasket {

FXAutomationServices::FXAutomationServices(const std::string& settingsFolder, const std::string& resourcesFolder,
                                           platform::UserDefaults& defaults)
    : _settingsFolder(settingsFolder)
{
    loadFXSequencer();
    _mixerFX.setIsSmoothed(defaults.boolForKey("useSmoothing"));
    loadMixerFX(resourcesFolder);
}

void FXAutomationServices::loadFXSequencer()
{
    const std::string path = _settingsFolder + "/" + kFXSequencerSettings;
    std::string whyUnreadable;
    _fxSequencer.lockSequencer();
    _fxSequencer.loadSettings(path, &whyUnreadable);
    _fxSequencer.unlockSequencer();
    // The load's result is not needed here, as there is no preset to fall back to; only the reason
    // counts.
    if (!whyUnreadable.empty()) keepUnreadableFileAside(path, whyUnreadable);
}

void FXAutomationServices::loadMixerFX(const std::string& resourcesFolder)
{
    const std::string path = _settingsFolder + "/" + kMixerFXSettings;
    std::string whyUnreadable;
    _mixerFX.lockMixerFX();
    // A failed load with an empty reason goes straight to the default preset; with a reason, the
    // file is moved aside first. If the preset fails too, that is only logged and the lock is
    // still released.
    if (!_mixerFX.loadSettings(path, &whyUnreadable)) {
        if (!whyUnreadable.empty()) keepUnreadableFileAside(path, whyUnreadable);
        const std::string preset = resourcesFolder + "/" + kDefaultMixerFXPreset;
        std::string whyDefaultUnreadable;
        if (!_mixerFX.loadSettings(preset, &whyDefaultUnreadable))
            DebugLogger::logMessage("The default mixer FX preset " + preset + " could not be read" +
                                    (whyDefaultUnreadable.empty() ? std::string() : " (" + whyDefaultUnreadable + ")"));
    }
    _mixerFX.unlockMixerFX();
}

void FXAutomationServices::plugInto(FrameServices& services)
{
    services.fxSequencer = &_sequencerAdapter;
    services.mixerFX = &_mixerFXAdapter;
}

void FXAutomationServices::save()
{
    // The frame thread takes both locks every frame: only the copy is made under them.
    _fxSequencer.lockSequencer();
    // The locks are taken one after the other, never nested, so the two texts may come from
    // different frames.
    const std::string sequencerText = _fxSequencer.settingsText();
    _fxSequencer.unlockSequencer();
    _mixerFX.lockMixerFX();
    const std::string mixerFXText = _mixerFX.settingsText();
    _mixerFX.unlockMixerFX();
    platform::writeFileAtomically(_settingsFolder + "/" + kFXSequencerSettings, sequencerText);
    platform::writeFileAtomically(_settingsFolder + "/" + kMixerFXSettings, mixerFXText);
}

}  // namespace prasket
