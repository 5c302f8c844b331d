/*
 * Turns the clock stamps, DJ software, controls, presets and deck sources of one output frame into
 * a MixerFrame: times, mix, beats, effect values and transition. run is the driver and its order
 * matters, since later steps read what earlier ones put into the frame: velocities before
 * positions, the mix before presets, beats before effect slots. Fader positions and update flags
 * are remembered between frames, so a control acts when it moves and does not keep overriding the
 * others. The decks, effect slots, transition slot and auto fade are reached through _parts, and
 * absent ones are mostly skipped.
 */
#include "app/FrameMixer.h"

#include "core/BeatGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/AutoFadeController.h"
#include "core/Clock.h"
#include "app/ContourManager.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "control/ControlManager.h"
#include "media/MediaSource.h"
#include "media/TimeSource.h"
#include "render/TransitionUtils.h"

namespace prasket {

namespace {

// In seconds. A larger look-ahead is treated as a bad stamp and becomes 0; it is not cut down to
// this limit.
constexpr double kMaxLookAhead = 0.5;
constexpr double kMaxPositionVelocity = 2.0;  // a DJ position is moved to the output time at most this fast
constexpr double kAutoFadeVelocity = 0.05;    // below it a deck counts as stopped

// Places of the display-thread presets in MixerFrame::overlayPresets.
constexpr unsigned kTextOverlayPreset = 0, kImageOverlayPreset = 1, kCompositionOverlayPreset = 2,
                   kVideoInputOverlayPreset = 3;
// The place in FramePresets::fx for an effect preset whose target is above 2. Such a target names
// no slot directly and is resolved with the mix in applyPresets.
constexpr unsigned kPanelTargetPreset = 3;

// No source and no clock both give 0, so without DJ software an empty deck counts as stopped for
// the automatic fade.
double timeSourceVelocity(MediaSource* source)
{
    TimeSource* clock = source ? source->timeSource() : nullptr;
    return clock ? clock->velocity() : 0.0;
}

double timeSourceMediaTime(MediaSource* source)
{
    TimeSource* clock = source ? source->timeSource() : nullptr;
    return clock ? clock->mediaTime() : 0.0;
}

// A composition without supported inputs runs on its own clock; every other source follows.
bool followsExternalClock(MediaSource* source)
{
    // An empty deck counts as following, so its frame time is still taken from the DJ position.
    if (!source) return true;
    return !source->supportsInputs() || source->hasSupportedInputs();
}

}  // namespace

FrameMixer::FrameMixer(FrameSettings& settings)
    : _settings(settings), _clock([] { return secondsNow(); }), _random([] { return ::random(); })
{
}

// An output stamp without a valid time or scale gives 0 seconds and leaves the look-ahead at its
// default. A negative startTime means that no frame has set it yet; the caller's variable is
// filled in here and has to be kept for the next frame.
FrameClock FrameMixer::frameClock(const platform::DisplayLinkTimeStamp& output,
                                  const platform::DisplayLinkTimeStamp& now, double secondsNow, double& startTime)
{
    FrameClock clock;
    clock.secondsNow = secondsNow;
    clock.outputValid = output.videoTimeValid() && output.videoTimeScale != 0;
    clock.outputVideoTime = output.videoTime;
    clock.videoTimeScale = output.videoTimeScale;
    clock.outputSeconds = clock.outputValid ? double(output.videoTime) / output.videoTimeScale : 0.0;
    if (clock.outputValid && now.videoTimeValid() && now.videoTimeScale != 0) {
        // The difference is divided by the scale of now, so both stamps must count in the same
        // scale. With scale 600, output 6012 and now 6000 the look-ahead is 12 / 600 = 0.02 s.
        const double ahead = double(output.videoTime - now.videoTime) / now.videoTimeScale;
        clock.lookAhead = (ahead > kMaxLookAhead || ahead < 0.0) ? 0.0 : ahead;
    }
    if (startTime < 0.0) startTime = clock.outputSeconds;
    const double sinceStart = clock.outputSeconds - startTime;
    // If the output time has jumped back before the start, the plain output time is used: with
    // start 10, output 12.5 gives 2.5 and output 4 gives 4.
    clock.frameTime = sinceStart < 0.0 ? clock.outputSeconds : sinceStart;
    if (clock.frameTime < 0.0) clock.frameTime = 0.0;
    return clock;
}

void FrameMixer::run(const platform::DisplayLinkTimeStamp& output, const platform::DisplayLinkTimeStamp& now,
                     double secondsNow, const std::array<std::shared_ptr<MediaSource>, 2>& sources, MixerFrame& frame)
{
    // Starting from a fresh frame means that a step which returns early leaves default values, not
    // those of the frame before.
    frame = MixerFrame{};
    FramePresets presets;
    // The presets are taken now but applied after the mix is known, because the target chosen in
    // the panel can depend on which deck is on air.
    takeDisplayThreadPresets(presets, frame);
    double startTime = _startTime;
    frame.clock = frameClock(output, now, secondsNow, startTime);
    readBeatLevels(frame);
    stepAutoFade();
    // Both decks start with the output time; readExternalControl replaces it for a deck that
    // follows the DJ software.
    std::array<int64_t, 2> deckClock{frame.clock.outputVideoTime, frame.clock.outputVideoTime};
    // Cleared before readExternalControl and takeOverControls, which may both set it, and read
    // afterwards in crossfaderToMix.
    _crossfaderChanged = false;
    frame.connected = readExternalControl(sources, frame, deckClock);
    _startTime = startTime;
    setSourceClocks(sources, deckClock, frame);
    takeOverControls(frame.connected);
    // Has to come before crossfaderToMix, which may replace both values with 1.
    frame.upfader = {contourUpFader(0), contourUpFader(1)};
    crossfaderToMix(frame);

    float mix = 0.0f;
    if (DeckManager* decks = _parts.deckManager) {
        // Smoothing comes after the controls have set the mix, so a fader move counts in this
        // frame. Without a deck manager the mix starts as 0, the deck A end.
        decks->smoothMix();
        mix = float(decks->getSmoothedMix());
    }
    // The contour changes the frame's mix only; the deck manager keeps the value before the
    // contour.
    if (_parts.contourManager) mix = _parts.contourManager->contourFader(mix, ContourManager::kCrossfaderContour, 0);
    frame.mix = mix;

    presets.panelTarget = actualPresetTargetFor(presets.panelTarget, mix);
    _presetTarget.store(presets.panelTarget);
    applyPresets(presets, mix);
    findBeats(sources, frame);
    computeSlots(frame);
    // Read after applyPresets, so a transition preset shows in the same frame.
    // drawRandomTransition may still replace both values at the end.
    if (TransitionSlot* transition = _parts.services.transitionManager) {
        frame.transitionValue = transition->SAFEValue1();
        frame.transitionTag = transition->SAFESelectTag();
    }
    // autoFadeFromVelocities reads _holdIndex, so this step has to run first.
    holdAndCut(mix);
    autoFadeFromVelocities(frame);
    if (AutoFadeController* fade = _parts.autoFadeController) {
        fade->lock();
        fade->updateWithBPMA(frame.bpm[0], frame.bpm[1]);
        fade->unlock();
    }
    drawRandomTransition(frame);
}

// Only the newest preset of each place counts; a burst costs one application per place.
void FrameMixer::takeDisplayThreadPresets(FramePresets& presets, MixerFrame& frame)
{
    PresetQueue* queue = _parts.services.presetManager;
    if (!queue) return;
    queue->lockPresetQueue();
    // Read under the same lock as the presets, so the target matches the queue at the moment it is
    // emptied.
    presets.panelTarget = queue->presetFXTarget();
    while (std::shared_ptr<Preset> preset = queue->takeDisplayThreadPreset()) {
        switch (preset->presetKind()) {
            case Preset::Kind::Effect: {
                auto fx = std::dynamic_pointer_cast<PresetFX>(preset);
                if (!fx) break;
                const uint32_t target = fx->fxTarget();
                // Targets 0 to 2 have a place of their own and all higher ones share the fourth. A
                // preset for slot 1 and one for the panel's target can therefore both survive the
                // same frame.
                presets.fx[target <= 2 ? target : kPanelTargetPreset] = std::move(fx);
                break;
            }
            case Preset::Kind::Transition:
                presets.transition = std::dynamic_pointer_cast<PresetTransition>(preset);
                break;
            case Preset::Kind::TextOverlay:
                // Overlay presets are not applied by the mixer; they travel on in the frame.
                frame.overlayPresets[kTextOverlayPreset] = preset;
                break;
            case Preset::Kind::ImageOverlay:
                frame.overlayPresets[kImageOverlayPreset] = preset;
                break;
            case Preset::Kind::CompositionOverlay:
                frame.overlayPresets[kCompositionOverlayPreset] = preset;
                break;
            case Preset::Kind::VideoInputOverlay:
                frame.overlayPresets[kVideoInputOverlayPreset] = preset;
                break;
            // Taken off the queue and dropped, so that the loop can reach the end.
            case Preset::Kind::Other:
                break;
        }
    }
    queue->unlockPresetQueue();
}

void FrameMixer::readBeatLevels(MixerFrame& frame)
{
    BeatLevelSource* detector = _parts.services.beatDetector;
    if (!detector) return;
    // The detector is updated before its two levels are read, so both belong to this frame.
    detector->updateBeatLevels();
    frame.bassLevel = {detector->bassLevel(0), detector->bassLevel(1)};
}

// Runs before the controls are read: a fader move later in the same frame can cancel the fade and
// set the mix over this step's value.
void FrameMixer::stepAutoFade()
{
    DeckManager* decks = _parts.deckManager;
    AutoFadeController* fade = _parts.autoFadeController;
    if (!decks || !fade || !fade->fading()) return;
    fade->lock();
    const double crossfader = fade->fadeForFade(decks->getMix());
    fade->unlock();
    decks->setSmoothedMix(crossfader);
}

// Returns whether the DJ software is connected, even when the setting for using it is off. In that
// case it is still updated, and takeOverControls still reads its controls, but tempo, positions
// and faders are left alone.
bool FrameMixer::readExternalControl(const std::array<std::shared_ptr<MediaSource>, 2>& sources, MixerFrame& frame,
                                     std::array<int64_t, 2>& deckClock)
{
    ExternalControlInterface* dj = _parts.services.externalControl;
    const bool connected = dj && dj->isConnected(false);
    if (connected) dj->update();
    if (!connected || !_settings.useExternalControl.load()) return connected;

    for (unsigned deck = 0; deck < 2; ++deck) {
        frame.bpm[deck] = dj->BPM(deck);
        double position = dj->songPosition(deck);
        // The limit applies to the look-ahead alone; setSourceClocks stores the velocity
        // unlimited. A velocity of 5 with a look-ahead of 0.02 s moves the position by 2 * 0.02 =
        // 0.04 s, not 0.1 s.
        const double velocity = std::clamp(dj->songVelocity(deck), -kMaxPositionVelocity, kMaxPositionVelocity);
        position += velocity * frame.clock.lookAhead;
        frame.follows[deck] = followsExternalClock(sources[deck].get());
        // The position becomes a count in the output's time scale: 12.5 s at scale 600 gives 7500.
        // A position at or before the start, or an invalid stamp, gives 0. A deck that does not
        // follow keeps the output time.
        if (frame.follows[deck])
            deckClock[deck] = frame.clock.outputValid && position > 0.0
                                  ? int64_t(std::floor(position * frame.clock.videoTimeScale))
                                  : 0;
    }
    readExternalFaders();
    return connected;
}

double FrameMixer::externalPositionForFader(double value) const
{
    const double cut = _settings.externalXFaderCut.load();
    return std::min(1.0, std::max(0.0, value - cut) / (1.0 - 2.0 * cut));
}

// Called with the DJ software connected, so dj is not checked here.
void FrameMixer::readExternalFaders()
{
    ExternalControlInterface* dj = _parts.services.externalControl;
    DeckManager* decks = _parts.deckManager;
    if (dj->supportsControl(ExternalControlInterface::kCrossfader)) {
        const double value = dj->faderValue(0, ExternalControlInterface::kCrossfader);
        if (value != _last_xfader_position) {
            // Remembered even while the crossfader setting is off, so switching it on does not
            // make the mix jump to an old position; the next move counts.
            _last_xfader_position = value;
            if (_settings.useExternalControlCrossfader.load()) {
                _externalXFaderPosition =
                    externalPositionForFader(_settings.reverseXFader.load() ? 1.0 - value : value);
                _crossfaderChanged = true;
            }
        }
    }
    if (dj->supportsControl(ExternalControlInterface::kCueFader)) {
        const double value = dj->faderValue(0, ExternalControlInterface::kCueFader);
        if (_settings.useExternalControlCuefader.load() && _settings.linkCueFader.load() &&
            value != _last_cuefader_position && value != _mixAmount) {
            // The cue fader is the mix itself, without the cut or the reversal of the crossfader.
            // The fade is cancelled because it would otherwise overwrite the new mix on the next
            // frame.
            _last_cuefader_position = _mixAmount = value;
            if (decks) decks->setMix(value);
            cancelFade();
        }
    }
    // Both decks need an upfader of their own; with fewer than two neither is read.
    if (dj->numberOfSupportedControlInputs(ExternalControlInterface::kUpfader) >= 2 && decks &&
        _settings.useExternalControlUpfader.load()) {
        const bool linked[2] = {_settings.linkUpfaderA.load() || _settings.linkUpFaders.load(),
                                _settings.linkUpfaderB.load() || _settings.linkUpFaders.load()};
        double* last[2] = {&_last_upfader_A_position, &_last_upfader_B_position};
        for (unsigned deck = 0; deck < 2; ++deck) {
            const double value = dj->faderValue(deck, ExternalControlInterface::kUpfader);
            // The fader must have moved since it was last taken over, so an upfader changed
            // elsewhere in the program stays until the DJ's fader moves again.
            if (linked[deck] && value != *last[deck] && value != decks->getUpfader(deck)) {
                *last[deck] = value;
                decks->setUpfader(value, deck);
            }
        }
    }
    if (ContourManager* contours = _parts.contourManager) {
        if (dj->supportsControl(ExternalControlInterface::kCrossfaderContour))
            contours->setExternalControllerContour(
                float(dj->faderValue(0, ExternalControlInterface::kCrossfaderContour)),
                ContourManager::kCrossfaderContour, 0);
        if (dj->numberOfSupportedControlInputs(ExternalControlInterface::kUpfaderContour) >= 2)
            for (unsigned deck = 0; deck < 2; ++deck)
                contours->setExternalControllerContour(
                    float(dj->faderValue(deck, ExternalControlInterface::kUpfaderContour)),
                    ContourManager::kUpfaderContour, deck);
    }
}

// Needs frame.connected, the clock and the follow flags from the steps before. It fills in
// velocity first, then media time, then position.
void FrameMixer::setSourceClocks(const std::array<std::shared_ptr<MediaSource>, 2>& sources,
                                 const std::array<int64_t, 2>& deckClock, MixerFrame& frame)
{
    ExternalControlInterface* dj = _parts.services.externalControl;
    SamplerService* sampler = _parts.services.samplerManager;
    const bool external = frame.connected && _settings.useExternalControl.load();

    std::array<double, SamplerService::kNumChannels> samplerVelocity{};
    // Holding the references here keeps the sampler sources alive until their times have been set
    // below.
    std::array<std::shared_ptr<MediaSource>, SamplerService::kNumChannels> samplerSources;
    if (sampler)
        for (unsigned channel = 0; channel < SamplerService::kNumChannels; ++channel) {
            samplerSources[channel] = sampler->bufferedMediaSource(channel);
            samplerVelocity[channel] = timeSourceVelocity(samplerSources[channel].get());
        }
    for (unsigned deck = 0; deck < 2; ++deck)
        frame.velocity[deck] = external ? dj->songVelocity(deck) : timeSourceVelocity(sources[deck].get());

    // A stamp without a time scale has no seconds: such a clock stays at 0.
    const double scale = frame.clock.videoTimeScale;
    const bool compensate = _settings.enableDelayCompensation.load();
    // The setting is in milliseconds. The shift grows with the velocity: 40 ms at velocity 1 adds
    // 0.04 s, a stopped deck is not shifted, and a deck running backwards is moved back.
    const double delay = compensate ? _settings.delayCompensation.load() * 0.001 : 0.0;
    for (unsigned deck = 0; deck < 2; ++deck) {
        frame.mediaTime[deck] = scale != 0.0 ? double(deckClock[deck]) / scale : 0.0;
        frame.mediaTime[deck] += frame.velocity[deck] * delay;
        prepareSourceTime(sources[deck].get(), frame.mediaTime[deck], frame.follows[deck], frame.clock.outputSeconds,
                          false, frame.velocity[deck]);
    }
    // Samples run on the time since the first frame and never follow the DJ software's clock.
    for (unsigned channel = 0; channel < SamplerService::kNumChannels; ++channel)
        prepareSourceTime(samplerSources[channel].get(), frame.clock.frameTime + samplerVelocity[channel] * delay,
                          false, frame.clock.outputSeconds, false, samplerVelocity[channel]);

    // Read after prepareSourceTime, so a deck on its own clock is asked once it has this frame's
    // time.
    for (unsigned deck = 0; deck < 2; ++deck)
        frame.position[deck] =
            external ? dj->songPosition(deck) + frame.velocity[deck] * delay : timeSourceMediaTime(sources[deck].get());
}

void FrameMixer::takeOverControls(bool connected)
{
    ControlManager* controls = _parts.controlManager;
    if (!controls) return;
    // Held to the end of the method, so all controls are read from one state. There is no return
    // in between, and one added later would have to unlock first.
    controls->lockControlDefinitions();
    if (connected) {
        // The DJ values go into the definitions first, so the slot loops below see them in this
        // frame. connected implies that the DJ interface exists.
        static constexpr std::pair<ControlEnum, unsigned> kDJControls[] = {
            {kMixMode, 32},    {kLinkXFader, 8},  {kLinkCueFader, 9}, {kLinkUpFaderA, 6}, {kLinkUpFaderB, 11},
            {kFXA1Select, 29}, {kFXA1Value1, 28}, {kFXB1Select, 31},  {kFXB1Value1, 30}};
        for (const auto& [control, djControl] : kDJControls)
            _parts.services.externalControl->updateControlDefinition(controls->controlDefinition(control), djControl);
    }
    // A flag higher than the last one seen marks a new move. This comes after readExternalFaders,
    // so this control wins when both crossfaders move in one frame.
    if (_cdefXFader._updateFlag > _cdefUpdateFlag) {
        _externalXFaderPosition = externalPositionForFader(_cdefXFader._doubleValue);
        _cdefUpdateFlag = _cdefXFader._updateFlag;
        _crossfaderChanged = true;
    }
    DeckManager* decks = _parts.deckManager;
    const bool linked[2] = {_settings.linkUpfaderA.load() || _settings.linkUpFaders.load(),
                            _settings.linkUpfaderB.load() || _settings.linkUpFaders.load()};
    for (unsigned deck = 0; deck < 2; ++deck) {
        const ControlEnum control = deck == 0 ? kUpFaderA : kUpFaderB;
        const ControlDefinition* upfader = controls->controlDefinition(control);
        if (!upfader || upfader->_updateFlag <= _lastUpdateTime[control]) continue;
        if (linked[deck] && decks) decks->setUpfader(upfader->_doubleValue, deck);
        // Recorded for an unlinked deck too, so linking it later does not replay an old move.
        _lastUpdateTime[control] = upfader->_updateFlag;
    }
    // If both cuts are new in the same frame, deck B wins because it is handled last.
    for (const ControlEnum control : {kCutToA, kCutToB}) {
        const ControlDefinition* cut = controls->controlDefinition(control);
        if (!cut || cut->_updateFlag <= _lastUpdateTime[control]) continue;
        _mixAmount = control == kCutToA ? 0.0 : 1.0;
        if (decks) decks->setSmoothedMix(_mixAmount);
        _lastUpdateTime[control] = cut->_updateFlag;
        cancelFade();
    }
    // Pairs of the slot's own control number and the offset from the slot's select control.
    // Numbers 1 and 2 are crossed: slot control 2 of the first slot is kFXA1Select + 1. The seven
    // values after each base must therefore stay consecutive and in the same order in all three
    // groups.
    static constexpr std::pair<unsigned, unsigned> kSlotControls[] = {{0, 0}, {2, 1}, {1, 2}, {3, 3},
                                                                      {4, 4}, {5, 5}, {6, 6}};
    static constexpr ControlEnum kSlotBase[] = {kFXA1Select, kFXB1Select, kFXO1Select};
    for (unsigned slot = 0; slot < 3; ++slot) {
        EffectSlot* fx = _parts.services.fxManagers[slot];
        if (!fx) continue;
        for (const auto& [slotControl, offset] : kSlotControls) {
            const ControlEnum control = kSlotBase[slot] + offset;
            fx->SAFEUpdateControl(slotControl, controls->controlDefinition(control), &_lastUpdateTime[control]);
        }
    }
    if (TransitionSlot* transition = _parts.services.transitionManager) {
        // The place in this array is the transition slot's control number, so the order must not
        // change.
        const ControlEnum transitionControls[] = {kMixMode, kTransitionO1Value1, kTransitionO1RefreshRandom};
        for (unsigned slotControl = 0; slotControl < 3; ++slotControl) {
            const ControlEnum control = transitionControls[slotControl];
            transition->SAFEUpdateControl(slotControl, controls->controlDefinition(control), &_lastUpdateTime[control]);
        }
    }
    controls->unlockControlDefinitions();
}

void FrameMixer::crossfaderToMix(MixerFrame& frame)
{
    AutoFadeController* fade = _parts.autoFadeController;
    DeckManager* decks = _parts.deckManager;
    // When the crossfader drives the automatic fade, the fade controller alone gets its position,
    // and the two link rules below are skipped.
    if (fade && fade->fadeUsingCrossfader()) {
        fade->lock();
        fade->updateWithCrossfader(_externalXFaderPosition);
        fade->unlock();
        return;
    }
    // A crossfader move that leaves the mix where it is does not stand in for the upfader rule.
    if (_settings.linkXFader.load() && _crossfaderChanged && _mixAmount != _externalXFaderPosition) {
        _mixAmount = _externalXFaderPosition;
        if (decks) decks->setMix(_mixAmount);
        cancelFade();
        return;
    }
    if (!_settings.linkUpFaders.load()) return;
    const float a = float(contourUpFader(0)), b = float(contourUpFader(1));
    // Worked out again only after a fader has moved, so a mix set by a cut or the cue fader stays
    // until then.
    if (a != _lastUpFaderMixUpFaderA || b != _lastUpFaderMixUpFaderB ||
        _externalXFaderPosition != _lastUpFaderMixXFader) {
        _lastUpFaderMixUpFaderA = a;
        _lastUpFaderMixUpFaderB = b;
        _lastUpFaderMixXFader = _externalXFaderPosition;
        double target;
        // A crossfader at either end decides alone. Otherwise the upfaders share the mix: a = 1
        // and b = 0.25 give 0.25 / 1.25 = 0.2, and two closed upfaders give the middle, 0.5.
        if (_externalXFaderPosition == 0.0 || _externalXFaderPosition == 1.0)
            target = _externalXFaderPosition;
        else if (a + b > 0.0f)
            target = b / (a + b);
        else
            target = a + b < 0.0f ? 0.0 : 0.5;
        if (target != _mixAmount) {
            _mixAmount = target;
            if (decks) decks->setMix(_mixAmount);
            cancelFade();
        }
    }
    frame.upfader = {1.0, 1.0};  // the upfaders act through the mix only
}

void FrameMixer::applyPresets(FramePresets& presets, float mix)
{
    // The panel's preset goes first, so a preset addressed to the same slot by number is applied
    // over it.
    if (presets.fx[kPanelTargetPreset])
        updateForPresetFX(presets.fx[kPanelTargetPreset].get(), presets.panelTarget, mix);
    for (unsigned place = 0; place < 3; ++place)
        if (presets.fx[place]) updateForPresetFX(presets.fx[place].get(), presets.fx[place]->fxTarget(), mix);
    if (presets.transition && _parts.services.transitionManager) {
        TransitionSlot* transition = _parts.services.transitionManager;
        transition->SAFEUpdateSelect(
            TransitionUtils::sharedTransitionUtils().getTagForTitle(presets.transition->transitionID()));
        transition->SAFEUpdateValue1(presets.transition->transitionParameter());
    }
}

// An empty deck has beat 0. Otherwise the DJ software is asked if it supports beats for the deck,
// and then the source itself. Position and tempo must already be in the frame.
void FrameMixer::findBeats(const std::array<std::shared_ptr<MediaSource>, 2>& sources, MixerFrame& frame)
{
    ExternalControlInterface* dj = _parts.services.externalControl;
    for (unsigned deck = 0; deck < 2; ++deck) {
        MediaSource* source = sources[deck].get();
        if (!source)
            frame.beat[deck] = 0.0f;
        else if (dj && dj->supportsBeat(deck))
            frame.beat[deck] = dj->beatForTime(float(frame.position[deck]), float(frame.bpm[deck]), deck);
        else
            frame.beat[deck] = source->beat(float(frame.bpm[deck]));
        frame.gridPosition[deck] = BeatGrid::calculateBeat(frame.beat[deck], 1.0f);
    }
    // The MIDI clock replaces the beat of both decks, even of an empty one.
    if (_settings.useMIDIClock.load() && _parts.services.midiClock) {
        MIDIClockSource* midi = _parts.services.midiClock;
        midi->lock();
        const float clockBeat = float(midi->beat(_clock()));
        midi->unlock();
        frame.beat = {clockBeat, clockBeat};
        const float grid = BeatGrid::calculateBeat(clockBeat, 1.0f);
        frame.gridPosition = {grid, grid};
    }
    // Done last, so the decks are given the beat after a possible MIDI override.
    if (DeckManager* decks = _parts.deckManager)
        for (unsigned deck = 0; deck < 2; ++deck)
            if (Deck* target = decks->deck(deck)) target->setBeat(frame.beat[deck]);
}

void FrameMixer::computeSlots(MixerFrame& frame)
{
    for (unsigned slot = 0; slot < 3; ++slot) {
        EffectSlot* fx = _parts.services.fxManagers[slot];
        if (!fx) continue;
        EffectSlotValues& values = frame.effectSlots[slot];
        values.blendMode = fx->SAFEBlendMode();
        values.effectTag = fx->SAFESelectTag();
        values.mix = float(fx->SAFEMix());
        // The variables are handed over before the two values are calculated from the slot. The
        // last one is deck A's share of the mix: a mix of 0.25 is passed as 0.75.
        fx->SAFESetControlVariables(frame.position[0], frame.position[1], frame.velocity[0], frame.velocity[1],
                                    frame.bassLevel[0], frame.bassLevel[1], frame.gridPosition[0],
                                    frame.gridPosition[1], 1.0 - frame.mix);
        values.value1 = float(fx->SAFECalculateValue1());
        values.value2 = float(fx->SAFECalculateValue2());
    }
}

// The Hold transition keeps the deck whose end the crossfader last touched; the Cut transition
// cuts to the other deck as soon as the crossfader leaves an end.
void FrameMixer::holdAndCut(float mix)
{
    if (mix == 0.0f) _holdIndex = 0;
    if (mix == 1.0f) {
        _holdIndex = 1;
        _cutIndex = 1;
        return;
    }
    // Traced: mix 0 gives cut 0, 0.01 gives 1, and 1 gives hold 1 and cut 1. Moving back to 0.99
    // keeps hold 1 and gives cut 0, until 0 is reached and hold becomes 0 again.
    _cutIndex = _holdIndex == 0 ? (mix != 0.0f ? 1 : 0) : 0;
}

void FrameMixer::autoFadeFromVelocities(const MixerFrame& frame)
{
    AutoFadeController* fade = _parts.autoFadeController;
    if (!_settings.autofadeUsingVelocity.load() || !fade) return;
    // A deck running backwards has a negative velocity and so counts as stopped here. A fade that
    // is already running is not started again.
    const double a = frame.velocity[0], b = frame.velocity[1];
    const bool atDeckAEnd = _holdIndex == 0 && frame.mix != 1.0f;
    if (a <= kAutoFadeVelocity && b >= kAutoFadeVelocity && atDeckAEnd && !fade->fading()) {
        fade->lock();
        fade->beginFade(false);  // towards deck B
        fade->unlock();
    }
    if (b <= kAutoFadeVelocity && a >= kAutoFadeVelocity && _holdIndex == 1 && !fade->fading()) {
        fade->lock();
        fade->beginFade(true);
        fade->unlock();
    }
}

void FrameMixer::drawRandomTransition(MixerFrame& frame)
{
    TransitionSlot* transition = _parts.services.transitionManager;
    if (transition && transition->SAFEShouldUpdateRandomTransition()) {
        RandomTransitionChoice* choice = _parts.services.randomTransitions;
        // No service and an empty list differ: without the service the last drawn tag stays, while
        // an empty list selects the Dissolve.
        const auto tags = choice ? choice->randomBlendTagArray() : std::nullopt;
        if (tags && !tags->empty()) {
            // The remainder keeps the index inside the list: with 5 tags a draw of 12 takes index
            // 2.
            const uint32_t tag = (*tags)[size_t(_random()) % tags->size()];
            _randomBlendModeTag.store(tag);
            choice->randomBlendTagSelected(tag);
        } else if (tags) {
            _randomBlendModeTag.store(1);  // Dissolve
        }
        // Cleared whatever came of the draw, so one request, such as the one takeMediaSource makes
        // on a load, draws once and not on each frame.
        transition->setUpdateRandomTransition(false);
        _updateRandomTransitionUIElement.store(true);
    }
    // The drawn tag stands in for the random one until the next draw. The value is read again
    // because the one in the frame was read before the tag was replaced.
    if (frame.transitionTag == kRandomTransition) {
        frame.transitionTag = _randomBlendModeTag.load();
        if (transition) frame.transitionValue = transition->SAFEValue1ForTransition(frame.transitionTag);
    }
}

void FrameMixer::cancelFade()
{
    // Takes the fade's lock itself, so callers come here without holding it.
    if (AutoFadeController* fade = _parts.autoFadeController) {
        fade->lock();
        fade->cancelFade();
        fade->unlock();
    }
}

// --- Single-step operations ---

uint32_t FrameMixer::actualPresetTargetFor(uint32_t target, double mix)
{
    // 0 to 2 are slot numbers already. 3 means the deck off air and 4 the one on air: at mix 0,
    // where deck A is on air, 3 gives 1 and 4 gives 0. Between the ends both decks are on air, and
    // both targets give slot 2.
    if (target <= 2) return target;
    if (target > 4) return 2;
    const bool offAir = target == 3;
    if (mix == 0.0) return offAir ? 1 : 0;
    if (mix == 1.0) return offAir ? 0 : 1;
    return 2;
}

EffectSlot* FrameMixer::FXManagerForTarget(uint32_t target, double mix) const
{
    const uint32_t slot = target > 4 ? 0 : actualPresetTargetFor(target, mix);
    return _parts.services.fxManagers[slot];
}

void FrameMixer::updateForPresetFX(const PresetFX* preset, uint32_t target, float mix)
{
    if (!preset) return;
    EffectSlot* slot = FXManagerForTarget(target, mix);
    if (!slot) return;
    // The default object stands in when there is no service, so the name lookups below need no
    // check.
    EffectPresetServices fallback;
    EffectPresetServices& names = _parts.services.effectPresets ? *_parts.services.effectPresets : fallback;
    slot->SAFEUpdateSelect(names.effectTagForTitle(preset->fxID()));
    slot->SAFEUpdateMix(preset->fxMix());
    slot->SAFEUpdateBlendMode(names.blendModeForString(preset->fxBlendModeID()));
    for (unsigned value = 0; value < 2; ++value) {
        // The control type is translated for the slot's deck, so one preset can be used on
        // different slots.
        const uint32_t control = names.fxControlTypeForDeck(preset->fxControl(value), slot->deckIndex());
        value == 0 ? slot->SAFEUpdateControl1(control) : slot->SAFEUpdateControl2(control);
        // A control that uses a mapping gets the preset's mapping and any other its value; the one
        // not used keeps what the slot had.
        if (names.fxControlTypeUsesMapping(preset->fxControl(value)))
            value == 0 ? slot->SAFEUpdateMapping1(preset->fxMapping(0))
                       : slot->SAFEUpdateMapping2(preset->fxMapping(1));
        else
            value == 0 ? slot->SAFEUpdateValue1(preset->fxValue(0)) : slot->SAFEUpdateValue2(preset->fxValue(1));
    }
}

// Without a deck manager the upfader counts as fully open. run and crossfaderToMix both read it
// here, so they see the same curve.
double FrameMixer::contourUpFader(unsigned deck) const
{
    if (!_parts.deckManager) return 1.0;
    const double value = _parts.deckManager->getUpfader(deck);
    if (!_parts.contourManager) return value;
    return _parts.contourManager->contourFader(float(value), ContourManager::kUpfaderContour, deck);
}

void FrameMixer::prepareSourceTime(MediaSource* source, double mediaTime, bool mediaTimeLogic, double systemTime,
                                   bool systemTimeLogic, double externalVelocity)
{
    // Empty decks and sampler channels are passed in as null by setSourceClocks and are skipped
    // here.
    if (!source) return;
    source->setMediaTime(mediaTime, mediaTimeLogic ? kTimeLogicAbsolute : kTimeLogicRelative, systemTime,
                         systemTimeLogic ? kTimeLogicAbsolute : kTimeLogicRelative, externalVelocity);
}

}  // namespace prasket
