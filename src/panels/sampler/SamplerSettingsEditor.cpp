/*
 * Builds the controls for one pad's settings and turns each user edit into a small function that
 * writes one part of a SamplerSettings. The editor keeps no settings of its own: load() fills the
 * controls from outside, and the control actions hand their writing function to change(), which
 * leads to the owner's callback. The rows on top are built one by one, while the three curve
 * sections share one builder and are told apart by an index that curveOf() maps to a record.
 * Number fields also keep their last valid text in _shownText, to restore it after bad input.
 */
#include "panels/sampler/SamplerSettingsEditor.h"

#include <algorithm>
#include <cmath>

#include "panels/fxauto/AttachedPopUpWindow.h"
#include "panels/fxauto/EditorPopUps.h"
#include "panels/fxauto/MappingCurveEditor.h"
#include "panels/sampler/SamplerPanelKit.h"
#include "sampler/SampleCompositionTitles.h"
#include "ui/CustomLabel.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomKnob.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/RoundedBox.h"
#include "ui/RoundedButtonGroup.h"
#include "ui/TitledValueReporter.h"

namespace prasket {

namespace {

constexpr int kRowHeight = 18;
// Each row is 18 high and the next starts 22 below, which leaves a gap of 4.
constexpr int kRowSpacing = 22;
constexpr int kLeft = 4;
constexpr int kMiddle = 138;
constexpr int kToggleType = 34;
constexpr int kTinyKnobStyle = 7;
// Must match the number of rows that buildRows() lays out, because the constructor places the
// curve sections directly below them.
constexpr int kRows = 6;

// The curve record of a section: 0 scale, 1 horizontal, 2 vertical position.
SamplerMappingGraphData& curveOf(SamplerSettings& settings, int index)
{
    // Any index other than 1 or 2 yields the scale record. The result refers into the given
    // settings, so writing through it changes them.
    if (index == 1) return settings._positionXMappingData;
    if (index == 2) return settings._positionYMappingData;
    return settings._scaleMappingData;
}

// One or two fraction digits and at least one integer digit: 120 is "120.0", 0.25 is "0.25".
QString numberText(double value)
{
    QString text = QString::number(value, 'f', 2);
    // Drops one zero at most, so 0.00 becomes "0.0" and never "0." or an empty text.
    if (text.endsWith('0')) text.chop(1);
    return text;
}

}  // namespace

SamplerSettingsEditor::SamplerSettingsEditor(const std::string& pitchControlKey, ChangeSettings changeSettings,
                                             QWidget* parent)
    : QWidget(parent), _changeSettings(std::move(changeSettings))
{
    resize(kWidth, kHeight);
    _box = new RoundedBox(QRect(0, 0, kWidth, kHeight), this);
    _box->setTitle("Sample Settings");
    _box->setCanEditTitle(false);
    buildRows(pitchControlKey);
    // Title height + 4 + 6 * 22, so the first section starts 136 below the title bar.
    const int sectionsTop = int(RoundedBox::titleHeight()) + kLeft + kRows * kRowSpacing;
    const QString titles[] = {"Scale", "X", "Y"};
    for (int index = 0; index < 3; ++index)
        buildCurveSection(index, sectionsTop + index * kSectionHeight, titles[index]);
}

SamplerSettingsEditor::~SamplerSettingsEditor()
{
    // The reporter outlives the label otherwise (the knob shares it).
    if (_playRateKnobValueReporter) _playRateKnobValueReporter->setLabel(nullptr);
}

QRect SamplerSettingsEditor::rowFrame(int row, int x, int width) const
{
    // Rows count from 0: row 2 starts at title height + 4 + 44.
    return QRect(x, int(RoundedBox::titleHeight()) + kLeft + row * kRowSpacing, width, kRowHeight);
}

CustomLabel* SamplerSettingsEditor::addLabel(const QRect& frame, const QString& text)
{
    auto* label = new CustomLabel(frame, _box);
    label->setTextAlignment(1);
    label->setString(text);
    return label;
}

NSCustomButton* SamplerSettingsEditor::addToggle(const QRect& frame, const QString& title,
                                                 std::function<void(SamplerSettings&, bool)> write)
{
    auto* toggle = new NSCustomButton(frame, _box);
    toggle->setCBType(kToggleType);
    toggle->setTitle(title);
    toggle->setAction(ActionObject<NSCustomButton>::actionObject([this, write](NSCustomButton* button) {
        // The state is read before change(), so the function passed on only assigns to the
        // settings and does not touch the widget.
        const bool on = button->state() == 1;
        change([&](SamplerSettings& settings) { write(settings, on); });
    }));
    return toggle;
}

NSCustomPopUpButton* SamplerSettingsEditor::addPopUp(const QRect& frame,
                                                     std::initializer_list<std::pair<const char*, int32_t>> items,
                                                     std::function<void(SamplerSettings&, int32_t)> write)
{
    auto* popUp = new NSCustomPopUpButton(frame, _box);
    for (const auto& [title, tag] : items)
        popUp->addItem(title, tag);
    // The list must not be empty, as its first tag is the fallback when nothing is selected. The
    // tag is copied because the list does not outlive this call, while the action does.
    const int32_t first = items.begin()->second;
    popUp->setAction(ActionObject<NSCustomPopUpButton>::actionObject([this, write, first](NSCustomPopUpButton* button) {
        const int32_t tag = button->selectedTag().value_or(first);
        change([&](SamplerSettings& settings) { write(settings, tag); });
    }));
    return popUp;
}

CustomLabel* SamplerSettingsEditor::addEdit(const QRect& frame, double minimum, double maximum,
                                            std::function<void(SamplerSettings&, double)> write)
{
    auto* edit = new CustomLabel(frame, _box);
    edit->setEditable(true);
    edit->setTextAlignment(1);
    // Also records "0.0" in _shownText, so that bad input has a text to return to even before the
    // first load().
    showNumber(edit, 0.0);
    edit->setEditAction(ActionObject<CustomLabel>::actionObject([this, minimum, maximum, write](CustomLabel* label) {
        bool ok = false;
        const double value = label->string().trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value) || value < minimum || value > maximum) {
            label->setString(_shownText[label]);
            return;
        }
        // The field shows the rounded text, but the settings receive the full value: typing 1.234
        // shows "1.23" and writes 1.234. Typing 120 is shown as "120.0".
        showNumber(label, value);
        change([&](SamplerSettings& settings) { write(settings, value); });
    }));
    return edit;
}

