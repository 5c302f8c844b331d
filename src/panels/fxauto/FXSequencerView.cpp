/*
 * Shows an effect sequence for editing: a step grid under a beat strip, an effect editor and a
 * toggle for each row, and two bands of settings for the whole sequence. reload() carries the
 * sequencer's values into the widgets, and the handlers carry a changed widget back while they
 * hold the lock given to setFXSequencer(). Without a sequencer or lock they write nothing. Control
 * input takes the same way as the mouse: updateControlDefinitions() sets the widget and then runs
 * its action.
 */
#include "panels/fxauto/FXSequencerView.h"

#include <QPainter>

#include <cmath>

#include "panels/fxauto/ControlInput.h"
#include "panels/fxauto/PanelGeometry.h"
#include "panels/fxauto/SequencerRowEditor.h"
#include "ui/ColorManager.h"
#include "ui/CustomLabel.h"
#include "ui/NSCustomKnob.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/RoundedBox.h"
#include "ui/RoundedButtonGroup.h"
#include "ui/TitledValueReporter.h"

namespace prasket {

using panel_geometry::addTextLabel;
using panel_geometry::upFrame;

namespace {

constexpr ControlEnum kMixControl = 1005;
constexpr ControlEnum kNumBeatsControl = 1006;
constexpr ControlEnum kBeatMultiplierControl = 1007;
constexpr ControlEnum kTypeControl = 1008;
constexpr ControlEnum kTriggerOnLoadControl = 1009;
constexpr ControlEnum kBPMControl = 1010;
constexpr ControlEnum kTriggerControl = 1011;
// The first of a run of numbers: row r uses 1012 + r, so the numbers that follow are taken, one
// for each row.
constexpr ControlEnum kEnableRowControl = 1012;
// Equals the 22 pixel pitch of the step grid, which keeps the row editors and toggles level with
// their steps.
constexpr int kRowPitch = 22;
// In the order of the rate group's buttons, since onBeatMult() uses the button's index directly.
constexpr double kBeatMultipliers[5] = {0.25, 0.5, 1.0, 2.0, 4.0};

// The widget type has to be written out at the call, because it cannot be deduced from a lambda.
template <class Widget>
auto actionTo(std::function<void(Widget*)> handler)
{
    return ActionObject<Widget>::actionObject(std::move(handler));
}

// The rate group's button for a stored rate: up to 0.25, 0.5, 1, 2, 4; anything faster "1".
uint32_t rateIndexForMultiplier(double multiplier)
{
    // Rates between two buttons go to the next faster one: 0.3 selects index 1 (0.5), and 8
    // matches none and gives index 2.
    for (uint32_t i = 0; i < 5; ++i)
        if (multiplier <= kBeatMultipliers[i]) return i;
    return 2;
}

}  // namespace

// ---- SequencerBeatIndicator

SequencerBeatIndicator::SequencerBeatIndicator(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

void SequencerBeatIndicator::setNumBeats(int beats)
{
    if (beats == _numBeats) return;
    _numBeats = beats;
    update();
}

void SequencerBeatIndicator::setMaxNumBeats(int beats)
{
    if (beats == _maxNumBeats) return;
    _maxNumBeats = beats;
    update();
}

void SequencerBeatIndicator::setBeat(int beat)
{
    if (beat == _beat) return;
    // Asks for the old cell before _beat changes and for the new one afterwards. Going from 3 to 4
    // repaints x 66 to 84 and 88 to 106, not the whole strip.
    update(rectForBeat(_beat).toAlignedRect());
    _beat = beat;
    update(rectForBeat(_beat).toAlignedRect());
}

QRectF SequencerBeatIndicator::rectForBeat(int index) const
{
    // A negative index, used for no current beat, stands for the whole strip, so setBeat() then
    // repaints all of it.
    if (_maxNumBeats <= 0 || index < 0) return QRectF(0, 0, width(), height());
    // The same 18 pixel cells at a pitch of 22 as the grid's columns, so the beats line up with
    // the steps.
    return QRectF(22.0 * index, 0, 18, height());
}

void SequencerBeatIndicator::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRectF dirty = QRectF(event->rect()).intersected(QRectF(rect()));
    bool met = false;
    for (int i = 0; i < _maxNumBeats; ++i) {
        const QRectF cell = rectForBeat(i);
        if (!cell.intersects(dirty)) {
            // Cells run from left to right, so the first miss after a hit means that no later cell
            // can need painting.
            if (met) break;
            continue;
        }
        met = true;
        // The current beat takes precedence over the length: it is highlighted even when it lies
        // at or beyond _numBeats.
        const bool current = i == _beat, inside = i < _numBeats;
        const double rim = current || inside ? 0.125 : 0.2;
        painter.fillRect(cell, QColor::fromRgbF(rim, rim, rim));
        const QColor face = current  ? ColorManager::getColor(8)
                            : inside ? QColor::fromRgbF(0.2, 0.2, 0.2)
                                     : ColorManager::getColor(9);
        // One pixel of the first fill stays visible around the face as the rim.
        painter.fillRect(cell.adjusted(1, 1, -1, -1), face);
    }
}

// ---- SequencerGrid

SequencerGrid::SequencerGrid(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
    // A button is made for every cell the grid can hold, whatever setupWithRows() later allows, so
    // code that loops over all rows and columns finds no null entry.
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            auto* step = new NSCustomButton(QRect(22 * c, 22 * r, 18, 18), this);
            step->setCBType(kInsideStepType);
            // Column c of a row uses the row's first control number plus c.
            // updateControlDefinitions() computes the same sum, and the two have to agree.
            step->setControlKey(controlKeyOf(ControlEnum(sequencerRowControlID(r) + c)));
            step->setAction(actionTo<NSCustomButton>([this](NSCustomButton* sender) { onButton(sender); }));
            _grid[size_t(r)][size_t(c)] = step;
        }
    }
}

