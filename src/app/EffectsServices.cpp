/*
 * Builds the effect and transition objects at launch, connects them to the frame loop through
 * adapters, and writes their presets back on request. The constructor works in dependency order:
 * effect titles, then the shared default values, then the three slots and the transition manager
 * that load from them, and last the random-transition table. plugInto() hands out plain pointers
 * to adapters owned here, and the adapters in turn refer to managers owned here, so the frame loop
 * must have stopped using them before this object is destroyed.
 */
#include "app/EffectsServices.h"

#include <algorithm>
#include <cmath>

#include "composition/CompositionPlugins.h"
#include "core/UnreadableFile.h"
#include "effects/BuiltInEffects.h"
#include "effects/BlendModeNames.h"
#include "effects/EffectUtils.h"
#include "effects/FXValueController.h"
#include "effects/FXVariableManager.h"
#include "effects/TransitionVariableManager.h"
#include "platform/UserDefaults.h"
#include "render/TransitionUtils.h"

namespace prasket {

// The cast is unchecked: passing another kind of EffectSlot would be undefined behaviour.
void EffectSlotAdapter::copyFromFXManager(EffectSlot& other)
{
    // Every slot the frame loop holds is one of these adapters.
    fx.copyFromFXManager(static_cast<EffectSlotAdapter&>(other).manager());
}

std::array<uint32_t, 4> EffectSlotAdapter::bytes(const std::array<float, 4>& range)
{
    std::array<uint32_t, 4> result{};
    // Clamping comes before rounding, so the result fits a byte: -3 becomes 0, 127.5 becomes 128
    // and 300 becomes 255.
    for (size_t i = 0; i < 4; ++i)
        result[i] = uint32_t(std::lround(std::clamp(double(range[i]), 0.0, 255.0)));
    return result;
}

uint32_t EffectPresetAdapter::effectTagForTitle(const std::string& title)
{
    return EffectUtils::sharedEffectUtils().getTagForTitle(title);
}

uint32_t EffectPresetAdapter::blendModeForString(const std::string& name)
{
    // The namespace must be spelled out here and in the two methods below: the bare name would
    // find the member itself and recurse without end.
    return prasket::blendModeForString(name);
}

uint32_t EffectPresetAdapter::fxControlTypeForDeck(uint32_t type, unsigned deck)
{
    return prasket::fxControlTypeForDeck(type, deck);
}

bool EffectPresetAdapter::fxControlTypeUsesMapping(uint32_t type)
{
    return prasket::fxControlTypeUsesMapping(type);
}

namespace {

const char* const kSlotPresetFiles[3] = {"FXA1Presets", "FXB1Presets", "FXO1Presets"};

// The quit save replaces the whole preset file: one that exists but was not read is moved
// aside first, so the user's presets in it are not lost to the defaults.
void keepUnreadPresetFileAside(PresetFileStatus status, const std::string& path)
{
    // Any other status leaves the file where it is.
    if (status == PresetFileStatus::Damaged)
        keepUnreadableFileAside(path, "the preset file is damaged");
    else if (status == PresetFileStatus::OtherVersion)
        keepUnreadableFileAside(path, "the preset file is of another version");
}

}  // namespace

EffectsServices::EffectsServices(const std::string& settingsFolder, platform::UserDefaults& defaults,
                                 const PluginGroup* transitionPlugins, const QCPluginGroup* transitionCompositions)
{
    // The built-in effects register first so that they keep their tags on every launch.
    registerBuiltInEffectTitles();
    EffectUtils& effects = EffectUtils::sharedEffectUtils();
    // One more than the highest tag, so that tags counted from 0 fit: a highest tag of 41 needs 42
    // places. It is read after the registration above so that the built-in effects are included.
    const uint32_t effectCapacity = effects.getMaxTag() + 1;
    // Has to exist before the slots below call loadVariablesFromVariableManager().
    FXVariableManager::createDefaultManagerWithCapacity(effectCapacity);
    const TransitionUtils& transitions = TransitionUtils::sharedTransitionUtils();
    const uint32_t transitionCapacity = transitions.getMaxTag() + 1;
    TransitionVariableManager* transitionDefaults =
        TransitionVariableManager::createDefaultManagerWithCapacity(transitionCapacity);
    const size_t numPluginTransitions = transitionPlugins ? transitionPlugins->count() : 0;
    for (size_t i = 0; i < numPluginTransitions; ++i) {
        const PluginClass& plugin = *transitionPlugins->pluginClassAtIndex(i);
        // The default is scaled from 0..1 to 0..255 and truncated, so 0.5 is stored as 127. These
        // entries are made before the transition manager loads its variables further down; one
        // added later would miss that load.
        transitionDefaults->SAFESetVariablesOfTransition(transitionPlugins->tagAtIndex(i), 0,
                                                         plugin.numParameters() != 0,
                                                         uint32_t(plugin.defaultParameter(0) * 255.0));
    }
    // Without a default a composition's value knob would stay disabled when it is chosen.
    for (size_t i = 0; transitionCompositions && i < transitionCompositions->count(); ++i) {
        // Data and tags are parallel lists: index i means the same composition in both.
        const QCPluginData& composition = *transitionCompositions->qcPluginData()[i];
        transitionDefaults->SAFESetVariablesOfTransition(transitionCompositions->qcPluginTags()[i], 0,
                                                         composition.numParameters() != 0,
                                                         uint32_t(composition.defaultParameter(0) * 255.0));
    }

    const bool smoothing = defaults.boolForKey("useSmoothing");
    for (unsigned slot = 0; slot < 3; ++slot) {
        // The slot number selects the deck index and the preset file alike: 0 is deck A, 1 deck B,
        // 2 the output.
        auto fx = std::make_unique<FXManager>(effectCapacity);
        fx->setDeckIndex(slot);
        fx->setEffectTags(effects.allTags());
        fx->setPresetFile(settingsFolder + "/" + kSlotPresetFiles[slot]);
        // The path is set first because the read takes no argument. The status is dealt with at
        // once, while the file is still as the user left it and before save() can write to that
        // path.
        keepUnreadPresetFileAside(fx->readFromFile(), settingsFolder + "/" + kSlotPresetFiles[slot]);
        fx->loadVariablesFromVariableManager();
        fx->setEffectSettingPath(settingsFolder + "/MediaOptions");
        fx->setIsSmoothed(smoothing);
        // The adapter refers to the FXManager object, not to the pointer that owns it, so moving
        // the pointer on the next line leaves the adapter valid.
        _slotAdapters[slot] = std::make_unique<EffectSlotAdapter>(*fx);
        _fxManagers[slot] = std::move(fx);
    }

    _transitionManager = std::make_unique<TransitionManager>(transitionCapacity);
    _transitionManager->setTransitionTags(transitions.allTags());
    const std::string transitionPresets = settingsFolder + "/TransitionO1Presets";
    _transitionManager->setPresetFile(transitionPresets);
    // Same order as for the slots: path, read, put aside if unreadable, then load the variables.
    keepUnreadPresetFileAside(_transitionManager->readFromFile(), transitionPresets);
    _transitionManager->loadVariablesFromVariableManager();
    _transitionManager->setUpdateRandomTransition(true);
    _transitionManager->initGUI();
    _transitionAdapter = std::make_unique<TransitionSlotAdapter>(*_transitionManager);

    _randomTransitions = std::make_unique<RandomTransitionTable>(&defaults);
    _randomTransitions->addBuiltInTransitions();
    for (size_t i = 0; i < numPluginTransitions; ++i) {
        const PluginClass& plugin = *transitionPlugins->pluginClassAtIndex(i);
        const std::string key = std::string("randomTransitionClass") + plugin.className;
        // Registered before the row is added, so that the key already has a value, YES, for a
        // plug-in the user has made no choice about. The key is built from the class name, so
        // renaming a plug-in class loses the stored choice.
        defaults.registerDefaults({{key, std::string("YES")}});
        _randomTransitions->addTransition(plugin.name(), key, transitionPlugins->tagAtIndex(i));
    }
    _randomAdapter = std::make_unique<RandomTransitionAdapter>(*_randomTransitions);
}

EffectsServices::~EffectsServices()
{
    // The adapters hold references to the slot managers, so they go first, and the slot managers
    // go before the shared variable manager they were loaded from.
    _slotAdapters = {};
    _fxManagers = {};
    FXVariableManager::releaseDefaultManager();
    TransitionVariableManager::releaseDefaultManager();
    EffectUtils::cleanEffectUtils();
}

void EffectsServices::plugInto(FrameServices& services)
{
    // The services receive borrowed pointers and must not delete them.
    for (unsigned slot = 0; slot < 3; ++slot)
        services.fxManagers[slot] = _slotAdapters[slot].get();
    services.effectPresets = &_presetAdapter;
    services.transitionManager = _transitionAdapter.get();
    services.randomTransitions = _randomAdapter.get();
}

void EffectsServices::setTransitionChangeAction(std::function<void()> action)
{
    _transitionManager->setTransitionChangeAction(std::move(action));
}

void EffectsServices::save()
{
    // Covers the three slot files and the transition file; the random-transition table is not
    // written here.
    for (auto& fx : _fxManagers)
        fx->writeToFile();
    _transitionManager->writeToFile();
}

}  // namespace prasket
