#include "app/MixerPanels.h"

#include <cmath>

#include "app/AutoFadeController.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/DJLinkController.h"
#include "app/EffectsServices.h"
#include "app/FrameLoop.h"
#include "app/PanelNotifications.h"
#include "control/ControlManager.h"
#include "control/ControlNotification.h"
#include "core/BeatGrid.h"
#include "core/Clock.h"
#include "media/MediaSource.h"
#include "panels/mixer/FXViewObject.h"
#include "panels/fxauto/MappingGraph.h"
#include "panels/mixer/TransitionViewObject.h"
#include "panels/mixer/TransportViewObject.h"
#include "platform/DisplayLock.h"
#include "platform/UserDefaults.h"
#include "ui/BeatView.h"
#include "ui/ControlNotificationController.h"
#include "ui/CustomLabel.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomKnob.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/RoundedDoubleSlider.h"
#include "ui/RoundedSlider.h"

namespace prasket {

namespace {

constexpr int32_t kProgressSteps = 396;
constexpr double kBarLength = 4.0;

template <class Widget>
std::shared_ptr<const ActionObject<Widget>> action(std::function<void(Widget*)> work)
{
    return ActionObject<Widget>::actionObject(std::move(work));
}

// A value a widget shows differs from the engine's (either not a number counts as different).
bool differs(double shown, double value)
{
    return std::isnan(shown) || std::isnan(value) || shown != value;
}

}  // namespace

MixerPanels::MixerPanels(MixerPanelParts parts, platform::UserDefaults& defaults)
    : _parts(std::move(parts)), _defaults(defaults)
{
    for (unsigned deck = 0; deck < 2; ++deck) {
        _transports[deck] = TransportViewObject::transportViewObject(deck);
        setupTransportViewObject(_transports[deck].get());
    }
    for (unsigned slot = 0; slot < 3; ++slot)
        _effects[slot] = FXViewObject::fxViewObject(slot, _parts.effectTags);
    _transition = TransitionViewObject::transitionViewObject(_parts.transitionTags, &_defaults);
    if (_parts.effects) {
        // The slots replace their mirrors: no frame may read them meanwhile.
        withDisplayLock([this] {
            for (unsigned slot = 0; slot < 3; ++slot)
                _effects[slot]->attach(_parts.effects->fxManager(slot));
            _transition->attach(_parts.effects->transitionManager());
        });
    }
    wireTransitionView();
    installFollowUpRows();
    applyStartupPreferences();
}

MixerPanels::~MixerPanels()
{
    withDisplayLock([this] {
        for (auto& effect : _effects)
            effect.reset();
        _transition.reset();
    });
}

void MixerPanels::withDisplayLock(const std::function<void()>& work)
{
    if (_parts.displayLock) _parts.displayLock->lock();
    work();
    if (_parts.displayLock) _parts.displayLock->unlock();
}

void MixerPanels::wireTransitionView()
{
    TransitionViewObject& view = *_transition;
    view.transitionSlider()->setAction(action<RoundedSlider>([this](RoundedSlider* s) { takeMixingAmount(s); }));
    view.transitionUpfaderA()->setAction(action<RoundedSlider>([this](RoundedSlider* s) { takeUpfader(s); }));
    view.transitionUpfaderB()->setAction(action<RoundedSlider>([this](RoundedSlider* s) { takeUpfader(s); }));
    for (unsigned link = 0; link < 4; ++link)
        view.setButtonAction(crossfaderLinkButton(link), [this, link](NSCustomButton*) { onCrossfaderLink(link); });
    for (NSCustomButton* button : {view.linkUpfaderAButton(), view.linkUpfaderBButton()})
        view.setButtonAction(button, [this](NSCustomButton* b) { onUpfaderLink(b); });
    view.setButtonAction(view.autoFadeButton(), [this](NSCustomButton*) { onAutoFade(); });

    NSCustomKnob* duration = view.autoFadeDuration();
    duration->setUserDefaults(&_defaults);
    duration->setUserDefaultsKey("autoFadeDurationNormalisedExponent");
    duration->setAction(action<NSCustomKnob>([this](NSCustomKnob*) { onAutoFadeDurationChange(); }));
    NSCustomPopUpButton* beats = view.autoFadeBeatSelect();
    beats->setNormalisedValue(_defaults.doubleForKey("autoFadeBeatDurationNormalised"));
    beats->setAction(action<NSCustomPopUpButton>([this](NSCustomPopUpButton*) { onAutoFadeBeatDurationSelect(); }));
}

void MixerPanels::setupTransportViewObject(TransportViewObject* transport)
{
    if (!transport || !transport->view()) return;
    const unsigned deck = transport->deck();
    transport->setUpButtons();
    for (NSCustomButton* button : {transport->transportRestartButton(), transport->transportRewindButton(),
                                   transport->transportPlayReverseButton(), transport->transportPlayForwardButton(),
                                   transport->transportFastForwardButton()})
        button->setAction(action<NSCustomButton>([this](NSCustomButton* b) { takeTransportControl(b); }));
    transport->transportRateKnob()->setAction(
        action<NSCustomKnob>([this](NSCustomKnob* k) { takeTransportControl(k); }));
    transport->transportProgressSlider()->setAction(
        action<RoundedProgress>([this, deck](RoundedProgress*) { onMediaProgressSlider(deck); }));
    transport->ejectButton()->setAction(action<NSCustomButton>([this, deck](NSCustomButton*) { onEject(deck); }));
    transport->captureImageButton()->setAction(
        action<NSCustomButton>([this, deck](NSCustomButton*) { onCaptureImage(deck); }));
    transport->linkWithAudioButton()->setAction(
        action<NSCustomButton>([this, deck](NSCustomButton*) { onLink(deck); }));
    // Nothing to link until the song-load follower has read a song for the deck.
    transport->linkWithAudioButton()->setEnabled(false);
}

// --- The poll ---

void MixerPanels::followControls()
{
    if (_parts.controls) _followUp.run(*_parts.controls);
}

void MixerPanels::updatePanels()
{
    if (_parts.djLink) {
        const bool connected = _parts.djLink->useExternalControl();
        if (int(connected) != _externalControlShown) updateUIForExternalControl(connected);
    }
    followCapturedImages();
    sendNotifications();
    if (_parts.effects)
        for (unsigned slot = 0; slot < 3; ++slot) {
            FXManager& fx = _parts.effects->fxManager(slot);
            for (unsigned index = 0; index < 2; ++index)
                if (MappingGraph* graph =
                        index == 0 ? _effects[slot]->fxMappingGraph1() : _effects[slot]->fxMappingGraph2())
                    graph->setMappedX(fx.SAFEMappingGraph(index, slot));
        }
    updateBeatLamps();
    if (_parts.frameLoop && _parts.frameLoop->mixer().updateRandomTransitionUIElement().exchange(false))
        _transition->setRandomTransitionTitle(_parts.frameLoop->mixer().randomBlendModeTag());
    updateFaders();
}

void MixerPanels::sendNotifications()
{
    if (!_parts.effects) return;
    ControlNotificationController* controller = _parts.notifications;
    std::vector<std::shared_ptr<ControlNotification>> notifications;
    const uint32_t effectMask = controller ? controller->notificationTypeMaskForEffects() : 0;
    for (unsigned slot = 0; slot < 3; ++slot)
        if (auto changed = _parts.effects->fxManager(slot).updateGUI(effectMask))
            notifications.push_back(controlNotificationFor(*changed));
    const uint32_t transitionMask = controller ? controller->notificationTypeMaskForTransitions() : 0;
    const uint32_t randomTag = _parts.frameLoop ? _parts.frameLoop->mixer().randomBlendModeTag() : 0;
    if (auto changed = _parts.effects->transitionManager().updateGUI(transitionMask, randomTag))
        notifications.push_back(controlNotificationFor(*changed));
    if (controller && !notifications.empty()) controller->sendNotifications(notifications);
}

void MixerPanels::updateBeatLamps()
{
    if (!_parts.decks) return;
    std::array<float, 2> beats{};
    std::array<bool, 2> hasMedia{};
    for (unsigned deck = 0; deck < 2; ++deck)
        if (const Deck* d = _parts.decks->deck(deck)) {
            beats[deck] = d->beat();
            hasMedia[deck] = d->mediaSource() != nullptr;
        }
    if (_parts.midiClock && _parts.frameLoop && _parts.frameLoop->settings().useMIDIClock.load()) {
        _parts.midiClock->lock();
        const float beat = float(_parts.midiClock->beat(secondsNow()));
        _parts.midiClock->unlock();
        beats = {beat, beat};
    }
    const unsigned outputDeck = _parts.decks->getMix() < 0.5 ? 0 : 1;
    for (unsigned slot = 0; slot < 3; ++slot) {
        BeatView* lamps = _effects[slot]->fxBeatView();
        if (!lamps) continue;
        const unsigned deck = slot == 2 ? outputDeck : slot;
        lamps->setEnabled(hasMedia[deck]);
        if (hasMedia[deck]) lamps->setBeat(BeatGrid::calculateBeat(beats[deck], float(kBarLength)));
    }
}

void MixerPanels::updateFaders()
{
    if (!_parts.decks) return;
    if (RoundedSlider* crossfader = _transition->transitionSlider()) {
        const double mix = _parts.decks->getMix();
        if (differs(crossfader->doubleValue(), mix)) {
            crossfader->setDoubleValue(mix);
            // While the physical crossfader triggers the fades, its control stays its own.
            if (!(_parts.autoFade && _parts.autoFade->fadeUsingCrossfader())) crossfader->syncControlDefinition();
        }
    }
    RoundedSlider* upfaders[2] = {_transition->transitionUpfaderA(), _transition->transitionUpfaderB()};
    for (unsigned index = 0; index < 2; ++index) {
        const double level = _parts.decks->getUpfader(index);
        if (upfaders[index] && differs(upfaders[index]->doubleValue(), level)) upfaders[index]->setDoubleValue(level);
    }
    for (unsigned deck = 0; deck < 2; ++deck) {
        RoundedProgress* progress = _transports[deck]->transportProgressSlider();
        Deck* d = _parts.decks->deck(deck);
        if (!progress || !d) continue;
        // The bar can seek only media that reports its position; it is tinted by the source's warnings.
        const std::shared_ptr<MediaSource> source = d->mediaSource();
        const bool seekable = source && d->supportsProgress();
        if (progress->isEnabled() != seekable) progress->setEnabled(seekable);
        if (source) progress->setWarningLevel(source->warningLevel());
        progress->setDoubleValue(d->getProgressWith(kProgressSteps));
    }
}

void MixerPanels::followCapturedImages()
{
    if (!_parts.frameLoop || !_parts.decks || !_parts.settingsFiles) return;
    for (unsigned deck = 0; deck < 2; ++deck) {
        if (!_capturePending[deck] || !_parts.frameLoop->imageCaptured(deck)) continue;
        _capturePending[deck] = false;
        reloadMediaBankImage(deck);
    }
}

void MixerPanels::updateUIForExternalControl(bool connected)
{
    _externalControlShown = int(connected);
    for (unsigned deck = 0; deck < 2; ++deck)
        enableTransport(!connected, deck);
    if (NSCustomButton* link = _transition->linkXFaderButton()) link->setEnabled(true);
    if (NSCustomButton* cue = _transition->linkCueFaderButton()) cue->setEnabled(connected);
    // Bass comes from the DJ software: without an interface it is offered but unavailable.
    const bool noInterface = !_parts.djLink || _parts.djLink->externalControl().selectedController() == 0;
    for (auto& effect : _effects)
        for (NSCustomPopUpButton* popUp : {effect->fxControlSelect1(), effect->fxControlSelect2()}) {
            if (!popUp) continue;
            popUp->cell().setDisabledTitles(noInterface ? std::optional<QStringList>(QStringList{"Bass"})
                                                        : std::nullopt);
            popUp->update();
        }
}

void MixerPanels::enableTransport(bool enable, unsigned deck)
{
    TransportViewObject* transport = deck < 2 ? _transports[deck].get() : nullptr;
    if (!transport || !transport->view()) return;
    for (QWidget* widget :
         std::initializer_list<QWidget*>{transport->transportRestartButton(), transport->transportPlayForwardButton(),
                                         transport->transportPlayReverseButton(), transport->transportRewindButton(),
                                         transport->transportFastForwardButton(), transport->transportRateKnob(),
                                         transport->transportRateKnobLabel()})
        widget->setHidden(!enable);
    transport->linkWithAudioButton()->setHidden(enable);
}

}  // namespace prasket
