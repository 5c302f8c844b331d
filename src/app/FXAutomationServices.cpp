#include "app/FXAutomationServices.h"

#include <iostream>

#include "control/MappingSetFile.h"
#include "core/DebugLogger.h"
#include "platform/UserDefaults.h"

namespace prasket {

namespace {

// The next save would write the defaults over a file that could not be read: the user's file
// is moved out of the way first, and the program goes on with the defaults.
void setAsideAndReport(const std::string& what, const std::string& path, const std::string& whyUnreadable)
{
    const std::string aside = setAsideUnreadableFile(path);
    const std::string message = what + " " + path + " could not be read (" + whyUnreadable + "); " +
                                (aside.empty() ? std::string("it could not be kept aside") : "kept as " + aside) +
                                ", starting with the defaults";
    std::cerr << message << std::endl;
    DebugLogger::logMessage(message);
}

}  // namespace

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
    if (!whyUnreadable.empty()) setAsideAndReport("FX sequencer settings", path, whyUnreadable);
}

void FXAutomationServices::loadMixerFX(const std::string& resourcesFolder)
{
    const std::string path = _settingsFolder + "/" + kMixerFXSettings;
    std::string whyUnreadable;
    _mixerFX.lockMixerFX();
    if (!_mixerFX.loadSettings(path, &whyUnreadable)) {
        if (!whyUnreadable.empty()) setAsideAndReport("Mixer FX settings", path, whyUnreadable);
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
    _fxSequencer.lockSequencer();
    _fxSequencer.saveSettings(_settingsFolder + "/" + kFXSequencerSettings);
    _fxSequencer.unlockSequencer();
    _mixerFX.lockMixerFX();
    _mixerFX.saveSettings(_settingsFolder + "/" + kMixerFXSettings);
    _mixerFX.unlockMixerFX();
}

}  // namespace prasket
