// The numbering of the controls and their key strings. Code addresses a control by its number
// (its index in the control table); the key string is the control's stable name wherever it
// crosses a boundary: mapping-set files, widget bindings, composition parameter panels.
//
// The numbering is a contract with the control table, the effect slots, presets, the sequencer
// and the DJ-software link: the order of the key list must never change.
//
// Threads: the shared instance is created on first use (normally on the main thread at launch);
// after that its tables never change, so lookups are safe from any thread until
// cleanSharedControlKeyUtils() at quit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace prasket {

// A control number, 0..1377; kNoControl stands for no control.
using ControlEnum = uint32_t;

constexpr ControlEnum kControlCount = 1378;
constexpr ControlEnum kNoControl = 1378;

// Numbers that code outside the table addresses directly.
namespace control {
constexpr ControlEnum XFader = 0;
constexpr ControlEnum LinkXFader = 1;
constexpr ControlEnum AutoFadeBeatDuration = 10;
constexpr ControlEnum FXSequencerWindowDisplay = 102;
constexpr ControlEnum MixerFXWindowDisplay = 103;
constexpr ControlEnum MapCrossfaderReverse = 90;
constexpr ControlEnum ImageOverlayOutput = 138;
constexpr ControlEnum TextOverlayOutput = 146;
constexpr ControlEnum TabPresetSelect = 163;
constexpr ControlEnum PresetFXTarget = 164;
// First control of the ten preset blocks of 84 controls each.
constexpr ControlEnum PresetBlocksStart = 165;
constexpr ControlEnum PresetBlockSize = 84;
constexpr ControlEnum FXSequencerMix = 1005;
constexpr ControlEnum FXSequencerGridStart = 1020;
constexpr ControlEnum ParameterButtonsStart = 1182;
constexpr ControlEnum ParameterSlidersStart = 1278;
constexpr ControlEnum ShiftButton1 = 1374;
constexpr ControlEnum ShiftButton4 = 1377;
}  // namespace control

// The text that stands for a number without a key.
inline constexpr const char* kUndefinedControlKey = "Undefined Control";

class ControlKeyUtils {
public:
    // Type value that stands for no type (any name outside the four type names).
    static constexpr int32_t kNoControlType = 4;

    static ControlKeyUtils& sharedControlKeyUtils();
    // Releases the shared instance (at quit); a later sharedControlKeyUtils() makes a new one.
    static void cleanSharedControlKeyUtils();

    // kNoControl for a key outside the list, an empty key, or one in the wrong case.
    ControlEnum getEnumForKey(const std::string& key) const;
    // kUndefinedControlKey for a number without a key.
    std::string getControlKey(ControlEnum number) const;
    // 0 "None", 1 "Signal", 2 "Switch", 3 "Range"; kNoControlType for any other name.
    int32_t getEnumForTypeKey(const std::string& typeName) const;

    // The 32 button or slider keys of a composition parameter panel: 0 deck A, 1 deck B,
    // 2 the composition overlay; nothing for any other panel.
    static std::optional<std::vector<std::string>> parameterButtonKeys(int panelIndex);
    static std::optional<std::vector<std::string>> parameterSliderKeys(int panelIndex);

    // All key strings in number order (index = control number).
    static std::vector<std::string> orderedControlKeys();

private:
    ControlKeyUtils();

    std::unordered_map<std::string, ControlEnum> _controlEnumKeyMap;
    std::unordered_map<std::string, int32_t> _controlTypeEnumKeyMap;
    std::vector<std::string> keyByNumber_;
};

}  // namespace prasket