void SamplerSettingsEditor::buildRows(const std::string& pitchControlKey)
{
    // 1: play mode and blend mode.
    addLabel(rowFrame(0, kLeft, 60), "Play Mode");
    _playModeGroup = new RoundedButtonGroup(rowFrame(0, kLeft + 62, 70), _box);
    for (const char* icon : {"0", "1", "2"})
        _playModeGroup->addButton(icon);
    _playModeGroup->setDrawsIcons(true);
    _playModeGroup->setAction(ActionObject<RoundedButtonGroup>::actionObject([this](RoundedButtonGroup* group) {
        // The button's index is stored as the play mode itself, so the order of the buttons must
        // follow the mode values.
        const int32_t mode = int32_t(group->primarySelection());
        change([&](SamplerSettings& settings) { settings._playMode = mode; });
    }));
    addLabel(rowFrame(0, kMiddle, 36), "Blend");
    _compositionSelect = new NSCustomPopUpButton(rowFrame(0, kMiddle + 38, kWidth - kMiddle - 38 - kLeft), _box);
    _compositionSelect->setToolTip("Composition");
    // The table index serves as the item's tag, which lets the action below and load() translate
    // between tag and title.
    for (uint32_t tag = 0; tag < kSampleCompositionCount; ++tag)
        _compositionSelect->addItem(
            QString::fromUtf8(sampleCompositionTitle(tag)->data(), qsizetype(sampleCompositionTitle(tag)->size())),
            int32_t(tag));
    _compositionSelect->setAction(ActionObject<NSCustomPopUpButton>::actionObject([this](NSCustomPopUpButton* popUp) {
        const auto title = sampleCompositionTitle(uint32_t(popUp->selectedTag().value_or(0)));
        // The settings hold the composition by its title and not by its tag, with "Normal" as the
        // fallback. load() goes back through sampleCompositionTag().
        const std::string mode(title.value_or("Normal"));
        change([&](SamplerSettings& settings) { settings._compositionMode = mode; });
    }));

    // 2: loop and alpha.
    const int leftWidth = kMiddle - kLeft - 4;
    const int rightWidth = kWidth - kMiddle - kLeft;
    _loopButton = addToggle(rowFrame(1, kLeft, leftWidth), "Loop", [](SamplerSettings& s, bool on) { s._loop = on; });
    _useAlphaButton = addToggle(rowFrame(1, kMiddle, rightWidth), "Alpha Blending",
                                [](SamplerSettings& s, bool on) { s._useAlpha = on; });

    // 3: play-rate mode and the pitch knob with its read-out.
    addLabel(rowFrame(2, kLeft, 60), "Play Rate");
    _playRateSelect = addPopUp(rowFrame(2, kLeft + 62, 70),
                               {{"Pitch", kSamplePlayRatePitch}, {"Sync to BPM", kSamplePlayRateSyncToBPM}},
                               [](SamplerSettings& s, int32_t mode) { s._playRateMode = mode; });
    // This label is both the caption and the read-out: the reporter below writes the pitch into
    // it. Its width leaves room for the knob and a gap of 4.
    _playRateLabel = addLabel(rowFrame(2, kMiddle, rightWidth - kRowHeight - 4), "Pitch");
    _playRateKnobValueReporter = std::make_shared<TitledValueReporter>();
    _playRateKnobValueReporter->setTitle("Pitch");
    _playRateKnobValueReporter->setLabel(_playRateLabel);
    _playRateKnob = new NSCustomKnob(rowFrame(2, kWidth - kLeft - kRowHeight, kRowHeight), _box);
    _playRateKnob->setKnobStyle(kTinyKnobStyle);
    // The middle position is play rate 1.0, the unchanged speed.
    _playRateKnob->setDefaultValues(0.5);
    _playRateKnob->setControlKey(pitchControlKey);
    _playRateKnobValueReporter->setActionObject(
        ActionObject<TitledValueReporter>::actionObject([this](TitledValueReporter* reporter) {
            // Reads the knob when the report is made, so the text matches the position at that
            // moment. For 0.75 it is "4.00%".
            reporter->showValue(pitchText(_playRateKnob->normalisedDoubleValue()));
        }));
    _playRateKnob->setValueReporter(_playRateKnobValueReporter);
    _playRateKnob->setAction(ActionObject<NSCustomKnob>::actionObject([this](NSCustomKnob* knob) {
        // The settings store the rate and not the knob position: 0.75 is written as 1.04.
        const double rate = playRateForPitch(knob->normalisedDoubleValue());
        change([&](SamplerSettings& settings) { settings._playRate = rate; });
    }));

    // 4: tempo override.
    _overrideBPMButton = addToggle(rowFrame(3, kLeft, leftWidth), "Override BPM",
                                   [](SamplerSettings& s, bool on) { s._overrideBPM = on; });
    // Tempos outside 20 to 600 are refused and the previous text returns; they are not moved to
    // the nearest limit.
    _overrideBPMEdit = addEdit(rowFrame(3, kMiddle, rightWidth), 20.0, 600.0,
                               [](SamplerSettings& s, double value) { s._overrideBPMValue = value; });

    // 5: start position.
    addLabel(rowFrame(4, kLeft, 60), "Play From");
    _playFromSelect =
        addPopUp(rowFrame(4, kLeft + 62, 70), {{"Start", kSamplePlayFromStart}, {"Time", kSamplePlayFromTime}},
                 [](SamplerSettings& s, int32_t from) { s._playFrom = from; });
    _playFromTimeEdit = addEdit(rowFrame(4, kMiddle, rightWidth), 0.0, 1000.0,
                                [](SamplerSettings& s, double value) { s._playFromTime = value; });

    // 6: duration override.
    _overrideDurationButton = addToggle(rowFrame(5, kLeft, leftWidth), "Override Duration",
                                        [](SamplerSettings& s, bool on) { s._overrideDuration = on; });
    _overrideDurationEdit = addEdit(rowFrame(5, kMiddle, rightWidth), 0.0, 60.0,
                                    [](SamplerSettings& s, double value) { s._overrideDurationTime = value; });
}