NSCustomButton* SequencerGrid::button(int row, int column) const
{
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return nullptr;
    return _grid[size_t(row)][size_t(column)];
}

// Limits which steps can be written; the buttons beyond the limit continue to exist. The number of
// displayed columns starts again at the full column count.
void SequencerGrid::setupWithRows(int rows, int columns)
{
    if (rows == _numRows && columns == _numColumns) return;
    _numRows = std::clamp(rows, 0, int(kRows));
    _numColumns = _numDisplayColumns = std::clamp(columns, 0, int(kColumns));
}

void SequencerGrid::updateEnabledStates()
{
    // Marks the columns past the displayed length with the outside type. The steps stored there
    // are kept, so lengthening the sequence brings them back into view.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            button(r, c)->setCBType(c < _numDisplayColumns ? kInsideStepType : kOutsideStepType);
}

void SequencerGrid::setNumDisplayColumns(int columns)
{
    // A count above the grid's columns is ignored rather than cut down, so the previous display
    // stays.
    if (columns == _numDisplayColumns || columns < 0 || columns > _numColumns) return;
    _numDisplayColumns = columns;
    updateEnabledStates();
}

void SequencerGrid::updateUIToSequence()
{
    for (int r = 0; r < kRows; ++r) {
        // A length of zero or less counts as 1 here, which keeps the remainder below from dividing
        // by zero.
        const int length = std::max(1, _beatLengths[r]);
        for (int c = 0; c < kColumns; ++c) {
            // Every cell shows the first step of its block. With a length of 4, column 6 shows
            // step 6 - 6 % 4 = 4.
            const int on = fxSequenceStep(&_fxSequenceData, r, c - c % length) ? 1 : 0;
            NSCustomButton* step = button(r, c);
            // Buttons that already show the right state are left alone, so a reload touches only
            // the differences.
            if (step->state() == on) continue;
            step->setState(on);
            step->syncState();
        }
    }
}

// The grid works on its own copy of the sequence. `beatLengths` needs one entry per row; null
// keeps the earlier lengths. They have to be stored before the buttons are updated, which depends
// on them.
void SequencerGrid::setSequence(const FXSequenceData* sequence, const int* beatLengths)
{
    copyFXSequenceData(&_fxSequenceData, sequence);
    if (beatLengths)
        for (int r = 0; r < kRows; ++r)
            _beatLengths[r] = beatLengths[r];
    updateUIToSequence();
}

// Writes the steps and nothing else. The grid's copy may be older than the target, and copying it
// whole would put back outdated values such as the type or the tempo.
void SequencerGrid::copySequenceInto(FXSequenceData* sequence) const
{
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            setFXSequenceStep(sequence, r, c, fxSequenceStep(&_fxSequenceData, r, c));
}

