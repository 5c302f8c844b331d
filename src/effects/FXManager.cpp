/*
 * Holds one effect slot's selection, blend mode, mix and two values as live copies beside a
 * variable manager that stores bytes for each effect tag. Changes from the panel, a control
 * definition or a direct call go to the live copy and to the store under the selected tag;
 * selecting another effect refills the live copies from the store. For a frame,
 * SAFESetControlVariables hands settings and inputs to the two value controllers, and
 * SAFECalculateValue then answers the result. updateGUI works the other way: it compares the panel
 * with the live copies and corrects the panel.
 */
#include "effects/FXManager.h"

#include <cmath>
#include <cstdio>

#include "control/ControlDefinition.h"
#include "core/NSMD5HashFile.h"
#include "effects/EffectUtils.h"

namespace prasket {

namespace {

// These numbers index the rows of kMappingFields and of each value's mappings, so the three must
// keep the same order.
constexpr unsigned kVelocity = 0, kBass = 1, kGrid = 2;
// The store's fields of each mapping family: output top, output bottom, input top, input bottom.
constexpr FXVariableID kMappingFields[3][4] = {
    {kFXOutputRangeTop, kFXOutputRangeBottom, kFXInputRangeTop, kFXInputRangeBottom},
    {kFXBassORTop, kFXBassORBottom, kFXBassIRTop, kFXBassIRBottom},
    {kFXGridORTop, kFXGridORBottom, kFXGridIRTop, kFXGridIRBottom},
};

uint32_t byteOf(double value)
{
    const double clamped = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
    // Rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128. A byte divided by 255 comes back
    // as the same byte, which the comparisons in updateGUI rely on.
    return uint32_t(std::trunc(clamped * 255.0 + 0.5));
}

// The mapping record a source reads: velocity for the velocity sources, grid for the grid
// sources, bass for every other.
unsigned mappingFamily(FXControlType control)
{
    // Manual and position sources also end up in the default case, so code that stores or shows a
    // mapping asks fxControlTypeUsesMapping first.
    switch (control) {
        case 2:
        case 6:
        case 33:
            return kVelocity;
        case 13:
        case 14:
        case 35:
            return kGrid;
        default:
            return kBass;
    }
}

std::string percentText(double value)
{
    char text[16];
    // Whole percents are coarser than bytes: 127 and 128 out of 255 both read 50%.
    std::snprintf(text, sizeof text, "%d%%", int(std::lround(value * 100.0)));
    return text;
}

}  // namespace

FXManager::FXManager(uint32_t capacity)
    : _fxSelect(std::make_unique<TagMirror>()),
      _fxBlendModeSelect(std::make_unique<TagMirror>(rangeTags(kNumBlendModes))),
      _variableManager(std::make_unique<FXVariableManager>(capacity))
{
    for (ValueState& value : _values)
        value.controller = std::make_unique<FXValueController>();
    // There is no panel yet, so this call creates the two control mirrors, which the other methods
    // dereference without a test.
    setDeckIndex(0);
}

std::vector<uint32_t> FXManager::rangeTags(uint32_t count)
{
    std::vector<uint32_t> tags(count);
    for (uint32_t tag = 0; tag < count; ++tag)
        tags[tag] = tag;
    return tags;
}

// Manual, then the position, velocity, bass and grid sources of this slot's deck.
std::vector<uint32_t> FXManager::controlSourceTags() const
{
    return {0, fxControlTypeForDeck(1, _deckIndex), fxControlTypeForDeck(2, _deckIndex),
            fxControlTypeForDeck(9, _deckIndex), fxControlTypeForDeck(13, _deckIndex)};
}

void FXManager::setDeckIndex(unsigned deckIndex)
{
    _deckIndex = deckIndex;
    // With a panel the control mirrors follow the tags of its pop-ups, so only the index changes
    // here.
    if (_panel) return;
    for (auto& mirror : _controlSelect) {
        mirror = std::make_unique<TagMirror>(controlSourceTags());
        // New mirrors start at manual; a stored source comes back only with
        // loadVariablesFromVariableManager.
        mirror->selectTag(0);
    }
}

void FXManager::setEffectTags(std::vector<uint32_t> tags)
{
    // Read before the mirror is replaced, because the new one knows nothing of the old selection.
    const uint32_t selected = SAFESelectTag();
    _fxSelect = std::make_unique<TagMirror>(std::move(tags));
    _fxSelect->selectTag(selected);
}

void FXManager::setGUIControls(FXPanel* panel)
{
    _panel = panel;
    if (!_panel) return;
    _panel->setKnobDefault(FXPanel::Knob::Mix, 0.0);
    _panel->setKnobSecondDefault(FXPanel::Knob::Mix, 1.0);
    // The mirrors are rebuilt from the pop-ups' own tags, so that both sides list the same items.
    // Earlier selections are not carried over here; loadVariablesFromVariableManager sets them
    // from the store.
    _fxSelect = std::make_unique<TagMirror>(_panel->popUpTags(FXPanel::PopUp::Effect));
    _fxBlendModeSelect = std::make_unique<TagMirror>(_panel->popUpTags(FXPanel::PopUp::BlendMode));
    for (unsigned index = 0; index < 2; ++index)
        _controlSelect[index] = std::make_unique<TagMirror>(_panel->popUpTags(controlPopUp(index)));
}

PresetFileStatus FXManager::readFromFile()
{
    if (_presetPath.empty()) return PresetFileStatus::Missing;
    std::optional<uint32_t> selected;
    const PresetFileStatus status = _variableManager->readFromFile(_presetPath, &selected);
    // Only the selection is applied here. The live mix, values and mappings keep their old state
    // until loadVariablesFromVariableManager runs.
    if (selected) selectEffect(*selected);
    return status;
}

bool FXManager::writeToFile()
{
    if (_presetPath.empty()) return false;
    // The whole tag is passed along because the store's own global holds just its low 8 bits.
    return _variableManager->writeToFile(_presetPath, SAFESelectTag());
}

void FXManager::setEffectSettingPath(const std::string& folder)
{
    _effectSettingFolder = folder;
    NSMD5HashFile::checkHashFolder(folder);
}

void FXManager::setIsSmoothed(bool smoothed)
{
    for (ValueState& value : _values)
        value.controller->setIsSmoothed(smoothed);
}

void FXManager::updateEffectPopupList()
{
    if (_panel) setEffectTags(_panel->popUpTags(FXPanel::PopUp::Effect));
}

// The selection and its global byte move together; the mirror keeps the whole tag.
void FXManager::selectEffect(uint32_t tag)
{
    _fxSelect->selectTag(tag);
    // The tag is read back from the mirror, so the byte matches what the mirror really selected.
    // Tag 300 is stored as 300 & 255 = 44.
    _variableManager->SAFESetGlobal(FXVariableManager::kGlobalSelectedEffect, uint8_t(SAFESelectTag() & 0xFF));
}

// --- Per-media settings ---

std::optional<std::string> FXManager::effectSettingPathFor(const std::string& mediaPath) const
{
    // Without a folder, or when no relative path can be made for the medium, there is no setting
    // file: reading then leaves the store alone and writing answers false.
    if (_effectSettingFolder.empty()) return std::nullopt;
    const auto relative = NSMD5HashFile::stringToPath(mediaPath, _effectSettingFolder);
    if (!relative) return std::nullopt;
    return _effectSettingFolder + "/" + *relative;
}

void FXManager::readEffectSettingFor(const std::string& mediaPath)
{
    if (const auto path = effectSettingPathFor(mediaPath)) {
        std::optional<uint32_t> selected;
        _variableManager->readEffectFromFileAt(*path, &selected);
        if (selected) selectEffect(*selected);
    }
    // Runs even when no file was read, so the live copies agree with the store in either case.
    loadVariablesFromVariableManager();
}

bool FXManager::writeEffectSettingFor(const std::string& mediaPath)
{
    const auto path = effectSettingPathFor(mediaPath);
    return path && _variableManager->writeEffect(SAFESelectTag(), *path);
}

void FXManager::copyFromFXManager(const FXManager& other)
{
    // The other slot's tag comes from its mirror, since its global byte could not tell tag 300
    // from tag 44.
    copyVariablesFromVariableManager(*other._variableManager, other.SAFESelectTag());
    loadVariablesFromVariableManager();
}

// Copies the two globals and the settings of the selected effect alone; what this store holds for
// other effects stays as it was.
void FXManager::copyVariablesFromVariableManager(const FXVariableManager& other, uint32_t selectedTag)
{
    FXVariableManager& store = *_variableManager;
    store.SAFESetGlobal(FXVariableManager::kGlobalMix, other.getGlobal(FXVariableManager::kGlobalMix));
    store.SAFESetGlobal(FXVariableManager::kGlobalSelectedEffect,
                        other.getGlobal(FXVariableManager::kGlobalSelectedEffect));
    // The mirror is set directly, without selectEffect, because the global byte was already copied
    // above.
    _fxSelect->selectTag(selectedTag);
    const uint32_t tag = selectedTag;
    store.SAFESetFXBlendMode(tag, other.getFXBlendMode(tag));
    for (uint32_t index = 0; index < 2; ++index) {
        for (const FXVariableID id : {kFXValue, kFXOutputScale})
            store.SAFESetFX(id, tag, index, other.getFX(id, tag, index));
        for (const auto& family : kMappingFields)
            for (const FXVariableID id : family)
                store.SAFESetFX(id, tag, index, other.getFX(id, tag, index));
        // The control source is the one field that is not copied as it stands: it is converted
        // between the decks, while values, scales and mappings keep their bytes.
        store.SAFESetFX(kFXValueControl, tag, index, fxControlTypeSwapDeck(other.getFX(kFXValueControl, tag, index)));
    }
}

// --- Loading the selected effect's settings ---

void FXManager::loadVariablesFromVariableManager()
{
    // Refills the live copies from the store for the selected effect and then updates the panel.
    // The selection has to be settled first, because all fields but the mix are looked up under
    // its tag.
    const FXVariableManager& store = *_variableManager;
    fxMixInt = store.getGlobal(FXVariableManager::kGlobalMix);
    // For example, with tag 300 selected a stored 44 keeps 300, while a stored 7 selects 7.
    const uint8_t selectedByte = store.getGlobal(FXVariableManager::kGlobalSelectedEffect);
    // The global keeps the low 8 bits only: a whole tag that agrees with it stays selected.
    if ((SAFESelectTag() & 0xFF) != selectedByte) _fxSelect->selectTag(selectedByte);
    const uint32_t tag = SAFESelectTag();
    _fxBlendModeSelect->selectTag(store.getFXBlendMode(tag));
    for (unsigned index = 0; index < 2; ++index) {
        ValueState& value = _values[index];
        value.valueInt = store.getFX(kFXValue, tag, index);
        value.outputScaleInt = store.getFX(kFXOutputScale, tag, index);
        for (unsigned family = 0; family < 3; ++family)
            for (unsigned field = 0; field < 4; ++field)
                value.mappings[family][field] = store.getFX(kMappingFields[family][field], tag, index);
        // The stored source is converted to this slot's deck, so the mirror gets a tag that
        // controlSourceTags lists for it.
        _controlSelect[index]->selectTag(fxControlTypeForDeck(store.getFX(kFXValueControl, tag, index), _deckIndex));
        // Only a request: SAFECalculateValue carries it out before its next calculation, so the
        // new effect's value does not glide in from the old one's.
        value.resetSmoothing = true;
    }
    syncPanelControls();
}

void FXManager::syncPanelControls()
{
    if (!_panel) return;
    _panel->syncPopUpControl(FXPanel::PopUp::Effect, _fxSelect->portion());
    _panel->syncPopUpControl(FXPanel::PopUp::BlendMode, _fxBlendModeSelect->portion());
    _panel->syncKnobControl(FXPanel::Knob::Mix, SAFEMix());
    for (unsigned index = 0; index < 2; ++index) {
        _panel->syncPopUpControl(controlPopUp(index), _controlSelect[index]->portion());
        _panel->syncKnobControl(valueKnob(index), SAFEValue(index));
    }
}

// --- Any thread ---

double FXManager::SAFEValue(unsigned index) const
{
    const ValueState& value = _values[index];
    // For a position source the knob stands for the scale byte, so that byte is answered instead
    // of the value.
    if (fxControlTypeIsPosition(SAFEControl(index))) return double(value.outputScaleInt.load()) / 255.0;
    const bool centre = _variableManager->getFXHasCenter(SAFESelectTag(), index);
    // A value with a centre is divided by 256, so that byte 128 is exactly 0.5; by 255 it would be
    // 0.502. The price is that its largest value is 255 / 256, just under 1.
    return double(value.valueInt.load()) / (centre ? 256.0 : 255.0);
}

std::array<uint32_t, 4> FXManager::SAFEMapping(unsigned index) const
{
    // Answers raw bytes in the order of kMappingFields: output top, output bottom, input top,
    // input bottom. updateGUI unpacks them by these positions.
    const auto& record = _values[index].mappings[mappingFamily(SAFEControl(index))];
    return {record[0].load(), record[1].load(), record[2].load(), record[3].load()};
}

double FXManager::SAFEInputRangeTop(unsigned index) const
{
    // Velocity inputs are signed, so the byte is spread over -2 to 2: 0 gives -2, 255 gives 2 and
    // 128 gives about 0.008.
    return double(_values[index].mappings[kVelocity][2].load()) / 255.0 * 4.0 - 2.0;
}

double FXManager::SAFEInputRangeBottom(unsigned index) const
{
    return double(_values[index].mappings[kVelocity][3].load()) / 255.0 * 4.0 - 2.0;
}

double FXManager::SAFEOutputRangeTop(unsigned index) const
{
    return double(_values[index].mappings[kVelocity][0].load()) / 255.0;
}

double FXManager::SAFEOutputRangeBottom(unsigned index) const
{
    return double(_values[index].mappings[kVelocity][1].load()) / 255.0;
}

namespace {

template <class Record>
FXMapping mappingOf(const Record& record)
{
    // Bass and grid use 0 to 1 for the inputs as well as the outputs, unlike the velocity inputs
    // with their range of -2 to 2.
    return {double(record[0].load()) / 255.0, double(record[1].load()) / 255.0, double(record[2].load()) / 255.0,
            double(record[3].load()) / 255.0};
}

}  // namespace

FXMapping FXManager::SAFEBassMapping(unsigned index) const
{
    return mappingOf(_values[index].mappings[kBass]);
}

FXMapping FXManager::SAFEGridMapping(unsigned index) const
{
    return mappingOf(_values[index].mappings[kGrid]);
}

double FXManager::SAFEOutputScale(unsigned index) const
{
    // Spreads the byte over -1 to 1, so the sign gives the direction: 0 is -1, 255 is 1, and the
    // middle byte 128 is about 0.004.
    return double(_values[index].outputScaleInt.load()) / 255.0 * 2.0 - 1.0;
}

double FXManager::SAFEMappingGraph(unsigned index, unsigned deck) const
{
    const FXControlType control = SAFEControl(index);
    const FXValueController& controller = *_values[index].controller;
    switch (control) {
        case 2:
        case 6:
        case 33:
            // The inverse of the scaling in SAFEInputRangeTop: velocity -2 lands at 0, standstill
            // at 0.5 and 2 at 1, on the same axis as the graph's input handles.
            return (controller.velocity(deck) + 2.0) / 4.0;
        case 9:
        case 10:
        case 34:
            return controller.bass(deck);
        case 13:
        case 14:
        case 35:
            return controller.grid(deck);
        default:
            return 0.0;
    }
}

void FXManager::SAFEUpdateSelect(uint32_t tag)
{
    selectEffect(tag);
    // Each effect has its own stored settings, so without this the old effect's values would go on
    // under the new tag.
    loadVariablesFromVariableManager();
}

void FXManager::SAFEUpdateBlendMode(uint32_t blendMode)
{
    _fxBlendModeSelect->selectTag(blendMode);
    // Stores the mode the mirror reports after the selection, not the argument, so the store and
    // the mirror cannot disagree.
    _variableManager->SAFESetFXBlendMode(SAFESelectTag(), SAFEBlendMode());
}

void FXManager::SAFEUpdateMix(double mix)
{
    fxMixInt = byteOf(mix);
    _variableManager->SAFESetGlobal(FXVariableManager::kGlobalMix, uint8_t(fxMixInt.load()));
}

// A position source's knob sets the speed of the accumulated position, not the value.
void FXManager::storeValueByte(unsigned index, uint32_t byte)
{
    ValueState& value = _values[index];
    // The source decides which of two bytes the knob writes; the other keeps its value and is
    // there again when the source changes back.
    if (fxControlTypeIsPosition(SAFEControl(index))) {
        value.outputScaleInt = byte;
        _variableManager->SAFESetFX(kFXOutputScale, SAFESelectTag(), index, byte);
    } else {
        value.valueInt = byte;
        _variableManager->SAFESetFX(kFXValue, SAFESelectTag(), index, byte);
    }
}

void FXManager::SAFEUpdateValue(unsigned index, double value)
{
    if (index < 2) storeValueByte(index, byteOf(value));
}

void FXManager::storeControl(unsigned index, FXControlType control)
{
    _variableManager->SAFESetFX(kFXValueControl, SAFESelectTag(), index, control);
}

void FXManager::SAFEUpdateControlSource(unsigned index, FXControlType control)
{
    if (index >= 2) return;
    _controlSelect[index]->selectTag(control);
    // Read back from the mirror for the same reason as the blend mode: the store gets what was
    // really selected.
    storeControl(index, SAFEControl(index));
}

void FXManager::storeMapping(unsigned index, unsigned family, const std::array<uint32_t, 4>& mapping)
{
    for (unsigned field = 0; field < 4; ++field) {
        // A byte is all the store keeps, so larger numbers become 255 instead of wrapping round;
        // 256 would otherwise turn into 0.
        const uint32_t byte = std::min<uint32_t>(mapping[field], 255);
        _values[index].mappings[family][field] = byte;
        _variableManager->SAFESetFX(kMappingFields[family][field], SAFESelectTag(), index, byte);
    }
}

void FXManager::SAFEUpdateMapping(unsigned index, const std::array<uint32_t, 4>& mapping)
{
    if (index >= 2) return;
    const FXControlType control = SAFEControl(index);
    // mappingFamily answers bass for manual and position sources, so without this test their graph
    // would overwrite the bass mapping.
    if (!fxControlTypeUsesMapping(control)) return;
    storeMapping(index, mappingFamily(control), mapping);
}

void FXManager::SAFEUpdateControl(unsigned kind, const ControlDefinition* definition, double* lastUpdate)
{
    // Takes the definition's value only when its update flag is newer than the one the caller
    // remembers. The caller owns lastUpdate and hands in the same variable again for the same
    // control.
    if (!definition || !lastUpdate || definition->_updateFlag <= *lastUpdate) return;
    const double value = definition->_doubleValue;
    switch (kind) {
        case 0:
            _fxSelect->update(value);
            // The mirror has already moved; selecting its tag once more brings the global byte
            // into line before the settings are loaded, which would otherwise go back to the old
            // effect.
            selectEffect(SAFESelectTag());
            loadVariablesFromVariableManager();
            break;
        case 1:
            _fxBlendModeSelect->update(value);
            _variableManager->SAFESetFXBlendMode(SAFESelectTag(), SAFEBlendMode());
            break;
        case 2:
            SAFEUpdateMix(value);
            break;
        case 3:
        case 5:
            // Kinds 3 and 4 are the value and source of the first parameter, 5 and 6 those of the
            // second.
            storeValueByte(kind == 3 ? 0 : 1, byteOf(value));
            break;
        case 4:
        case 6: {
            const unsigned index = kind == 4 ? 0 : 1;
            _controlSelect[index]->update(value);
            storeControl(index, SAFEControl(index));
            break;
        }
        default:
            // Returns rather than breaks, so an unknown kind does not mark the update as taken.
            return;
    }
    *lastUpdate = definition->_updateFlag;
}

void FXManager::SAFESetControlVariables(double positionA, double positionB, double velocityA, double velocityB,
                                        double bassLevelA, double bassLevelB, double gridPositionA,
                                        double gridPositionB, double mixAB)
{
    // Settings are read afresh on each call, so a change made on the panel or by a control needs
    // no message to the controllers. Both decks' inputs go to both controllers, whatever source
    // they use.
    for (unsigned index = 0; index < 2; ++index) {
        FXValueController& c = *_values[index].controller;
        c.setControl(SAFEControl(index));
        c.setInputRangeTop(SAFEInputRangeTop(index));
        c.setInputRangeBottom(SAFEInputRangeBottom(index));
        c.setOutputRangeTop(SAFEOutputRangeTop(index));
        c.setOutputRangeBottom(SAFEOutputRangeBottom(index));
        c.setBassMappingValues(SAFEBassMapping(index));
        c.setGridMappingValues(SAFEGridMapping(index));
        c.setOutputScale(SAFEOutputScale(index));
        // Has the meaning SAFEValue gives it: the value byte for most sources, the scale byte for
        // a position source.
        c.setValueApplication(SAFEValue(index));
        c.setValuePositionA(positionA);
        c.setValuePositionB(positionB);
        c.setValueVelocityA(velocityA);
        c.setValueVelocityB(velocityB);
        c.setValueBassLevelA(bassLevelA);
        c.setValueBassLevelB(bassLevelB);
        c.setValueGridPositionA(gridPositionA);
        c.setValueGridPositionB(gridPositionB);
        c.setMix(mixAB);
    }
}

double FXManager::SAFECalculateValue(unsigned index)
{
    ValueState& value = _values[index];
    if (value.resetSmoothing.load()) {
        // Cleared before the reset, so that a request arriving while the reset runs stays set for
        // the next call.
        value.resetSmoothing = false;
        value.controller->resetSmoothing();
    }
    return value.controller->calculateValue();
}

// --- Main thread: the panel ---

void FXManager::onGUIControl(Sender sender)
{
    if (!_panel) return;
    switch (sender) {
        case Sender::Mix:
            SAFEUpdateMix(_panel->knobValue(FXPanel::Knob::Mix));
            break;
        case Sender::Effect:
            selectEffect(_panel->popUpSelectedTag(FXPanel::PopUp::Effect));
            // Has to come before the panel updates below, which read the new effect's control
            // sources.
            loadVariablesFromVariableManager();
            updateValueEnabledState();
            // The defaults are refreshed for both knobs, because updateValueEnabledState touches
            // only those whose enabled state changed.
            for (unsigned index = 0; index < 2; ++index)
                updateGUIDefault(index);
            for (unsigned index = 0; index < 2; ++index)
                _panel->setReporterTitle(valueKnob(index), valueReporterTitle(index));
            break;
        case Sender::BlendMode:
            SAFEUpdateBlendMode(_panel->popUpSelectedTag(FXPanel::PopUp::BlendMode));
            break;
        case Sender::Control1:
        case Sender::Control2: {
            const unsigned index = sender == Sender::Control1 ? 0 : 1;
            // The value controller takes the new source with the next frame's inputs.
            SAFEUpdateControlSource(index, _panel->popUpSelectedTag(controlPopUp(index)));
            // Reads the source back through SAFEControl, so it must follow the update above.
            updateGUIForControlSelect(index);
            break;
        }
        case Sender::Value1:
        case Sender::Value2: {
            const unsigned index = sender == Sender::Value1 ? 0 : 1;
            storeValueByte(index, byteOf(_panel->knobValue(valueKnob(index))));
            break;
        }
        case Sender::MappingGraph1:
        case Sender::MappingGraph2: {
            const unsigned index = sender == Sender::MappingGraph1 ? 0 : 1;
            const FXGraphHandles handles = _panel->mappingGraph(index);
            // The right handle holds the top ends and the left one the bottom ends, y the output
            // and x the input. A right handle at (0.5, 1) thus gives input top 128 and output top
            // 255.
            SAFEUpdateMapping(
                index, {byteOf(handles.rightY), byteOf(handles.leftY), byteOf(handles.rightX), byteOf(handles.leftX)});
            break;
        }
    }
}

void FXManager::updateValueEnabledState()
{
    for (unsigned index = 0; index < 2; ++index) {
        const bool enabled = _variableManager->getFXValueEnabled(SAFESelectTag(), index);
        // Acts on changes only, so updateGUI can call this each time without resetting the
        // controls.
        if (enabled == _values[index].enabled) continue;
        // Set before the panel is updated, because updateGUIForControlSelect reads it to enable
        // the knob.
        _values[index].enabled = enabled;
        if (!_panel) continue;
        _panel->setPopUpEnabled(controlPopUp(index), enabled);
        if (enabled) {
            updateGUIForControlSelect(index);
        } else {
            // A disabled parameter shows a disabled knob in place of the graph, whatever its
            // source is.
            _panel->setKnobEnabled(valueKnob(index), false);
            _panel->setKnobHidden(valueKnob(index), false);
            _panel->setMappingGraphHidden(index, true);
        }
    }
}

// The manual and position sources show the knob; the mapped ones the mapping graph.
void FXManager::updateGUIForControlSelect(unsigned index)
{
    if (!_panel) return;
    const FXControlType control = SAFEControl(index);
    const bool knob = control == 0 || fxControlTypeIsPosition(control);
    _panel->setKnobHidden(valueKnob(index), !knob);
    // A hidden knob keeps its enabled state, and updateGUI still asks for it to decide whether a
    // mapping is reported.
    if (knob) _panel->setKnobEnabled(valueKnob(index), _values[index].enabled);
    _panel->setMappingGraphHidden(index, knob);
    updateGUIDefault(index);
}

void FXManager::updateGUIDefault(unsigned index)
{
    if (!_panel) return;
    const FXControlType control = SAFEControl(index);
    const uint32_t tag = SAFESelectTag();
    // Mapped sources match neither branch, so their hidden knob keeps the default it had.
    if (control == 0) {
        const FXVariableManager* defaults = FXVariableManager::defaultManager();
        if (!defaults) return;
        // The same divisors as in SAFEValue: a default byte of 128 puts the knob at exactly 0.5
        // for a value with a centre.
        const double divisor = defaults->getFXHasCenter(tag, index) ? 256.0 : 255.0;
        _panel->setKnobDefault(valueKnob(index), double(defaults->getFX(kFXValue, tag, index)) / divisor);
    } else if (fxControlTypeIsPosition(control)) {
        // Half way is stored as byte 128, which SAFEOutputScale turns into about 0.004, so the
        // position barely moves.
        _panel->setKnobDefault(valueKnob(index), 0.5);
    }
}

double FXManager::valueForFX(uint32_t tag, FXControlType control, double value, unsigned index) const
{
    // Goes through the byte so that the text shows the value as it would be stored: a knob at 0.5
    // gives 128 / 256 = 0.5 with a centre and 128 / 255 = 0.502 without.
    const double byte = double(byteOf(value));
    if (fxControlTypeIsPosition(control) || !_variableManager->getFXHasCenter(tag, index)) return byte / 255.0;
    return byte / 256.0;
}

std::string FXManager::mixReporterText() const
{
    return percentText(double(fxMixInt.load()) / 255.0);
}

std::string FXManager::valueReporterTitle(unsigned index) const
{
    const PluginClass* unitClass = EffectUtils::sharedEffectUtils().classForTag(SAFESelectTag());
    // Both the conformance flag and the function are needed, and the unit may still answer
    // nothing; each of these cases falls through to the plain title.
    if (unitClass && unitClass->conformsToHumanReadableValuePlugin && unitClass->humanReadableTitleFor)
        if (auto title = unitClass->humanReadableTitleFor(index == 0 ? kParameterCode1 : kParameterCode2, {}))
            return *title;
    return index == 0 ? "P 1" : "P 2";
}

std::string FXManager::valueReporterText(unsigned index, double knobValue) const
{
    const FXControlType control = SAFEControl(index);
    // Values are spelled out for the manual source alone.
    if (control != 0) return "Rate";
    const uint32_t tag = SAFESelectTag();
    const double value = valueForFX(tag, control, knobValue, index);
    const PluginClass* unitClass = EffectUtils::sharedEffectUtils().classForTag(tag);
    if (unitClass && unitClass->conformsToHumanReadableValuePlugin && unitClass->humanReadableValueFor) {
        const int32_t code = index == 0 ? kParameterCode1 : kParameterCode2;
        // The unit gets a dictionary with one entry, the value under its own parameter code; when
        // it answers no text, the percentage is used.
        if (auto text = unitClass->humanReadableValueFor(code, PluginObject::numberDictionary({{double(code), value}})))
            return *text;
    }
    return percentText(value);
}

std::optional<SlotNotification> FXManager::updateGUI(uint32_t notificationMask)
{
    updateValueEnabledState();
    if (!_panel) return std::nullopt;
    uint32_t flags = 0;
    // Compares bytes, not the knob's fraction, so a knob that stands between two steps is not
    // moved while it still rounds to the live byte.
    if (byteOf(_panel->knobValue(FXPanel::Knob::Mix)) != fxMixInt.load()) {
        _panel->setKnobValue(FXPanel::Knob::Mix, SAFEMix());
        flags |= SlotNotification::kParameterChanged;
    }
    // Remembered because the pop-up is corrected at once, while the reporter titles further down
    // still depend on whether it differed.
    const bool effectChanged = _panel->popUpSelectedTag(FXPanel::PopUp::Effect) != SAFESelectTag();
    if (effectChanged) {
        _panel->popUpSelectTag(FXPanel::PopUp::Effect, SAFESelectTag());
        updateValueEnabledState();
        for (unsigned index = 0; index < 2; ++index)
            updateGUIDefault(index);
        flags |= SlotNotification::kItemChanged;
    }
    // Sets no flag, so a new blend mode alone corrects the panel but sends no notification; the
    // same goes for control sources and mappings below.
    if (_panel->popUpSelectedTag(FXPanel::PopUp::BlendMode) != SAFEBlendMode())
        _panel->popUpSelectTag(FXPanel::PopUp::BlendMode, SAFEBlendMode());
    for (unsigned index = 0; index < 2; ++index) {
        const FXControlType control = SAFEControl(index);
        if (_panel->popUpSelectedTag(controlPopUp(index)) != control) {
            _panel->popUpSelectTag(controlPopUp(index), control);
            updateGUIForControlSelect(index);
        }
        const uint32_t byte =
            fxControlTypeIsPosition(control) ? _values[index].outputScaleInt.load() : _values[index].valueInt.load();
        if (byteOf(_panel->knobValue(valueKnob(index))) != byte) {
            // Divided by 255 even for a value with a centre, to match byteOf. With 256, byte 255
            // would come back as 254 and the knob would count as changed on every call.
            _panel->setKnobValue(valueKnob(index), double(byte) / 255.0);
            flags |= SlotNotification::kParameterChanged;
        }
        if (fxControlTypeUsesMapping(control)) {
            const auto mapping = SAFEMapping(index);
            // Undoes the packing in onGUIControl: left x, right x, left y and right y are elements
            // 3, 2, 1 and 0.
            const FXGraphHandles shown{double(mapping[3]) / 255.0, double(mapping[2]) / 255.0,
                                       double(mapping[1]) / 255.0, double(mapping[0]) / 255.0};
            const FXGraphHandles current = _panel->mappingGraph(index);
            if (byteOf(current.leftX) != mapping[3] || byteOf(current.rightX) != mapping[2] ||
                byteOf(current.leftY) != mapping[1] || byteOf(current.rightY) != mapping[0])
                _panel->setMappingGraph(index, shown);
        }
    }
    if (effectChanged)
        for (unsigned index = 0; index < 2; ++index)
            _panel->setReporterTitle(valueKnob(index), valueReporterTitle(index));
    // The mask decides only whether a notification is answered; the panel has been corrected by
    // now in any case.
    if ((flags & notificationMask) == 0) return std::nullopt;

    SlotNotification notification;
    notification.sender = this;
    notification.flags = flags;
    notification.title = _panel->popUpSelectedTitle(FXPanel::PopUp::Effect);
    // The mix comes first, under the blend mode's title, and is present in every notification.
    notification.parameters.push_back({_panel->popUpSelectedTitle(FXPanel::PopUp::BlendMode),
                                       0,
                                       SlotNotificationParameter::kMix,
                                       _panel->knobValue(FXPanel::Knob::Mix),
                                       {}});
    for (unsigned index = 0; index < 2; ++index) {
        // Parameters the effect does not use are left out, so a notification holds one to three
        // entries and a receiver cannot tell the parameter from the position alone.
        if (!_panel->knobEnabled(valueKnob(index))) continue;
        const FXControlType control = SAFEControl(index);
        const std::string title = _panel->popUpSelectedTitle(controlPopUp(index));
        // A knob source reports its position as a single number; a mapped source reports 0 there
        // and its four mapping bytes instead.
        if (control == 0 || fxControlTypeIsPosition(control))
            notification.parameters.push_back(
                {title, 1, SlotNotificationParameter::kValue, _panel->knobValue(valueKnob(index)), {}});
        else if (fxControlTypeUsesMapping(control))
            notification.parameters.push_back(
                {title, 1, SlotNotificationParameter::kMappingRange, 0.0, SAFEMapping(index)});
    }
    return notification;
}

}  // namespace prasket
