// FrameMixer: the mixer-state half of one output frame. From the display link's time stamps,
// the DJ software, the control table, the decks, the crossfader model and the effect and
// transition slots it works out the frame's clocks, each deck's media clock, the mix, the
// upfaders, the beats, the three effect slots and the transition, and hands them on as a
// MixerFrame to the render half (FrameLoop). It needs no GL and no event loop.
//
// Every outside input acts only when it changes: DJ faders are compared with the last raw value
// read, controls with the change stamp last taken over (_lastUpdateTime), so the interface, MIDI,
// the DJ software, presets and the auto-fade can each move a value in turn. An idle frame makes
// no deck-manager or slot updates.
//
// Threads: run() is called on the display-link thread only, inside the display lock. It takes,
// one at a time: the preset queue lock, the auto-fade lock, the control-table lock (the auto-fade
// lock nested inside it for the cut controls), the MIDI lock. The settings that the main thread
// writes are atomics in FrameSettings; _cdefXFader and _lastUpdateTime are read and written only
// under the control-table lock; _stayIndex, _randomBlendModeTag, _updateRandomTransitionUIElement
// and _presetTarget are atomics because the main-thread poll reads or writes them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/FrameServices.h"
#include "control/ControlDefinition.h"
#include "control/ControlKeyUtils.h"
#include "platform/DisplayLinkTimeStamp.h"

namespace prasket {

class AutoFadeController;
class ContourManager;
class ControlManager;
class DeckManager;

// Mixer settings from the preferences and the link buttons: written by the main thread, read
// once per frame.
struct FrameSettings {
    std::atomic<bool> useExternalControl{false};
    std::atomic<bool> useExternalControlCrossfader{false};
    std::atomic<bool> useExternalControlCuefader{false};
    std::atomic<bool> useExternalControlUpfader{false};
    std::atomic<bool> reverseXFader{false};
    std::atomic<double> externalXFaderCut{0.0};  // the XFaderCut preference x 0.25
    std::atomic<bool> linkXFader{false};
    std::atomic<bool> linkCueFader{false};
    std::atomic<bool> linkUpFaders{false};
    std::atomic<bool> linkUpfaderA{false};
    std::atomic<bool> linkUpfaderB{false};
    std::atomic<bool> autofadeUsingVelocity{false};
    std::atomic<bool> enableDelayCompensation{false};
    std::atomic<double> delayCompensation{0.0};  // milliseconds
    std::atomic<bool> useMIDIClock{false};
};

// The frame's two time bases and the stamps they came from.
struct FrameClock {
    double outputSeconds = 0.0;  // output stamp in seconds, 0 when invalid
    double lookAhead = 0.0;      // output - now, 0..0.5 s
    double frameTime = 0.0;      // seconds since the first frame; the renderer's time
    double secondsNow = 0.0;     // the program clock read before the display lock
    int64_t outputVideoTime = 0;
    int32_t videoTimeScale = 0;
    bool outputValid = false;
};

// One effect slot's values for the frame.
struct EffectSlotValues {
    uint8_t blendMode = 0;
    uint16_t effectTag = 0;
    float mix = 0.0f;
    float value1 = 0.0f;
    float value2 = 0.0f;
};

// The mixer state of one frame, as the render half takes it over.
struct MixerFrame {
    FrameClock clock;
    bool connected = false;
    std::array<bool, 2> follows{};
    std::array<double, 2> bpm{120.0, 120.0};
    std::array<double, 2> position{};
    std::array<double, 2> velocity{};
    std::array<double, 2> bassLevel{};
    std::array<double, 2> mediaTime{};
    std::array<float, 2> beat{};
    std::array<float, 2> gridPosition{};
    std::array<double, 2> upfader{1.0, 1.0};
    float mix = 0.0f;
    uint32_t transitionTag = 1;
    double transitionValue = 0.0;
    std::array<EffectSlotValues, 3> effectSlots{};  // deck A, deck B, output
    // The newest display-thread overlay presets: text, image, composition, video input.
    std::array<std::shared_ptr<Preset>, 4> overlayPresets;
};

// The mixer's collaborators; each may be null (not owned).
struct MixerParts {
    DeckManager* deckManager = nullptr;
    AutoFadeController* autoFadeController = nullptr;
    ContourManager* contourManager = nullptr;
    ControlManager* controlManager = nullptr;
    FrameServices services;
};

class FrameMixer {
public:
    // Control numbers the mixer reads.
    static constexpr ControlEnum kMixMode = 5, kTransitionO1Value1 = 6, kTransitionO1RefreshRandom = 7;
    static constexpr ControlEnum kLinkXFader = 1, kLinkCueFader = 2, kLinkUpFaderA = 15, kLinkUpFaderB = 16;
    static constexpr ControlEnum kCutToA = 11, kCutToB = 12, kUpFaderA = 13, kUpFaderB = 14;
    static constexpr ControlEnum kFXA1Select = 116, kFXB1Select = 123, kFXO1Select = 130;
    static constexpr ControlEnum kFXA1Value1 = 119, kFXB1Value1 = 126;
    static constexpr uint32_t kRandomTransition = 0xFFFF;

    explicit FrameMixer(FrameSettings& settings);

