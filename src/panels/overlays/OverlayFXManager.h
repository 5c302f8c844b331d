// OverlayFXManager: binds the effect pop-up and the value knob of one overlay (text or image) to
// that overlay's effect choice in the overlay state model (OverlayEffectSettings: the chosen
// effect and one value per effect). Choosing an effect brings back that effect's own value on
// the knob and enables the knob only for effects that use a value; turning the knob stores the
// value (0..255) for the chosen effect. The two controls of the control table that drive the
// pair from MIDI (effect and value) are followed in the main-thread poll, and updateGUI moves
// the widgets when a preset or the control table changed the choice behind their back.
//
// Main thread only; the frame thread reads the choice from the settings' atomics, never from
// the widgets.
#pragma once

#include <memory>

#include "ui/SAFEPopUpButton.h"

namespace prasket {

class NSCustomKnob;
class NSCustomPopUpButton;
class OverlayEffectSettings;
struct ControlDefinition;

class OverlayFXManager {
public:
    // Control selects of SAFEUpdateControl: the effect pop-up and the value knob.
    static constexpr unsigned kSelectEffect = 0;
    static constexpr unsigned kSelectValue = 1;

    explicit OverlayFXManager(OverlayEffectSettings& settings);

    // Keeps both widgets, becomes their action and mirrors the pop-up's items; the widgets
    // then show the settings' choice and value. Called once.
    void setGUIControls(NSCustomPopUpButton* select, NSCustomKnob* value1);

    // The widgets' actions.
    void onGUIControl(NSCustomPopUpButton* select);
    void onGUIControl(NSCustomKnob* value1);
    // Every poll: the widgets follow a choice or value set by a preset or a control.
    void updateGUI();
    // The effect (select 0) or the value (select 1) from a control that changed since
    // *lastUpdate, which then takes the control's change time. Caller holds the control lock.
    void SAFEUpdateControl(unsigned select, const ControlDefinition* definition, double* lastUpdate);

    uint32_t SAFESelectTag() const;
    double SAFEValue1() const;
    OverlayEffectSettings& settings() { return _settings; }

private:
    // The controls of both widgets follow the settings without moving the widgets.
    void loadVariablesFromVariableManager();
    void updateValueEnabledState();
    // The knob's Ctrl-click defaults: the chosen effect's value in a fresh store.
    void updateGUIDefault();
    static uint32_t valueInt(double value);

    OverlayEffectSettings& _settings;
    NSCustomPopUpButton* ofxSelect = nullptr;
    NSCustomKnob* ofxValue1 = nullptr;
    std::unique_ptr<SAFEPopUpButton> SAFEofxSelect;
    bool ofxV1Enabled = true;
};

}  // namespace prasket
