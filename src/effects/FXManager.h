// FXManager: one effect slot of the mixer (deck A, deck B or the output): the effect chosen for
// it, its blend mode, its mix and its two parameter values, each driven by a control source
// through a mapping. Each slot owns a store of per-effect settings, so that switching effects
// restores what the user last set for that effect; it mirrors its panel's pop-ups for the
// display-link thread, takes the control-table changes of its seven controls every frame and
// hands the frame loop the effect record of its channel: tag, blend mode, mix, value 1, value 2.
//
// The slot keeps the selected effect's tag in the store's global 129 (its low 8 bits, as the
// files have it) and its mix in global 130; every other setting lives in the store's record of
// the selected effect and is copied into the slot's bytes when the effect is selected.
//
// Threads: no lock of its own. The main thread writes it from the panel, presets and per-media
// files; the display-link thread writes it from the control table (under the control-definition
// lock) and reads it every frame. Every shared field is one word (SharedValue); on the
// display-link thread the slot touches only the mirrors, its bytes, its store and the value
// controllers, plus the panel's control-table sync when a control selects an effect. Mirrors are
// replaced only under the display lock. Panel handlers run on the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effects/FXValueController.h"
#include "effects/FXVariableManager.h"
#include "effects/SharedValue.h"
#include "effects/SlotNotification.h"

namespace prasket {

struct ControlDefinition;

// The four handles of a mapping graph, 0..1.
struct FXGraphHandles {
    double leftX = 0.0, rightX = 1.0, leftY = 0.0, rightY = 1.0;
};

// The effect panel as a slot drives it; the interface subsystem implements it.
class FXPanel {
public:
    enum class PopUp { Effect, BlendMode, Control1, Control2 };
    enum class Knob { Mix, Value1, Value2 };

    virtual ~FXPanel() = default;
    virtual std::vector<uint32_t> popUpTags(PopUp popUp) const = 0;
    virtual uint32_t popUpSelectedTag(PopUp popUp) const = 0;
    virtual void popUpSelectTag(PopUp popUp, uint32_t tag) = 0;
    virtual std::string popUpSelectedTitle(PopUp popUp) const = 0;
    virtual void setPopUpEnabled(PopUp popUp, bool enabled) = 0;
    virtual double knobValue(Knob knob) const = 0;
    virtual void setKnobValue(Knob knob, double value) = 0;
    virtual bool knobEnabled(Knob knob) const = 0;
    virtual void setKnobEnabled(Knob knob, bool enabled) = 0;
    virtual void setKnobHidden(Knob knob, bool hidden) = 0;
    // The knob's first and second default marks; ignored by knobs without them.
    virtual void setKnobDefault(Knob knob, double value) = 0;
    virtual void setKnobSecondDefault(Knob knob, double value) = 0;
    virtual FXGraphHandles mappingGraph(unsigned index) const = 0;
    virtual void setMappingGraph(unsigned index, const FXGraphHandles& handles) = 0;
    virtual void setMappingGraphHidden(unsigned index, bool hidden) = 0;
    virtual void setReporterTitle(Knob knob, const std::string& title) = 0;
    // Write a widget's state into its control-table entry (its mappable-widget helper). Also
    // called on the display-link thread while it holds the control-definition lock (a control
    // selected an effect): take that lock only when the calling thread does not hold it.
    virtual void syncPopUpControl(PopUp popUp, double portion) = 0;
    virtual void syncKnobControl(Knob knob, double value) = 0;
};

class FXManager {
public:
    enum class Sender { Mix, Effect, BlendMode, Control1, Control2, Value1, Value2, MappingGraph1, MappingGraph2 };
    static constexpr uint32_t kNumBlendModes = 22;

    // capacity = largest effect tag + 1.
    explicit FXManager(uint32_t capacity);

    void setDeckIndex(unsigned deckIndex);
    unsigned deckIndex() const { return _deckIndex; }
    // The effect pop-up's items when there is no panel (every registered tag).
    void setEffectTags(std::vector<uint32_t> tags);
    void setGUIControls(FXPanel* panel);
    void setPresetFile(const std::string& path) { _presetPath = path; }
    PresetFileStatus readFromFile();
    bool writeToFile();
    // The folder of the per-media settings files; created when missing.
    void setEffectSettingPath(const std::string& folder);
    void setIsSmoothed(bool smoothed);
    // After the effect pop-up was rebuilt; the caller holds the display lock.
    void updateEffectPopupList();
    FXVariableManager& variableManager() { return *_variableManager; }

    // --- Per-media settings (main thread) ---
    // The hashed settings file of a media path under the settings folder; none without one.
    std::optional<std::string> effectSettingPathFor(const std::string& mediaPath) const;
    void readEffectSettingFor(const std::string& mediaPath);
    bool writeEffectSettingFor(const std::string& mediaPath);
    void copyFromFXManager(const FXManager& other);
    // Copies the other store's mix, selection and the selected effect's settings, with the
    // control sources moved to the other deck. `selectedTag` is the other slot's full tag.
    void copyVariablesFromVariableManager(const FXVariableManager& other, uint32_t selectedTag);