void SamplerSettingsEditor::buildCurveSection(int index, int top, const QString& title)
{
    // The actions below capture the index and not a settings record, so each edit reaches the
    // section's record in whichever settings change() supplies.
    CurveSection& section = _curves[size_t(index)];
    new CustomLine(QRect(kLeft, top, kWidth - 2 * kLeft, 1), _box);
    const int row = top + 6;
    addLabel(QRect(kLeft, row, 40, kRowHeight), "Mode");
    section.mode = addPopUp(QRect(kLeft + 42, row, kMiddle - kLeft - 46, kRowHeight),
                            {{"Duration", kSampleGraphDuration}, {"Beats", kSampleGraphBeats}},
                            [index](SamplerSettings& s, int32_t mode) { curveOf(s, index)._graphMode = mode; });
    addLabel(QRect(kMiddle, row, 36, kRowHeight), "Beats");
    section.beats = new RoundedButtonGroup(QRect(kMiddle + 38, row, kWidth - kMiddle - 38 - kLeft, kRowHeight), _box);
    editor_popups::addLengthButtons(*section.beats);
    section.beats->setToolTip("Length (beats)");
    section.beats->setAction(ActionObject<RoundedButtonGroup>::actionObject([this, index](RoundedButtonGroup* group) {
        // Converted from button index to beats before it is stored, so the settings do not depend
        // on the order of the buttons.
        const uint32_t length = beatLengthForButton(group->primarySelection());
        change([&](SamplerSettings& settings) { curveOf(settings, index)._beatLength = length; });
    }));
    const QRect curveFrame(kLeft, row + kRowHeight + 4, kWidth - 2 * kLeft, 128);
    auto* editor = new MappingCurveEditor(curveFrame, _box);
    section.editor = editor;
    editor->setTitle(title);
    editor->setToolTip(title);
    editor->setActionObject([this, index](MappingCurveEditor* sender) {
        // Taken by value before change(), so the writing function works on its own copy and not on
        // the editor's data.
        const MappingGraphData curve = *sender->mappingGraphData();
        change([&](SamplerSettings& settings) { copyMappingGraphData(&curveOf(settings, index)._graph, &curve); });
    });
    // "Reset" gives the editor the default curve, which reaches the settings as any edit does.
    editor->setResetActionObject([this, index](MappingCurveEditor* sender) {
        MappingGraphData curve;
        initMappingGraphData(&curve);
        sender->setMappingGraphData(&curve);
        // Written here as well as to the editor, so the settings and the drawn curve both hold the
        // default.
        change([&](SamplerSettings& settings) { copyMappingGraphData(&curveOf(settings, index)._graph, &curve); });
    });
    // The read-outs word the dragged point by the section's current mode and beat length.
    section.readOutX = std::make_shared<TitledValueReporter>();
    section.readOutX->setActionObject(
        ActionObject<TitledValueReporter>::actionObject([this, index, editor](TitledValueReporter* reporter) {
            // Mode and length are read from the controls at each report, so a read-out after a
            // mode switch already uses the new unit.
            const CurveSection& shown = _curves[size_t(index)];
            reporter->showValue(curveReadOutX(shown.mode->selectedTag().value_or(kSampleGraphDuration),
                                              beatLengthForButton(shown.beats->primarySelection()),
                                              editor->valueReporterPoint().x()));
        }));
    section.readOutY = std::make_shared<TitledValueReporter>();
    section.readOutY->setActionObject(
        ActionObject<TitledValueReporter>::actionObject([index, editor](TitledValueReporter* reporter) {
            reporter->showValue(curveReadOutY(index, editor->valueReporterPoint().y()));
        }));
    editor->setTitledValueReporterX(section.readOutX);
    editor->setTitledValueReporterY(section.readOutY);
}

