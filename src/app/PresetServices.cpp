/*
 * Moves presets between the live state and the preset manager, in both directions. Filling uses
 * one function per kind, which copies live effect, overlay, sequencer, mixer or bank state into
 * the preset it is handed. Applying splits by thread: the queue adapter wraps effect, transition
 * and overlay presets in views for the frame loop, while each poll tick loads the newest sequence,
 * mixer, media bank and sample bank presets. Overlay files and camera choices are pushed
 * separately from the manager's trigger callback. A null source skips its step.
 */
#include "app/PresetServices.h"

#include "app/EffectsServices.h"
#include "app/FXAutomationServices.h"
#include "app/OverlayPresetView.h"
#include "app/OverlayServices.h"
#include "app/SamplerServices.h"
#include "control/ControlManager.h"
#include "effects/BlendModeNames.h"
#include "effects/EffectUtils.h"
#include "effects/FXValueController.h"
#include "media/MediaBank.h"
#include "overlays/OverlayEffectUnits.h"
#include "overlays/OverlayStateModel.h"
#include "panels/presets/PresetPanels.h"
#include "render/TransitionUtils.h"

namespace prasket {

namespace {

using presets::PresetKind;
using FXSequencePreset = presets::PresetOf<PresetFXSequence, PresetKind::FXSequence>;
using MixerFXPreset = presets::PresetOf<PresetMixerFX, PresetKind::MixerFX>;
using MediaBankPreset = presets::PresetOf<PresetMediaBank, PresetKind::MediaBank>;
using SampleBanksPreset = presets::PresetOf<PresetSampleBanks, PresetKind::SampleBanks>;

// The frame loop's view of a stored effect preset (the copy it owns).
class FXPresetView : public PresetFX {
public:
    explicit FXPresetView(std::unique_ptr<presets::PresetFX> stored) : stored(std::move(stored)) {}
    uint32_t fxTarget() const override { return stored->fxTarget(); }
    std::string fxID() const override { return stored->fxID(); }
    double fxMix() const override { return stored->fxMix(); }
    std::string fxBlendModeID() const override { return stored->fxBlendModeID(); }
    uint32_t fxControl(unsigned index) const override { return stored->fxControl(index); }
    double fxValue(unsigned index) const override { return stored->fxValue(index); }
    std::array<float, 4> fxMapping(unsigned index) const override
    {
        // The array has no field names, so its order matters: output top, output bottom, input
        // top, input bottom.
        const auto m = stored->fxMapping(index);
        return {float(m.outputRangeTop), float(m.outputRangeBottom), float(m.inputRangeTop), float(m.inputRangeBottom)};
    }

    // Owned here, so the stored preset lives as long as the frame loop holds the view.
    std::unique_ptr<presets::PresetFX> stored;
};

class TransitionPresetView : public PresetTransition {
public:
    explicit TransitionPresetView(std::unique_ptr<presets::PresetTransition> stored) : stored(std::move(stored)) {}
    std::string transitionID() const override { return stored->transitionID(); }
    double transitionParameter() const override { return stored->transitionParameter(); }

