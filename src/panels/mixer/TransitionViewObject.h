// TransitionViewObject: the crossfader panel: the transition pop-up with its parameter knob
// (a refresh button stands in for the knob while Random is chosen), the crossfader, the two
// upfaders, the four crossfader links and the two upfader links, and the auto-fade (its button,
// its duration knob and its duration-in-beats pop-up). It is the transition choice's
// TransitionPanel. Every widget is bound to its control (MixMode, XFader, LinkXFader, ...), so
// MIDI can learn it; the crossfader, cue-fader and upfaders links also show and write their
// user defaults (linkXFaderToXFader, linkCueFaderToXFader, linkUpFadersToXFader), whoever
// changes them.
//
// The view object owns its view until a window takes it; every operation here answers nothing
// once the view is gone.
//
// Main thread only, except syncKnobControl (see TransitionPanel).
#pragma once

#include <QPointer>

#include "panels/mixer/PanelView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/TransitionManager.h"

namespace prasket {

namespace platform {
class UserDefaults;
}

class NSCustomButton;
class NSCustomKnob;
class NSCustomPopUpButton;

class RoundedSlider;

class TransitionViewObject : public TransitionPanel {
public:
    // The size the control window's tab boxes give their views; a larger frame extends it.
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 206;
    // The auto-fade lengths in beats that the beat pop-up offers (each item's tag).
    static constexpr int32_t kAutoFadeBeats[] = {0, 1, 2, 4, 8, 16, 32, 64};

    // `transitionTags` the pop-up's items in menu order; `defaults` keeps the link buttons'
    // states (the standard store when none).
    static std::unique_ptr<TransitionViewObject> transitionViewObject(const std::vector<uint32_t>& transitionTags,
                                                                      platform::UserDefaults* defaults = nullptr);
    ~TransitionViewObject() override;
    TransitionViewObject(const TransitionViewObject&) = delete;
    TransitionViewObject& operator=(const TransitionViewObject&) = delete;

    // Makes this the choice's panel; the caller keeps the display-link thread out. The choice
    // must outlive this object; it is let go when this object or the view goes.
    void attach(TransitionManager& manager);
    // A button's action; for a button bound to a user default the default is written first.
    void setButtonAction(NSCustomButton* button, std::function<void(NSCustomButton*)> action);
    // The Random entry shows the transition it picked ("Rndm:" and its title).
    void setRandomTransitionTitle(uint32_t randomTag);

    QWidget* view() const;
    NSCustomPopUpButton* transitionSelect() const { return live(_transitionSelect); }
    NSCustomKnob* transitionValue1() const { return live(_transitionValue1); }
    NSCustomButton* transitionRefresh() const { return live(_transitionRefresh); }
    RoundedSlider* transitionSlider() const { return live(_transitionSlider); }
    NSCustomButton* linkXFaderButton() const { return live(_linkXFaderButton); }
    NSCustomButton* linkCueFaderButton() const { return live(_linkCueFaderButton); }
    NSCustomButton* linkUpFadersButton() const { return live(_linkUpFadersButton); }
    NSCustomButton* linkAutoFadeToXFaderButton() const { return live(_linkAutoFadeToXFaderButton); }
    NSCustomKnob* autoFadeDuration() const { return live(_autoFadeDuration); }
    NSCustomPopUpButton* autoFadeBeatSelect() const { return live(_autoFadeBeatSelect); }
    NSCustomButton* autoFadeButton() const { return live(_autoFadeButton); }
    RoundedSlider* transitionUpfaderA() const { return live(_transitionUpfaderA); }
    RoundedSlider* transitionUpfaderB() const { return live(_transitionUpfaderB); }
    NSCustomButton* linkUpfaderAButton() const { return live(_linkUpfaderAButton); }
    NSCustomButton* linkUpfaderBButton() const { return live(_linkUpfaderBButton); }

    // TransitionPanel.
    std::vector<uint32_t> popUpTags() const override;
    uint32_t popUpSelectedTag() const override;
    void popUpSelectTag(uint32_t tag) override;
    std::string titleForTag(uint32_t tag) const override;
    double knobValue() const override;
    void setKnobValue(double value) override;
    void setKnobEnabled(bool enabled) override;
    void setKnobHidden(bool hidden) override;
    void setKnobDefault(double value) override;
    void setRefreshHidden(bool hidden) override;
    void syncKnobControl(double value) override;

private:
    struct Binding {
        NSCustomButton* button;
        std::string key;
    };
    TransitionViewObject(const std::vector<uint32_t>& transitionTags, platform::UserDefaults& defaults);
    template <class Widget>
    Widget* live(Widget* widget) const
    {
        return _view ? widget : nullptr;
    }
    NSCustomButton* makeButton(const QRect& frame, const QString& title, const std::string& controlKey);
    void showBoundStates();

    platform::UserDefaults& _defaults;
    int _observer = -1;
    std::vector<Binding> _bindings;
    TransitionManager* _manager = nullptr;
    QPointer<PanelView> _view;
    QMetaObject::Connection _detach;
    NSCustomPopUpButton* _transitionSelect = nullptr;
    NSCustomKnob* _transitionValue1 = nullptr;
    NSCustomButton* _transitionRefresh = nullptr;
    RoundedSlider* _transitionSlider = nullptr;
    NSCustomButton* _linkXFaderButton = nullptr;
    NSCustomButton* _linkCueFaderButton = nullptr;
    NSCustomButton* _linkUpFadersButton = nullptr;
    NSCustomButton* _linkAutoFadeToXFaderButton = nullptr;
    NSCustomKnob* _autoFadeDuration = nullptr;
    NSCustomPopUpButton* _autoFadeBeatSelect = nullptr;
    NSCustomButton* _autoFadeButton = nullptr;
    RoundedSlider* _transitionUpfaderA = nullptr;
    RoundedSlider* _transitionUpfaderB = nullptr;
    NSCustomButton* _linkUpfaderAButton = nullptr;
    NSCustomButton* _linkUpfaderBButton = nullptr;
};

}  // namespace prasket