// Finds the sender's place by searching the grid, then gives its new state to the whole block it
// belongs to.
void SequencerGrid::onButton(NSCustomButton* sender)
{
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            if (button(r, c) != sender) continue;
            const bool on = sender->state() == 1;
            const int length = _beatLengths[r];
            if (length < 1) return;
            // With a row length of 4, a click in column 6 sets steps 4 to 7.
            const int first = c - c % length;
            bool changed = false;
            for (int j = first; j < first + length; ++j) {
                // Skips the part of a block that lies beyond the active rows or columns, so
                // nothing is written there.
                if (r >= _numRows || j >= _numColumns) continue;
                setFXSequenceStep(&_fxSequenceData, r, j, on);
                changed = true;
            }
            // The owner hears once per click, after the whole block is written, and not at all
            // when no step was in range.
            if (changed && _actionObject) _actionObject(this);
            // With longer blocks the other buttons have to follow the one that was clicked; a
            // block of one step is already right.
            if (length > 1) updateUIToSequence();
            return;
        }
    }
}

void SequencerGrid::updateControlDefinitions(double* lastUpdateTimes, ControlManager& controls)
{
    for (int r = 0; r < _numRows; ++r) {
        for (int c = 0; c < _numColumns; ++c) {
            const ControlEnum number = ControlEnum(sequencerRowControlID(r) + c);
            if (const ControlDefinition* definition = takeChangedControl(lastUpdateTimes, controls, number)) {
                NSCustomButton* step = button(r, c);
                step->setState(definition->_boolValue ? 1 : 0);
                // Goes through the same code as a click, so a controller also fills the whole
                // block and the owner is told.
                onButton(step);
            }
        }
    }
}

// ---- FXSequencerView

FXSequencerView::FXSequencerView(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
    auto* box = new RoundedBox(upFrame(this, 0, 4, width() - 22, height() - 8), this);
    buildRows(box);
    buildGrid(box);
    buildTopBand(box);
    buildBottomBand(box);
}

FXSequencerView::~FXSequencerView()
{
    // Let go while the rows still exist: the engine clears them as it forgets the view.
    if (_fxSequencer) _fxSequencer->setFXSequencerView(nullptr);
}

void FXSequencerView::buildRows(RoundedBox* box)
{
    for (int r = 0; r < FXSequenceData::kRows; ++r) {
        // y counts upwards for upFrame(): row 0 lies highest, with its top 40 below the box's top,
        // and each further row is 22 lower. The grid starts at the same height.
        const int y = box->height() - 40 - 18 - kRowPitch * r;
        auto* editor = new SequencerRowEditor(upFrame(box, 4, y, 64, 18), box);
        editor->setActionObject([this](SequencerRowEditor*) { onMiniFX(); });
        _miniFX[size_t(r)] = editor;
        auto* toggle = new NSCustomButton(upFrame(box, 4 + 64 + 4, y, 18, 18), box);
        toggle->setCBType(40);
        toggle->setControlKey(controlKeyOf(kEnableRowControl + ControlEnum(r)));
        toggle->setAction(actionTo<NSCustomButton>([this](NSCustomButton* sender) { onToggleButton(sender); }));
        _fxToggleButtons[size_t(r)] = toggle;
    }
}

void FXSequencerView::buildGrid(RoundedBox* box)
{
    const QSize size = SequencerGrid::idealSize();
    const int gridY = box->height() - 40 - size.height();
    _sequenceGrid = new SequencerGrid(upFrame(box, 100, gridY, size.width(), size.height()), box);
    _sequenceGrid->setupWithRows(SequencerGrid::kRows, SequencerGrid::kColumns);
    _sequenceGrid->setActionObject([this](SequencerGrid*) { onSequenceChange(); });
    // The dividing line stands at x 92, between the toggles, which end at 90, and the grid at 100.
    // The box owns it, so no pointer is kept.
    new CustomLine(upFrame(box, 100 - 6 - 2, gridY, 2, size.height()), box);
    // Takes the x and width of the grid, so the beat cells stand right above their columns.
    _sequencerBeatIndicator =
        new SequencerBeatIndicator(upFrame(box, 100, gridY + size.height() + 4, size.width(), 6), box);
    _sequencerBeatIndicator->setMaxNumBeats(16);
    _sequencerBeatIndicator->setNumBeats(16);
}

