// The frame loop's view of the subsystems it drives but does not own: the DJ-software link and
// its beat information, the effect and transition slots, the display-thread preset queue, the
// MIDI clock, the sampler, the FX sequencer and mixer FX, the overlays, the recorder, the
// output plug-in and the previews. Each is a narrow abstract class with the operations the
// frame loop calls; every operation has the answer of a subsystem that is "not connected" or
// has "nothing to do", so a subsystem that does not exist yet is either a null pointer (the
// frame skips it) or one of these classes as it stands.
//
// Threads: the frame loop calls all of these on the display-link thread while it holds the
// display lock; the media hand-over calls the effect slots' per-media settings and the
// transition request on the main thread. Operations whose names begin with SAFE take the
// implementing object's own lock; lock()/unlock() pairs bracket what the frame loop reads
// under that subsystem's lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/Geometry.h"

namespace prasket {

struct ControlDefinition;
class MediaSource;
class OpenGLRenderer;
class RenderAttributes;
class RenderOverlayRenderer;
class RendererAdvancedOutput;
class RenderSampleChannelAttributes;
class TimedEvent;
class BorderFillAttributes;
class QuartzCompositionOverlayAttributes;
struct PIPVideoInputData;
struct RenderEffectAttributes;

// The DJ-software link. Fader kinds of faderValue/supportsControl: 0 crossfader, 1 cue fader,
// 2 upfaders (deck 0 A, 1 B), 3 crossfader contour, 4 upfader contours.
class ExternalControlInterface {
public:
    enum Fader : unsigned { kCrossfader = 0, kCueFader = 1, kUpfader = 2, kCrossfaderContour = 3, kUpfaderContour = 4 };

    virtual ~ExternalControlInterface() = default;
    virtual bool isConnected(bool /*check*/) { return false; }
    virtual void update() {}
    virtual double BPM(unsigned /*deck*/) { return 120.0; }
    virtual double songPosition(unsigned /*deck*/) { return 0.0; }
    virtual double songVelocity(unsigned /*deck*/) { return 0.0; }
    virtual bool supportsControl(unsigned /*fader*/) { return false; }
    virtual int numberOfSupportedControlInputs(unsigned /*fader*/) { return 0; }
    virtual double faderValue(unsigned /*deck*/, unsigned /*fader*/) { return 0.0; }
    // Writes the DJ software's value of its control `djControl` into `definition` when newer.
    virtual void updateControlDefinition(ControlDefinition* /*definition*/, unsigned /*djControl*/) {}
    virtual bool supportsBeat(unsigned /*deck*/) { return false; }
    virtual float beatForTime(float /*time*/, float /*bpm*/, unsigned /*deck*/) { return 0.0f; }
    // Negative when there is no level.
    virtual double outputLevel(unsigned /*deck*/) { return -10000.0; }
    virtual double FFTBin(unsigned /*bin*/, unsigned /*deck*/) { return 0.0; }
};

// The beat detector's per-deck bass levels.
class BeatLevelSource {
public:
    virtual ~BeatLevelSource() = default;
    virtual void updateBeatLevels() {}
    virtual double bassLevel(unsigned /*deck*/) { return 0.0; }
};

// The MIDI clock reader, read under the MIDI lock.
class MIDIClockSource {
public:
    virtual ~MIDIClockSource() = default;
    virtual void lock() {}
    virtual void unlock() {}
    // The beat at the program-clock time `seconds`.
    virtual double beat(double /*seconds*/) { return 0.0; }
};

// One effect slot (deck A, deck B or the output). Slot controls of SAFEUpdateControl: 0 select,
// 1 blend mode, 2 mix, 3 value 1, 4 value-1 control source, 5 value 2, 6 value-2 control source;
// the slot acts only when the definition's change stamp is later than *lastUpdate, and then
// stores that stamp there.
class EffectSlot {
public:
    virtual ~EffectSlot() = default;
    virtual unsigned deckIndex() const { return 0; }
    virtual void SAFEUpdateControl(unsigned /*slotControl*/, const ControlDefinition* /*definition*/,
                                   double* /*lastUpdate*/)
    {
    }
    virtual uint8_t SAFEBlendMode() { return 0; }
    virtual uint16_t SAFESelectTag() { return 0; }
    virtual double SAFEMix() { return 0.0; }
    virtual void SAFESetControlVariables(double /*positionA*/, double /*positionB*/, double /*velocityA*/,
                                         double /*velocityB*/, double /*bassLevelA*/, double /*bassLevelB*/,
                                         double /*gridPositionA*/, double /*gridPositionB*/, double /*mixAB*/)
    {
    }
    virtual double SAFECalculateValue1() { return 0.0; }
    virtual double SAFECalculateValue2() { return 0.0; }

