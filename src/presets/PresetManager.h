// The preset manager: for every kind its one to six banks of twelve presets, the selected bank,
// the individual-bank-mappings switch and the fill function through which the application
// stores its live state into a preset; the effect target; the bank-array files; the control
// table's preset block; and the two hand-over queues.
//
// A triggered preset is copied and the copy queued: effect and transition presets for the frame
// loop (display-thread queue), the sequence, mixer FX, media bank and sample banks for the
// main-thread poll. The bank's own presets never enter a queue, so editing a bank never changes
// a waiting preset.
//
// Threads: everything runs on the main thread except takeDisplayThreadPreset and
// presetFXTarget, which the frame calls. The queue lock guards both queues only; it is an inner
// lock (no other lock is taken while it is held) and is held only to append or to take.
#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "presets/PresetBank.h"

namespace prasket {
class ControlManager;
}

namespace prasket::presets {

class PresetManager {
public:
    static constexpr unsigned kMaxBanks = 6;
    static constexpr uint32_t kTargetControl = 164;
    static constexpr unsigned kNumTargets = 5;  // A, B, Mid., Safe, Actv.
    static constexpr unsigned kNumBankListCells = 6;
    using FillFunction = std::function<void(Preset&)>;
    // Sees the copy of a preset triggered by a panel button or a trigger control on the main
    // thread just before it is queued. List controls pass through many slots while they turn, so
    // what they trigger is only queued.
    using TriggerFunction = std::function<void(const Preset&)>;

    // `settingsFolder` holds the bank-array files; `defaultMixerFXPath` is the shipped mixer FX
    // preset read into slot 0 when the mixer FX file is missing or unparsable (empty: none).
    explicit PresetManager(std::string settingsFolder, std::string defaultMixerFXPath = {});

    // Kinds without a preset class have no banks: every operation on them does nothing.
    static bool hasKind(PresetKind kind) { return makePreset(kind) != nullptr; }
    // Control numbers: the kind's block starts at 165 + 84 × kind (bank down).
    static uint32_t baseControl(PresetKind kind) { return 165 + 84 * static_cast<uint32_t>(kind); }
    static uint32_t baseTriggerControl(PresetKind kind) { return baseControl(kind) + 12; }
    static uint32_t basePresetListControl(PresetKind kind) { return baseControl(kind) + 3; }

    // Banks.
    unsigned numBanks(PresetKind kind) const;
    void addPresetBank(PresetKind kind);
    PresetBank* getBank(PresetKind kind, unsigned index) const;
    // Creates banks up to the index (0..5); none above 5.
    PresetBank* bank(PresetKind kind, unsigned index);
    unsigned bankIndex(PresetKind kind) const;
    PresetBank* selectedBank(PresetKind kind) const { return getBank(kind, bankIndex(kind)); }
    Preset* preset(PresetKind kind, unsigned slot) const;
    Preset* preset(PresetKind kind, unsigned slot, unsigned bankIndex);

    // Panel actions. Selecting 0..5 creates the banks up to it; other indexes are refused.
    void selectBank(PresetKind kind, unsigned index);
    void bankDown(PresetKind kind);
    void bankUp(PresetKind kind);
    // The preset list's selected row of the shown bank (none until a row is chosen).
    std::optional<unsigned> selectedRow(PresetKind kind) const;
    void setSelectedRow(PresetKind kind, std::optional<unsigned> row);
    // Save: fill the selected row's preset from the live state, then save the kind's file.
    // Nothing without a selected row. Reset: the selected preset back to "Empty", file saved.
    void saveSelected(PresetKind kind);
    void resetSelected(PresetKind kind);
    bool individualBankMappings(PresetKind kind) const;
    // Changed by the panel's toggle; the kind's file is saved so the state persists.
    void setIndividualBankMappings(PresetKind kind, bool on);
    void setFillFunction(PresetKind kind, FillFunction fill);
    void setTriggerFunction(TriggerFunction trigger) { _trigger = std::move(trigger); }

    // Triggers.
    void onButton(PresetKind kind, unsigned slot);
    void triggerPresetOffset(PresetKind kind, unsigned slot, unsigned bankOffset);
    void triggerPresetFromList(PresetKind kind, double value, unsigned bankOffset);
    // The poll; the caller holds the control table's lock. `lastSeen` has one change time per
    // control number (1378 entries), updated for every control acted on.
    void updateControlDefinitions(double* lastSeen, ControlManager& controls);

    // Effect target: 0 A, 1 B, 2 output, 3 the deck off air, 4 the deck on air.
    uint32_t presetFXTarget() const { return _fxTarget.load(std::memory_order_relaxed); }
    void setPresetFXTarget(uint32_t target);
    // Where an untargeted effect preset went at the last frame (0, 1 or 2).
    uint32_t secondaryTarget() const { return _secondaryTarget; }
    void setSecondaryTarget(uint32_t target) { _secondaryTarget = target; }

    // Queues.
    void lockPresetQueue() { _presetQueueLock.lock(); }
    void unlockPresetQueue() { _presetQueueLock.unlock(); }
    // The caller holds the queue lock.
    void queuePreset(std::unique_ptr<Preset> preset);
    std::unique_ptr<Preset> takeDisplayThreadPreset();
    std::unique_ptr<Preset> takeMainThreadPreset();

    // Files.
    std::string pathForKind(PresetKind kind) const;
    PresetFileResult loadKind(PresetKind kind);
    bool saveKind(PresetKind kind) const;
    void loadPresets();
    // False when any kind failed to save.
    bool savePresets() const;

private:
    struct KindState {
        std::vector<std::unique_ptr<PresetBank>> banks;
        unsigned selectedBank = 0;
        bool individualMappings = false;
        std::optional<unsigned> selectedRow;
        FillFunction fill;
    };
    KindState& state(PresetKind kind) { return _kinds[static_cast<unsigned>(kind)]; }
    const KindState& state(PresetKind kind) const { return _kinds[static_cast<unsigned>(kind)]; }
    unsigned addressedBank(PresetKind kind, unsigned bankOffset) const;
    void queueCopy(const Preset& preset, bool announce);
    void pollKind(PresetKind kind, double* lastSeen, ControlManager& controls);

    std::string _settingsFolder;
    std::string _defaultMixerFXPath;
    std::array<KindState, kNumKinds> _kinds;
    TriggerFunction _trigger;
    std::atomic<uint32_t> _fxTarget{0};
    uint32_t _secondaryTarget = 0;
    bool _initialisedExternalControls = false;
    std::mutex _presetQueueLock;
    std::deque<std::unique_ptr<Preset>> _presetQueue;
    std::deque<std::unique_ptr<Preset>> _mainThreadPresetQueue;
};

}  // namespace prasket::presets