void FXSequencerView::buildTopBand(RoundedBox* box)
{
    const int bandY = box->height() - 40 + 10;  // above the strip
    _globalFXMix = new NSCustomKnob(upFrame(box, 66, bandY - 4, 28, 28), box);
    _globalFXMix->setKnobStyle(2);
    _globalFXMix->setDefaultValues(0);
    _globalFXMix->setDefaultValue2(1.0);
    _globalFXMix->setControlKey(controlKeyOf(kMixControl));
    _globalFXMix->setAction(actionTo<NSCustomKnob>([this](NSCustomKnob*) { onGlobalFXMix(); }));
    _mixLabel = addTextLabel(upFrame(box, 30, bandY, 32, 18), box, QStringLiteral("Mix"));
    _globalFXMixValueReporter = std::make_shared<TitledValueReporter>();
    _globalFXMixValueReporter->setLabel(_mixLabel);
    // Reads the knob at the time of the report and shows it as a rounded percentage in the "Mix"
    // label: 0.256 becomes "26%".
    _globalFXMixValueReporter->setActionObject(
        ActionObject<TitledValueReporter>::actionObject([this](TitledValueReporter* reporter) {
            reporter->showValue(
                QString::asprintf("%d%%", int(std::lround(_globalFXMix->normalisedDoubleValue() * 100))));
        }));
    _globalFXMix->setValueReporter(_globalFXMixValueReporter);

    // x is moved on inside the frame arguments: the label starts at 96, the beat buttons at 140,
    // the "Rate" label at 246 and its buttons at 286. Changing one width therefore needs the next
    // step changed too.
    int x = 96;
    addTextLabel(upFrame(box, x, bandY, 44, 18), box, QStringLiteral("Beats"));
    _numBeatGroup = new RoundedButtonGroup(upFrame(box, x += 44, bandY, 106, 18), box);
    // The order has to match beatLengthForGroupIndex(), which onNumBeat() uses to turn the button
    // into a length.
    for (const char* title : {"1", "2", "4", "8", "16"})
        _numBeatGroup->addButton(QString::fromUtf8(title));
    _numBeatGroup->setControlKey(controlKeyOf(kNumBeatsControl));
    _numBeatGroup->setAction(actionTo<RoundedButtonGroup>([this](RoundedButtonGroup*) { onNumBeat(); }));
    addTextLabel(upFrame(box, x += 106, bandY, 40, 18), box, QStringLiteral("Rate"));
    _beatMultiplierGroup = new RoundedButtonGroup(upFrame(box, x += 40, bandY, 106, 18), box);
    // Same order as kBeatMultipliers.
    for (const char* title : {"\u00BC", "\u00BD", "1", "2", "4"})
        _beatMultiplierGroup->addButton(QString::fromUtf8(title));
    _beatMultiplierGroup->setControlKey(controlKeyOf(kBeatMultiplierControl));
    _beatMultiplierGroup->setAction(actionTo<RoundedButtonGroup>([this](RoundedButtonGroup*) { onBeatMult(); }));
}

void FXSequencerView::buildBottomBand(RoundedBox* box)
{
    const int y = 2;
    // The running x gives the left edges 4, 68, 136, 256, 284 and 302. The trigger button is
    // placed from the right edge instead.
    int x = 4;
    addTextLabel(upFrame(box, x, y, 64, 18), box, QStringLiteral("Type"));
    _typePopUpButton = new NSCustomPopUpButton(upFrame(box, x += 64, y, 64, 18), box);
    // The tag is the type stored in the sequence. onTypeChange() reads that tag, but control input
    // chooses by position, so reordering the items changes what a controller value selects.
    _typePopUpButton->addItem(QStringLiteral("Loop (synced)"), kFXSequenceLoopSynced);
    _typePopUpButton->addItem(QStringLiteral("One-shot"), kFXSequenceOneShot);
    _typePopUpButton->addItem(QStringLiteral("One-shot (synced)"), kFXSequenceOneShotSynced);
    _typePopUpButton->setControlKey(controlKeyOf(kTypeControl));
    _typePopUpButton->setAction(actionTo<NSCustomPopUpButton>([this](NSCustomPopUpButton*) { onTypeChange(); }));
    _triggerOnLoadButton = new NSCustomButton(upFrame(box, x += 64 + 4, y, 114, 18), box);
    _triggerOnLoadButton->setCBType(34);
    _triggerOnLoadButton->setTitle(QStringLiteral("Trigger on load"));
    _triggerOnLoadButton->setControlKey(controlKeyOf(kTriggerOnLoadControl));
    _triggerOnLoadButton->setAction(actionTo<NSCustomButton>([this](NSCustomButton*) { onTriggerOnLoad(); }));
    _oneShotBPMLabel = addTextLabel(upFrame(box, x += 114 + 6, y, 28, 18), box, QStringLiteral("BPM"));
    _oneShotBPMKnob = new NSCustomKnob(upFrame(box, x += 28, y, 18, 18), box);
    // The middle of the range, 80 + 80 * 0.5 = 120 BPM.
    _oneShotBPMKnob->setDefaultValues(0.5);
    _oneShotBPMKnob->setDoubleValue(0.5);
    _oneShotBPMKnob->setControlKey(controlKeyOf(kBPMControl));
    _oneShotBPMKnob->setAction(actionTo<NSCustomKnob>([this](NSCustomKnob*) { onBPMKnob(); }));
    _oneShotBPMReadoutLabel = addTextLabel(upFrame(box, x += 18, y, 32, 18), box, QString());
    _triggerButton = new NSCustomButton(upFrame(box, box->width() - 4 - 62, y, 62, 18), box);
    _triggerButton->setCBType(35);
    _triggerButton->setInstantaneous(true);
    _triggerButton->setTitle(QStringLiteral("Trigger"));
    _triggerButton->setControlKey(controlKeyOf(kTriggerControl));
    _triggerButton->setAction(actionTo<NSCustomButton>([this](NSCustomButton*) { onTrigger(); }));
    // Needs the knob and the read-out label, so it comes last.
    updateBPMLabel();
}

