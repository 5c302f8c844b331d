/*
 * Connects the sampler's channels to the frame loop and the sampler's settings to disk, and
 * carries work from the display thread and the control table over to the sampler on the main
 * thread. Eject and load actions call into the frame loop, while pollTick finishes loads that the
 * display thread has begun. Control changes are handled in two steps: they are noted while the
 * control table is locked and applied after it is unlocked. The frame loop must outlive this
 * object, because the channel actions refer to it until the destructor clears them.
 */
#include "app/SamplerServices.h"

#include <algorithm>
#include <iostream>

#include "app/FrameLoop.h"
#include "app/OutputMathController.h"
#include "control/ControlManager.h"
#include "control/MappingSetFile.h"
#include "core/DebugLogger.h"
#include "panels/sampler/SamplerPanelKit.h"
#include "panels/sampler/SamplerView.h"

namespace prasket {

void SamplerServices::setPadCacheMB(uint32_t padCacheMB)
{
    for (uint32_t channel = 0; channel < SamplerManager::kNumChannels; ++channel)
        _manager.samplerChannel(channel)->setCacheSize(padCacheMB);
}

SamplerServices::SamplerServices(FrameLoop& frameLoop, RenderContext* glContext, std::string settingsFolder,
                                 uint32_t padCacheMB)
    : _settingsFolder(std::move(settingsFolder))
{
    for (uint32_t channel = 0; channel < SamplerManager::kNumChannels; ++channel) {
        SamplerChannel& sample = *_manager.samplerChannel(channel);
        // The frame loop is captured by reference and the channel number by value, since the loop
        // variable is gone when the action runs.
        sample.setEjectAction(
            [&frameLoop, channel](SamplerChannel&) { frameLoop.beginLoadingSamplerChannel(channel); });
        sample.setCompleteLoadAction([&frameLoop, channel](SamplerChannel&) { frameLoop.takeSamplerChannel(channel); });
        sample.setGLContext(glContext);
        sample.setSizeProvider(&OutputMathController::sharedQuartzDimensions);
        sample.setCacheSize(padCacheMB);
    }
    const std::string path = settingsPath();
    std::string whyUnreadable;
    _manager.loadSettings(path, &whyUnreadable);
    // An empty reason means there is nothing to rescue, so the file stays where it is.
    if (whyUnreadable.empty()) return;
    // The save at quit would write the empty sampler over what the user had.
    const std::string aside = setAsideUnreadableFile(path);
    const std::string message = "Sampler settings " + path + " could not be read (" + whyUnreadable + "); " +
                                (aside.empty() ? std::string("it could not be kept aside") : "kept as " + aside) +
                                ", starting with empty banks";
    std::cerr << message << std::endl;
    DebugLogger::logMessage(message);
}

SamplerServices::~SamplerServices()
{
    // Cleared before the view is dealt with, so a reload can no longer reach it.
    _manager.setReloadAction({});
    if (_view) {
        _view->setSamplerManager(nullptr);
        // Not taken by a window: it is ours.
        if (!_view->parent()) delete _view.data();
    }
    for (uint32_t channel = 0; channel < SamplerManager::kNumChannels; ++channel) {
        SamplerChannel& sample = *_manager.samplerChannel(channel);
        sample.setEjectAction({});
        sample.setCompleteLoadAction({});
    }
}

void SamplerServices::pollTick(ControlManager* controls)
{
    for (uint32_t channel = 0; channel < SamplerManager::kNumChannels; ++channel) {
        SamplerChannel& sample = *_manager.samplerChannel(channel);
        // Both conditions must hold; a load still under way is looked at again on the next poll.
        if (sample.isLoadedInDisplayThread() && sample.needsDisplayThreadLoadCompletion())
            sample.completeDisplayThreadLoad();
        sample.tellWarnings();
    }
    if (controls) {
        controls->lockControlDefinitions();
        _controls.updateControlDefinitions(*controls);
        updatePitchControls(*controls);
        controls->unlockControlDefinitions();
        // Applying happens after the unlock, so the control table is not held while sampler
        // settings and the panel change.
        _controls.finishControlUpdate();
        finishPitchControls();
    }
    if (_view) _view->refresh();
}

void SamplerServices::updatePitchControls(ControlManager& controls)
{
    for (uint32_t pad = 0; pad < SamplerManager::kNumChannels; ++pad) {
        const ControlDefinition* pitch = controls.controlDefinition(kPitchControl + pad);
        // A control counts as moved when its stamp is newer than the last one noted. With 3 noted
        // and a stamp of 5 the value is taken; on the next poll 5 is not above 5 and it is
        // skipped. Pad 2 reads control 75.
        if (!pitch || pitch->_updateFlag <= _pitchUpdateTimes[pad]) continue;
        _pitchUpdateTimes[pad] = pitch->_updateFlag;
        _pendingPitch[pad] = pitch->_doubleValue;
    }
}

void SamplerServices::finishPitchControls()
{
    for (uint32_t pad = 0; pad < SamplerManager::kNumChannels; ++pad) {
        // Taking the value also empties the slot, so one movement is applied once.
        const std::optional<double> pitch = std::exchange(_pendingPitch[pad], std::nullopt);
        if (!pitch) continue;
        const double rate = playRateForPitch(*pitch);
        _manager.changeSamplerSettings(pad, [rate](SamplerSettings& settings) { settings._playRate = rate; });
        if (_view) _view->showPitch(pad, *pitch);
    }
}

SamplerView* SamplerServices::createView()
{
    // The pointer becomes null if a window deletes the panel, and the next call then makes a new
    // one.
    if (_view) return _view;
    _view = new SamplerView;
    _view->setSamplerManager(&_manager);
    // Captures a guarded pointer, so a reload after the panel's deletion does nothing.
    _manager.setReloadAction([view = _view](SamplerManager&) {
        if (view) view->reload();
    });
    return _view;
}

void SamplerServices::save()
{
    _manager.saveSettings(settingsPath());
}

void SamplerServices::ejectAll()
{
    for (uint32_t channel = 0; channel < SamplerManager::kNumChannels; ++channel)
        _manager.samplerChannel(channel)->ejectMedia();
}

}  // namespace prasket
