// PresetViewObject: the panel of one preset kind, one of the ten tabs of the preset window: a
// bank strip between a bank-down and a bank-up button, the list of the shown bank's twelve
// presets, twelve numbered preset buttons, Save, Reset and the individual bank mappings toggle.
// It only builds and holds the controls; the preset panels (PresetPanels) wire them to the
// preset manager.
//
// The panel's view is handed to the preset window, which re-parents it; the controls live as
// long as the view. Main thread only.
#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <array>
#include <memory>

namespace prasket {

class NSCustomButton;
class PresetBankList;
class PresetListView;

class PresetViewObject {
public:
    static constexpr unsigned kNumPresetButtons = 12;
    // The size of every panel's view. Its top strip is left free: there the box behind the view
    // shows the tab's title.
    static constexpr QSize kViewSize{300, 226};
    static constexpr int kTitleHeight = 18;
    // Where the effect panel's target group sits in the view (Qt coordinates, y down).
    static constexpr QRect kTargetGroupFrame{4, kViewSize.height() - 22, 148, 18};

    static std::unique_ptr<PresetViewObject> presetViewObject();
    ~PresetViewObject();
    PresetViewObject(const PresetViewObject&) = delete;
    PresetViewObject& operator=(const PresetViewObject&) = delete;

    // None once the view is gone (with the window that took it).
    QWidget* view() const { return _view; }
    NSCustomButton* presetBankDownButton() const { return _view ? _presetBankDown : nullptr; }
    NSCustomButton* presetBankUpButton() const { return _view ? _presetBankUp : nullptr; }
    PresetBankList* presetBankList() const { return _view ? _presetBankList : nullptr; }
    PresetListView* presetList() const { return _view ? _presetList : nullptr; }
    NSCustomButton* presetSaveButton() const { return _view ? _presetSave : nullptr; }
    NSCustomButton* presetResetButton() const { return _view ? _presetReset : nullptr; }
    NSCustomButton* presetIndividualBankMappings() const { return _view ? _presetIndividualBankMappings : nullptr; }
    // The button of slot i (0..11); none otherwise.
    NSCustomButton* presetButton(unsigned index) const;

private:
    PresetViewObject();
    void buildBankRow();
    void buildPresetButtons();
    void buildPanelButtons();

    QPointer<QWidget> _view;
    NSCustomButton* _presetBankDown = nullptr;
    NSCustomButton* _presetBankUp = nullptr;
    PresetBankList* _presetBankList = nullptr;
    PresetListView* _presetList = nullptr;
    NSCustomButton* _presetSave = nullptr;
    NSCustomButton* _presetReset = nullptr;
    NSCustomButton* _presetIndividualBankMappings = nullptr;
    std::array<NSCustomButton*, kNumPresetButtons> _presetButtons{};
};

}  // namespace prasket
