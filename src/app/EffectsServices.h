// The effects subsystem as the application runs it: the three effect slots (deck A, deck B,
// output), the transition choice and the random-transition table, made at launch, plugged into
// the frame loop's seams and saved and released at quit. The adapters here translate the frame
// loop's seams into the effect classes' own operations, so that nothing in src/effects knows the
// application.
//
// Threads: launch, quit and the per-media hand-over run on the main thread; the frame loop calls
// the seams on the display-link thread while it holds the display lock (the classes behind them
// say what they share and how).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/FrameServices.h"
#include "effects/FXManager.h"
#include "effects/RandomTransitionTable.h"
#include "effects/TransitionManager.h"
#include "render/PluginGroup.h"

namespace prasket {

namespace platform {
class UserDefaults;
}

class EffectSlotAdapter : public EffectSlot {
public:
    explicit EffectSlotAdapter(FXManager& fx) : fx(fx) {}
    FXManager& manager() { return fx; }

    unsigned deckIndex() const override { return fx.deckIndex(); }
    void SAFEUpdateControl(unsigned slotControl, const ControlDefinition* definition, double* lastUpdate) override
    {
        fx.SAFEUpdateControl(slotControl, definition, lastUpdate);
    }
    uint8_t SAFEBlendMode() override { return uint8_t(fx.SAFEBlendMode()); }
    uint16_t SAFESelectTag() override { return uint16_t(fx.SAFESelectTag()); }
    double SAFEMix() override { return fx.SAFEMix(); }
    void SAFESetControlVariables(double positionA, double positionB, double velocityA, double velocityB,
                                 double bassLevelA, double bassLevelB, double gridPositionA, double gridPositionB,
                                 double mixAB) override
    {
        fx.SAFESetControlVariables(positionA, positionB, velocityA, velocityB, bassLevelA, bassLevelB, gridPositionA,
                                   gridPositionB, mixAB);
    }
    double SAFECalculateValue1() override { return fx.SAFECalculateValue(0); }
    double SAFECalculateValue2() override { return fx.SAFECalculateValue(1); }

    void SAFEUpdateSelect(uint32_t tag) override { fx.SAFEUpdateSelect(tag); }
    void SAFEUpdateMix(double mix) override { fx.SAFEUpdateMix(mix); }
    void SAFEUpdateBlendMode(uint32_t blendMode) override { fx.SAFEUpdateBlendMode(blendMode); }
    void SAFEUpdateControl1(uint32_t controlType) override { fx.SAFEUpdateControlSource(0, controlType); }
    void SAFEUpdateControl2(uint32_t controlType) override { fx.SAFEUpdateControlSource(1, controlType); }
    void SAFEUpdateMapping1(const std::array<float, 4>& range) override { fx.SAFEUpdateMapping(0, bytes(range)); }
    void SAFEUpdateMapping2(const std::array<float, 4>& range) override { fx.SAFEUpdateMapping(1, bytes(range)); }
    void SAFEUpdateValue1(double value) override { fx.SAFEUpdateValue(0, value); }
    void SAFEUpdateValue2(double value) override { fx.SAFEUpdateValue(1, value); }

    void writeEffectSettingFor(const std::string& mediaPath) override { fx.writeEffectSettingFor(mediaPath); }
    void readEffectSettingFor(const std::string& mediaPath) override { fx.readEffectSettingFor(mediaPath); }
    void copyFromFXManager(EffectSlot& other) override;

private:
    // A preset's mapping record holds bytes 0..255.
    static std::array<uint32_t, 4> bytes(const std::array<float, 4>& range);
    FXManager& fx;
};

class TransitionSlotAdapter : public TransitionSlot {
public:
    explicit TransitionSlotAdapter(TransitionManager& transition) : transition(transition) {}

    void SAFEUpdateControl(unsigned slotControl, const ControlDefinition* definition, double* lastUpdate) override
    {
        transition.SAFEUpdateControl(slotControl, definition, lastUpdate);
    }
    void SAFEUpdateSelect(uint32_t tag) override { transition.SAFEUpdateSelect(tag); }
    void SAFEUpdateValue1(double value) override { transition.SAFEUpdateValue1(value); }
    double SAFEValue1() override { return transition.SAFEValue1(); }
    uint32_t SAFESelectTag() override { return transition.SAFESelectTag(); }
    bool SAFEShouldUpdateRandomTransition() override { return transition.SAFEShouldUpdateRandomTransition(); }
    void setUpdateRandomTransition(bool update) override { transition.setUpdateRandomTransition(update); }
    double SAFEValue1ForTransition(uint32_t tag) override { return transition.SAFEValue1ForTransition(tag); }

private:
    TransitionManager& transition;
};

class RandomTransitionAdapter : public RandomTransitionChoice {
public:
    explicit RandomTransitionAdapter(RandomTransitionTable& table) : table(table) {}
    std::optional<std::vector<uint32_t>> randomBlendTagArray() override { return table.enabledTagArray(); }
    void randomBlendTagSelected(uint32_t tag) override { table.selectedTag(tag); }

private:
    RandomTransitionTable& table;
};

class EffectPresetAdapter : public EffectPresetServices {
public:
    uint32_t effectTagForTitle(const std::string& title) override;
    uint32_t blendModeForString(const std::string& name) override;
    uint32_t fxControlTypeForDeck(uint32_t type, unsigned deck) override;
    bool fxControlTypeUsesMapping(uint32_t type) override;
};

class EffectsServices {
public:
    // Reads the preset files and the user defaults; nothing is written before quit. The plug-in
    // transitions (already registered) get their default values and random-transition rows; the
    // compositions used as transitions get their default values too.
    EffectsServices(const std::string& settingsFolder, platform::UserDefaults& defaults,
                    const PluginGroup* transitionPlugins = nullptr,
                    const QCPluginGroup* transitionCompositions = nullptr);
    ~EffectsServices();
    EffectsServices(const EffectsServices&) = delete;
    EffectsServices& operator=(const EffectsServices&) = delete;

    // Hands the frame loop the seams; they stay valid as long as this object.
    void plugInto(FrameServices& services);
    // Called whenever the selected transition changes (the Stay transitions follow the mix).
    void setTransitionChangeAction(std::function<void()> action);
    // Writes the preset files (at quit, after the last frame).
    void save();

    FXManager& fxManager(unsigned slot) { return *_fxManagers[slot]; }
    TransitionManager& transitionManager() { return *_transitionManager; }
    RandomTransitionTable& randomTransitionTable() { return *_randomTransitions; }

private:
    std::array<std::unique_ptr<FXManager>, 3> _fxManagers;
    std::unique_ptr<TransitionManager> _transitionManager;
    std::unique_ptr<RandomTransitionTable> _randomTransitions;
    std::array<std::unique_ptr<EffectSlotAdapter>, 3> _slotAdapters;
    std::unique_ptr<TransitionSlotAdapter> _transitionAdapter;
    std::unique_ptr<RandomTransitionAdapter> _randomAdapter;
    EffectPresetAdapter _presetAdapter;
};

}  // namespace prasket
