// PresetPanels: the panel side of the preset manager. It makes the ten preset panels (one
// PresetViewObject per kind, in kind order) and the effect panel's target group, wires their
// controls to the manager, and keeps them showing the manager's state: the shown bank in the
// bank strip and the list, the selected row, the individual bank mappings toggle and the target
// group with its secondary selection.
//
// A panel control acts on the manager at once (a click selects a bank, triggers a preset,
// saves); what a controller changes through the manager's poll (a bank, a triggered row, the
// target, a save) is shown at the next refresh, which the application's 60 Hz poll runs after
// the manager's. The preset buttons and the list carry the control keys of the presets they
// trigger, bound anew whenever the shown bank or the toggle changes, so MIDI learn on a button
// learns the control that triggers exactly that button's preset.
//
// Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

#include "presets/Preset.h"
#include "ui/RoundedButtonGroup.h"

namespace prasket {

class ControlManager;
class NSCustomButton;
class PresetBankList;
class PresetViewObject;

namespace presets {
class PresetManager;
}

class PresetPanels {
public:
    // The window titles and tab labels of the ten panels, in kind order.
    struct TabNames {
        const char* title;
        const char* label;
    };
    static const TabNames& tabNames(presets::PresetKind kind);

    // The manager's kinds are loaded: the panels show them as loaded.
    explicit PresetPanels(presets::PresetManager& manager);
    ~PresetPanels();
    PresetPanels(const PresetPanels&) = delete;
    PresetPanels& operator=(const PresetPanels&) = delete;

    PresetViewObject* presetViewObjectForClass(presets::PresetKind kind) const;
    std::optional<presets::PresetKind> classForPresetViewObject(const PresetViewObject* panel) const;
    // The ten views for the preset window's tabs, in kind order.
    std::array<QWidget*, presets::kNumKinds> views() const;
    RoundedButtonGroup* fxPresetTarget() const { return _fxPresetTarget.data(); }

    // The actions of the panels' controls; a sender of no panel is ignored.
    void onBankList(PresetBankList* bankList);
    void onBankDownButton(NSCustomButton* button);
    void onBankUpButton(NSCustomButton* button);
    void onSaveButton(NSCustomButton* button);
    void onResetButton(NSCustomButton* button);
    void onIndividualBankMappingsButton(NSCustomButton* button);
    void onButton(NSCustomButton* button);
    // Binds the panel's preset buttons and list to the controls of the shown bank.
    void updateControlKeys(PresetViewObject* panel);

    // After the manager's poll: shows what controllers changed, and lets each individual bank
    // mappings toggle follow its control.
    void refresh(ControlManager* controls);

private:
    void setupPresetViewObject(presets::PresetKind kind);
    void createTargetGroup();
    // The strip, the list and the control keys follow the manager's selected bank.
    void showBank(presets::PresetKind kind);
    void followIndividualBankMappings(presets::PresetKind kind, ControlManager* controls);
    template <class Control, class Accessor>
    std::optional<presets::PresetKind> kindOfControl(const Control* control, Accessor accessor) const;

    presets::PresetManager& _manager;
    std::array<std::unique_ptr<PresetViewObject>, presets::kNumKinds> _panels;
    QPointer<RoundedButtonGroup> _fxPresetTarget;  // a child of the effect panel's view
    // Change times of the individual bank mappings controls last followed.
    std::array<double, presets::kNumKinds> _toggleSeen{};
};

}  // namespace prasket
