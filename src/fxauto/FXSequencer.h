// FXSequencer: the step sequencer for effects on the output picture, 8 rows by 16 steps. Each
// row is bound to an effect, a blend mode and three curves (mix, value 1, value 2); each step is
// on or off. A play position counted in steps follows the beat of the deck the crossfader
// favours (LoopSynced, OneShotSynced) or a tempo of its own (OneShot); in every output frame
// each row whose current step group starts with an on step draws its effect with the values its
// curves give at the phase inside that group. The rows fill the frame's eight sequencer records
// (effect slots 3 to 10) and the sequencer mix says how much of the sequenced picture reaches
// the output.
//
// Threads: the display-link thread calls updateWithBeat and fillEffectAttributes once per frame
// while it holds the sequencer lock; the main thread holds the lock for every edit from the
// panel and row editors, for loading presets, for reading beatIndex for the panel and for the
// settings load at launch and save at quit. Nothing here takes the lock itself (except the
// lock/unlock pair): the lock is not recursive and the callers already hold it. The frame-thread
// operations allocate nothing.
//
// A one-shot run goes Armed (trigger) -> Running (the next frame latches its start beat and
// time) -> Finished (the first fill whose position reaches the sequence length), which lasts
// until the next trigger. LoopSynced never finishes; a trigger only holds it at step 0 for a
// frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "control/ControlNotification.h"
#include "fxauto/FXSequenceData.h"
#include "fxauto/LockPlus.h"
#include "fxauto/PresetFXSequence.h"
#include "render/RenderAttributes.h"

namespace prasket {

class FXSequencer;

// The sequencer panel as the model drives it; the interface subsystem implements it. reload is
// called with the sequencer lock held and must not take it.
class FXSequencerPanel {
public:
    virtual ~FXSequencerPanel() = default;
    virtual void setFXSequencer(FXSequencer* sequencer, LockPlus* sequencerLock) = 0;
    virtual void reload() = 0;
};

class FXSequencer {
public:
    static constexpr int kRows = FXSequenceData::kRows;

    FXSequencer();
    ~FXSequencer();
    FXSequencer(const FXSequencer&) = delete;
    FXSequencer& operator=(const FXSequencer&) = delete;

    void lockSequencer() { _sequencerLock.lock(); }
    void unlockSequencer() { _sequencerLock.unlock(); }
    LockPlus& sequencerLock() { return _sequencerLock; }
    // Hands the panel this sequencer and its lock (null detaches the current one).
    void setFXSequencerView(FXSequencerPanel* panel);

    // The live records (lock held for writes); row 0..7, null above.
    MappingEffectData* mappingEffectData(unsigned row);
    FXSequenceData* fxSequenceData() { return &_fxSequence; }

    // Once per frame, before the fill: the frame's deck beat and render time (seconds).
    void updateWithBeat(double beat, double time);
    // Arms a trigger: the next frame starts a run (a one-shot) or holds step 0 (a loop).
    void trigger() { _syncTrigger = true; }
    // The current step, or -1 when no step plays; `position` receives the position in steps.
    int beatIndex(float* position) const;
    int beatIndex() const { return beatIndex(nullptr); }
    int numBeats() const { return _fxSequence._beats; }
    // Once per frame: clears and fills the eight row records and writes the sequencer mix.
    void fillEffectAttributes(RenderEffectAttributes* records, float* sequencerMix);

    // Takes over the preset's sequence and rows (not the sequencer mix); triggers when the new
    // sequence says so.
    void loadPreset(const PresetFXSequence* preset);
    // A preset of the current sequence and rows, named "Empty".
    PresetFXSequence presetFromSequence() const;
    // With bit 0 of the mask: the on-screen notification of a recalled preset (its name, sent
    // by the sequencer); otherwise none.
    std::vector<std::shared_ptr<ControlNotification>> notificationArrayFromPreset(const PresetFXSequence* preset,
                                                                                  uint32_t notificationMask) const;
    void setSequencerMix(double mix);
    double sequencerMix() const;

    // Reads the settings file (lock held). The sequence stays as it was when the file is missing
    // or holds no sequence. `whyUnreadable` receives the reason when the file exists but could
    // not be used (damaged, or not a sequencer settings document); empty otherwise.
    void loadSettings(const std::string& path, std::string* whyUnreadable = nullptr);
    // The settings file's bytes (lock held): taken under the lock and written after it, so that
    // the frame thread, which takes the lock every frame, never waits for the disk.
    std::string settingsText() const;
    // Writes the settings file atomically (lock held); false when it could not be written.
    bool saveSettings(const std::string& path);

    // For tests and the panel's state display.
    bool isTriggerArmed() const { return _syncTrigger; }
    bool isTriggerFinished() const { return _triggerFinished; }

private:
    void reloadPanel();

    double _beat = 0.0;
    double _time = 0.0;
    bool _syncTrigger = false;
    bool _triggerFinished = false;
    double _triggerBeat = 0.0;
    double _triggerTime = 0.0;
    double _sequencerMix = 1.0;
    MappingEffectData _fxMappings[kRows];
    FXSequenceData _fxSequence;
    LockPlus _sequencerLock;
    FXSequencerPanel* _fxSequencerView = nullptr;
};

}  // namespace prasket