    std::unique_ptr<presets::PresetTransition> stored;
};

// Changes the pointer's type while ownership passes through: release empties the old holder and
// the result takes over. The cast is unchecked, so the caller must have tested kind() first.
template <class Stored>
std::unique_ptr<Stored> downcast(std::unique_ptr<presets::Preset> preset)
{
    return std::unique_ptr<Stored>(static_cast<Stored*>(preset.release()));
}

// Gives a display name for a file: "/pics/logo.png" becomes "logo.png", a path without a slash is
// returned whole, and one ending in a slash gives an empty string.
std::string lastPathComponent(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

presets::OverlayPresetEffect overlayPresetEffect(OverlayEffectSettings& settings)
{
    return {OverlayEffectUtils::shared().getTitleForTag(settings.selectTag()).value_or("None"), settings.value1()};
}

// An unnamed preset takes the name the live state suggests.
void nameIfUnnamed(presets::Preset& preset, const char* name)
{
    // Comparing with the default name keeps a name already given when the preset is filled again.
    if (preset.displayName() == presets::Preset::kDefaultDisplayName) preset.setDisplayName(name);
}

}  // namespace

// Loops so that a kind the frame does not apply cannot end the drain: with a media bank followed
// by a transition in the queue, one call drops the bank and returns the transition. Null therefore
// means the queue is empty. The case labels are what make the unchecked downcasts valid.
std::shared_ptr<Preset> PresetQueueAdapter::takeDisplayThreadPreset()
{
    while (std::unique_ptr<presets::Preset> preset = manager.takeDisplayThreadPreset()) {
        switch (preset->kind()) {
            case PresetKind::FX:
                return std::make_shared<FXPresetView>(downcast<presets::PresetFX>(std::move(preset)));
            case PresetKind::Transition:
                return std::make_shared<TransitionPresetView>(downcast<presets::PresetTransition>(std::move(preset)));
            case PresetKind::TextOverlay:
                return std::make_shared<TextOverlayPresetView>(downcast<presets::PresetTextOverlay>(std::move(preset)));
            case PresetKind::ImageOverlay:
                return std::make_shared<ImageOverlayPresetView>(
                    downcast<presets::PresetImageOverlay>(std::move(preset)));
            case PresetKind::QCOverlay:
                return std::make_shared<QCOverlayPresetView>(downcast<presets::PresetQCOverlay>(std::move(preset)));
            case PresetKind::VideoInputOverlay:
                return std::make_shared<VideoInputOverlayPresetView>(
                    downcast<presets::PresetVideoInputOverlay>(std::move(preset)));
            default:
                break;  // a kind the frame does not apply: dropped
        }
    }
    return nullptr;
}

// The callbacks go in before loadPresets, so the manager has them from the moment it holds
// presets. They capture this, which ties them to this object's address.
PresetServices::PresetServices(const std::string& settingsFolder, const std::string& resourcesFolder,
                               PresetSources sources)
    : _sources(std::move(sources)),
      _manager(settingsFolder, resourcesFolder + "/" + FXAutomationServices::kDefaultMixerFXPreset)
{
    setFillFunctions();
    _manager.setTriggerFunction([this](const presets::Preset& triggered) { pushOverlaySources(triggered); });
    _manager.loadPresets();
}

// Defined here because the header only forward-declares PresetPanels, and deleting it through
// unique_ptr needs the full type.
PresetServices::~PresetServices() = default;

// A second call keeps the existing panels, so views already handed to the window are not destroyed
// under it.
void PresetServices::createPanels()
{
    if (!_panels) _panels = std::make_unique<PresetPanels>(_manager);
}

// Sets just the file or device choice; what the frame applies is left to the display-thread queue.
// The casts rely on kind() naming the concrete type.
void PresetServices::pushOverlaySources(const presets::Preset& triggered)
{
    switch (triggered.kind()) {
        case PresetKind::ImageOverlay:
            if (_sources.overlays)
                _sources.overlays->setImagePath(static_cast<const presets::PresetImageOverlay&>(triggered)._imagePath);
            break;
        case PresetKind::QCOverlay:
            if (_sources.overlays)
                _sources.overlays->setCompositionPath(static_cast<const presets::PresetQCOverlay&>(triggered)._path);
            break;
        case PresetKind::VideoInputOverlay:
            if (_sources.overlayServices) {
                const auto& camera = static_cast<const presets::PresetVideoInputOverlay&>(triggered);
                _sources.overlayServices->setPIPVideoInputDeviceName(camera._deviceName, camera._quality);
            }
            break;
        default:
            break;
    }
}

// Each function is registered for one kind and casts to that kind's class without a check. If its
// source is null it returns before touching the preset.
void PresetServices::setFillFunctions()
{
    _manager.setFillFunction(PresetKind::FX, [this](presets::Preset& preset) {
        if (!_sources.effects) return;
        const uint32_t target = _manager.presetFXTarget();
        // A target of 0 to 2 is the slot itself; a higher value asks resolvedFXTarget. For
        // example, target 3 with a resolver answering 1 reads slot 1, and with no resolver it
        // reads slot 0. The check on the next line sends a resolver answer above 2 to slot 0 as
        // well.
        const uint32_t slot = target <= 2 ? target : (_sources.resolvedFXTarget ? _sources.resolvedFXTarget() : 0);
        FXManager& fx = _sources.effects->fxManager(slot <= 2 ? slot : 0);
        auto& stored = static_cast<presets::PresetFX&>(preset);
        // Cleared first because the loop below writes either a mapping or a value per control, and
        // the other would otherwise keep its earlier content.
        stored.reset();
        const std::string title = EffectUtils::sharedEffectUtils().getTitleForTag(fx.SAFESelectTag()).value_or("None");
        stored.setDisplayName(title);
        stored.setFXID(title);
        stored.setBlendModeID(stringForBlendMode(fx.SAFEBlendMode()));
        stored.setFXMix(fx.SAFEMix());
        for (unsigned index = 0; index < 2; ++index) {
            const FXControlType control = fxControlTypeForDeck(fx.SAFEControl(index), 0);
            stored.setFXControl(control, index);
            if (fxControlTypeUsesMapping(control)) {
                const auto m = fx.SAFEMapping(index);
                stored.setFXMapping({m[0], m[1], m[2], m[3]}, index);
            } else {
                stored.setFXValue(fx.SAFEValue(index), index);
            }
        }
    });
    _manager.setFillFunction(PresetKind::Transition, [this](presets::Preset& preset) {
        if (!_sources.effects) return;
        TransitionManager& transition = _sources.effects->transitionManager();
        auto& stored = static_cast<presets::PresetTransition&>(preset);
        stored.reset();
        // Stored by title, not by tag; a tag without a title becomes "Dissolve". The same string
        // serves as display name and ID.
        const std::string title =
            TransitionUtils::sharedTransitionUtils().getTitleForTag(transition.SAFESelectTag()).value_or("Dissolve");
        stored.setDisplayName(title);
        stored.setTransitionID(title);
        stored.setTransitionParameter(float(transition.SAFEValue1()));
    });
    _manager.setFillFunction(PresetKind::TextOverlay, [this](presets::Preset& preset) {
        if (!_sources.overlays) return;
        OverlayStateModel& model = *_sources.overlays;
        OverlayStateModel::TextSnapshot snapshot;
        model.textSnapshot(snapshot);
        const TextOverlayAttributes& live = snapshot.attributes;
        auto& stored = static_cast<presets::PresetTextOverlay&>(preset);
        stored._text = model.text();
        stored._font = model.font();
        stored._red = float(live._colorRed);
        stored._green = float(live._colorGreen);
        stored._blue = float(live._colorBlue);
        stored._height = float(live._textOverlayHeight);
        stored._x = float(live._textOverlayX);
        stored._y = float(live._textOverlayY);
        stored._opacity = float(live._textOverlayOpacity);
        stored._effect = overlayPresetEffect(model.textEffect());
        // The text becomes the name on every fill, replacing an earlier name, unlike the kinds
        // that use nameIfUnnamed.
        stored.setDisplayName(stored._text);
    });
    _manager.setFillFunction(PresetKind::ImageOverlay, [this](presets::Preset& preset) {
        if (!_sources.overlays) return;
        OverlayStateModel& model = *_sources.overlays;
        OverlayStateModel::ImageSnapshot snapshot;
        model.imageSnapshot(snapshot);
        const GraphicOverlayAttributes& live = snapshot.attributes;
        auto& stored = static_cast<presets::PresetImageOverlay&>(preset);
        stored._imagePath = model.imagePath();
        stored._height = float(live._imageOverlayWidth);
        stored._x = float(live._imageOverlayPositionX);
        stored._y = float(live._imageOverlayPositionY);
        stored._opacity = float(live._imageOverlayOpacity);
        stored._effect = overlayPresetEffect(model.imageEffect());
        stored.setDisplayName(lastPathComponent(stored._imagePath));
    });
    _manager.setFillFunction(PresetKind::QCOverlay, [this](presets::Preset& preset) {
        if (!_sources.overlays) return;
        OverlayStateModel& model = *_sources.overlays;
        OverlayStateModel::CompositionSnapshot snapshot;
        model.compositionSnapshot(snapshot);
        auto& stored = static_cast<presets::PresetQCOverlay&>(preset);
        stored._path = model.compositionPath();
        stored._opacity = float(snapshot.attributes._quartzCompositionOverlayOpacity);
        stored._blendModeID = stringForBlendMode(snapshot.attributes._quartzCompositionBlendMode);
        stored.setDisplayName(lastPathComponent(stored._path));
    });
    _manager.setFillFunction(PresetKind::VideoInputOverlay, [this](presets::Preset& preset) {
        // Tests overlayServices rather than overlays, because the device name and quality come
        // from there and its state() supplies position, scale and opacity.
        if (!_sources.overlayServices) return;
        OverlayServices& overlays = *_sources.overlayServices;
        const OverlayStateModel::VideoInputSnapshot live = overlays.state().videoInput();
        auto& stored = static_cast<presets::PresetVideoInputOverlay&>(preset);
        stored._deviceName = overlays.pipVideoInputDeviceName();
        stored._quality = overlays.pipVideoInputQuality();
        stored._opacity = float(live.opacity);
        stored._x = float(live.x);
        stored._y = float(live.y);
        stored._scale = float(live.scale);
        stored.setDisplayName(stored._deviceName);
    });
    _manager.setFillFunction(PresetKind::FXSequence, [this](presets::Preset& preset) {
        if (!_sources.fxAutomation) return;
        FXSequencer& sequencer = _sources.fxAutomation->fxSequencer();
        PresetFXSequence& stored = static_cast<FXSequencePreset&>(preset).value();
        // One lock spans the sequence data and every row's mappings, so the preset cannot mix
        // states from before and after an edit made under that lock. Locking is by explicit calls,
        // so a return added in between must unlock first.
        sequencer.lockSequencer();
        stored.setFXSequenceData(sequencer.fxSequenceData());
        for (unsigned row = 0; row < unsigned(FXSequencer::kRows); ++row)
            stored.setFXMappingsData(sequencer.mappingEffectData(row), row);
        sequencer.unlockSequencer();
        nameIfUnnamed(preset, "FX Sequence");
    });
    _manager.setFillFunction(PresetKind::MixerFX, [this](presets::Preset& preset) {
        if (!_sources.fxAutomation) return;
        MixerFX& mixerFX = _sources.fxAutomation->mixerFX();
        mixerFX.lockMixerFX();
        static_cast<MixerFXPreset&>(preset).value().setMixerFXMappings(mixerFX.mixerFXMappings());
        mixerFX.unlockMixerFX();
        nameIfUnnamed(preset, "Mixer FX");
    });
    _manager.setFillFunction(PresetKind::MediaBank, [this](presets::Preset& preset) {
        if (!_sources.mediaBank) return;
        static_cast<MediaBankPreset&>(preset).value().setMediaBank(_sources.mediaBank);
        nameIfUnnamed(preset, "New Bank");
    });
    _manager.setFillFunction(PresetKind::SampleBanks, [this](presets::Preset& preset) {
        if (!_sources.sampler) return;
        SamplerManager& sampler = _sources.sampler->manager();
        PresetSampleBanks& stored = static_cast<SampleBanksPreset&>(preset).value();
        // An index for which the sampler returns null is skipped, leaving that bank of the preset
        // as it was, because this fill does not reset the preset first.
        for (uint32_t bank = 0; bank < sampler.numSamplerBanks(); ++bank)
            if (const SamplerBank* live = sampler.samplerBankAtIndex(bank)) stored.setSamplerBank(*live, bank);
        nameIfUnnamed(preset, "New Sample Player Set");
    });
}

// Controls come first so that presets they fire can be applied in the same tick, and the panels
// last so that they show the outcome. The definitions lock covers the control scan alone and is
// released before presets are loaded. Null controls skip the scan but not the rest.
void PresetServices::pollTick(ControlManager* controls)
{
    if (controls) {
        controls->lockControlDefinitions();
        _manager.updateControlDefinitions(_lastSeen.data(), *controls);
        controls->unlockControlDefinitions();
    }
    applyMainThreadPresets();
    if (_panels) _panels->refresh(controls);
}

// Works in two steps: the queue is emptied under its lock into one slot per kind, then the slots
// are applied with that lock released, so slow loading does not hold up threads that need the
// queue. The order of application is fixed by the branches below, not by the queue. A preset of a
// kind without a branch is dropped on return.
void PresetServices::applyMainThreadPresets()
{
    if (_sources.resolvedFXTarget) _manager.setSecondaryTarget(_sources.resolvedFXTarget());
    // Only the newest preset of each kind counts.
    std::array<std::unique_ptr<presets::Preset>, presets::kNumKinds> newest;
    _manager.lockPresetQueue();
    while (std::unique_ptr<presets::Preset> preset = _manager.takeMainThreadPreset()) {
        const unsigned kind = static_cast<unsigned>(preset->kind());
        // A later preset of the same kind destroys the earlier one: media banks A and B followed
        // by mixer FX M leave B and M.
        newest[kind] = std::move(preset);
    }
    _manager.unlockPresetQueue();

    if (auto& preset = newest[unsigned(PresetKind::FXSequence)]; preset && _sources.fxAutomation) {
        FXSequencer& sequencer = _sources.fxAutomation->fxSequencer();
        sequencer.lockSequencer();
        sequencer.loadPreset(&static_cast<FXSequencePreset&>(*preset).value());
        sequencer.unlockSequencer();
        // Called after the unlock, so the listener can lock the sequencer itself; the preset is
        // still alive in newest.
        if (_sources.fxSequenceLoaded) _sources.fxSequenceLoaded(static_cast<FXSequencePreset&>(*preset).value());
    }
    if (auto& preset = newest[unsigned(PresetKind::MixerFX)]; preset && _sources.fxAutomation) {
        MixerFX& mixerFX = _sources.fxAutomation->mixerFX();
        mixerFX.lockMixerFX();
        mixerFX.loadPreset(&static_cast<MixerFXPreset&>(*preset).value());
        mixerFX.unlockMixerFX();
    }
    // Copies into the existing bank instead of replacing it, so pointers to the live bank stay
    // valid.
    if (auto& preset = newest[unsigned(PresetKind::MediaBank)]; preset && _sources.mediaBank)
        _sources.mediaBank->copyFromMediaBank(&static_cast<MediaBankPreset&>(*preset).value().mediaBank());
    if (auto& preset = newest[unsigned(PresetKind::SampleBanks)]; preset && _sources.sampler) {
        SamplerManager& sampler = _sources.sampler->manager();
        // All channels are emptied before the new banks load, so none goes on with media from the
        // old set.
        for (uint32_t channel = 0; channel < sampler.numChannels(); ++channel)
            sampler.ejectMedia(channel);
        sampler.loadPreset(static_cast<SampleBanksPreset&>(*preset).value());  // takes the sampler's lock
    }
}

}  // namespace prasket