// Hands the lock to the row editors before they get their effect data. A null sequencer clears the
// rows' data; the other widgets keep their values until reload().
void FXSequencerView::setFXSequencer(FXSequencer* sequencer, LockPlus* sequencerLock)
{
    _fxSeqLock = sequencerLock;
    for (SequencerRowEditor* editor : _miniFX)
        editor->setSequencerLock(sequencerLock);
    _fxSequencer = sequencer;
    for (int r = 0; r < FXSequenceData::kRows; ++r)
        _miniFX[size_t(r)]->setMappingEffectData(sequencer ? sequencer->mappingEffectData(unsigned(r)) : nullptr);
}

double FXSequencerView::BPMFromKnob() const
{
    // The knob's 0 to 1 covers 80 to 160 BPM, so 0.25 gives 100. Before the knob exists the answer
    // is 120.
    return _oneShotBPMKnob ? 80.0 + 80.0 * _oneShotBPMKnob->doubleValue() : 120.0;
}

double FXSequencerView::BPMToKnob(double bpm)
{
    // The reverse of BPMFromKnob(), held to its range: 100 gives 0.25, 60 gives 0 and 200 gives 1.
    const double k = bpm > 160.0 ? 1.0 : (std::max(80.0, bpm) - 80.0) / 80.0;
    _oneShotBPMKnob->setDoubleValue(k);
    _oneShotBPMKnob->controlMapHelper()->syncWithDouble(k);
    return k;
}

void FXSequencerView::updateBPMLabel()
{
    _oneShotBPMReadoutLabel->setString(QString::asprintf("%2.01f", BPMFromKnob()));
}

void FXSequencerView::enableTypeControls(int type)
{
    // Relies on the loop type having the lowest number and the plain one-shot the highest. For any
    // number outside that range the controls stay as they are.
    if (type < kFXSequenceLoopSynced || type > kFXSequenceOneShot) return;
    // Both one-shot kinds can be triggered, but the synced one takes no tempo of its own, so its
    // BPM controls are disabled.
    const bool oneShot = type != kFXSequenceLoopSynced, ownTempo = type == kFXSequenceOneShot;
    _triggerButton->setEnabled(oneShot);
    _triggerOnLoadButton->setEnabled(oneShot);
    _oneShotBPMKnob->setEnabled(ownTempo);
    _oneShotBPMLabel->setEnabled(ownTempo);
    _oneShotBPMReadoutLabel->setEnabled(ownTempo);
}