    // --- Main thread: the panel ---
    void onGUIControl(Sender sender);
    void loadVariablesFromVariableManager();
    void updateValueEnabledState();
    std::optional<SlotNotification> updateGUI(uint32_t notificationMask);
    // The texts of the value reporters.
    std::string mixReporterText() const;
    std::string valueReporterTitle(unsigned index) const;
    std::string valueReporterText(unsigned index, double knobValue) const;
    // The value of a knob position as the effect sees it.
    double valueForFX(uint32_t tag, FXControlType control, double value, unsigned index) const;

    // --- Any thread ---
    uint32_t SAFESelectTag() const { return _fxSelect->selectedTag(); }
    uint32_t SAFEBlendMode() const { return _fxBlendModeSelect->selectedTag(); }
    double SAFEMix() const { return double(fxMixInt.load()) / 255.0; }
    double SAFEValue(unsigned index) const;
    FXControlType SAFEControl(unsigned index) const { return _controlSelect[index]->selectedTag(); }
    // Output top, output bottom, input top, input bottom of the current source's mapping.
    std::array<uint32_t, 4> SAFEMapping(unsigned index) const;
    double SAFEInputRangeTop(unsigned index) const;
    double SAFEInputRangeBottom(unsigned index) const;
    double SAFEOutputRangeTop(unsigned index) const;
    double SAFEOutputRangeBottom(unsigned index) const;
    FXMapping SAFEBassMapping(unsigned index) const;
    FXMapping SAFEGridMapping(unsigned index) const;
    double SAFEOutputScale(unsigned index) const;
    // The current input of the value's mapped source on a 0..1 scale (the graph's cursor).
    double SAFEMappingGraph(unsigned index, unsigned deck) const;

    void SAFEUpdateSelect(uint32_t tag);
    void SAFEUpdateBlendMode(uint32_t blendMode);
    void SAFEUpdateMix(double mix);
    void SAFEUpdateValue(unsigned index, double value);
    void SAFEUpdateControlSource(unsigned index, FXControlType control);
    // A record {output top, output bottom, input top, input bottom} of bytes for the value's
    // current mapped source; ignored while the source is not mapped.
    void SAFEUpdateMapping(unsigned index, const std::array<uint32_t, 4>& mapping);
    // Control kinds: 0 select, 1 blend mode, 2 mix, 3 value 1, 4 value-1 source, 5 value 2,
    // 6 value-2 source.
    void SAFEUpdateControl(unsigned kind, const ControlDefinition* definition, double* lastUpdate);
    void SAFESetControlVariables(double positionA, double positionB, double velocityA, double velocityB,
                                 double bassLevelA, double bassLevelB, double gridPositionA, double gridPositionB,
                                 double mixAB);
    double SAFECalculateValue(unsigned index);

private:
    // One parameter's bytes. mappings[0] velocity, [1] bass, [2] grid; each output top, output
    // bottom, input top, input bottom.
    struct ValueState {
        bool enabled = false;  // main thread
        SharedValue<uint32_t> valueInt{0};
        std::array<std::array<SharedValue<uint32_t>, 4>, 3> mappings{};
        SharedValue<uint32_t> outputScaleInt{0};
        SharedValue<bool> resetSmoothing{true};
        std::unique_ptr<FXValueController> controller;
    };

    static std::vector<uint32_t> rangeTags(uint32_t count);
    std::vector<uint32_t> controlSourceTags() const;
    void selectEffect(uint32_t tag);
    void storeValueByte(unsigned index, uint32_t byte);
    void storeControl(unsigned index, FXControlType control);
    void storeMapping(unsigned index, unsigned family, const std::array<uint32_t, 4>& mapping);
    void syncPanelControls();
    void updateGUIForControlSelect(unsigned index);
    void updateGUIDefault(unsigned index);
    static FXPanel::Knob valueKnob(unsigned index)
    {
        return index == 0 ? FXPanel::Knob::Value1 : FXPanel::Knob::Value2;
    }
    static FXPanel::PopUp controlPopUp(unsigned index)
    {
        return index == 0 ? FXPanel::PopUp::Control1 : FXPanel::PopUp::Control2;
    }

    unsigned _deckIndex = 0;
    FXPanel* _panel = nullptr;
    std::unique_ptr<TagMirror> _fxSelect;
    std::unique_ptr<TagMirror> _fxBlendModeSelect;
    std::array<std::unique_ptr<TagMirror>, 2> _controlSelect;
    SharedValue<uint32_t> fxMixInt{0};
    std::array<ValueState, 2> _values;
    std::unique_ptr<FXVariableManager> _variableManager;
    std::string _presetPath;
    std::string _effectSettingFolder;
};

}  // namespace prasket
