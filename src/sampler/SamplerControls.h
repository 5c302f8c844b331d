// The sampler's controls in the control table (pads, stops, ejects, banks, output and mix), so
// that MIDI controllers and the other control sources drive the sampler. Each main-thread poll
// applies the controls whose change time is newer than the one last applied: pad controls press
// (on) or release (off) their pad by its play mode, stop controls stop and rewind, output and mix
// controls set the sampler's output and mix. Ejects and bank switches load media, so they are
// only noted while the control table is locked and carried out by finishControlUpdate after it
// is unlocked; several bank controls in one poll switch once, to the highest-numbered.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "control/ControlKeyUtils.h"

namespace prasket {

class ControlManager;
struct ControlDefinition;
class SamplerManager;

namespace control {
constexpr ControlEnum SampleStart = 49;        // "Sample1".."Sample8"
constexpr ControlEnum SampleStopStart = 57;    // "SampleStop1".."SampleStop8"
constexpr ControlEnum SampleEjectStart = 65;   // "SampleEject1".."SampleEject8"
constexpr ControlEnum SampleBankStart = 81;    // "SampleBank1".."SampleBank4"
constexpr ControlEnum SampleOutputStart = 85;  // "SampleOutput1", "SampleOutput2", "SampleOutputM"
constexpr ControlEnum SampleMix = 88;
}  // namespace control

class SamplerControls {
public:
    explicit SamplerControls(SamplerManager& sampler) : _sampler(sampler) {}

    // Caller holds the control-definition lock.
    void updateControlDefinitions(ControlManager& controls);
    // After the control-definition lock is released.
    void finishControlUpdate();

private:
    static constexpr ControlEnum kFirst = control::SampleStart;
    static constexpr ControlEnum kCount = control::SampleMix - kFirst + 1;

    // The definition when its change time is newer than the one last applied (which it becomes).
    const ControlDefinition* changed(ControlManager& controls, ControlEnum number);

    SamplerManager& _sampler;
    std::array<double, kCount> _lastUpdateTime{};
    std::optional<uint32_t> _pendingBank;
    std::array<bool, 8> _pendingEject{};
};

}  // namespace prasket
