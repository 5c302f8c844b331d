// The actions of the mixer panels and the rows of the control-table follow-up that call them.
#include <cmath>

#include "app/AppSettingsFiles.h"
#include "app/AutoFadeController.h"
#include "app/ContourManager.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/FrameLoop.h"
#include "app/MixerPanels.h"
#include "app/PreferenceRanges.h"
#include "control/ControlManager.h"
#include "media/MediaBank.h"
#include "panels/mixer/TransitionViewObject.h"
#include "panels/mixer/TransportViewObject.h"
#include "platform/DisplayLock.h"
#include "platform/UserDefaults.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomKnob.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/RoundedDoubleSlider.h"
#include "ui/RoundedSlider.h"

namespace prasket {

namespace {

constexpr ControlEnum kAutoFade = 8, kAutoFadeDuration = 9, kAutoFadeBeatDuration = 10;
constexpr ControlEnum kLinkUpFaderA = 15, kLinkUpFaderB = 16;
constexpr ControlEnum kTransportA = 17, kTransportB = 24;  // restart, rewind, forward, reverse, fast, rate, eject
constexpr ControlEnum kCaptureImageA = 31, kLoad1 = 33;
constexpr ControlEnum kMapCrossfaderReverse = 90, kAutoFadeUseBeatDuration = 92, kExtCrossfader = 93;
constexpr ControlEnum kExtContour = 97, kContourEnable = 98, kCrossfaderContour = 99, kUpfaderContour = 100;
constexpr const char* kExternalFaderPreferences[4] = {"crossfaderUseExt", "upfaderUseExt", "cuefaderUseExt",
                                                      "eqsUseExt"};

// A button's state as a preference setter of ControlManager wants it.
ControlManager::ButtonStateSetter stateSetter(NSCustomButton* button)
{
    if (!button) return {};
    return [button](bool on) { button->setState(on ? 1 : 0); };
}

}  // namespace

const std::array<MixerPanels::Link, 4> MixerPanels::kCrossfaderLinks = {
    {{1, "linkXFaderToXFader"}, {2, "linkCueFaderToXFader"}, {3, "linkUpFadersToXFader"}, {4, "linkXFaderToAutofade"}}};

double MixerPanels::autoFadeDurationForExponent(double exponent)
{
    double duration = 6.0 * exponent;
    if (duration > 1.0) duration = std::pow(2.0, duration - 1.0);
    return duration;
}

NSCustomButton* MixerPanels::crossfaderLinkButton(unsigned link) const
{
    switch (link) {
        case 0:
            return _transition->linkXFaderButton();
        case 1:
            return _transition->linkCueFaderButton();
        case 2:
            return _transition->linkUpFadersButton();
        case 3:
            return _transition->linkAutoFadeToXFaderButton();
    }
    return nullptr;
}

// --- Transport ---

int MixerPanels::deckOfTransportWidget(const QWidget* widget) const
{
    for (unsigned deck = 0; deck < 2; ++deck) {
        const QWidget* view = _transports[deck]->view();
        if (widget && view && view->isAncestorOf(widget)) return int(deck);
    }
    return -1;
}

void MixerPanels::takeTransportControl(QWidget* sender)
{
    const int index = deckOfTransportWidget(sender);
    Deck* deck = _parts.decks && index >= 0 ? _parts.decks->deck(unsigned(index)) : nullptr;
    if (!deck) return;
    TransportViewObject& view = *_transports[size_t(index)];
    auto on = [](NSCustomButton* button) { return button->state() == 1; };
    if (sender == view.transportRateKnob()) {
        deck->setPlayRate(std::pow(2.0, view.transportRateKnob()->doubleValue()));
    } else if (sender == view.transportRestartButton()) {
        deck->restart();
    } else if (sender == view.transportPlayForwardButton()) {
        view.transportPlayReverseButton()->setState(0);
        deck->play(on(view.transportPlayForwardButton()), true);
    } else if (sender == view.transportPlayReverseButton()) {
        view.transportPlayForwardButton()->setState(0);
        deck->play(on(view.transportPlayReverseButton()), false);
    } else if (sender == view.transportFastForwardButton()) {
        view.transportRewindButton()->setState(0);
        deck->rewind(false);
        deck->fastForward(on(view.transportFastForwardButton()));
    } else if (sender == view.transportRewindButton()) {
        view.transportFastForwardButton()->setState(0);
        deck->fastForward(false);
        deck->rewind(on(view.transportRewindButton()));
    }
}

void MixerPanels::restart(unsigned deck)
{
    Deck* d = _parts.decks ? _parts.decks->deck(deck) : nullptr;
    if (!d) return;
    withDisplayLock([d] { d->restart(); });
}

void MixerPanels::onEject(unsigned deck)
{
    if (Deck* d = _parts.decks ? _parts.decks->deck(deck) : nullptr) d->ejectMedia();
}

void MixerPanels::onMediaProgressSlider(unsigned deck)
{
    Deck* d = _parts.decks ? _parts.decks->deck(deck) : nullptr;
    RoundedProgress* progress = deck < 2 ? _transports[deck]->transportProgressSlider() : nullptr;
    if (d && progress) d->setProgress(progress->doubleValue());
}

std::optional<std::string> MixerPanels::thumbnailNameForDeck(unsigned deck) const
{
    const Deck* d = _parts.decks ? _parts.decks->deck(deck) : nullptr;
    MediaBank* bank = _parts.settingsFiles ? _parts.settingsFiles->mediaBank() : nullptr;
    const std::optional<std::string> path = d ? d->mediaPath() : std::nullopt;
    if (!bank || !path) return std::nullopt;
    const MediaBank::Item item = bank->mediaItemForPath(*path);
    if (!item) return std::nullopt;
    std::optional<std::string> name = item->stringImageFile();
    // The thumbnail writer adds the extension itself.
    if (name && name->size() > 4 && name->ends_with(".jpg")) name->resize(name->size() - 4);
    return name;
}

void MixerPanels::onCaptureImage(unsigned deck)
{
    if (!_parts.frameLoop || deck > 1) return;
    // Media that is not in the media bank has no thumbnail to capture.
    const std::optional<std::string> name = thumbnailNameForDeck(deck);
    if (!name) return;
    _parts.frameLoop->requestImageCapture(deck, *name);
    _capturePending[deck] = true;
}

void MixerPanels::reloadMediaBankImage(unsigned deck)
{
    const Deck* d = _parts.decks ? _parts.decks->deck(deck) : nullptr;
    MediaBank* bank = _parts.settingsFiles ? _parts.settingsFiles->mediaBank() : nullptr;
    const std::optional<std::string> path = d ? d->mediaPath() : std::nullopt;
    if (!bank || !path) return;
    if (const MediaBank::Item item = bank->mediaItemForPath(*path)) item->reloadImage();
}

void MixerPanels::onLink(unsigned deck)
{
    NSCustomButton* button = deck < 2 ? _transports[deck]->linkWithAudioButton() : nullptr;
    if (!button || !_parts.linkDeckWithSong) return;
    const bool on = button->state() == 1;
    // A link the library refuses leaves the button off.
    if (!_parts.linkDeckWithSong(deck, on) && on) button->setState(0);
}

void MixerPanels::showSongLink(unsigned deck, bool enabled, bool on)
{
    NSCustomButton* button = deck < 2 ? _transports[deck]->linkWithAudioButton() : nullptr;
    if (!button) return;
    button->setEnabled(enabled);
    button->setState(on ? 1 : 0);
}

// --- Mixer ---

void MixerPanels::takeMixingAmount(RoundedSlider* slider)
{
    if (!slider || !_parts.decks) return;
    _parts.decks->setMix(slider->doubleValue());
    if (_parts.autoFade) {
        _parts.autoFade->lock();
        _parts.autoFade->cancelFade();
        _parts.autoFade->unlock();
    }
}

void MixerPanels::takeUpfader(RoundedSlider* slider)
{
    if (!slider || !_parts.decks) return;
    if (slider == _transition->transitionUpfaderA()) _parts.decks->setUpfader(slider->doubleValue(), 0);
    if (slider == _transition->transitionUpfaderB()) _parts.decks->setUpfader(slider->doubleValue(), 1);
}

void MixerPanels::onAutoFade()
{
    if (!_parts.autoFade) return;
    _parts.autoFade->lock();
    // A running fade turns round; otherwise the fade goes to the side the crossfader is not on.
    const bool towardDeckA =
        _parts.autoFade->fading() ? !_parts.autoFade->fadingLeft() : (!_parts.decks || _parts.decks->getMix() > 0.5);
    _parts.autoFade->beginFade(towardDeckA);
    _parts.autoFade->unlock();
}

void MixerPanels::onHotKey(const std::string& identifier)
{
    if (identifier == "hotKeyAutofade") onAutoFade();
}

// --- Links ---

void MixerPanels::onCrossfaderLink(unsigned link)
{
    if (link > 3 || !_transition->view()) return;
    NSCustomButton* button = crossfaderLinkButton(link);
    const Link& own = kCrossfaderLinks[link];
    // The control decides: the button wrote its state into it, or MIDI changed it.
    if (_parts.controls) _parts.controls->helperSyncBooleanPreference(own.preference, own.control, stateSetter(button));
    _links[link] = button->state() == 1;
    _defaults.setBool(_links[link], own.preference);
    for (unsigned other = 0; other < 4; ++other) {
        if (other == link) continue;
        const Link& theirs = kCrossfaderLinks[other];
        if (_links[link]) _defaults.setBool(false, theirs.preference);
        _links[other] = _defaults.boolForKey(theirs.preference);
        if (_parts.controls)
            _parts.controls->helperSyncControlDefinitionWithBooleanPreference(theirs.control, theirs.preference,
                                                                              stateSetter(crossfaderLinkButton(other)));
        else
            crossfaderLinkButton(other)->setState(_links[other] ? 1 : 0);
    }
    publishCrossfaderLinks();
}

void MixerPanels::publishCrossfaderLinks()
{
    if (_parts.frameLoop) {
        FrameSettings& settings = _parts.frameLoop->settings();
        settings.linkXFader = _links[0];
        settings.linkCueFader = _links[1];
        settings.linkUpFaders = _links[2];
    }
    onAutofadeUsingCrossfader();
}

void MixerPanels::onUpfaderLink(NSCustomButton* sender)
{
    const ControlEnum control = sender && sender == _transition->linkUpfaderAButton()   ? kLinkUpFaderA
                                : sender && sender == _transition->linkUpfaderBButton() ? kLinkUpFaderB
                                                                                        : kNoControl;
    if (control != kNoControl && _parts.controls) {
        ControlManager& controls = *_parts.controls;
        const bool takeLock = !controls.isLockedControlDefinitions();
        if (takeLock) controls.lockControlDefinitions();
        const ControlDefinition* definition = controls.controlDefinition(control);
        const std::optional<bool> on = definition ? std::optional<bool>(definition->_boolValue) : std::nullopt;
        if (takeLock) controls.unlockControlDefinitions();
        if (on) _defaults.setBool(*on, control == kLinkUpFaderA ? "linkUpfaderA" : "linkUpfaderB");
    }
    _linkUpfader = {_defaults.boolForKey("linkUpfaderA"), _defaults.boolForKey("linkUpfaderB")};
    if (NSCustomButton* a = _transition->linkUpfaderAButton()) a->setState(_linkUpfader[0] ? 1 : 0);
    if (NSCustomButton* b = _transition->linkUpfaderBButton()) b->setState(_linkUpfader[1] ? 1 : 0);
    if (_parts.frameLoop) {
        _parts.frameLoop->settings().linkUpfaderA = _linkUpfader[0];
        _parts.frameLoop->settings().linkUpfaderB = _linkUpfader[1];
    }
}

// --- Auto-fade ---

void MixerPanels::onAutofadeUsingCrossfader()
{
    if (!_parts.autoFade) return;
    _parts.autoFade->lock();
    _parts.autoFade->setFadeUsingCrossfader(_links[3],
                                            0.1 + 0.8 * realPreference(_defaults, "autofadeUsingCrossfaderPoint"));
    _parts.autoFade->unlock();
}

void MixerPanels::onAutoFadeDurationChange()
{
    if (!_parts.autoFade) return;
    const double seconds = autoFadeDurationForExponent(realPreference(_defaults, "autoFadeDurationNormalisedExponent"));
    _parts.autoFade->lock();
    _parts.autoFade->setFadeDuration(seconds);
    _parts.autoFade->unlock();
    if (_parts.controls)
        _parts.controls->helperSyncControlDefinitionWithRangePreference(kAutoFadeDuration,
                                                                        "autoFadeDurationNormalisedExponent");
}

void MixerPanels::onAutoFadeUsesBeatDuration()
{
    if (!_parts.autoFade) return;
    const bool beats = _defaults.boolForKey("autofadeUsesBeatDuration");
    _parts.autoFade->lock();
    _parts.autoFade->setFadeUsingBeats(beats);
    _parts.autoFade->unlock();
    if (!_transition->view()) return;
    _transition->autoFadeBeatSelect()->setHidden(!beats);
    _transition->autoFadeDuration()->setHidden(beats);
}

void MixerPanels::onAutoFadeBeatDurationSelect()
{
    NSCustomPopUpButton* beats = _transition->autoFadeBeatSelect();
    if (!beats || !_parts.autoFade) return;
    _parts.autoFade->lock();
    _parts.autoFade->setFadeBeatDuration(beats->selectedTag().value_or(0));
    _parts.autoFade->unlock();
    _defaults.setFloat(float(beats->normalisedValue()), "autoFadeBeatDurationNormalised");
}

// --- The DJ software's faders, contours ---

void MixerPanels::onReverseMIDIFaderButton()
{
    const bool reverse = _defaults.boolForKey("reverseMIDIFader");
    if (_parts.frameLoop) _parts.frameLoop->settings().reverseXFader = reverse;
    if (!_parts.controls) return;
    _parts.controls->reverseXFader(reverse);
    _parts.controls->helperSyncControlDefinitionWithBooleanPreference(kMapCrossfaderReverse, "reverseMIDIFader", {});
}

void MixerPanels::onUseFaderExternalController()
{
    if (_parts.frameLoop) {
        FrameSettings& settings = _parts.frameLoop->settings();
        settings.useExternalControlCrossfader = _defaults.boolForKey(kExternalFaderPreferences[0]);
        settings.useExternalControlUpfader = _defaults.boolForKey(kExternalFaderPreferences[1]);
        settings.useExternalControlCuefader = _defaults.boolForKey(kExternalFaderPreferences[2]);
    }
    if (!_parts.controls) return;
    for (ControlEnum index = 0; index < 4; ++index)
        _parts.controls->helperSyncControlDefinitionWithBooleanPreference(kExtCrossfader + index,
                                                                          kExternalFaderPreferences[index], {});
}

void MixerPanels::onContourEnable()
{
    if (!_parts.contours) return;
    _parts.contours->setContourEnabled(_defaults.boolForKey("contourEnable"));
    if (_parts.controls)
        _parts.controls->helperSyncControlDefinitionWithBooleanPreference(kContourEnable, "contourEnable", {});
}

void MixerPanels::onContourCrossfader()
{
    if (!_parts.contours) return;
    _parts.contours->setContour(float(realPreference(_defaults, "contourX")), ContourManager::kCrossfaderContour);
    if (_parts.controls)
        _parts.controls->helperSyncControlDefinitionWithRangePreference(kCrossfaderContour, "contourX");
}

void MixerPanels::onContourUpfader()
{
    if (!_parts.contours) return;
    _parts.contours->setContour(float(realPreference(_defaults, "contourUp")), ContourManager::kUpfaderContour);
    if (_parts.controls) _parts.controls->helperSyncControlDefinitionWithRangePreference(kUpfaderContour, "contourUp");
}

void MixerPanels::onContourUseExternalController()
{
    if (!_parts.contours) return;
    _parts.contours->setUseExternalContourEnabled(_defaults.boolForKey("contourUseExt"));
    if (_parts.controls)
        _parts.controls->helperSyncControlDefinitionWithBooleanPreference(kExtContour, "contourUseExt", {});
}

// --- Start-up ---

void MixerPanels::applyStartupPreferences()
{
    // The controls start from the stored preferences; a link's control deciding at start would
    // reset every stored link to off.
    for (unsigned link = 0; link < 4; ++link) {
        const Link& l = kCrossfaderLinks[link];
        if (_parts.controls)
            _parts.controls->helperSyncControlDefinitionWithBooleanPreference(l.control, l.preference,
                                                                              stateSetter(crossfaderLinkButton(link)));
        _links[link] = _defaults.boolForKey(l.preference);
    }
    if (_parts.controls) {
        _parts.controls->helperSyncControlDefinitionWithBooleanPreference(kLinkUpFaderA, "linkUpfaderA", {});
        _parts.controls->helperSyncControlDefinitionWithBooleanPreference(kLinkUpFaderB, "linkUpfaderB", {});
    }
    publishCrossfaderLinks();
    onUpfaderLink(nullptr);
    onAutoFadeDurationChange();
    onAutoFadeUsesBeatDuration();
    onAutoFadeBeatDurationSelect();
    onReverseMIDIFaderButton();
    onUseFaderExternalController();
    onContourEnable();
    onContourCrossfader();
    onContourUpfader();
    onContourUseExternalController();
}

// --- The follow-up rows of the mixer ---

void MixerPanels::installFollowUpRows()
{
    ControlFollowUp& rows = _followUp;
    rows.setAction(kAutoFade, [this](const ControlDefinition&) { onAutoFade(); });
    // Rows that write the preferences file run after the control lock, so no frame waits for the disk.
    auto preferenceRow = [&rows](ControlEnum control, ControlFollowUp::Action action) {
        rows.setAction(control, std::move(action), ControlFollowUp::Timing::AfterLock);
    };
    preferenceRow(kCrossfaderLinks[0].control, [this](const ControlDefinition&) { onCrossfaderLink(0); });
    // The other three links flip their button first, as a click would.
    for (unsigned link = 1; link < 4; ++link)
        preferenceRow(kCrossfaderLinks[link].control, [this, link](const ControlDefinition&) {
            if (NSCustomButton* button = crossfaderLinkButton(link)) {
                button->setState(button->state() == 1 ? 0 : 1);
                onCrossfaderLink(link);
            }
        });
    preferenceRow(kAutoFadeDuration, [this](const ControlDefinition& control) {
        _defaults.setFloat(float(control._doubleValue), "autoFadeDurationNormalisedExponent");
        onAutoFadeDurationChange();
        if (NSCustomKnob* knob = _transition->autoFadeDuration())
            knob->setDoubleValue(ControlValue::sliderValue(knob->minValue(), knob->maxValue(), control));
    });
    preferenceRow(kAutoFadeBeatDuration, [this](const ControlDefinition& control) {
        if (NSCustomPopUpButton* beats = _transition->autoFadeBeatSelect()) {
            beats->setNormalisedValue(control._doubleValue);
            onAutoFadeBeatDurationSelect();
        }
    });
    preferenceRow(kLinkUpFaderA,
                  [this](const ControlDefinition&) { onUpfaderLink(_transition->linkUpfaderAButton()); });
    preferenceRow(kLinkUpFaderB,
                  [this](const ControlDefinition&) { onUpfaderLink(_transition->linkUpfaderBButton()); });

    for (unsigned deck = 0; deck < 2; ++deck) {
        const ControlEnum first = deck == 0 ? kTransportA : kTransportB;
        auto deckOf = [this, deck] { return _parts.decks ? _parts.decks->deck(deck) : nullptr; };
        TransportViewObject* view = _transports[deck].get();
        // Restart (under the control lock: the frame's lock is not taken here).
        rows.setAction(first, [deckOf](const ControlDefinition&) {
            if (Deck* d = deckOf()) d->restart();
        });
        auto follow = [](NSCustomButton* button, const ControlDefinition& control) {
            if (button) button->setState(control._boolValue ? 1 : 0);
        };
        rows.setAction(first + 1, [deckOf, view, follow](const ControlDefinition& control) {
            if (Deck* d = deckOf()) d->rewind(control._boolValue);
            follow(view->transportRewindButton(), control);
        });
        rows.setAction(first + 2, [deckOf, view, follow](const ControlDefinition& control) {
            if (Deck* d = deckOf()) d->play(control._boolValue, true);
            follow(view->transportPlayForwardButton(), control);
        });
        rows.setAction(first + 3, [deckOf, view, follow](const ControlDefinition& control) {
            if (Deck* d = deckOf()) d->play(control._boolValue, false);
            follow(view->transportPlayReverseButton(), control);
        });
        rows.setAction(first + 4, [deckOf, view, follow](const ControlDefinition& control) {
            if (Deck* d = deckOf()) d->fastForward(control._boolValue);
            follow(view->transportFastForwardButton(), control);
        });
        rows.setAction(first + 5, [deckOf, view](const ControlDefinition& control) {
            NSCustomKnob* knob = view->transportRateKnob();
            if (!knob) return;
            knob->setDoubleValue(ControlValue::sliderValue(knob->minValue(), knob->maxValue(), control));
            if (Deck* d = deckOf()) d->setPlayRate(std::pow(2.0, knob->doubleValue()));
        });
        rows.setAction(first + 6, [this, deck](const ControlDefinition&) { onEject(deck); });
        rows.setAction(kCaptureImageA + deck, [this, deck](const ControlDefinition&) { onCaptureImage(deck); });
    }

    auto toggle = [this](const char* preference, void (MixerPanels::*handler)()) {
        return [this, preference, handler](const ControlDefinition&) {
            _defaults.setBool(!_defaults.boolForKey(preference), preference);
            (this->*handler)();
        };
    };
    preferenceRow(kMapCrossfaderReverse, toggle("reverseMIDIFader", &MixerPanels::onReverseMIDIFaderButton));
    preferenceRow(kAutoFadeUseBeatDuration,
                  toggle("autofadeUsesBeatDuration", &MixerPanels::onAutoFadeUsesBeatDuration));
    for (ControlEnum index = 0; index < 4; ++index)
        preferenceRow(kExtCrossfader + index,
                      toggle(kExternalFaderPreferences[index], &MixerPanels::onUseFaderExternalController));
    preferenceRow(kExtContour, toggle("contourUseExt", &MixerPanels::onContourUseExternalController));
    preferenceRow(kContourEnable, toggle("contourEnable", &MixerPanels::onContourEnable));
    preferenceRow(kCrossfaderContour, [this](const ControlDefinition& control) {
        _defaults.setFloat(float(control._doubleValue), "contourX");
        onContourCrossfader();
    });
    preferenceRow(kUpfaderContour, [this](const ControlDefinition& control) {
        _defaults.setFloat(float(control._doubleValue), "contourUp");
        onContourUpfader();
    });

    for (int slot = 0; slot < MediaBank::kSlotCount; ++slot)
        rows.setAction(kLoad1 + ControlEnum(slot), [this, slot](const ControlDefinition&) {
            if (_parts.loadMediaBankSlot) _parts.loadMediaBankSlot(slot);
        });
}

}  // namespace prasket
