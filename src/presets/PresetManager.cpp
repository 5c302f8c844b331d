/*
 * Keeps the banks of the preset kinds and turns button presses and external controls into preset
 * copies waiting to be applied. Each kind has its own state: banks made on demand, a selected
 * bank, a selected row and a mapping mode. A trigger finds a slot, copies its preset and puts the
 * copy in one of two queues, chosen by the kind's mainThread flag; the take functions hand copies
 * out oldest first. updateControlDefinitions polls the controls for changes and calls the same
 * triggers and bank functions. Each kind is loaded from and saved to its own bankarray file.
 */
#include "presets/PresetManager.h"

#include <cmath>

#include "control/ControlDefinition.h"
#include "control/ControlManager.h"
#include "fxauto/DecimalText.h"
#include "fxauto/XMLNames.h"
#include "presets/PresetFiles.h"

namespace prasket::presets {

PresetManager::PresetManager(std::string settingsFolder, std::string defaultMixerFXPath)
    : _settingsFolder(std::move(settingsFolder)), _defaultMixerFXPath(std::move(defaultMixerFXPath))
{
    for (unsigned k = 0; k < kNumKinds; ++k)
        addPresetBank(kindAt(k));
}

unsigned PresetManager::numBanks(PresetKind kind) const
{
    return unsigned(state(kind).banks.size());
}

void PresetManager::addPresetBank(PresetKind kind)
{
    if (!hasKind(kind) || numBanks(kind) >= kMaxBanks) return;
    state(kind).banks.push_back(std::make_unique<PresetBank>(kind));
}

PresetBank* PresetManager::getBank(PresetKind kind, unsigned index) const
{
    const auto& banks = state(kind).banks;
    return index < banks.size() ? banks[index].get() : nullptr;
}

PresetBank* PresetManager::bank(PresetKind kind, unsigned index)
{
    // Both checks are needed for the loop to end: addPresetBank adds nothing for a kind that fails
    // hasKind or once kMaxBanks is reached, so the count would never pass the index.
    if (index >= kMaxBanks || !hasKind(kind)) return nullptr;
    while (numBanks(kind) <= index)
        addPresetBank(kind);
    return getBank(kind, index);
}

unsigned PresetManager::bankIndex(PresetKind kind) const
{
    return state(kind).selectedBank;
}

Preset* PresetManager::preset(PresetKind kind, unsigned slot) const
{
    PresetBank* shown = selectedBank(kind);
    return shown ? shown->presetAtIndex(slot) : nullptr;
}

// Unlike the two-argument form, this one may create banks: addressing bank 2 when just bank 0
// exists adds 1 and 2, and the next save writes them too.
Preset* PresetManager::preset(PresetKind kind, unsigned slot, unsigned bankIndex)
{
    PresetBank* addressed = bank(kind, bankIndex);
    return addressed ? addressed->presetAtIndex(slot) : nullptr;
}

// The selected row is left alone, so it then points at the same slot of the newly selected bank.
void PresetManager::selectBank(PresetKind kind, unsigned index)
{
    if (index >= kMaxBanks || !hasKind(kind)) return;
    state(kind).selectedBank = index;
    bank(kind, index);
}

void PresetManager::bankDown(PresetKind kind)
{
    if (bankIndex(kind) > 0) selectBank(kind, bankIndex(kind) - 1);
}

void PresetManager::bankUp(PresetKind kind)
{
    // From the last bank this asks for kMaxBanks, which selectBank refuses, so the selection stays
    // put and does not wrap.
    selectBank(kind, bankIndex(kind) + 1);
}

std::optional<unsigned> PresetManager::selectedRow(PresetKind kind) const
{
    return state(kind).selectedRow;
}

void PresetManager::setSelectedRow(PresetKind kind, std::optional<unsigned> row)
{
    if (row && *row >= PresetBank::kNumPresets) row.reset();
    state(kind).selectedRow = row;
}

void PresetManager::saveSelected(PresetKind kind)
{
    const auto row = selectedRow(kind);
    Preset* target = row ? preset(kind, *row) : nullptr;
    if (!target) return;
    // Without a fill function the slot keeps its content, and the kind's file is still written.
    if (state(kind).fill) state(kind).fill(*target);
    saveKind(kind);
}

void PresetManager::resetSelected(PresetKind kind)
{
    const auto row = selectedRow(kind);
    if (Preset* target = row ? preset(kind, *row) : nullptr) target->reset();
    saveKind(kind);
}

bool PresetManager::individualBankMappings(PresetKind kind) const
{
    return state(kind).individualMappings;
}

void PresetManager::setIndividualBankMappings(PresetKind kind, bool on)
{
    if (!hasKind(kind)) return;
    state(kind).individualMappings = on;
    saveKind(kind);
}

void PresetManager::setFillFunction(PresetKind kind, FillFunction fill)
{
    state(kind).fill = std::move(fill);
}

void PresetManager::setPresetFXTarget(uint32_t target)
{
    // Relaxed order covers this one number: a reader cannot conclude from it that other state has
    // been updated as well.
    _fxTarget.store(target < kNumTargets ? target : 0, std::memory_order_relaxed);
}

// With individual mappings the offset is the bank number itself; otherwise it counts from the
// selected bank. Offset 2 with bank 1 selected means bank 2 in the first case and bank 3 in the
// second, before the modulo.
unsigned PresetManager::addressedBank(PresetKind kind, unsigned bankOffset) const
{
    return (bankOffset + (individualBankMappings(kind) ? 0 : bankIndex(kind))) % kMaxBanks;
}

void PresetManager::queueCopy(const Preset& source, bool announce)
{
    // The copy detaches the request from the slot, so saving or resetting the slot afterwards does
    // not alter what is queued. _trigger gets the copy before the lock is taken, which keeps the
    // callback out of the locked section.
    std::unique_ptr<Preset> copy = source.copy();
    if (announce && _trigger) _trigger(*copy);
    lockPresetQueue();
    queuePreset(std::move(copy));
    unlockPresetQueue();
}

void PresetManager::onButton(PresetKind kind, unsigned slot)
{
    Preset* pressed = preset(kind, slot);
    if (!pressed) return;
    queueCopy(*pressed, true);
    setSelectedRow(kind, slot);
}

void PresetManager::triggerPresetOffset(PresetKind kind, unsigned slot, unsigned bankOffset)
{
    if (Preset* triggered = preset(kind, slot, addressedBank(kind, bankOffset))) queueCopy(*triggered, true);
}

void PresetManager::triggerPresetFromList(PresetKind kind, double value, unsigned bankOffset)
{
    const unsigned bankNumber = addressedBank(kind, bankOffset);
    // Slot 11 needs exactly 1.0; values outside 0..1 are held to the ends.
    const unsigned slot = unsigned(std::clamp(value, 0.0, 1.0) * 11.0);
    Preset* triggered = preset(kind, slot, bankNumber);
    if (!triggered) return;
    queueCopy(*triggered, false);
    // The row is marked only when the preset came from the selected bank; otherwise it would point
    // at a different preset.
    if (bankNumber == bankIndex(kind)) setSelectedRow(kind, slot);
}

void PresetManager::queuePreset(std::unique_ptr<Preset> preset)
{
    if (!preset) return;
    (kindNames(preset->kind()).mainThread ? _mainThreadPresetQueue : _presetQueue).push_back(std::move(preset));
}

// Null when nothing waits. This function takes no lock, and neither does queuePreset; queueCopy
// holds the queue lock around its push.
std::unique_ptr<Preset> PresetManager::takeDisplayThreadPreset()
{
    if (_presetQueue.empty()) return nullptr;
    std::unique_ptr<Preset> preset = std::move(_presetQueue.front());
    _presetQueue.pop_front();
    return preset;
}

std::unique_ptr<Preset> PresetManager::takeMainThreadPreset()
{
    if (_mainThreadPresetQueue.empty()) return nullptr;
    std::unique_ptr<Preset> preset = std::move(_mainThreadPresetQueue.front());
    _mainThreadPresetQueue.pop_front();
    return preset;
}

void PresetManager::updateControlDefinitions(double* lastSeen, ControlManager& controls)
{
    if (!_initialisedExternalControls) {
        _initialisedExternalControls = true;
        setControlDefinitionSteps(controls.controlDefinition(kTargetControl), kNumTargets);
        for (unsigned k = 0; k < kNumKinds; ++k) {
            const uint32_t base = baseControl(kindAt(k));
            for (uint32_t c = base + 3; c <= base + 8; ++c) {
                setControlDefinitionSteps(controls.controlDefinition(c), PresetBank::kNumPresets);
                setControlDefinitionWrap(controls.controlDefinition(c), true);
            }
            setControlDefinitionSteps(controls.controlDefinition(base + 2), kMaxBanks);
            setControlDefinitionWrap(controls.controlDefinition(base + 2), true);
        }
    }
    for (unsigned k = 0; k < kNumKinds; ++k)
        if (hasKind(kindAt(k))) pollKind(kindAt(k), lastSeen, controls);
}

// lastSeen is indexed by control number, so it must reach base + 83 of the highest polled kind.
// Order matters: slots are triggered before bank changes are handled, so a trigger and a bank
// change found in the same poll use the bank selected before the change.
void PresetManager::pollKind(PresetKind kind, double* lastSeen, ControlManager& controls)
{
    // The control's value when it changed since it was last seen; the change is then seen.
    const auto fired = [&](uint32_t number) -> std::optional<double> {
        const ControlDefinition* definition = controls.controlDefinition(number);
        if (!definition) return std::nullopt;
        const double changed = controlDefinitionUpdateFlag(definition);
        if (changed <= lastSeen[number]) return std::nullopt;
        // Asking for the same control again in this poll would find nothing, so each control is
        // queried in one place.
        lastSeen[number] = changed;
        return definition->_doubleValue;
    };
    const uint32_t base = baseControl(kind);
    for (unsigned slot = 0; slot < PresetBank::kNumPresets; ++slot)
        if (fired(base + 12 + slot)) triggerPresetOffset(kind, slot, 0);
    // Five groups of twelve, for offsets 1 to 5: c = base + 37 gives 13, so slot 1 with offset 2.
    for (uint32_t c = base + 24; c <= base + 83; ++c)
        if (fired(c)) triggerPresetOffset(kind, (c - base - 24) % 12, (c - base - 24) / 12 + 1);
    // Polled with FX alone, since this control does not belong to a kind's block. Taking 0.01 off
    // keeps a value of 1.0 at kNumTargets - 1 and not one past it.
    if (kind == PresetKind::FX)
        if (const auto value = fired(kTargetControl))
            setPresetFXTarget(unsigned(std::floor((float(kNumTargets) - 0.01f) * *value)));
    for (uint32_t c = base + 3; c <= base + 8; ++c)
        if (const auto value = fired(c)) triggerPresetFromList(kind, *value, c - base - 3);
    if (fired(base)) bankDown(kind);
    if (fired(base + 1)) bankUp(kind);
    if (const auto value = fired(base + 2))
        selectBank(kind, unsigned(std::clamp((double(kNumBankListCells) - 0.01) * *value, 0.0, 5.0)));
    // Save comes before reset, so when both fire the slot ends up reset in memory and in the file.
    if (fired(base + 10)) saveSelected(kind);
    if (fired(base + 9)) resetSelected(kind);
}

std::string PresetManager::pathForKind(PresetKind kind) const
{
    return _settingsFolder + "/" + kindNames(kind).bankArrayFile;
}

PresetFileResult PresetManager::loadKind(PresetKind kind)
{
    if (!hasKind(kind)) return PresetFileResult::Missing;
    KindState& kindState = state(kind);
    PresetFileResult result;
    auto document = openPresetDocument(pathForKind(kind), result);
    pugi::xml_node root = document ? document->document_element() : pugi::xml_node();
    if (document && !isNamed(root, "bankarray")) result = PresetFileResult::Foreign;
    if (result == PresetFileResult::Read) {
        for (pugi::xml_attribute attribute : root.attributes()) {
            const std::string name = attribute.name();
            const int32_t value = readInteger(attribute.value());
            // A negative index such as -1 becomes a huge unsigned number, which selectBank refuses
            // below, leaving bank 0.
            if (name == "selectedindex")
                kindState.selectedBank = uint32_t(value);
            else if (name == "individualtriggermappings")
                kindState.individualMappings = value != 0;
            else if (name == "target" && kind == PresetKind::FX)
                setPresetFXTarget(uint32_t(value));
        }
        unsigned n = 0;
        for (pugi::xml_node child = root.first_child(); child && n < kMaxBanks; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            if (PresetBank* read = bank(kind, n)) read->eatXML(child);
            ++n;
        }
    } else if (kind == PresetKind::MixerFX && result != PresetFileResult::Foreign && !_defaultMixerFXPath.empty()) {
        // A missing or unreadable file starts the first MixerFX preset from the supplied default;
        // a foreign one does not. The result still reports how the kind's own file fared.
        if (Preset* first = preset(kind, 0, 0)) readPresetFile(*first, _defaultMixerFXPath);
    }
    // A selection outside the banks that may exist falls back to the first bank.
    const unsigned selected = kindState.selectedBank;
    // Cleared first because selectBank changes nothing when it refuses an index.
    kindState.selectedBank = 0;
    selectBank(kind, selected);
    return result;
}

bool PresetManager::saveKind(PresetKind kind) const
{
    // A kind that fails hasKind counts as saved, so it cannot make savePresets report a failure.
    if (!hasKind(kind)) return true;
    const KindState& kindState = state(kind);
    return writeRootDocument(pathForKind(kind), [&](pugi::xml_node document) {
        pugi::xml_node root = document.append_child("bankarray");
        root.append_attribute("selectedindex").set_value(kindState.selectedBank);
        if (kind == PresetKind::FX) root.append_attribute("target").set_value(presetFXTarget());
        root.append_attribute("individualtriggermappings").set_value(kindState.individualMappings ? "1" : "0");
        for (const auto& each : kindState.banks)
            each->spitXML(root);
    });
}

void PresetManager::loadPresets()
{
    for (unsigned k = 0; k < kNumKinds; ++k)
        loadKind(kindAt(k));
}

bool PresetManager::savePresets() const
{
    bool saved = true;
    // saveKind stands first in the conjunction, so after one failure the remaining kinds are still
    // written.
    for (unsigned k = 0; k < kNumKinds; ++k)
        saved = saveKind(kindAt(k)) && saved;
    return saved;
}

}  // namespace prasket::presets
