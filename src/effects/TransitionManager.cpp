/*
 * Holds the current transition choice and keeps the panel, the mirror, the parameter byte and the
 * variable store in step. Panel actions enter through onGUIControl and control-table values
 * through SAFEUpdateControl. A new selection goes to the store first and is then read back with
 * loadVariablesFromVariableManager, which also fetches that transition's byte. The panel catches
 * up in updateGUI, a poll that compares it with the shared words and reports what it had to move.
 */
#include "effects/TransitionManager.h"

#include <cmath>

#include "control/ControlDefinition.h"

namespace prasket {

namespace {

uint32_t byteOf(double value)
{
    // Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. A byte turned into byte / 255.0
    // comes back unchanged, which keeps updateGUI from seeing a change that is not there.
    const double clamped = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
    return uint32_t(std::trunc(clamped * 255.0 + 0.5));
}

}  // namespace

TransitionManager::TransitionManager(uint32_t capacity)
    : _mirror(std::make_unique<TagMirror>()), _variableManager(std::make_unique<TransitionVariableManager>(capacity))
{
}

void TransitionManager::setTransitionTags(std::vector<uint32_t> tags)
{
    _mirror = std::make_unique<TagMirror>(std::move(tags));
}

void TransitionManager::setGUIControls(TransitionPanel* panel)
{
    _panel = panel;
    if (_panel) _mirror = std::make_unique<TagMirror>(_panel->popUpTags());
}

// Fills the store only; the mirror, the byte and the knob follow when
// loadVariablesFromVariableManager runs.
PresetFileStatus TransitionManager::readFromFile()
{
    if (_presetPath.empty()) return PresetFileStatus::Missing;
    return _variableManager->readFromFile(_presetPath);
}

bool TransitionManager::writeToFile()
{
    if (_presetPath.empty()) return false;
    _variableManager->SAFESetGlobal(TransitionVariableManager::kGlobalSelectedTransition, SAFESelectTag());
    return _variableManager->writeToFile(_presetPath);
}

void TransitionManager::updateTransitionPopupList()
{
    if (!_panel) return;
    // The tag is carried over rather than the index, which may point to another item in the
    // rebuilt list. A tag that is gone leaves nothing selected, and SAFESelectTag then gives 0.
    const uint32_t selected = _mirror->selectedTag();
    _mirror = std::make_unique<TagMirror>(_panel->popUpTags());
    _mirror->selectTag(selected);
}

void TransitionManager::initGUI()
{
    showHideControls(SAFESelectTag());
}

void TransitionManager::storeValueByte(uint32_t byte)
{
    transitionValue1Int = byte;
    _variableManager->SAFESetTransition(SAFESelectTag(), 0, byte);
}

// --- Main thread ---

void TransitionManager::onGUIControl(Sender sender)
{
    if (!_panel) return;
    switch (sender) {
        case Sender::PopUp:
            _mirror->selectTag(_panel->popUpSelectedTag());
            // The store must hold the new tag before the load below, which selects whatever the
            // store names and would otherwise bring back the old choice.
            _variableManager->SAFESetGlobal(TransitionVariableManager::kGlobalSelectedTransition, SAFESelectTag());
            loadVariablesFromVariableManager();
            updateValueEnabledState();
            showHideControls(SAFESelectTag());
            testTransitionChange();
            break;
        case Sender::Knob:
            storeValueByte(byteOf(_panel->knobValue()));
            break;
        case Sender::Refresh:
            setUpdateRandomTransition(true);
            break;
    }
}

void TransitionManager::loadVariablesFromVariableManager()
{
    _mirror->selectTag(_variableManager->getGlobal(TransitionVariableManager::kGlobalSelectedTransition));
    transitionValue1Int = _variableManager->getTransitionValue(SAFESelectTag(), 0);
    if (_panel) _panel->syncKnobControl(SAFEValue1());
}

void TransitionManager::updateValueEnabledState()
{
    const uint32_t tag = SAFESelectTag();
    const bool enabled = _variableManager->getTransitionValueEnabled(tag, 0);
    if (enabled == transitionV1Enabled) return;
    transitionV1Enabled = enabled;
    if (!_panel) return;
    _panel->setKnobEnabled(enabled);
    if (enabled) {
        // Without a factory manager the default is 0; otherwise its byte becomes a knob position,
        // such as 100 / 255 = 0.39.
        const TransitionVariableManager* defaults = TransitionVariableManager::defaultManager();
        _panel->setKnobDefault(defaults ? double(defaults->getTransitionValue(tag, 0)) / 255.0 : 0.0);
    }
}

void TransitionManager::showHideControls(uint32_t tag)
{
    if (!_panel) return;
    const bool random = tag == kRandomTag;
    _panel->setKnobHidden(random);
    _panel->setRefreshHidden(!random);
}

void TransitionManager::testTransitionChange()
{
    const uint32_t tag = SAFESelectTag();
    if (tag == lastTransitionSelectTag) return;
    lastTransitionSelectTag = tag;
    if (_transitionChanged) _transitionChanged();
}

std::optional<SlotNotification> TransitionManager::updateGUI(uint32_t notificationMask, uint32_t randomTransitionTag)
{
    updateValueEnabledState();
    uint32_t flags = 0;
    const uint32_t tag = SAFESelectTag();
    // A choice made in the panel has already reached the mirror through onGUIControl, so a
    // difference here means that the selection came from elsewhere, such as a control.
    if (_panel && _panel->popUpSelectedTag() != tag) {
        _panel->popUpSelectTag(tag);
        updateValueEnabledState();
        showHideControls(tag);
        testTransitionChange();
        flags |= SlotNotification::kItemChanged;
    }
    // The last drawn tag is recorded even when it is 0, but 0 is not reported.
    if (tag == kRandomTag && randomTransitionTag != lastRandomTransitionTag) {
        lastRandomTransitionTag = randomTransitionTag;
        if (randomTransitionTag != 0) flags |= SlotNotification::kItemChanged;
    }
    if (_panel && byteOf(_panel->knobValue()) != transitionValue1Int.load()) {
        _panel->setKnobValue(SAFEValue1());
        flags |= SlotNotification::kParameterChanged;
    }
    // The panel has been moved by now, so a change the mask leaves out is not reported by a later
    // poll.
    if (!_panel || (flags & notificationMask) == 0) return std::nullopt;
    SlotNotification notification;
    notification.sender = this;
    notification.flags = flags;
    notification.title =
        tag == kRandomTag ? "Rndm:" + _panel->titleForTag(randomTransitionTag) : _panel->titleForTag(tag);
    if (transitionV1Enabled)
        notification.parameters.push_back({"Parameter", 1, SlotNotificationParameter::kValue, _panel->knobValue(), {}});
    return notification;
}

// --- Any thread ---

void TransitionManager::SAFEUpdateSelect(uint32_t tag)
{
    _mirror->selectTag(tag);
    _variableManager->SAFESetGlobal(TransitionVariableManager::kGlobalSelectedTransition, SAFESelectTag());
    loadVariablesFromVariableManager();
}

void TransitionManager::SAFEUpdateValue1(double value)
{
    storeValueByte(byteOf(value));
}

void TransitionManager::SAFEUpdateControl(unsigned kind, const ControlDefinition* definition, double* lastUpdate)
{
    // _updateFlag must be newer than *lastUpdate, so one control change acts once; an unknown kind
    // leaves *lastUpdate as it was.
    if (!definition || !lastUpdate || definition->_updateFlag <= *lastUpdate) return;
    switch (kind) {
        case 0:
            // With five items, 0.5 gives 0.5 x 4 + 0.5 = 2.5, cut to index 2.
            _mirror->update(definition->_doubleValue);
            _variableManager->SAFESetGlobal(TransitionVariableManager::kGlobalSelectedTransition, SAFESelectTag());
            loadVariablesFromVariableManager();
            break;
        case 1:
            storeValueByte(byteOf(definition->_doubleValue));
            break;
        case 2:
            setUpdateRandomTransition(true);
            break;
        default:
            return;
    }
    *lastUpdate = definition->_updateFlag;
}

}  // namespace prasket
