// SamplerSettingsEditor: the content of a pad's settings pop-up, a "Sample Settings" box in which
// every setting of the pad's sample is edited: play mode, blend mode, loop, alpha, play rate
// (pitch or tempo sync, with the pitch knob), tempo and duration overrides, the start position,
// and the three curves for scale and horizontal and vertical position, each driven by the
// playback progress or the beat.
//
// The editor shows the settings it is given and hands every edit to its owner as a change of the
// pad's settings; the owner applies it under the sampler lock. Edit fields accept only numbers
// within their limits; any other text puts the shown value back.
//
// Main thread only.
#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>

#include "sampler/SamplerSettings.h"

namespace prasket {

class CustomLabel;
class NSCustomButton;
class NSCustomKnob;
class NSCustomPopUpButton;
class RoundedBox;
class RoundedButtonGroup;
class MappingCurveEditor;
class TitledValueReporter;

class SamplerSettingsEditor : public QWidget {
public:
    static constexpr int kWidth = 264;
    static constexpr int kHeight = 634;
    static constexpr int kSectionHeight = 160;
    using Change = std::function<void(SamplerSettings&)>;
    // Applies one change to the pad's settings.
    using ChangeSettings = std::function<void(const Change& change)>;

    // `pitchControlKey` is the control the pitch knob moves and learns with.
    SamplerSettingsEditor(const std::string& pitchControlKey, ChangeSettings changeSettings, QWidget* parent = nullptr);
    ~SamplerSettingsEditor() override;

    // Shows the settings.
    void load(const SamplerSettings& settings);

    // The beat length of a beat-length button: 1, 2, 4, 8, 16 (1 for any other button).
    static uint32_t beatLengthForButton(uint32_t button);
    // The read-outs of a curve's dragged point: x as the beat (counted from 1) in beats mode or
    // the percent of the playback in duration mode; y as the scale (25 % to 400 %) for the scale
    // curve (section 0) or the offset (-100 % to 100 %) for the position curves.
    static QString curveReadOutX(int32_t graphMode, uint32_t beatLength, double x);
    static QString curveReadOutY(int section, double y);

    // The controls, for the panel (the pitch knob follows the pad's pitch control) and for tests.
    struct CurveSection {
        NSCustomPopUpButton* mode = nullptr;
        RoundedButtonGroup* beats = nullptr;
        MappingCurveEditor* editor = nullptr;
        std::shared_ptr<TitledValueReporter> readOutX, readOutY;
    };
    RoundedBox* box() const { return _box; }
    RoundedButtonGroup* playModeGroup() const { return _playModeGroup; }
    NSCustomPopUpButton* compositionSelect() const { return _compositionSelect; }
    NSCustomButton* loopButton() const { return _loopButton; }
    NSCustomButton* useAlphaButton() const { return _useAlphaButton; }
    NSCustomPopUpButton* playRateSelect() const { return _playRateSelect; }
    NSCustomKnob* playRateKnob() const { return _playRateKnob; }
    CustomLabel* playRateLabel() const { return _playRateLabel; }
    NSCustomButton* overrideBPMButton() const { return _overrideBPMButton; }
    CustomLabel* overrideBPMEdit() const { return _overrideBPMEdit; }
    NSCustomPopUpButton* playFromSelect() const { return _playFromSelect; }
    CustomLabel* playFromTimeEdit() const { return _playFromTimeEdit; }
    NSCustomButton* overrideDurationButton() const { return _overrideDurationButton; }
    CustomLabel* overrideDurationEdit() const { return _overrideDurationEdit; }
    const CurveSection& curveSection(int index) const { return _curves[size_t(index)]; }

private:
    void buildRows(const std::string& pitchControlKey);
    void buildCurveSection(int index, int top, const QString& title);
    CustomLabel* addLabel(const QRect& frame, const QString& text);
    NSCustomButton* addToggle(const QRect& frame, const QString& title,
                              std::function<void(SamplerSettings&, bool)> write);
    // A pop-up of titled tags whose choice writes the tag.
    NSCustomPopUpButton* addPopUp(const QRect& frame, std::initializer_list<std::pair<const char*, int32_t>> items,
                                  std::function<void(SamplerSettings&, int32_t)> write);
    // An edit field for numbers from `minimum` to `maximum`.
    CustomLabel* addEdit(const QRect& frame, double minimum, double maximum,
                         std::function<void(SamplerSettings&, double)> write);
    void change(const Change& change) { _changeSettings(change); }
    // Shows a value in an edit field; a rejected edit puts it back.
    void showNumber(CustomLabel* edit, double value);
    // Row frames from the top of the box, in the left or right column.
    QRect rowFrame(int row, int x, int width) const;

    ChangeSettings _changeSettings;
    RoundedBox* _box = nullptr;
    RoundedButtonGroup* _playModeGroup = nullptr;
    NSCustomPopUpButton* _compositionSelect = nullptr;
    NSCustomButton* _loopButton = nullptr;
    NSCustomButton* _useAlphaButton = nullptr;
    NSCustomPopUpButton* _playRateSelect = nullptr;
    NSCustomKnob* _playRateKnob = nullptr;
    CustomLabel* _playRateLabel = nullptr;
    std::shared_ptr<TitledValueReporter> _playRateKnobValueReporter;
    NSCustomButton* _overrideBPMButton = nullptr;
    CustomLabel* _overrideBPMEdit = nullptr;
    NSCustomPopUpButton* _playFromSelect = nullptr;
    CustomLabel* _playFromTimeEdit = nullptr;
    NSCustomButton* _overrideDurationButton = nullptr;
    CustomLabel* _overrideDurationEdit = nullptr;
    std::array<CurveSection, 3> _curves;
    std::map<const CustomLabel*, QString> _shownText;
};

}  // namespace prasket