    // Effect presets.
    virtual void SAFEUpdateSelect(uint32_t /*tag*/) {}
    virtual void SAFEUpdateMix(double /*mix*/) {}
    virtual void SAFEUpdateBlendMode(uint32_t /*blendMode*/) {}
    virtual void SAFEUpdateControl1(uint32_t /*controlType*/) {}
    virtual void SAFEUpdateControl2(uint32_t /*controlType*/) {}
    virtual void SAFEUpdateMapping1(const std::array<float, 4>& /*range*/) {}
    virtual void SAFEUpdateMapping2(const std::array<float, 4>& /*range*/) {}
    virtual void SAFEUpdateValue1(double /*value*/) {}
    virtual void SAFEUpdateValue2(double /*value*/) {}

    // Per-media settings (main thread, outside the display lock).
    virtual void writeEffectSettingFor(const std::string& /*mediaPath*/) {}
    virtual void readEffectSettingFor(const std::string& /*mediaPath*/) {}
    virtual void copyFromFXManager(EffectSlot& /*other*/) {}
};

// The effect subsystem's registries that an effect preset is translated through.
class EffectPresetServices {
public:
    virtual ~EffectPresetServices() = default;
    virtual uint32_t effectTagForTitle(const std::string& /*title*/) { return 0; }
    virtual uint32_t blendModeForString(const std::string& /*name*/) { return 0; }
    virtual uint32_t fxControlTypeForDeck(uint32_t /*type*/, unsigned /*deck*/) { return 0; }
    virtual bool fxControlTypeUsesMapping(uint32_t /*type*/) { return false; }
};

// The transition slot. Slot controls: 0 select, 1 value 1, 2 refresh random.
class TransitionSlot {
public:
    virtual ~TransitionSlot() = default;
    virtual void SAFEUpdateControl(unsigned /*slotControl*/, const ControlDefinition* /*definition*/,
                                   double* /*lastUpdate*/)
    {
    }
    virtual void SAFEUpdateSelect(uint32_t /*tag*/) {}
    virtual void SAFEUpdateValue1(double /*value*/) {}
    virtual double SAFEValue1() { return 0.0; }
    virtual uint32_t SAFESelectTag() { return 1; }
    virtual bool SAFEShouldUpdateRandomTransition() { return false; }
    virtual void setUpdateRandomTransition(bool /*update*/) {}
    virtual double SAFEValue1ForTransition(uint32_t /*tag*/) { return 0.0; }
};

// The transitions enabled for random choice (the preferences' table) and its display.
class RandomTransitionChoice {
public:
    virtual ~RandomTransitionChoice() = default;
    // None when the table does not exist.
    virtual std::optional<std::vector<uint32_t>> randomBlendTagArray() { return std::nullopt; }
    virtual void randomBlendTagSelected(uint32_t /*tag*/) {}
};

// A triggered preset as the frame loop sorts it; the presets subsystem derives its kinds.
class Preset {
public:
    enum class Kind { Effect, Transition, TextOverlay, ImageOverlay, CompositionOverlay, VideoInputOverlay, Other };
    virtual ~Preset() = default;
    virtual Kind presetKind() const = 0;
};

class PresetFX : public Preset {
public:
    Kind presetKind() const override { return Kind::Effect; }
    // 0 deck A, 1 deck B, 2 output, any other value: the preset panel's target.
    virtual uint32_t fxTarget() const = 0;
    virtual std::string fxID() const = 0;
    virtual double fxMix() const = 0;
    virtual std::string fxBlendModeID() const = 0;
    virtual uint32_t fxControl(unsigned index) const = 0;
    virtual double fxValue(unsigned index) const = 0;
    virtual std::array<float, 4> fxMapping(unsigned index) const = 0;
};

class PresetTransition : public Preset {
public:
    Kind presetKind() const override { return Kind::Transition; }
    virtual std::string transitionID() const = 0;
    virtual double transitionParameter() const = 0;
};

// The display-thread end of the preset queue.
class PresetQueue {
public:
    virtual ~PresetQueue() = default;
    virtual void lockPresetQueue() {}
    virtual void unlockPresetQueue() {}
    // 0 deck A, 1 deck B, 2 output, 3 the deck off air, 4 the deck on air.
    virtual uint32_t presetFXTarget() { return 0; }
    // The oldest queued preset, removed from the queue; null when empty.
    virtual std::shared_ptr<Preset> takeDisplayThreadPreset() { return nullptr; }
};

// The sampler as the frame loop sees it.
class SamplerService {
public:
    static constexpr unsigned kNumChannels = 8;