// Takes no lock itself, because onTypeChange() and onMiniFX() call it while they hold the
// sequencer lock. Does nothing without a sequencer.
void FXSequencerView::reload()
{
    if (!_fxSequencer) return;
    if (const FXSequenceData* s = _fxSequencer->fxSequenceData()) {
        _beatMultiplierGroup->setPrimarySelection(rateIndexForMultiplier(s->_beatMultiplier));
        // Here and below, the widget is set first and its control helper second, since the helper
        // is given the value the widget then reports.
        _beatMultiplierGroup->controlMapHelper()->syncWithDouble(_beatMultiplierGroup->normalisedValue());
        _numBeatGroup->setPrimarySelection(beatGroupIndexForLength(s->_beats));
        _numBeatGroup->controlMapHelper()->syncWithDouble(_numBeatGroup->normalisedValue());
        for (int r = 0; r < FXSequenceData::kRows; ++r) {
            _fxToggleButtons[size_t(r)]->setState(s->_sequenceEnabled[r] ? 1 : 0);
            _fxToggleButtons[size_t(r)]->controlMapHelper()->syncWithBoolean(s->_sequenceEnabled[r]);
        }
        int lengths[FXSequenceData::kRows];
        for (int r = 0; r < FXSequenceData::kRows; ++r) {
            const MappingEffectData* row = _fxSequencer->mappingEffectData(unsigned(r));
            // A row without effect data gets a length of 1, so its steps are edited one by one.
            lengths[r] = row ? int(row->_beatLength) : 1;
        }
        // The lengths go along with the steps, because the grid needs both to show the blocks.
        _sequenceGrid->setSequence(s, lengths);
        _typePopUpButton->selectItemWithTag(s->_type);
        _typePopUpButton->controlMapHelper()->syncWithDouble(_typePopUpButton->normalisedValue());
        enableTypeControls(s->_type);
        _triggerOnLoadButton->setState(s->_triggerOnLoad ? 1 : 0);
        _triggerOnLoadButton->controlMapHelper()->syncWithBoolean(s->_triggerOnLoad);
        BPMToKnob(s->_oneShotBPM);
        // The read-out is computed from the knob, so a stored tempo of 200 is shown as 160.0. The
        // stored value stays until the knob is used.
        updateBPMLabel();
    }
    for (int r = 0; r < FXSequenceData::kRows; ++r)
        _miniFX[size_t(r)]->setMappingEffectData(_fxSequencer->mappingEffectData(unsigned(r)));
    _globalFXMix->setDoubleValue(_fxSequencer->sequencerMix());
}

// Runs `change` on the sequence data with the lock held. Keep it short and do not take the lock
// again inside it; onNumBeat(), for example, reads its widget beforehand.
template <class Change>
void FXSequencerView::changeSequence(Change change)
{
    if (!_fxSequencer || !_fxSeqLock) return;
    _fxSeqLock->lock();
    change(*_fxSequencer->fxSequenceData());
    _fxSeqLock->unlock();
}

void FXSequencerView::onSequenceChange()
{
    changeSequence([this](FXSequenceData& s) { _sequenceGrid->copySequenceInto(&s); });
}

void FXSequencerView::onGlobalFXMix()
{
    // The mix belongs to the sequencer and not to the sequence data, so changeSequence() does not
    // fit and the lock is taken here.
    if (!_fxSequencer || !_fxSeqLock) return;
    _fxSeqLock->lock();
    _fxSequencer->setSequencerMix(_globalFXMix->doubleValue());
    _fxSeqLock->unlock();
}

void FXSequencerView::onNumBeat()
{
    const uint32_t index = _numBeatGroup->primarySelection();
    // An index above 4 has no length (beatLengthForGroupIndex() would give 0), so the sequence is
    // left alone. Index 3 stores 8 beats.
    if (index > 4) return;
    changeSequence([index](FXSequenceData& s) { s._beats = int32_t(beatLengthForGroupIndex(index)); });
}

void FXSequencerView::onBeatMult()
{
    const uint32_t index = _beatMultiplierGroup->primarySelection();
    // Also guards the table access below, which has five entries.
    if (index > 4) return;
    changeSequence([index](FXSequenceData& s) { s._beatMultiplier = kBeatMultipliers[index]; });
}

void FXSequencerView::onTypeChange()
{
    if (!_fxSequencer || !_fxSeqLock) return;
    _fxSeqLock->lock();
    // Falls back to the synced loop when no item is selected.
    _fxSequencer->fxSequenceData()->_type = _typePopUpButton->selectedTag().value_or(kFXSequenceLoopSynced);
    // Brings the trigger and BPM controls in line with the new type, under the same lock as the
    // change itself.
    reload();
    _fxSeqLock->unlock();
}

void FXSequencerView::onTriggerOnLoad()
{
    const bool on = _triggerOnLoadButton->state() == 1;
    changeSequence([on](FXSequenceData& s) { s._triggerOnLoad = on; });
}

