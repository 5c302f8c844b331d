// FXViewObject: the panel of one effect slot (deck A, deck B or the output): the effect pop-up,
// the blend mode, the mix knob, two parameters each with its control-source pop-up, a knob and
// a mapping graph (the graph stands in for the knob while the source is a mapped one), their
// captions and the slot's beat lamps. It is the slot's FXPanel: the slot moves the widgets and
// reads them, and every change the user makes goes to the slot's onGUIControl. Each widget is
// bound to its control of the slot (FXA1..., FXB1..., FXO1...), so MIDI can learn it.
//
// The view object owns its view until a window takes it (re-parents it); from then on the
// window owns the view, and every operation here answers nothing once the view is gone.
//
// Main thread only, except the two sync operations, which the slot may also call on the
// display-link thread while it holds the control-definition lock (the mapping helper then
// writes without taking that lock again).
#pragma once

#include <QPointer>

#include "panels/mixer/PanelView.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/FXManager.h"

namespace prasket {

class BeatView;
class CustomLabel;
class MappingGraph;
class NSCustomKnob;
class NSCustomPopUpButton;

class TitledValueReporter;

class FXViewObject : public FXPanel {
public:
    // The size the control window's tab boxes give their views; a larger frame extends it.
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 206;

    // `slot` 0 deck A, 1 deck B, 2 the output; `effectTags` the effect pop-up's items in menu
    // order (titled from the effect registry).
    static std::unique_ptr<FXViewObject> fxViewObject(unsigned slot, const std::vector<uint32_t>& effectTags);
    ~FXViewObject() override;
    FXViewObject(const FXViewObject&) = delete;
    FXViewObject& operator=(const FXViewObject&) = delete;

    // Makes this the slot's panel: the slot's state is shown, and the widgets' actions go to it.
    // The caller keeps the display-link thread out (the slot replaces its mirrors). The slot
    // must outlive this object; it is let go when this object or the view goes.
    void attach(FXManager& manager);
    FXManager* manager() const { return _manager; }
    unsigned slot() const { return _slot; }

    QWidget* view() const;
    NSCustomPopUpButton* fxSelect() const { return live(_fxSelect); }
    NSCustomPopUpButton* fxBlendModeSelect() const { return live(_fxBlendModeSelect); }
    NSCustomKnob* fxMix() const { return live(_fxMix); }
    NSCustomPopUpButton* fxControlSelect1() const { return live(_fxControlSelect[0]); }
    NSCustomPopUpButton* fxControlSelect2() const { return live(_fxControlSelect[1]); }
    NSCustomKnob* fxValue1() const { return live(_fxValue[0]); }
    NSCustomKnob* fxValue2() const { return live(_fxValue[1]); }
    MappingGraph* fxMappingGraph1() const { return live(_fxMappingGraph[0]); }
    MappingGraph* fxMappingGraph2() const { return live(_fxMappingGraph[1]); }
    CustomLabel* fxMixLabel() const { return live(_fxMixLabel); }
    CustomLabel* fxValue1Label() const { return live(_fxValueLabel[0]); }
    CustomLabel* fxValue2Label() const { return live(_fxValueLabel[1]); }
    BeatView* fxBeatView() const { return live(_fxBeatView); }

    // A button's press, written to the log; nothing else.
    void onButton();

    // FXPanel.
    std::vector<uint32_t> popUpTags(PopUp popUp) const override;
    uint32_t popUpSelectedTag(PopUp popUp) const override;
    void popUpSelectTag(PopUp popUp, uint32_t tag) override;
    std::string popUpSelectedTitle(PopUp popUp) const override;
    void setPopUpEnabled(PopUp popUp, bool enabled) override;
    double knobValue(Knob knob) const override;
    void setKnobValue(Knob knob, double value) override;
    bool knobEnabled(Knob knob) const override;
    void setKnobEnabled(Knob knob, bool enabled) override;
    void setKnobHidden(Knob knob, bool hidden) override;
    void setKnobDefault(Knob knob, double value) override;
    void setKnobSecondDefault(Knob knob, double value) override;
    FXGraphHandles mappingGraph(unsigned index) const override;
    void setMappingGraph(unsigned index, const FXGraphHandles& handles) override;
    void setMappingGraphHidden(unsigned index, bool hidden) override;
    void setReporterTitle(Knob knob, const std::string& title) override;
    void syncPopUpControl(PopUp popUp, double portion) override;
    void syncKnobControl(Knob knob, double value) override;

private:
    FXViewObject(unsigned slot, const std::vector<uint32_t>& effectTags);
    // The widget while the view lives; null once the window that took the view has gone.
    template <class Widget>
    Widget* live(Widget* widget) const
    {
        return _view ? widget : nullptr;
    }
    NSCustomPopUpButton* popUp(PopUp popUp) const;
    NSCustomKnob* knob(Knob knob) const;
    std::shared_ptr<TitledValueReporter> reporter(Knob knob) const;

    unsigned _slot;
    FXManager* _manager = nullptr;
    QPointer<PanelView> _view;
    QMetaObject::Connection _detach;
    NSCustomPopUpButton* _fxSelect = nullptr;
    NSCustomPopUpButton* _fxBlendModeSelect = nullptr;
    NSCustomKnob* _fxMix = nullptr;
    std::array<NSCustomPopUpButton*, 2> _fxControlSelect{};
    std::array<NSCustomKnob*, 2> _fxValue{};
    std::array<MappingGraph*, 2> _fxMappingGraph{};
    CustomLabel* _fxMixLabel = nullptr;
    std::array<CustomLabel*, 2> _fxValueLabel{};
    BeatView* _fxBeatView = nullptr;
    std::shared_ptr<TitledValueReporter> _mixReporter;
    std::array<std::shared_ptr<TitledValueReporter>, 2> _valueReporters;
};

}  // namespace prasket
