/*
 * Keeps three places in step: the effect settings, the two widgets and the controls mapped to
 * those widgets. The pop-up's action writes the settings and refreshes the knob from them, the
 * knob's action just stores its value, and a control change writes the settings and leaves the
 * widgets alone until updateGUI finds the difference. The settings are the reference throughout.
 * setGUIControls has to run before the widget actions, which use the widget pointers and the
 * pop-up's mirror unchecked.
 */
#include "panels/overlays/OverlayFXManager.h"

#include <algorithm>

#include "control/ControlDefinition.h"
#include "overlays/OverlayEffectSettings.h"
#include "ui/NSCustomKnob.h"
#include "ui/NSCustomPopUpButton.h"

namespace prasket {

namespace {

// The value a fresh store gives each effect, for the knob's Ctrl-click defaults.
const OverlayFXVariableManager& defaultStore()
{
    static const OverlayFXVariableManager store;
    return store;
}

}  // namespace

OverlayFXManager::OverlayFXManager(OverlayEffectSettings& settings) : _settings(settings) {}

uint32_t OverlayFXManager::valueInt(double value)
{
    // Rounds to the nearest step within a byte's range: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives
    // 255.5, which is cut to 255. The clamp comes before the cast because converting an
    // out-of-range double to an unsigned integer is undefined.
    return uint32_t(std::clamp(value * 255.0 + 0.5, 0.0, 255.0));
}

void OverlayFXManager::setGUIControls(NSCustomPopUpButton* select, NSCustomKnob* value1)
{
    ofxSelect = select;
    ofxValue1 = value1;
    ofxSelect->setAction(
        ActionObject<NSCustomPopUpButton>::actionObject([this](NSCustomPopUpButton* sender) { onGUIControl(sender); }));
    ofxValue1->setAction(
        ActionObject<NSCustomKnob>::actionObject([this](NSCustomKnob* sender) { onGUIControl(sender); }));
    SAFEofxSelect = std::make_unique<SAFEPopUpButton>(ofxSelect);
    // The widgets start where the settings read from the effect file are; the knob's enabled
    // state is taken as unknown so that the first update sets it.
    ofxV1Enabled = !_settings.variableManager().valueEnabled(_settings.selectTag());
    updateGUI();
    loadVariablesFromVariableManager();
}

void OverlayFXManager::onGUIControl(NSCustomPopUpButton* select)
{
    const std::optional<int32_t> tag = select->selectedTag();
    if (!tag) return;
    SAFEofxSelect->updateIndexFromButton();
    // The effect is chosen before the steps below, since each of them reads the chosen tag back
    // from the settings.
    _settings.selectEffect(uint32_t(*tag));
    loadVariablesFromVariableManager();
    updateValueEnabledState();
    updateGUIDefault();
    // The knob shows the value the chosen effect kept.
    ofxValue1->setDoubleValue(double(_settings.variableManager().value(_settings.selectTag())) / 255.0);
}

void OverlayFXManager::onGUIControl(NSCustomKnob* value1)
{
    _settings.setValue1(value1->doubleValue());
}

void OverlayFXManager::updateGUI()
{
    if (!ofxSelect || !ofxValue1) return;
    updateValueEnabledState();
    const uint32_t tag = _settings.selectTag();
    if (ofxSelect->selectedTag() != std::optional<int32_t>(int32_t(tag))) {
        ofxSelect->selectItemWithTag(int32_t(tag));
        SAFEofxSelect->updateIndexFromButton();
        updateValueEnabledState();
        updateGUIDefault();
    }
    const uint32_t stored = _settings.variableManager().value(tag);
    // Compared in stored steps, not as doubles, so a knob resting between two steps is not pulled
    // about by the poll: at 0.501 it rounds to 128, and a stored 128 leaves it there.
    if (valueInt(ofxValue1->doubleValue()) != stored) ofxValue1->setDoubleValue(double(stored) / 255.0);
}

void OverlayFXManager::SAFEUpdateControl(unsigned select, const ControlDefinition* definition, double* lastUpdate)
{
    if (!definition || !lastUpdate || definition->_updateFlag <= *lastUpdate) return;
    if (select == kSelectValue) {
        _settings.setValue1(definition->_doubleValue);
        *lastUpdate = definition->_updateFlag;
    } else if (select == kSelectEffect) {
        // Before setGUIControls there is no mirror to turn the control's position into a tag, so
        // the effect stays as it is and the change still counts as seen.
        if (SAFEofxSelect) {
            SAFEofxSelect->SAFEUpdate(definition->_doubleValue);
            _settings.selectEffect(SAFEofxSelect->SAFESelectedTag());
        }
        *lastUpdate = definition->_updateFlag;
        loadVariablesFromVariableManager();
    }
}

uint32_t OverlayFXManager::SAFESelectTag() const
{
    return _settings.selectTag();
}

double OverlayFXManager::SAFEValue1() const
{
    return _settings.value1();
}

void OverlayFXManager::loadVariablesFromVariableManager()
{
    if (SAFEofxSelect) SAFEofxSelect->SAFESelectTag(_settings.selectTag());
    if (ofxSelect && ofxSelect->controlMapHelper() && SAFEofxSelect)
        ofxSelect->controlMapHelper()->syncWithDouble(SAFEofxSelect->SAFEPortion());
    if (ofxValue1 && ofxValue1->controlMapHelper()) ofxValue1->controlMapHelper()->syncWithDouble(_settings.value1());
}

void OverlayFXManager::updateValueEnabledState()
{
    const bool enabled = _settings.variableManager().valueEnabled(_settings.selectTag()) != 0;
    // The knob is touched only when the state flips, which keeps the repeated calls from updateGUI
    // cheap.
    if (enabled == ofxV1Enabled) return;
    ofxV1Enabled = enabled;
    if (ofxValue1) {
        ofxValue1->show();
        ofxValue1->setEnabled(enabled);
    }
}

void OverlayFXManager::updateGUIDefault()
{
    if (ofxValue1) ofxValue1->setDefaultValues(double(defaultStore().value(_settings.selectTag())) / 255.0);
}

}  // namespace prasket
