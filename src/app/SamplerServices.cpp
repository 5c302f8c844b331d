#include "app/SamplerServices.h"

#include <iostream>

#include "app/FrameLoop.h"
#include "app/OutputMathController.h"
#include "control/ControlManager.h"
#include "control/MappingSetFile.h"
#include "core/DebugLogger.h"

namespace prasket {

SamplerServices::SamplerServices(FrameLoop& frameLoop, RenderContext* glContext, std::string settingsFolder)
    : _settingsFolder(std::move(settingsFolder))
{
    for (uint32_t channel = 0; channel < SamplerManager::kNumChannels; ++channel) {
        SamplerChannel& sample = *_manager.samplerChannel(channel);
        sample.setEjectAction(
            [&frameLoop, channel](SamplerChannel&) { frameLoop.beginLoadingSamplerChannel(channel); });
        sample.setCompleteLoadAction([&frameLoop, channel](SamplerChannel&) { frameLoop.takeSamplerChannel(channel); });
        sample.setGLContext(glContext);
        sample.setSizeProvider(&OutputMathController::sharedQuartzDimensions);
    }
    const std::string path = settingsPath();
    std::string whyUnreadable;
    _manager.loadSettings(path, &whyUnreadable);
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
        if (sample.isLoadedInDisplayThread() && sample.needsDisplayThreadLoadCompletion())
            sample.completeDisplayThreadLoad();
    }
    if (!controls) return;
    controls->lockControlDefinitions();
    _controls.updateControlDefinitions(*controls);
    controls->unlockControlDefinitions();
    _controls.finishControlUpdate();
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
