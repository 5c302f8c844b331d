/*
 * Turns changes in the control table into sampler calls, in two steps. updateControlDefinitions
 * applies presses, stops, output and mix at once and notes ejects and a bank switch in pending
 * fields, which finishControlUpdate carries out and clears.
 */
#include "sampler/SamplerControls.h"

#include "control/ControlManager.h"
#include "sampler/SamplerManager.h"

#include <utility>

namespace prasket {

const ControlDefinition* SamplerControls::changed(ControlManager& controls, ControlEnum number)
{
    const ControlDefinition* definition = controls.controlDefinition(number);
    // Stored times start at 0, so a control whose change time is still 0 does not count as
    // changed.
    double& last = _lastUpdateTime[number - kFirst];
    if (!definition || definition->_updateFlag <= last) return nullptr;
    last = definition->_updateFlag;
    return definition;
}

void SamplerControls::updateControlDefinitions(ControlManager& controls)
{
    for (uint32_t pad = 0; pad < SamplerManager::kNumChannels; ++pad) {
        if (const ControlDefinition* press = changed(controls, control::SampleStart + pad))
            _sampler.triggerMedia(press->_boolValue, pad);
        // Applied after the press, so a pad pressed and stopped in one poll ends stopped.
        if (changed(controls, control::SampleStopStart + pad)) _sampler.stopMedia(pad);
        if (changed(controls, control::SampleEjectStart + pad)) _pendingEject[pad] = true;
    }
    for (uint32_t bank = 0; bank < SamplerManager::kNumBanks; ++bank)
        if (changed(controls, control::SampleBankStart + bank)) _pendingBank = bank;
    for (int32_t output = 0; output < 3; ++output)
        if (changed(controls, control::SampleOutputStart + ControlEnum(output)))
            _sampler.setSamplerOutputChannel(output);
    if (const ControlDefinition* mix = changed(controls, control::SampleMix)) _sampler.setMix(mix->_doubleValue);
}

void SamplerControls::finishControlUpdate()
{
    // The bank goes first: an eject noted in the same poll empties the pad of the new bank.
    if (_pendingBank) {
        _sampler.setCurrentSamplerBank(*_pendingBank);
        _pendingBank.reset();
    }
    for (uint32_t pad = 0; pad < SamplerManager::kNumChannels; ++pad)
        if (std::exchange(_pendingEject[pad], false)) _sampler.ejectMedia(pad);
}

}  // namespace prasket
