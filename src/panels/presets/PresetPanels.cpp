/*
 * Builds one panel for each preset kind and connects its controls to the preset manager. The
 * constructor creates each panel and sets it up: control keys, button types, actions and the bank
 * shown first. A click comes back as an action with the control as sender; kindOfControl finds the
 * kind it belongs to, the manager is changed, and the panel is brought into line through showBank,
 * updateControlKeys or a redraw. Changes made in the manager itself reach the panels through
 * refresh, which compares and updates only what differs. The manager therefore holds the truth for
 * bank, row, target and mapping mode, and the panels hold copies of it.
 */
#include "panels/presets/PresetPanels.h"

#include "control/ControlDefinition.h"
#include "control/ControlKeyUtils.h"
#include "control/ControlManager.h"
#include "panels/presets/PresetBankList.h"
#include "panels/presets/PresetListView.h"
#include "panels/presets/PresetViewObject.h"
#include "presets/PresetManager.h"
#include "ui/NSCustomButton.h"

namespace prasket {

using presets::PresetKind;
using presets::PresetManager;

namespace {

// Glyph types of the panel's buttons.
constexpr uint32_t kBankUpType = 0, kBankDownType = 2, kSaveType = 15, kResetType = 16, kPresetButtonType = 35,
                   kIndividualMappingsType = 44;

// Offsets of the panel's controls from the kind's first control (bank down).
constexpr uint32_t kBankUpOffset = 1, kBankListOffset = 2, kResetOffset = 9, kSaveOffset = 10,
                   kIndividualMappingsOffset = 11;

std::string controlKey(uint32_t number)
{
    return ControlKeyUtils::sharedControlKeyUtils().getControlKey(number);
}

// Does nothing for a null button, so a panel may lack any of the buttons set up through here.
void setUpButton(NSCustomButton* button, uint32_t control, bool momentary, uint32_t type,
                 std::function<void(NSCustomButton*)> action)
{
    if (!button) return;
    button->setControlKey(controlKey(control));
    button->setInstantaneous(momentary);
    button->setCBType(type);
    button->setAction(ActionObject<NSCustomButton>::actionObject(std::move(action)));
}

}  // namespace

const PresetPanels::TabNames& PresetPanels::tabNames(PresetKind kind)
{
    // Indexed by the numeric value of the kind, so the entries must stay in the order of the
    // enum's values.
    static constexpr TabNames kNames[presets::kNumKinds] = {
        {"Effects", "FX"},
        {"Transitions", "Tr"},
        {"Text Overlays", "Tx"},
        {"Image Overlays", "Im"},
        {"Composition Overlays", "Co"},
        {"Video Input Overlays", "Vi"},
        {"FX Sequences", "SQ"},
        {"Mixer FX", "Mx"},
        {"Media Banks", "MB"},
        {"Sample Player Set", "SP"},
    };
    return kNames[static_cast<unsigned>(kind)];
}

PresetPanels::PresetPanels(PresetManager& manager) : _manager(manager)
{
    for (unsigned k = 0; k < presets::kNumKinds; ++k) {
        // The panel must be in its slot before the setup, which looks it up there by kind and
        // returns without effect if it finds none.
        _panels[k] = PresetViewObject::presetViewObject();
        setupPresetViewObject(presets::kindAt(k));
    }
    createTargetGroup();
}

PresetPanels::~PresetPanels() = default;

PresetViewObject* PresetPanels::presetViewObjectForClass(PresetKind kind) const
{
    const unsigned index = static_cast<unsigned>(kind);
    return index < presets::kNumKinds ? _panels[index].get() : nullptr;
}

std::optional<PresetKind> PresetPanels::classForPresetViewObject(const PresetViewObject* panel) const
{
    // The test for null keeps a null argument from matching an empty slot.
    for (unsigned k = 0; k < presets::kNumKinds; ++k)
        if (panel && _panels[k].get() == panel) return presets::kindAt(k);
    return std::nullopt;
}

std::array<QWidget*, presets::kNumKinds> PresetPanels::views() const
{
    std::array<QWidget*, presets::kNumKinds> views{};
    for (unsigned k = 0; k < presets::kNumKinds; ++k)
        views[k] = _panels[k]->view();
    return views;
}

void PresetPanels::createTargetGroup()
{
    // Placed in the view of panel 0, the kind that tabNames calls Effects; refresh updates the
    // group under the same index.
    _fxPresetTarget = new RoundedButtonGroup(PresetViewObject::kTargetGroupFrame, _panels[0]->view());
    _fxPresetTarget->setDisplaysSecondarySelection(true);
    for (const char* title : {"A", "B", "Mid.", "Safe", "Actv."})
        _fxPresetTarget->addButton(QString::fromLatin1(title));
    _fxPresetTarget->setControlKey(controlKey(PresetManager::kTargetControl));
    // Both selections start from the manager, and the action is attached only afterwards.
    _fxPresetTarget->setPrimarySelection(_manager.presetFXTarget());
    _fxPresetTarget->setSecondarySelection(_manager.secondaryTarget());
    // The manager holds the target that the frame reads; a click hands it over.
    _fxPresetTarget->setAction(ActionObject<RoundedButtonGroup>::actionObject(
        [this](RoundedButtonGroup* group) { _manager.setPresetFXTarget(group->primarySelection()); }));
}

// The order matters in several places: the bank before the row, the number of cells and the state
// of the mappings toggle before the closing showBank, which depends on both.
void PresetPanels::setupPresetViewObject(PresetKind kind)
{
    PresetViewObject* panel = presetViewObjectForClass(kind);
    if (!panel) return;
    const uint32_t base = PresetManager::baseControl(kind);
    if (PresetListView* list = panel->presetList()) {
        list->setControlKey(controlKey(PresetManager::basePresetListControl(kind)));
        // Must come before the row is selected, since the list refuses every row while it has no
        // bank.
        list->setPresetBank(_manager.selectedBank(kind));
        // The row a Save or Reset acts on is the one the list shows selected, row 0 at first.
        list->setSelectedPreset(_manager.selectedRow(kind).value_or(0));
        // Read back from the list instead of reusing the requested row, as the list may have
        // refused it.
        _manager.setSelectedRow(kind, list->selectedPresetIndex());
        // Attached last, so the initial selection above does not call back into the manager.
        list->setSelectionAction([this, kind](unsigned row) { _manager.setSelectedRow(kind, row); });
    }
    setUpButton(panel->presetSaveButton(), base + kSaveOffset, true, kSaveType,
                [this](NSCustomButton* button) { onSaveButton(button); });
    setUpButton(panel->presetResetButton(), base + kResetOffset, true, kResetType,
                [this](NSCustomButton* button) { onResetButton(button); });
    setUpButton(panel->presetIndividualBankMappings(), base + kIndividualMappingsOffset, false, kIndividualMappingsType,
                [this](NSCustomButton* button) { onIndividualBankMappingsButton(button); });
    // updateControlKeys reads this state to choose the keys, so it has to be right before showBank
    // runs below.
    if (NSCustomButton* toggle = panel->presetIndividualBankMappings())
        toggle->setState(_manager.individualBankMappings(kind) ? 1 : 0);
    for (unsigned i = 0; i < PresetViewObject::kNumPresetButtons; ++i) {
        // Button i listens to the i-th trigger control of the kind and is labelled from 1: button
        // 0 has the first control and the title "1".
        setUpButton(panel->presetButton(i), PresetManager::baseTriggerControl(kind) + i, true, kPresetButtonType,
                    [this](NSCustomButton* button) { onButton(button); });
        if (NSCustomButton* button = panel->presetButton(i)) button->setTitle(QString::number(i + 1));
    }
    setUpButton(panel->presetBankDownButton(), base, true, kBankDownType,
                [this](NSCustomButton* button) { onBankDownButton(button); });
    if (NSCustomButton* down = panel->presetBankDownButton()) down->setCornerFill(false, true, false, true);
    setUpButton(panel->presetBankUpButton(), base + kBankUpOffset, true, kBankUpType,
                [this](NSCustomButton* button) { onBankUpButton(button); });
    if (NSCustomButton* up = panel->presetBankUpButton()) up->setCornerFill(true, false, true, false);
    if (PresetBankList* bankList = panel->presetBankList()) {
        bankList->setControlKey(controlKey(base + kBankListOffset));
        // The strip ignores a selection at or above its number of cells, so without this showBank
        // could not select a bank.
        bankList->setNumBanks(int(PresetManager::kNumBankListCells));
        bankList->setAction(
            ActionObject<PresetBankList>::actionObject([this](PresetBankList* sender) { onBankList(sender); }));
    }
    // Also replaces the keys given to the list and the preset buttons above by those of the shown
    // bank when the kind maps its banks individually.
    showBank(kind);
}

template <class Control, class Accessor>
std::optional<PresetKind> PresetPanels::kindOfControl(const Control* control, Accessor accessor) const
{
    // The accessor picks the same control out of each panel, and the panel whose control is the
    // sender gives the kind. A null sender must be excluded, or it would match the first panel
    // that lacks the control.
    for (unsigned k = 0; k < presets::kNumKinds; ++k)
        if (control && accessor(*_panels[k]) == control) return presets::kindAt(k);
    return std::nullopt;
}

// Copies the manager's bank into the strip and the list. setSelectedBank sends no action, so this
// cannot loop back into onBankList.
void PresetPanels::showBank(PresetKind kind)
{
    PresetViewObject* panel = presetViewObjectForClass(kind);
    if (!panel) return;
    presets::PresetBank* bank = _manager.selectedBank(kind);
    if (PresetBankList* bankList = panel->presetBankList()) {
        bankList->setSelectedBank(int(_manager.bankIndex(kind)));
        bankList->setPresetBank(bank);
    }
    if (PresetListView* list = panel->presetList()) {
        list->setPresetBank(bank);
        list->update();
        // The keys can depend on the bank number, so they are renewed with each bank shown.
        updateControlKeys(panel);
    }
}

// By now the strip has its new selection, whether from a click or from the up and down buttons; it
// is passed to the manager and the panel then shows what the manager holds.
void PresetPanels::onBankList(PresetBankList* bankList)
{
    const auto kind = kindOfControl(bankList, [](const PresetViewObject& p) { return p.presetBankList(); });
    if (!kind) return;
    _manager.selectBank(*kind, unsigned(bankList->selectedBank()));
    showBank(*kind);
}

void PresetPanels::onBankDownButton(NSCustomButton* button)
{
    const auto kind = kindOfControl(button, [](const PresetViewObject& p) { return p.presetBankDownButton(); });
    PresetBankList* bankList = kind ? presetViewObjectForClass(*kind)->presetBankList() : nullptr;
    if (!bankList) return;
    // From bank 0 this asks for -1, which the strip ignores, so bank 0 is simply shown again.
    bankList->setSelectedBank(bankList->selectedBank() - 1);
    // Setting the bank in code sends no action, so the handler is called directly.
    onBankList(bankList);
}

void PresetPanels::onBankUpButton(NSCustomButton* button)
{
    const auto kind = kindOfControl(button, [](const PresetViewObject& p) { return p.presetBankUpButton(); });
    PresetBankList* bankList = kind ? presetViewObjectForClass(*kind)->presetBankList() : nullptr;
    if (!bankList) return;
    // At the last cell the strip refuses the step: with 8 cells, bank 7 asks for 8 and stays at 7.
    bankList->setSelectedBank(bankList->selectedBank() + 1);
    onBankList(bankList);
}

void PresetPanels::onSaveButton(NSCustomButton* button)
{
    const auto kind = kindOfControl(button, [](const PresetViewObject& p) { return p.presetSaveButton(); });
    PresetListView* list = kind ? presetViewObjectForClass(*kind)->presetList() : nullptr;
    if (!list || !list->selectedPreset()) return;
    // The manager saves the row it holds itself, so the list's row is handed over first.
    _manager.setSelectedRow(*kind, list->selectedPresetIndex());
    _manager.saveSelected(*kind);
    list->update();
}

void PresetPanels::onResetButton(NSCustomButton* button)
{
    const auto kind = kindOfControl(button, [](const PresetViewObject& p) { return p.presetResetButton(); });
    PresetListView* list = kind ? presetViewObjectForClass(*kind)->presetList() : nullptr;
    if (!list) return;
    // As with saving, the manager works on its own row and needs the list's row beforehand.
    _manager.setSelectedRow(*kind, list->selectedPresetIndex());
    _manager.resetSelected(*kind);
    list->update();
}

void PresetPanels::onIndividualBankMappingsButton(NSCustomButton* button)
{
    const auto kind = kindOfControl(button, [](const PresetViewObject& p) { return p.presetIndividualBankMappings(); });
    if (!kind) return;
    // Takes the mode from the toggle and not from the manager, so it gives the new keys although
    // the manager is told only on the next line.
    updateControlKeys(presetViewObjectForClass(*kind));
    _manager.setIndividualBankMappings(*kind, button->state() == 1);  // saves the kind's file
}

// Searches by itself instead of through kindOfControl because it needs the button's index as well
// as the kind.
void PresetPanels::onButton(NSCustomButton* button)
{
    for (unsigned k = 0; k < presets::kNumKinds; ++k) {
        for (unsigned i = 0; i < PresetViewObject::kNumPresetButtons; ++i) {
            if (!button || _panels[k]->presetButton(i) != button) continue;
            const PresetKind kind = presets::kindAt(k);
            _manager.onButton(kind, i);
            // Runs the list's selection action too, which records the row in the manager; if the
            // row is already selected, nothing further happens.
            if (PresetListView* list = _panels[k]->presetList()) list->setSelectedPreset(i);
            return;
        }
    }
}

// Without individual mappings all banks share the kind's first trigger and list controls. With
// them each bank has its own: for bank 3, button 0 moves to the first trigger + 36, button 1 to +
// 37, and the list to its first control + 3.
void PresetPanels::updateControlKeys(PresetViewObject* panel)
{
    const std::optional<PresetKind> kind = classForPresetViewObject(panel);
    if (!kind) return;
    const unsigned shownBank = _manager.bankIndex(*kind);
    uint32_t firstTrigger = PresetManager::baseTriggerControl(*kind);
    uint32_t listControl = PresetManager::basePresetListControl(*kind);
    if (NSCustomButton* toggle = panel->presetIndividualBankMappings(); toggle && toggle->state() == 1) {
        firstTrigger += 12 * shownBank;
        listControl += shownBank;
    }
    for (unsigned i = 0; i < PresetViewObject::kNumPresetButtons; ++i)
        if (NSCustomButton* button = panel->presetButton(i)) button->setControlKey(controlKey(firstTrigger + i));
    if (PresetListView* list = panel->presetList()) list->setControlKey(controlKey(listControl));
}

// Brings the toggle into line with two sources in turn: first a recent change of its control,
// which is treated like a click, then the manager's setting, which wins if the two still differ.
void PresetPanels::followIndividualBankMappings(PresetKind kind, ControlManager* controls)
{
    NSCustomButton* toggle = presetViewObjectForClass(kind)->presetIndividualBankMappings();
    if (!toggle) return;
    if (controls) {
        const uint32_t number = PresetManager::baseControl(kind) + kIndividualMappingsOffset;
        // The definition is read only while the lock is held; the values are copied out, and the
        // work that follows, which may save a file, runs after the unlock.
        controls->lockControlDefinitions();
        const ControlDefinition* definition = controls->controlDefinition(number);
        const double changed = definition ? controlDefinitionUpdateFlag(definition) : 0.0;
        const bool on = definition && definition->_boolValue;
        controls->unlockControlDefinitions();
        double& seen = _toggleSeen[static_cast<unsigned>(kind)];
        // Each update of the control is acted on once. Without the comparison an old control value
        // would undo a later click on the toggle at the next refresh.
        if (changed > seen) {
            seen = changed;
            if ((toggle->state() == 1) != on) {
                toggle->setState(on ? 1 : 0);
                onIndividualBankMappingsButton(toggle);
            }
        }
    }
    if ((toggle->state() == 1) != _manager.individualBankMappings(kind)) {
        // Corrects only the button and the keys; going through the button's handler would call the
        // manager's setter and save the kind's file.
        toggle->setState(_manager.individualBankMappings(kind) ? 1 : 0);
        updateControlKeys(presetViewObjectForClass(kind));
    }
}

void PresetPanels::refresh(ControlManager* controls)
{
    for (unsigned k = 0; k < presets::kNumKinds; ++k) {
        const PresetKind kind = presets::kindAt(k);
        PresetViewObject* panel = _panels[k].get();
        if (!panel->view()) continue;
        followIndividualBankMappings(kind, controls);
        PresetBankList* bankList = panel->presetBankList();
        PresetListView* list = panel->presetList();
        // Either difference calls for a new display: another bank number, or another bank object
        // under the same number.
        if (bankList && list &&
            (bankList->selectedBank() != int(_manager.bankIndex(kind)) ||
             list->presetBank() != _manager.selectedBank(kind)))
            showBank(kind);
        if (!list) continue;
        // Comes after showBank because the row is checked against the list's bank. An unchanged
        // row returns at once, and a kind without a selected row leaves the list as it is.
        if (const std::optional<unsigned> row = _manager.selectedRow(kind)) list->setSelectedPreset(*row);
        list->refreshIfChanged();
    }
    if (_fxPresetTarget && _panels[0]->view()) {
        _fxPresetTarget->setPrimarySelection(_manager.presetFXTarget());
        _fxPresetTarget->setSecondarySelection(_manager.secondaryTarget());
        _fxPresetTarget->setSecondarySelection(_manager.secondaryTarget());
    }
}

}  // namespace prasket