void SamplerSettingsEditor::load(const SamplerSettings& settings)
{
    _playModeGroup->setPrimarySelection(uint32_t(settings._playMode));
    _playFromSelect->selectItemWithTag(settings._playFrom);
    _playRateSelect->selectItemWithTag(settings._playRateMode);
    // Translates the stored title back to the tag under which the constructor's rows added the
    // item.
    _compositionSelect->selectItemWithTag(int32_t(sampleCompositionTag(settings._compositionMode)));
    _loopButton->setState(settings._loop ? 1 : 0);
    _useAlphaButton->setState(settings._useAlpha ? 1 : 0);
    _overrideBPMButton->setState(settings._overrideBPM ? 1 : 0);
    _overrideDurationButton->setState(settings._overrideDuration ? 1 : 0);
    showNumber(_playFromTimeEdit, settings._playFromTime);
    showNumber(_overrideBPMEdit, settings._overrideBPMValue);
    showNumber(_overrideDurationEdit, settings._overrideDurationTime);
    // A rate outside the knob's range is shown at its end: 1.2 puts the knob at 1.0.
    _playRateKnob->setNormalisedDoubleValue(pitchForPlayRate(settings._playRate));
    // curveOf() needs settings it may hand out for writing, so it gets a copy and the caller's
    // object stays untouched.
    SamplerSettings copy = settings;
    for (int index = 0; index < 3; ++index) {
        const SamplerMappingGraphData& curve = curveOf(copy, index);
        _curves[size_t(index)].mode->selectItemWithTag(curve._graphMode);
        // The stored length is in beats and the group works by index, so this is the opposite step
        // to beatLengthForButton().
        _curves[size_t(index)].beats->setPrimarySelection(beatGroupIndexForLength(curve._beatLength));
        _curves[size_t(index)].editor->setMappingGraphData(&curve._graph);
    }
}

