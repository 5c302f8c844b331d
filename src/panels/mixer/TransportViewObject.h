// TransportViewObject: the transport panel of one deck: restart, rewind, play reverse, play
// forward and fast forward, the rate knob (an exponent of two: -1 half speed, +1 double speed)
// with a caption that shows the rate in per cent while it changes, the play-position bar, eject,
// capture a still for the media bank and link the media with the DJ software's song. Each
// transport widget is bound to its control of the deck (RestartA ... EjectA, CaptureImageA).
//
// The view object owns its view until a window takes it, and owns the rate's value reporter
// always; every operation here answers nothing once the view is gone.
//
// Main thread only.
#pragma once

#include <QPointer>

#include "panels/mixer/PanelView.h"
#include <QString>

#include <memory>

namespace prasket {

class CustomLabel;
class NSCustomButton;
class NSCustomKnob;

class RoundedProgress;
class TitledValueReporter;

class TransportViewObject {
public:
    // The size the control window's tab boxes give their views; a larger frame extends it.
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 206;

    // `deck` 0 (A) or 1 (B) picks the controls the widgets are bound to.
    static std::unique_ptr<TransportViewObject> transportViewObject(unsigned deck);
    ~TransportViewObject();
    TransportViewObject(const TransportViewObject&) = delete;
    TransportViewObject& operator=(const TransportViewObject&) = delete;

    unsigned deck() const { return _deck; }
    // The look and behaviour the buttons have in a running program: their glyphs, the momentary
    // ones, play forward on, and the position bar off until media that reports progress arrives.
    void setUpButtons();
    // The text of the rate reporter for a knob value: 2^v in per cent, one decimal.
    static QString rateText(double knobValue);
    // The reporter's action: shows the rate while the knob turns.
    void updateValueReporter(TitledValueReporter* reporter);

    QWidget* view() const;
    NSCustomButton* transportRestartButton() const { return live(_transportRestartButton); }
    NSCustomButton* transportPlayForwardButton() const { return live(_transportPlayForwardButton); }
    NSCustomButton* transportPlayReverseButton() const { return live(_transportPlayReverseButton); }
    NSCustomButton* transportRewindButton() const { return live(_transportRewindButton); }
    NSCustomButton* transportFastForwardButton() const { return live(_transportFastForwardButton); }
    NSCustomKnob* transportRateKnob() const { return live(_transportRateKnob); }
    CustomLabel* transportRateKnobLabel() const { return live(_transportRateKnobLabel); }
    TitledValueReporter* transportRateValueReporter() const { return _transportRateValueReporter.get(); }
    RoundedProgress* transportProgressSlider() const { return live(_transportProgressSlider); }
    NSCustomButton* ejectButton() const { return live(_ejectButton); }
    NSCustomButton* captureImageButton() const { return live(_captureImageButton); }
    NSCustomButton* linkWithAudioButton() const { return live(_linkWithAudioButton); }

private:
    explicit TransportViewObject(unsigned deck);
    template <class Widget>
    Widget* live(Widget* widget) const
    {
        return _view ? widget : nullptr;
    }

    unsigned _deck;
    QPointer<PanelView> _view;
    NSCustomButton* _transportRestartButton = nullptr;
    NSCustomButton* _transportPlayForwardButton = nullptr;
    NSCustomButton* _transportPlayReverseButton = nullptr;
    NSCustomButton* _transportRewindButton = nullptr;
    NSCustomButton* _transportFastForwardButton = nullptr;
    NSCustomKnob* _transportRateKnob = nullptr;
    CustomLabel* _transportRateKnobLabel = nullptr;
    std::shared_ptr<TitledValueReporter> _transportRateValueReporter;
    RoundedProgress* _transportProgressSlider = nullptr;
    NSCustomButton* _ejectButton = nullptr;
    NSCustomButton* _captureImageButton = nullptr;
    NSCustomButton* _linkWithAudioButton = nullptr;
};

}  // namespace prasket
