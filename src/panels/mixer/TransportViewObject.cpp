/*
 * Builds one deck's transport panel and binds its controls to that deck through keys that end in A
 * or B. The constructor gives each widget the one PanelView as parent, and setUpButtons later
 * assigns button types and starting states. While the rate knob is in use, its reporter calls back
 * into updateValueReporter, which formats the knob's exponent with rateText. The widget pointers
 * are raw and die with the view, so code here checks the QPointer to the view before it uses them.
 */
#include "panels/mixer/TransportViewObject.h"

#include <cmath>

#include "panels/mixer/PanelView.h"
#include "ui/CustomLabel.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomKnob.h"
#include "ui/RoundedDoubleSlider.h"
#include "ui/TitledValueReporter.h"

namespace prasket {

std::unique_ptr<TransportViewObject> TransportViewObject::transportViewObject(unsigned deck)
{
    // Any non-zero deck becomes 1, so 5 also gives deck B. The constructor is private, which
    // std::make_unique could not call.
    return std::unique_ptr<TransportViewObject>(new TransportViewObject(deck > 0 ? 1 : 0));
}

TransportViewObject::TransportViewObject(unsigned deck) : _deck(deck)
{
    const std::string suffix = deck == 0 ? "A" : "B";
    _view = new PanelView(QSize(kWidth, kHeight), QString::fromStdString("TransportView " + suffix));
    // Only the x position varies along the row. The key is name plus suffix, so "Restart" on deck
    // 0 gives "RestartA"; a null name sets no key.
    auto button = [&](int x, const char* name) {
        auto* b = new NSCustomButton(QRect(x, 14, 34, 26), _view);
        if (name) b->setControlKey(name + suffix);
        return b;
    };
    _transportRestartButton = button(6, "Restart");
    _transportRewindButton = button(42, "Rewind");
    _transportPlayReverseButton = button(78, "PlayReverse");
    _transportPlayForwardButton = button(114, "PlayForward");
    _transportFastForwardButton = button(150, "FastForward");
    // Shown instead of the transport while the DJ software drives the deck.
    _linkWithAudioButton = new NSCustomButton(QRect(6, 14, 178, 26), _view);
    _linkWithAudioButton->setTitle("Link to Song");
    _linkWithAudioButton->hide();

    _transportRateKnob = new NSCustomKnob(QRect(194, 12, 18, 18), _view);
    _transportRateKnob->setControlKey("PlayRate" + suffix);
    _transportRateKnob->setMinValue(-1.0);
    _transportRateKnob->setMaxValue(1.0);
    _transportRateKnob->setDefaultValues(0.0);
    _transportRateKnob->setDoubleValue(0.0);
    _transportRateKnob->setNumMarks(3);
    _transportRateKnob->setKnobStyle(7);
    _transportRateKnobLabel = makeCaption(QRect(182, 30, 42, 12), "Rate", _view);

    _transportRateValueReporter = makeReporter(_transportRateKnobLabel);
    // The action captures this, so it must not outlive the object; the destructor replaces it with
    // null.
    _transportRateValueReporter->setActionObject(ActionObject<TitledValueReporter>::actionObject(
        [this](TitledValueReporter* reporter) { updateValueReporter(reporter); }));
    _transportRateKnob->setValueReporter(_transportRateValueReporter);

    _ejectButton = button(222, "Eject");
    _captureImageButton = button(260, nullptr);
    _captureImageButton->setControlKey("CaptureImage" + suffix);

    _transportProgressSlider = new RoundedProgress(QRect(6, 58, 288, 20), _view);
}

TransportViewObject::~TransportViewObject()
{
    // The reporter may still be asked by a knob that outlives this object in its window.
    if (_transportRateValueReporter) _transportRateValueReporter->setActionObject(nullptr);
    // A view with a parent belongs to that parent, which deletes it. Only a view that was never
    // placed in a window is deleted here.
    if (_view && !_view->parent()) delete _view.data();
}

QWidget* TransportViewObject::view() const
{
    return _view.data();
}

void TransportViewObject::setUpButtons()
{
    // With the view gone, the button pointers below would dangle.
    if (!_view) return;
    struct SetUp {
        NSCustomButton* button;
        uint32_t type;
        bool momentary;
    };
    const SetUp setUps[] = {{_linkWithAudioButton, 35, false},       {_ejectButton, 3, true},
                            {_captureImageButton, 7, true},          {_transportRestartButton, 4, true},
                            {_transportRewindButton, 6, false},      {_transportPlayReverseButton, 2, false},
                            {_transportPlayForwardButton, 0, false}, {_transportFastForwardButton, 5, false}};
    for (const SetUp& setUp : setUps) {
        setUp.button->setCBType(setUp.type);
        setUp.button->setInstantaneous(setUp.momentary);
        setUp.button->update();
    }
    _transportPlayForwardButton->setState(1);
    _transportProgressSlider->setEnabled(false);
}

QString TransportViewObject::rateText(double knobValue)
{
    // The knob holds an exponent: -1 gives 50.0%, 0 gives 100.0%, 0.5 gives 141.4% and 1 gives
    // 200.0%.
    const float percent = std::pow(2.0f, float(knobValue)) * 100.0f;
    return QString::asprintf("%0.01f%%", double(percent));
}

void TransportViewObject::updateValueReporter(TitledValueReporter* reporter)
{
    // Another reporter is ignored, and the second test covers a knob destroyed together with the
    // view.
    if (reporter != _transportRateValueReporter.get() || !transportRateKnob()) return;
    reporter->showValue(rateText(_transportRateKnob->doubleValue()));
}

}  // namespace prasket
