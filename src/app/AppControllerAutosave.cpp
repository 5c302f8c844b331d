// The settings files written a few seconds after a change, while the program runs: the same
// saves as at quit, so that a crash or a kill costs at most those seconds.
#include "app/AdvancedOutputServices.h"
#include "app/AppController.h"
#include "app/AppSettingsFiles.h"
#include "app/EffectsServices.h"
#include "app/FXAutomationServices.h"
#include "app/MIDIConnection.h"
#include "app/OverlayServices.h"
#include "app/PresetServices.h"
#include "app/SamplerServices.h"
#include "app/SettingsAutosave.h"
#include "control/MIDIControl.h"
#include "shell/ShellWindows.h"

namespace prasket {

// Registers six savers that share one SettingsAutosave, and reports incoming MIDI to it as a
// change. The savers capture only the controller and test the service pointers when they run, so a
// service created later is still saved and an absent one is skipped. noteMIDIForAutosave does
// nothing until createSettingsAutosave has made the object.
void AppController::createSettingsAutosave()
{
    _settingsAutosave = std::make_unique<SettingsAutosave>();
    SettingsAutosave& autosave = *_settingsAutosave;
    autosave.addSaver([this] { saveControlMappings(); });
    autosave.addSaver([this] {
        if (!_settingsFiles) return;
        _settingsFiles->saveMediaBank();
        _settingsFiles->saveLinksLibrary();
    });
    autosave.addSaver([this] {
        saveOutputWindowFrame();
        if (_shell) _shell->saveWindowFrames();
    });
    autosave.addSaver([this] {
        if (_sampler) _sampler->save();
        if (_effects) _effects->save();
        if (_fxAutomation) _fxAutomation->save();
        if (_presets) _presets->save();
        if (_overlays) _overlays->save();
    });
    autosave.addSaver([this] {
        if (_advancedOutput) _advancedOutput->controller().saveMappings();
    });
    autosave.addSaver([this] {
        if (MIDIControl* midi = _midiConnection ? _midiConnection->midiControl() : nullptr)
            midi->saveDeviceSettings(midiDeviceSettingsPath());
    });
}

void AppController::noteMIDIForAutosave()
{
    const MIDIControl* midi = _midiConnection ? _midiConnection->midiControl() : nullptr;
    if (!_settingsAutosave || !midi) return;
    // The receive time stands in for the MIDI data: an unchanged time means nothing new since the
    // last call. Exact comparison works because the stored value is a plain copy. From the initial
    // 0.0, a time of 12.5 notes one change; a second call still reading 12.5 notes none.
    const double received = midi->lastMIDIReceiveTime();
    if (received == _lastMIDIReceived) return;
    _lastMIDIReceived = received;
    _settingsAutosave->noteChange();
}

}  // namespace prasket
