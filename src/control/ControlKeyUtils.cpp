/*
 * Builds the ordered list of control key strings and answers lookups between keys, numbers and
 * type names. orderedControlKeys calls the group builders one after another on the same vector, so
 * a control's number is simply its position when its key is pushed. The constructor keeps that
 * list for number-to-key lookups and inverts it into a hash map for the other direction. One mutex
 * covers making and releasing the shared instance, while the lookups take no lock. Inserting or
 * dropping a key shifts the number of every key after it.
 */
#include "control/ControlKeyUtils.h"

#include <array>
#include <memory>
#include <mutex>

namespace prasket {

namespace {

// Both ends are included: 2 to 6 appends five keys, and a first above last appends none. Numbers
// are not padded, so Load9 is followed by Load10.
void addRun(std::vector<std::string>& keys, const std::string& prefix, int first, int last,
            const std::string& suffix = "")
{
    for (int n = first; n <= last; ++n)
        keys.push_back(prefix + std::to_string(n) + suffix);
}

// Pads to two digits, so 7 gives 07 and 12 stays 12. Keys are matched exactly, so the grid keys
// are found only in their padded form.
std::string twoDigits(int n)
{
    return (n < 10 ? "0" : "") + std::to_string(n);
}

void addTransportAndSampler(std::vector<std::string>& keys)
{
    // The deck is the outer loop: the deck A keys take 17 to 23 and the deck B keys 24 to 30.
    // Swapping the loops would renumber them.
    for (const char* deck : {"A", "B"}) {
        for (const char* name : {"Restart", "Rewind", "PlayForward", "PlayReverse", "FastForward", "PlayRate", "Eject"})
            keys.push_back(std::string(name) + deck);
    }
    keys.insert(keys.end(), {"CaptureImageA", "CaptureImageB"});
    addRun(keys, "Load", 1, 16);
    addRun(keys, "Sample", 1, 8);
    addRun(keys, "SampleStop", 1, 8);
    addRun(keys, "SampleEject", 1, 8);
    addRun(keys, "SamplePitch", 1, 8);
    addRun(keys, "SampleBank", 1, 4);
    // These five end the group at 89, which puts MapCrossfaderReverse, the first key of the next
    // group, at its fixed number 90.
    keys.insert(keys.end(),
                {"SampleOutput1", "SampleOutput2", "SampleOutputM", "SampleMix", "ExternalControllerSelect"});
}

void addPanelsAndSlots(std::vector<std::string>& keys)
{
    keys.insert(keys.end(), {"MapCrossfaderReverse", "TriggerAutofadeWithCrossfader", "AutoFadeUseBeatDuration",
                             "ExtCrossfader", "ExtUpfader", "ExtCuefader", "ExtEQs", "ExtContour", "ContourEnable",
                             "CrossfaderContour", "UpfaderContour"});
    // 103 once shared the key of 102, which left the mixer FX panel toggle unmappable; it has
    // its own key now, and files naming the shared key still mean 102.
    keys.insert(keys.end(),
                {"FXWindowDisplay", "FXSequencerWindowDisplay", "MixerFXWindowDisplay", "MediaWindowDisplay",
                 "PresetsWindowDisplay", "SamplerWindowDisplay", "OverlayWindowDisplay", "PreviewWindowDisplay",
                 "PreviewWindowADisplay", "PreviewWindowBDisplay", "PreviewWindowODisplay", "FXWindowFloat"});
    keys.insert(keys.end(), {"TabA1Select", "TabB1Select", "TabO1Select"});
    // Seven keys per slot: FXA1 starts at 116, FXB1 at 123 and FXO1 at 130, ending at 136.
    for (const char* slot : {"FXA1", "FXB1", "FXO1"}) {
        for (const char* name : {"Select", "Mix", "BlendMode", "Value1", "Value1Control", "Value2", "Value2Control"})
            keys.push_back(std::string(slot) + name);
    }
}

void addOverlays(std::vector<std::string>& keys)
{
    keys.insert(keys.end(),
                {"ImageOverlayEnable", "ImageOverlayOutput", "ImageOverlayOpacity", "ImageOverlayScale",
                 "ImageOverlayPositionX", "ImageOverlayPositionY", "ImageOverlayFXValue1", "ImageOverlayFXSelect"});
    keys.insert(keys.end(),
                {"TextOverlayEnable", "TextOverlayOutput", "TextOverlayHeight", "TextOverlayOpacity", "TextOverlayRate",
                 "TextOverlayPosition", "TextOverlayPositionX", "TextOverlayFXValue1", "TextOverlayFXSelect"});
    keys.insert(keys.end(), {"QuartzCompositionOverlayEnable", "QuartzCompositionOverlayOpacity",
                             "VideoInputOverlayEnable", "VideoInputOverlayOpacity", "VideoInputOverlayScale",
                             "VideoInputOverlayPositionX", "VideoInputOverlayPositionY", "BorderFillOverlayEnableKey",
                             "BorderFillOverlaySelectKey", "TabPresetSelect", "PresetFXTarget"});
}

// Each kind adds 4 + 5 + 3 + 12 + 60 = 84 keys, which must stay equal to PresetBlockSize. FX
// therefore starts at 165, Transition at 249, and the tenth block ends at 1004.
void addPresetBlocks(std::vector<std::string>& keys)
{
    for (const char* kind : {"FX", "Transition", "TextOverlay", "ImageOverlay", "QCOverlay", "VideoInputOverlay",
                             "FXSequence", "MixerFX", "MediaBank", "SampleBanks"}) {
        const std::string p = std::string("Preset") + kind;
        keys.insert(keys.end(), {p + "BankDown", p + "BankUp", p + "BankList", p + "List"});
        addRun(keys, p + "ListB", 2, 6);
        keys.insert(keys.end(), {p + "Reset", p + "Save", p + "IndividualBankMappings"});
        // These twelve carry no bank number, as in PresetFX1; banks 2 to 6 put theirs before the
        // kind, as in PresetB2FX1.
        addRun(keys, p, 1, 12);
        for (int bank = 2; bank <= 6; ++bank)
            addRun(keys, "PresetB" + std::to_string(bank) + kind, 1, 12);
    }
}

void addSequencerAndMixerFX(std::vector<std::string>& keys)
{
    keys.insert(keys.end(), {"FXSequencerMix", "FXSequencerNumBeats", "FXSequencerBeatMultiplier", "FXSequencerType",
                             "FXSequencerTriggerOnLoad", "FXSequencerBPM", "FXSequencerTrigger"});
    addRun(keys, "FXSequencerEnableRow", 1, 8);
    // The grid is laid out row by row, so a cell's number is 1020 + (row - 1) * 16 + (column - 1).
    // Row 3, column 16 is FXSequencerR03C16 at 1067.
    for (int row = 1; row <= 8; ++row) {
        for (int column = 1; column <= 16; ++column)
            keys.push_back("FXSequencerR" + twoDigits(row) + "C" + twoDigits(column));
    }
    for (const char* deck : {"1", "2"}) {
        for (const char* name :
             {"Hi", "Mid", "Lo", "Filter", "FX", "HiEnableLeft", "HiEnableRight", "MidEnableLeft", "MidEnableRight",
              "LoEnableLeft", "LoEnableRight", "FilterEnableLeft", "FilterEnableRight", "FXEnable"})
            keys.push_back(std::string("MixerFX") + name + deck);
    }
    addRun(keys, "MixerFXFXMapping", 1, 6);
}

// Indexed by panelIndex in parameterKeys and walked in the same order by orderedControlKeys, so a
// new order here would change both panel indices and control numbers.
constexpr std::array<const char*, 3> kPanelPrefixes = {"PA", "PB", "PO"};

std::mutex sharedMutex;
std::unique_ptr<ControlKeyUtils> sharedInstance;

}  // namespace

std::vector<std::string> ControlKeyUtils::orderedControlKeys()
{
    std::vector<std::string> keys;
    // This only reserves space; the length comes from the pushes below, which add up to 1378.
    // kControlCount has to change together with them.
    keys.reserve(kControlCount);
    keys.insert(keys.end(),
                {"XFader", "LinkXFader", "LinkCueFader", "LinkUpFaders", "LinkAutofade", "MixMode",
                 "TransitionO1Value1", "TransitionO1RefreshRandom", "AutoFade", "AutoFadeDuration",
                 "AutoFadeBeatDuration", "CutToA", "CutToB", "UpFaderA", "UpFaderB", "LinkUpFaderA", "LinkUpFaderB"});
    addTransportAndSampler(keys);
    addPanelsAndSlots(keys);
    addOverlays(keys);
    addPresetBlocks(keys);
    addSequencerAndMixerFX(keys);
    // All 96 button keys come before the slider keys: PAB1 is 1182, PBB1 is 1214 and PAS1 is 1278.
    for (const char* kind : {"B", "S"}) {
        for (const char* panel : kPanelPrefixes)
            addRun(keys, std::string(panel) + kind, 1, 32);
    }
    addRun(keys, "ShiftButton", 1, 4);
    return keys;
}

ControlKeyUtils::ControlKeyUtils() : keyByNumber_(orderedControlKeys())
{
    // emplace keeps the first entry for a repeated key, so if two numbers shared a key,
    // getEnumForKey would answer with the lower one.
    for (ControlEnum number = 0; number < keyByNumber_.size(); ++number)
        _controlEnumKeyMap.emplace(keyByNumber_[number], number);
    const char* typeNames[] = {"None", "Signal", "Switch", "Range"};
    for (int32_t type = 0; type < 4; ++type)
        _controlTypeEnumKeyMap.emplace(typeNames[type], type);
}

ControlKeyUtils& ControlKeyUtils::sharedControlKeyUtils()
{
    std::lock_guard<std::mutex> guard(sharedMutex);
    if (!sharedInstance) sharedInstance.reset(new ControlKeyUtils());
    return *sharedInstance;
}

// References handed out earlier dangle after this, so no thread may still be using one.
void ControlKeyUtils::cleanSharedControlKeyUtils()
{
    std::lock_guard<std::mutex> guard(sharedMutex);
    sharedInstance.reset();
}

ControlEnum ControlKeyUtils::getEnumForKey(const std::string& key) const
{
    auto found = _controlEnumKeyMap.find(key);
    return found == _controlEnumKeyMap.end() ? kNoControl : found->second;
}

std::string ControlKeyUtils::getControlKey(ControlEnum number) const
{
    // kNoControl equals the length of the list, so it fails this test and gets the undefined text
    // too.
    return number < keyByNumber_.size() ? keyByNumber_[number] : kUndefinedControlKey;
}

int32_t ControlKeyUtils::getEnumForTypeKey(const std::string& typeName) const
{
    auto found = _controlTypeEnumKeyMap.find(typeName);
    return found == _controlTypeEnumKeyMap.end() ? kNoControlType : found->second;
}

static std::optional<std::vector<std::string>> parameterKeys(int panelIndex, const char* kind)
{
    // The range is tested before the index is used, negative values included. Panel 1 with kind S
    // gives PBS1 to PBS32.
    if (panelIndex < 0 || panelIndex >= static_cast<int>(kPanelPrefixes.size())) return std::nullopt;
    std::vector<std::string> keys;
    addRun(keys, std::string(kPanelPrefixes[panelIndex]) + kind, 1, 32);
    return keys;
}

std::optional<std::vector<std::string>> ControlKeyUtils::parameterButtonKeys(int panelIndex)
{
    return parameterKeys(panelIndex, "B");
}

std::optional<std::vector<std::string>> ControlKeyUtils::parameterSliderKeys(int panelIndex)
{
    return parameterKeys(panelIndex, "S");
}

}  // namespace prasket