void FXSequencerView::onBPMKnob()
{
    // Read before the lock is taken. The label below is updated even when there is no sequencer to
    // store the tempo in.
    const double bpm = BPMFromKnob();
    changeSequence([bpm](FXSequenceData& s) { s._oneShotBPM = bpm; });
    updateBPMLabel();
}

void FXSequencerView::onToggleButton(NSCustomButton* button)
{
    for (int r = 0; r < FXSequenceData::kRows; ++r) {
        if (_fxToggleButtons[size_t(r)] != button) continue;
        const bool on = button->state() == 1;
        changeSequence([r, on](FXSequenceData& s) { s._sequenceEnabled[r] = on; });
    }
}

void FXSequencerView::onTrigger()
{
    if (!_fxSequencer || !_fxSeqLock) return;
    _fxSeqLock->lock();
    _fxSequencer->trigger();
    _fxSeqLock->unlock();
}

// An edit in a row may have changed its beat length, which decides the blocks of the grid, so
// everything is read again under the lock.
void FXSequencerView::onMiniFX()
{
    if (!_fxSequencer || !_fxSeqLock) return;
    _fxSeqLock->lock();
    reload();
    _fxSeqLock->unlock();
}

void FXSequencerView::updateBeat(int beatIndex, int numBeats)
{
    // The strip and the grid get the same length, so steps beyond it change their look in both.
    // The grid ignores a length above its column count.
    _sequencerBeatIndicator->setNumBeats(numBeats);
    // A sequence without a playable length (a hand-edited file) shows no current step.
    _sequencerBeatIndicator->setBeat(numBeats >= 1 ? beatIndex : -1);
    _sequenceGrid->setNumDisplayColumns(numBeats);
}

// `times` is indexed by control number and remembers what was applied. The type is handled before
// the trigger, so when both change in one pass the trigger already meets the new type.
void FXSequencerView::updateControlDefinitions(double* times, ControlManager& controls)
{
    if (const ControlDefinition* d = takeChangedControl(times, controls, kMixControl)) {
        _globalFXMix->setDoubleValue(d->_doubleValue);
        onGlobalFXMix();
    }
    // The two groups differ just in their control number; the value from 0 to 1 is turned into a
    // button index by the group itself.
    for (RoundedButtonGroup* group : {_numBeatGroup, _beatMultiplierGroup}) {
        const ControlEnum number = group == _numBeatGroup ? kNumBeatsControl : kBeatMultiplierControl;
        if (const ControlDefinition* d = takeChangedControl(times, controls, number)) {
            group->setPrimarySelection(uint32_t(group->indexFromNormalisedValue(d->_doubleValue)));
            group->doAction();
        }
    }
    if (const ControlDefinition* d = takeChangedControl(times, controls, kTypeControl)) {
        // Spreads 0 to 1 over the item positions. With three items 0.2 gives 0.4 and selects the
        // first, 0.5 gives 1 and selects "One-shot".
        _typePopUpButton->selectItemAtIndex(
            int(std::lround((_typePopUpButton->numberOfItems() - 1) * d->_doubleValue)));
        _typePopUpButton->doAction();
    }
    if (const ControlDefinition* d = takeChangedControl(times, controls, kTriggerOnLoadControl)) {
        _triggerOnLoadButton->setState(d->_boolValue ? 1 : 0);
        _triggerOnLoadButton->doAction();
    }
    if (const ControlDefinition* d = takeChangedControl(times, controls, kBPMControl)) {
        _oneShotBPMKnob->setDoubleValue(d->_doubleValue);
        _oneShotBPMKnob->sendAction();
    }
    // The value is not looked at: a change of this control fires the trigger whatever it carries.
    if (takeChangedControl(times, controls, kTriggerControl)) _triggerButton->doAction();
    for (int r = 0; r < FXSequenceData::kRows; ++r) {
        if (const ControlDefinition* d = takeChangedControl(times, controls, kEnableRowControl + ControlEnum(r))) {
            _fxToggleButtons[size_t(r)]->setState(d->_boolValue ? 1 : 0);
            // Runs onToggleButton(), which finds the row from the button and stores the state just
            // set.
            _fxToggleButtons[size_t(r)]->doAction();
        }
    }
    _sequenceGrid->updateControlDefinitions(times, controls);
}

}  // namespace prasket
