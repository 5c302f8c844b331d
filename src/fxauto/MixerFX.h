// MixerFX: the EQ-style knobs of a DJ mixer as effect controls for the two decks. Each deck has
// the bipolar knobs hi, mid, lo and filter, which fade in the counter-clockwise or clockwise
// bindings as they leave their centre, and the unipolar fx knob, which drives the two bindings
// of the selected one of six FX mappings. A binding names an effect, a blend mode and three
// value generators (mix, value 1, value 2) that map the knob value, and optionally the deck's
// beat position, through curves. Once per output frame each deck's ten mixer FX records are
// filled: records 0-1 hi, 2-3 mid, 4-5 lo, 6-7 filter, 8-9 fx, the first of each pair the
// binding's sub-mapping A and the second B.
//
// The binding table is shared by both decks; knob positions, enable flags and beats are per
// deck. Knob positions are smoothed (SmoothedValue) and stored nowhere.
//
// Threads: the display-link thread holds the mixer FX lock for the per-frame beat update and
// fill; the main thread holds it for knob, enable and FX-select changes, editor edits, preset
// and settings loads and saves. setIsSmoothed needs no lock (each SmoothedValue guards itself).
// Nothing here takes the lock (it is not recursive and the callers hold it). The fill allocates
// nothing and evaluates at most three value generators per record.
#pragma once

#include <string>

#include "fxauto/LockPlus.h"
#include "fxauto/MixerFXMappings.h"
#include "fxauto/PresetMixerFX.h"
#include "render/RenderAttributes.h"

namespace prasket {

class MixerFX;

// The mixer FX panel as the model drives it; the interface subsystem implements it. reload is
// called with the mixer FX lock held and must not take it.
class MixerFXPanel {
public:
    virtual ~MixerFXPanel() = default;
    virtual void setMixerFX(MixerFX* mixerFX, LockPlus* mixerFXLock) = 0;
    virtual void reload() = 0;
};

struct MixerFXPoint {
    float x = 0.0f;
    float y = 0.0f;
};

class MixerFX {
public:
    static constexpr int kChannels = 2;
    static constexpr int kRecordsPerChannel = 10;
    static constexpr int kFXMappings = 6;

    MixerFX();
    ~MixerFX();
    MixerFX(const MixerFX&) = delete;
    MixerFX& operator=(const MixerFX&) = delete;

    void lockMixerFX() { _mixerFXLock.lock(); }
    void unlockMixerFX() { _mixerFXLock.unlock(); }
    LockPlus& mixerFXLock() { return _mixerFXLock; }
    void setMixerFXView(MixerFXPanel* panel);
    void setIsSmoothed(bool smoothed);

    // Knob positions 0..1 of channel 0 (deck A) or 1 (deck B); other channels are ignored.
    void setKnobHi(double position, int channel) { setKnob(0, position, channel); }
    void setKnobMid(double position, int channel) { setKnob(1, position, channel); }
    void setKnobLo(double position, int channel) { setKnob(2, position, channel); }
    void setKnobFilter(double position, int channel) { setKnob(3, position, channel); }
    void setKnobFX(double position, int channel) { setKnob(4, position, channel); }
    // Flags 0..7: CCW and CW of hi, mid, lo, filter in turn; 8: the fx knob (both flags).
    void setEnableButton(int number, bool on, int channel);
    bool isEnableButtonOn(int number, int channel) const;
    // Selecting one FX mapping clears the others; switching it off leaves none selected.
    void setFXSelectButton(int index, bool on);
    bool isFXSelectButtonOn(int index) const;
    // The lowest selected FX mapping, -1 when none is.
    int selectedFXMapping() const;

    MixerFXMappings* mixerFXMappings() { return &_mappings; }
    MixerFXMapping* mappingIndex(int mappingIndex, int section, int subMappingIndex);
    MixerFXSection* section(int section, int channel);

    void updateWithBeat(double beat, int channel);
    double beat(int channel) const;
    // Fills one record from the section through the binding of the side the knob is on; leaves
    // it unchanged when the section is at rest, the binding draws no effect or its mix is 0.
    void fillEffectAttribute(RenderEffectAttributes* record, int channel, MixerFXSection* section,
                             const MixerFXMapping* mappingCCW, const MixerFXMapping* mappingCW);
    // Clears the first `arraySize` records and fills the deck's ten (as far as the array goes).
    void fillEffectAttributes(RenderEffectAttributes* records, int arraySize, int channel);

    // Replaces the binding table; knobs, enables and the FX selection stay.
    void loadPreset(const PresetMixerFX* preset);
    PresetMixerFX presetFromMappings() const;

    // The value generator at knob value x and the deck beat; `newX` receives the position in the
    // beat cycle in Beats mode.
    static float calculateValueFor(float x, const MixerFXMappingGraphData* data, double beat, float* newX);
    // The points that the editor's curve indicators show; false when the section is at rest or
    // has no binding on its side.
    static bool calculatePoints(MixerFXPoint* mix, MixerFXPoint* parameter0, MixerFXPoint* parameter1, double beat,
                                const MixerFXSection* section, const MixerFXMapping* mappingCCW,
                                const MixerFXMapping* mappingCW);

    // Reads the settings file or a mixer FX preset document (lock held); true when a binding
    // table was loaded. `whyUnreadable` receives the reason when the file exists but could not
    // be used (damaged, or neither document kind); empty otherwise.
    bool loadSettings(const std::string& path, std::string* whyUnreadable = nullptr);
    // The settings file's bytes (lock held): taken under the lock and written after it, so that
    // the frame thread, which takes the lock every frame, never waits for the disk.
    std::string settingsText() const;
    // Writes the settings file atomically (lock held); false when it could not be written.
    bool saveSettings(const std::string& path);

private:
    void setKnob(int sectionIndex, double position, int channel);
    void eatMixerFXChannel(pugi::xml_node element);
    static void eatMixerFXSection(pugi::xml_node element, MixerFXChannel* channel);
    void reloadPanel();

    MixerFXChannel _channels[kChannels];
    MixerFXMappings _mappings;
    bool _selectFXMapping[kFXMappings] = {};
    double _beat[kChannels] = {};
    LockPlus _mixerFXLock;
    MixerFXPanel* _mixerFXView = nullptr;
};

}  // namespace prasket