    void setParts(const MixerParts& parts) { _parts = parts; }
    const MixerParts& parts() const { return _parts; }
    // The program clock read for the MIDI clock; secondsNow unless replaced (tests).
    void setClock(std::function<double()> clock) { _clock = std::move(clock); }
    // The random generator of the random transition; ::random unless replaced (tests).
    void setRandom(std::function<long()> random) { _random = std::move(random); }

    // The whole mixer half of a frame. `sources` are deck A's and deck B's sources as the renderer
    // gets them (either may be null).
    void run(const platform::DisplayLinkTimeStamp& output, const platform::DisplayLinkTimeStamp& now, double secondsNow,
             const std::array<std::shared_ptr<MediaSource>, 2>& sources, MixerFrame& frame);

    // --- Operations of single steps, also used by the render half and the preset panel ---
    static FrameClock frameClock(const platform::DisplayLinkTimeStamp& output,
                                 const platform::DisplayLinkTimeStamp& now, double secondsNow, double& startTime);
    // Preset target 0..4 (5 and above: as 2) resolved against the mix: 0, 1 or 2.
    static uint32_t actualPresetTargetFor(uint32_t target, double mix);
    EffectSlot* FXManagerForTarget(uint32_t target, double mix) const;
    void updateForPresetFX(const PresetFX* preset, uint32_t target, float mix);
    // Deck 0's or 1's upfader through the upfader contour; 1.0 without a deck manager.
    double contourUpFader(unsigned deck) const;
    static void prepareSourceTime(MediaSource* source, double mediaTime, bool mediaTimeLogic, double systemTime,
                                  bool systemTimeLogic, double externalVelocity);

    // The main-thread poll's copy of the XFader control; call with the control-table lock held.
    void copyXFaderDefinition(const ControlDefinition& definition) { _cdefXFader = definition; }
    // At launch, right after the control table exists: the copy and its stamp as taken over.
    void initXFaderDefinition(const ControlDefinition& definition)
    {
        _cdefXFader = definition;
        _cdefUpdateFlag = definition._updateFlag;
    }
    // The change stamps taken over, for the interface's own follow-up; control-table lock held.
    std::array<double, kControlCount>& lastUpdateTime() { return _lastUpdateTime; }

    // State for the poll, tests and the render half.
    double mixAmount() const { return _mixAmount; }
    double externalXFaderPosition() const { return _externalXFaderPosition; }
    int holdIndex() const { return _holdIndex; }
    int cutIndex() const { return _cutIndex; }
    std::atomic<int>& stayIndex() { return _stayIndex; }
    uint32_t randomBlendModeTag() const { return _randomBlendModeTag.load(); }
    std::atomic<bool>& updateRandomTransitionUIElement() { return _updateRandomTransitionUIElement; }
    uint32_t presetTarget() const { return _presetTarget.load(); }
    double startTime() const { return _startTime; }
    void resetStartTime() { _startTime = -1.0; }

private:
    struct FramePresets {
        uint32_t panelTarget = 0;
        std::array<std::shared_ptr<PresetFX>, 4> fx;  // deck A, deck B, output, the panel's target
        std::shared_ptr<PresetTransition> transition;
    };

    void takeDisplayThreadPresets(FramePresets& presets, MixerFrame& frame);
    void readBeatLevels(MixerFrame& frame);
    void stepAutoFade();
    bool readExternalControl(const std::array<std::shared_ptr<MediaSource>, 2>& sources, MixerFrame& frame,
                             std::array<int64_t, 2>& deckClock);
    void readExternalFaders();
    void setSourceClocks(const std::array<std::shared_ptr<MediaSource>, 2>& sources,
                         const std::array<int64_t, 2>& deckClock, MixerFrame& frame);
    void takeOverControls(bool connected);
    void crossfaderToMix(MixerFrame& frame);
    void applyPresets(FramePresets& presets, float mix);
    void findBeats(const std::array<std::shared_ptr<MediaSource>, 2>& sources, MixerFrame& frame);
    void computeSlots(MixerFrame& frame);
    void holdAndCut(float mix);
    void autoFadeFromVelocities(const MixerFrame& frame);
    void drawRandomTransition(MixerFrame& frame);
    void cancelFade();
    double externalPositionForFader(double value) const;

    FrameSettings& _settings;
    MixerParts _parts;
    std::function<double()> _clock;
    std::function<long()> _random;

    double _startTime = -1.0;
    double _mixAmount = 0.0;
    double _externalXFaderPosition = 0.0;
    double _last_xfader_position = 0.5;
    double _last_cuefader_position = 0.5;
    double _last_upfader_A_position = 1.0;
    double _last_upfader_B_position = 1.0;
    double _lastUpFaderMixUpFaderA = 1.0;
    double _lastUpFaderMixUpFaderB = 1.0;
    double _lastUpFaderMixXFader = 1.0;
    bool _crossfaderChanged = false;  // within one frame
    ControlDefinition _cdefXFader{};
    double _cdefUpdateFlag = 0.0;
    std::array<double, kControlCount> _lastUpdateTime{};
    int _holdIndex = 0;
    int _cutIndex = 0;
    std::atomic<int> _stayIndex{0};
    std::atomic<uint32_t> _randomBlendModeTag{1};
    std::atomic<bool> _updateRandomTransitionUIElement{false};
    std::atomic<uint32_t> _presetTarget{0};
};

}  // namespace prasket
