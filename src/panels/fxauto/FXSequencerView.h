// The FX sequencer panel: the global sequencer mix, the eight row editors and row switches,
// the 8 x 16 step grid, the sequence length and rate, the timing type with its trigger,
// trigger-on-load switch and one-shot tempo, and a strip that shows the current step. Every
// control carries its control key (1005-1147), so MIDI and the other control sources drive the
// panel through the control table exactly as the mouse does.
//
// FXSequencerView is the panel, SequencerGrid the step grid (it edits a private copy of the
// steps and hands them to the panel, which copies them into the model), SequencerBeatIndicator
// the step strip.
//
// The sequencer attaches the panel (setFXSequencer, which hands over the model and its lock)
// and calls reload, with its lock held, when it loads its settings or a preset; reload takes no
// lock. Every widget action takes the sequencer lock itself. Control input arrives from the
// main-thread poll while it holds the control-definition lock, so the sequencer lock is always
// taken second.
//
// Main thread only.
#pragma once

#include <QWidget>

#include <array>
#include <memory>

#include "fxauto/FXSequencer.h"
#include "ui/NSCustomButton.h"

namespace prasket {

class ControlManager;
class CustomLabel;
class NSCustomKnob;
class NSCustomPopUpButton;
class RoundedBox;
class RoundedButtonGroup;
class SequencerRowEditor;
class TitledValueReporter;

class SequencerBeatIndicator : public QWidget {
public:
    explicit SequencerBeatIndicator(const QRect& frame, QWidget* parent = nullptr);
    void setNumBeats(int beats);
    void setMaxNumBeats(int beats);
    // The current step, -1 for none.
    void setBeat(int beat);
    int numBeats() const { return _numBeats; }
    int maxNumBeats() const { return _maxNumBeats; }
    int beat() const { return _beat; }
    // The cell of step i in view coordinates; the whole bounds for no cells or a negative i.
    QRectF rectForBeat(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _numBeats = 0;
    int _maxNumBeats = 0;
    int _beat = 0;
};

class SequencerGrid : public QWidget {
public:
    using Action = std::function<void(SequencerGrid*)>;
    static constexpr int kRows = FXSequenceData::kRows;
    static constexpr int kColumns = FXSequenceData::kColumns;
    static QSize idealSize() { return QSize(348, 172); }
    // The drawing styles of steps inside and outside the sequence length.
    static constexpr uint32_t kInsideStepType = 38;
    static constexpr uint32_t kOutsideStepType = 39;

    explicit SequencerGrid(const QRect& frame, QWidget* parent = nullptr);

    void setActionObject(Action action) { _actionObject = std::move(action); }
    void setupWithRows(int rows, int columns);
    void setNumDisplayColumns(int columns);
    int numDisplayColumns() const { return _numDisplayColumns; }
    // Copies the steps (and the rows' step-group lengths when given) and shows them.
    void setSequence(const FXSequenceData* sequence, const int* beatLengths);
    void copySequenceInto(FXSequenceData* sequence) const;
    const FXSequenceData& sequence() const { return _fxSequenceData; }
    NSCustomButton* button(int row, int column) const;
    // A step button was clicked: its whole step group takes its new state.
    void onButton(NSCustomButton* button);
    void updateControlDefinitions(double* lastUpdateTimes, ControlManager& controls);

private:
    void updateEnabledStates();
    void updateUIToSequence();

    FXSequenceData _fxSequenceData;
    int _beatLengths[kRows] = {1, 1, 1, 1, 1, 1, 1, 1};
    int _numRows = kRows;
    int _numColumns = kColumns;
    int _numDisplayColumns = kColumns;
    std::array<std::array<NSCustomButton*, kColumns>, kRows> _grid{};
    Action _actionObject;
};

class FXSequencerView : public QWidget, public FXSequencerPanel {
public:
    static QSize panelSize() { return QSize(474, 242); }

    explicit FXSequencerView(const QRect& frame, QWidget* parent = nullptr);
    ~FXSequencerView() override;

    // FXSequencerPanel.
    void setFXSequencer(FXSequencer* sequencer, LockPlus* sequencerLock) override;
    void reload() override;

    // The strip and the grid's shown columns (the main-thread poll, 60 times a second).
    void updateBeat(int beatIndex, int numBeats);
    // Applies the panel's controls that changed since `lastUpdateTimes` (control-definition
    // lock held by the caller).
    void updateControlDefinitions(double* lastUpdateTimes, ControlManager& controls);

    double BPMFromKnob() const;
    double BPMToKnob(double bpm);
    void updateBPMLabel();

    // The widgets, for the poll and for tests.
    SequencerGrid* grid() const { return _sequenceGrid; }
    SequencerBeatIndicator* beatIndicator() const { return _sequencerBeatIndicator; }
    SequencerRowEditor* rowEditor(int row) const { return _miniFX[row]; }
    NSCustomButton* rowSwitch(int row) const { return _fxToggleButtons[row]; }
    NSCustomKnob* mixKnob() const { return _globalFXMix; }
    RoundedButtonGroup* lengthGroup() const { return _numBeatGroup; }
    RoundedButtonGroup* rateGroup() const { return _beatMultiplierGroup; }
    NSCustomPopUpButton* typePopUp() const { return _typePopUpButton; }
    NSCustomButton* triggerButton() const { return _triggerButton; }
    NSCustomButton* triggerOnLoadButton() const { return _triggerOnLoadButton; }
    NSCustomKnob* bpmKnob() const { return _oneShotBPMKnob; }
    CustomLabel* bpmLabel() const { return _oneShotBPMLabel; }
    CustomLabel* bpmReadout() const { return _oneShotBPMReadoutLabel; }
    CustomLabel* mixLabel() const { return _mixLabel; }

private:
    void buildRows(RoundedBox* box);
    void buildGrid(RoundedBox* box);
    void buildTopBand(RoundedBox* box);
    void buildBottomBand(RoundedBox* box);
    // Runs `change` on the model's sequence under the sequencer lock; nothing without a model.
    template <class Change>
    void changeSequence(Change change);
    void onSequenceChange();
    void onGlobalFXMix();
    void onNumBeat();
    void onBeatMult();
    void onTypeChange();
    void onTriggerOnLoad();
    void onBPMKnob();
    void onToggleButton(NSCustomButton* button);
    void onTrigger();
    void onMiniFX();
    void enableTypeControls(int type);

    SequencerBeatIndicator* _sequencerBeatIndicator = nullptr;
    SequencerGrid* _sequenceGrid = nullptr;
    std::array<SequencerRowEditor*, FXSequenceData::kRows> _miniFX{};
    std::array<NSCustomButton*, FXSequenceData::kRows> _fxToggleButtons{};
    NSCustomKnob* _globalFXMix = nullptr;
    std::shared_ptr<TitledValueReporter> _globalFXMixValueReporter;
    CustomLabel* _mixLabel = nullptr;
    RoundedButtonGroup* _numBeatGroup = nullptr;
    RoundedButtonGroup* _beatMultiplierGroup = nullptr;
    NSCustomPopUpButton* _typePopUpButton = nullptr;
    NSCustomButton* _triggerButton = nullptr;
    NSCustomButton* _triggerOnLoadButton = nullptr;
    NSCustomKnob* _oneShotBPMKnob = nullptr;
    CustomLabel* _oneShotBPMLabel = nullptr;
    CustomLabel* _oneShotBPMReadoutLabel = nullptr;
    LockPlus* _fxSeqLock = nullptr;
    FXSequencer* _fxSequencer = nullptr;
};

}  // namespace prasket