    virtual ~SamplerService() = default;
    virtual std::shared_ptr<MediaSource> bufferedMediaSource(unsigned /*channel*/) { return nullptr; }
    virtual void setBufferedMediaSource(std::shared_ptr<MediaSource> /*source*/, unsigned /*channel*/) {}
    virtual std::shared_ptr<MediaSource> channelMediaSource(unsigned /*channel*/) { return nullptr; }
    virtual std::optional<std::string> channelMediaPath(unsigned /*channel*/) { return std::nullopt; }
    virtual bool channelExists(unsigned /*channel*/) { return false; }
    virtual bool isPlaying(unsigned /*channel*/) { return false; }
    virtual void lockSamplerManager() {}
    virtual void unlockSamplerManager() {}
    virtual double mix() { return 0.0; }
    virtual int32_t samplerOutputChannel() { return 2; }
    virtual void setBeat(double /*beat*/) {}
    virtual void setBPM(double /*bpm*/) {}
    virtual void fillRenderSampleChannelAttributes(RenderSampleChannelAttributes* /*record*/, unsigned /*channel*/) {}
    virtual void updatePlayState(unsigned /*channel*/) {}
    // Display-thread loads of the channels.
    virtual bool isLoadedInDisplayThread(unsigned /*channel*/) { return false; }
    virtual bool needsDisplayThreadLoad(unsigned /*channel*/) { return false; }
    virtual void doDisplayThreadLoad(unsigned /*channel*/) {}
};

// The FX sequencer's eight rows and the mixer FX's ten slots per deck.
class FXSequencerService {
public:
    virtual ~FXSequencerService() = default;
    virtual void lockSequencer() {}
    virtual void unlockSequencer() {}
    virtual void updateWithBeat(double /*beat*/, double /*time*/) {}
    virtual void fillEffectAttributes(RenderEffectAttributes* /*rows*/, float* /*sequencerMix*/) {}
};

class MixerFXService {
public:
    virtual ~MixerFXService() = default;
    virtual void lockMixerFX() {}
    virtual void unlockMixerFX() {}
    virtual void updateWithBeat(double /*beat*/, unsigned /*channel*/) {}
    virtual void fillEffectAttributes(RenderEffectAttributes* /*slots*/, unsigned /*arraySize*/, unsigned /*channel*/)
    {
    }
};

// The overlays of one frame, taken from the overlays window: the snapshots the recorder gets,
// the border fill and picture-in-picture the renderer gets, and the overlay renderer itself.
struct OverlayFrame {
    std::vector<std::shared_ptr<TimedEvent>> recordedSnapshots;  // in the recorder's order
    bool wantsRecordedSnapshots = false;  // a recording runs: fill recordedSnapshots with what changed
    bool recordingStarts = false;         // this frame is a recording's first: hand everything
    std::shared_ptr<const BorderFillAttributes> borderFill;
    const QuartzCompositionOverlayAttributes* compositionAttributes = nullptr;  // valid for the frame
    PIPVideoInputData* pip = nullptr;  // owned by the overlays, valid for the frame
    std::shared_ptr<RenderOverlayRenderer> overlayRenderer;
};

class OverlayService {
public:
    virtual ~OverlayService() = default;
    // Applies this frame's display-thread overlay presets (each may be null) and fills `frame`.
    virtual void takeOverlayState(const std::array<std::shared_ptr<Preset>, 4>& /*presets*/, Size /*pipelineSize*/,
                                  OverlayFrame& /*frame*/)
    {
    }
    // The composition overlay's source, for its composition inputs; null without one.
    virtual std::shared_ptr<MediaSource> compositionOverlay() { return nullptr; }
};

// The recorder's session header and queue.
struct RecordingSessionHeader {
    uint32_t numChannels = 2;
    uint32_t numSampleChannels = 8;
    uint32_t width = 0;
    uint32_t height = 0;
    double audioOffset = 0.0;
    int32_t scalingMethod = 0;
};

class RecorderService {
public:
    virtual ~RecorderService() = default;
    virtual bool isRecording() { return false; }
    virtual void lock() {}
    virtual void unlock() {}
    // Whether a recorder exists (asked under the lock).
    virtual bool hasOutputDataRecorder() { return false; }
    virtual bool needsSessionHeader() { return false; }
    virtual void addSessionHeader(const RecordingSessionHeader& /*header*/) {}
    // The recorder keeps its own references to what it queues.
    virtual void addObjectToQueue(std::shared_ptr<RenderAttributes> /*attributes*/) {}
    virtual void addObjectToQueue(std::shared_ptr<TimedEvent> /*event*/) {}
    virtual void setMediaPath(const std::optional<std::string>& /*path*/, unsigned /*channel*/, double /*time*/) {}
    virtual void setSamplePath(const std::optional<std::string>& /*path*/, unsigned /*channel*/, double /*time*/) {}
};

// The output plug-in: each active slot is handed its texture after the frame is rendered.
class OutputPluginSlots {
public:
    virtual ~OutputPluginSlots() = default;
    virtual void renderOutputSlots(OpenGLRenderer& /*renderer*/) {}
    // Whether this frame's renderOutputSlots reads the mix's picture (an active slot takes it);
    // without a reader the renderer may draw the mix straight into the view and keep no picture.
    virtual bool readsMix() = 0;
    // Whether it hands any picture of this frame to the plug-in (a deck's or the mix): the frame
    // is then drawn also while nothing on screen shows it.
    virtual bool readsPictures() { return readsMix(); }
};

// Where the three previews are shown: their sizes when all three exist, and whether they can be
// seen at all (window layout, main window covered by the output).
class PreviewHost {
public:
    virtual ~PreviewHost() = default;
    // Deck A, deck B and the output preview sizes; none unless all three previews exist.
    virtual std::optional<std::array<Size, 3>> previewSizes() { return std::nullopt; }
    virtual bool previewsVisible() { return false; }
};

// The composition parameter panels. Once per frame, before drawing, the compositions that deck A,
// deck B and the composition overlay play (each may be null) take the panels' edits and the
// parameter controls that changed.
class CompositionParameterService {
public:
    virtual ~CompositionParameterService() = default;
    virtual void updateCompositions(const std::array<MediaSource*, 3>& /*sources*/) {}
};

// The advanced output (projection mapping). While it is on, the output is rendered at its size and
// the renderer draws the final picture through it; while its editor is open, the editor's preview
// is drawn from the output picture after the frame is shown.
class AdvancedOutputService {
public:
    virtual ~AdvancedOutputService() = default;
    // The renderer's advanced output for this frame and the size the output is rendered at;
    // null while the advanced output is off.
    virtual RendererAdvancedOutput* outputForFrame(Size* /*dimensions*/) { return nullptr; }
    // After the frame is shown, with the renderer's context current; it is current again after.
    virtual void renderEditorPreview(OpenGLRenderer& /*renderer*/) {}
    // Whether renderEditorPreview reads the mix's picture this frame (the editor is open).
    virtual bool readsMix() { return false; }
};

// Everything above, as the frame loop holds it; each pointer may be null (not owned).
struct FrameServices {
    ExternalControlInterface* externalControl = nullptr;
    BeatLevelSource* beatDetector = nullptr;
    MIDIClockSource* midiClock = nullptr;
    std::array<EffectSlot*, 3> fxManagers{};  // deck A, deck B, output
    EffectPresetServices* effectPresets = nullptr;
    TransitionSlot* transitionManager = nullptr;
    RandomTransitionChoice* randomTransitions = nullptr;
    PresetQueue* presetManager = nullptr;
    SamplerService* samplerManager = nullptr;
    FXSequencerService* fxSequencer = nullptr;
    MixerFXService* mixerFX = nullptr;
    OverlayService* overlays = nullptr;
    RecorderService* recordingManager = nullptr;
    OutputPluginSlots* outputPlugin = nullptr;
    PreviewHost* previews = nullptr;
    CompositionParameterService* compositionParameters = nullptr;
    AdvancedOutputService* advancedOutput = nullptr;
};

}  // namespace prasket