void SamplerSettingsEditor::showNumber(CustomLabel* edit, double value)
{
    // The remembered and the visible text are set together. Setting a number field's text
    // elsewhere would make a later rejected input bring back an outdated value.
    _shownText[edit] = numberText(value);
    edit->setString(_shownText[edit]);
}

QString SamplerSettingsEditor::curveReadOutX(int32_t graphMode, uint32_t beatLength, double x)
{
    // Beats are counted from 1: with length 4, x = 0.5 reads "3.000" and x = 1 reads "5.000". In
    // duration mode x = 0.5 reads "50.0", a percentage without its sign.
    if (graphMode != kSampleGraphDuration) return QString::asprintf("%0.03f", double(beatLength) * x + 1.0);
    return QString::asprintf("%0.01f", x * 100.0);
}

QString SamplerSettingsEditor::curveReadOutY(int section, double y)
{
    // Scale is exponential, with the middle at the original size: y = 0 gives 25 %, 0.5 gives 100
    // % and 1 gives 400 %.
    if (section == 0) return QString::asprintf("%0.01f%%", std::exp2(4.0 * y - 2.0) * 100.0);
    // Positions are linear around the middle: y = 0 gives -100 %, 0.5 gives 0 % and 1 gives 100 %.
    return QString::asprintf("%0.01f%%", (y - 0.5) * 200.0);
}

uint32_t SamplerSettingsEditor::beatLengthForButton(uint32_t button)
{
    // Keeps the length at 1 or more. With a length of 0 the beat read-out would stay at "1.000"
    // for every x.
    return std::max(beatLengthForGroupIndex(button), 1u);
}

}  // namespace prasket
