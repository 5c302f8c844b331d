/*
 * Builds the crossfader panel and carries values between its widgets, the transition manager and
 * the user defaults. The constructor creates the widgets as children of one view, binds three link
 * buttons to their defaults and starts observing the store. attach then routes the transition
 * widgets' actions to the manager, which in turn reads and drives those widgets through the panel
 * methods. The view may be destroyed by a window first, so code that touches a widget after
 * construction checks _view, which turns null by itself.
 */
#include "panels/mixer/TransitionViewObject.h"

#include <algorithm>

#include "panels/mixer/PanelView.h"
#include "platform/UserDefaults.h"
#include "render/TransitionUtils.h"
#include "ui/CustomLabel.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomKnob.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/RoundedSlider.h"

namespace prasket {

namespace {

constexpr uint32_t kTitledButtonType = 35;

std::string transitionTitle(uint32_t tag)
{
    // A tag without a title gives an empty string, so callers need no check of their own.
    return TransitionUtils::sharedTransitionUtils().getTitleForTag(tag).value_or(std::string());
}

}  // namespace

std::unique_ptr<TransitionViewObject> TransitionViewObject::transitionViewObject(
    const std::vector<uint32_t>& transitionTags, platform::UserDefaults* defaults)
{
    // The store is kept by reference, so one passed in has to outlive this object.
    platform::UserDefaults& store = defaults ? *defaults : platform::UserDefaults::standardUserDefaults();
    return std::unique_ptr<TransitionViewObject>(new TransitionViewObject(transitionTags, store));
}

NSCustomButton* TransitionViewObject::makeButton(const QRect& frame, const QString& title,
                                                 const std::string& controlKey)
{
    auto* button = new NSCustomButton(frame, _view);
    button->setCBType(kTitledButtonType);
    button->setTitle(title);
    button->setControlKey(controlKey);
    return button;
}

TransitionViewObject::TransitionViewObject(const std::vector<uint32_t>& transitionTags,
                                           platform::UserDefaults& defaults)
    : _defaults(defaults)
{
    _view = new PanelView(QSize(kWidth, kHeight), "TransitionView");

    _transitionSelect = new NSCustomPopUpButton(QRect(6, 8, 150, 20), _view);
    for (uint32_t tag : transitionTags)
        _transitionSelect->addItem(QString::fromStdString(transitionTitle(tag)), int32_t(tag));
    _transitionSelect->setControlKey("MixMode");
    _transitionValue1 = new NSCustomKnob(QRect(162, 6, 24, 24), _view);
    _transitionValue1->setControlKey("TransitionO1Value1");
    // Takes the knob's place (x from 160 against the knob's 162), so only one of the two should be
    // visible; the knob is shown at the start.
    _transitionRefresh = makeButton(QRect(160, 8, 44, 20), "New", "TransitionO1RefreshRandom");
    _transitionRefresh->setInstantaneous(true);
    _transitionRefresh->hide();

    _autoFadeButton = makeButton(QRect(248, 8, 46, 20), "Auto", "AutoFade");
    _autoFadeButton->setInstantaneous(true);
    _autoFadeDuration = new NSCustomKnob(QRect(216, 6, 24, 24), _view);
    _autoFadeDuration->setControlKey("AutoFadeDuration");
    // Overlaps the duration knob (208 to 246 against 216 to 240), hence hidden at the start.
    _autoFadeBeatSelect = new NSCustomPopUpButton(QRect(208, 8, 38, 20), _view);
    // The number is both title and tag: the item reading 16 carries tag 16.
    for (int32_t beats : kAutoFadeBeats)
        _autoFadeBeatSelect->addItem(QString::number(beats), beats);
    _autoFadeBeatSelect->setControlKey("AutoFadeBeatDuration");
    _autoFadeBeatSelect->hide();

    _transitionSlider = new RoundedSlider(QRect(6, 40, 288, 24), _view);
    _transitionSlider->setControlKey("XFader");
    _transitionSlider->setDoubleValue(0.0);

    _linkXFaderButton = makeButton(QRect(38, 78, 52, 20), "XFade", "LinkXFader");
    _linkCueFaderButton = makeButton(QRect(94, 78, 52, 20), "Cue", "LinkCueFader");
    _linkUpFadersButton = makeButton(QRect(150, 78, 52, 20), "Up", "LinkUpFaders");
    _linkAutoFadeToXFaderButton = makeButton(QRect(206, 78, 56, 20), "Auto", "LinkAutofade");

    _transitionUpfaderA = new RoundedSlider(QRect(6, 74, 24, 126), _view);
    _transitionUpfaderA->setControlKey("UpFaderA");
    _transitionUpfaderA->setDoubleValue(1.0);
    _transitionUpfaderB = new RoundedSlider(QRect(270, 74, 24, 126), _view);
    _transitionUpfaderB->setControlKey("UpFaderB");
    _transitionUpfaderB->setDoubleValue(1.0);
    _linkUpfaderAButton = makeButton(QRect(38, 176, 64, 20), "Link A", "LinkUpFaderA");
    _linkUpfaderBButton = makeButton(QRect(198, 176, 64, 20), "Link B", "LinkUpFaderB");
    makeCaption(QRect(38, 102, 224, 14), "Links", _view);
    makeCaption(QRect(38, 160, 224, 14), "Upfaders", _view);

    // Has to be filled before the setButtonAction calls below, which look up each button's key
    // here. The other link buttons are not listed, so their clicks write no default.
    _bindings = {{_linkXFaderButton, "linkXFaderToXFader"},
                 {_linkCueFaderButton, "linkCueFaderToXFader"},
                 {_linkUpFadersButton, "linkUpFadersToXFader"}};
    // The empty action still installs the write to the default, so these buttons work before a
    // caller gives them an action.
    for (const Binding& binding : _bindings)
        setButtonAction(binding.button, {});
    showBoundStates();
    // The callback captures this object, so the destructor must remove it. A change to an
    // unrelated key is ignored; a change to a bound one refreshes all the bound buttons.
    _observer = _defaults.addObserver([this](const std::string& key) {
        for (const Binding& binding : _bindings)
            if (binding.key == key) showBoundStates();
    });
}

// Disconnects first, so that deleting the view below does not reach the manager through the
// destroyed handler. If the view went earlier, that handler has already released the manager. The
// view is deleted here only while it has no parent; otherwise its window owns it.
TransitionViewObject::~TransitionViewObject()
{
    QObject::disconnect(_detach);
    if (_manager && _view) _manager->setGUIControls(nullptr);
    _defaults.removeObserver(_observer);
    if (_view && !_view->parent()) delete _view.data();
}

QWidget* TransitionViewObject::view() const
{
    return _view.data();
}

void TransitionViewObject::showBoundStates()
{
    if (!_view) return;
    for (const Binding& binding : _bindings)
        binding.button->setState(_defaults.boolForKey(binding.key) ? 1 : 0);
}

// Looks the key up on each call, so replacing a bound button's action keeps its link to the
// default. For an unbound button the key stays empty and only the given action runs.
void TransitionViewObject::setButtonAction(NSCustomButton* button, std::function<void(NSCustomButton*)> action)
{
    if (!_view || !button) return;
    std::string key;
    for (const Binding& binding : _bindings)
        if (binding.button == button) key = binding.key;
    // The action captures the store rather than this object, because a button owned by a window
    // can outlive the view object.
    platform::UserDefaults* defaults = &_defaults;
    button->setAction(
        ActionObject<NSCustomButton>::actionObject([defaults, key, action = std::move(action)](NSCustomButton* sender) {
            // State 1 stores true and any other state false, matching the 1 or 0 that
            // showBoundStates sets.
            if (!key.empty()) defaults->setBool(sender->state() == 1, key);
            if (action) action(sender);
        }));
}

void TransitionViewObject::attach(TransitionManager& manager)
{
    if (!_view) return;
    _manager = &manager;
    // The actions capture the manager, not this object, so the manager has to live as long as the
    // widgets can send them.
    TransitionManager* transition = &manager;
    _transitionSelect->setAction(ActionObject<NSCustomPopUpButton>::actionObject(
        [transition](NSCustomPopUpButton*) { transition->onGUIControl(TransitionManager::Sender::PopUp); }));
    _transitionValue1->setAction(ActionObject<NSCustomKnob>::actionObject(
        [transition](NSCustomKnob*) { transition->onGUIControl(TransitionManager::Sender::Knob); }));
    _transitionRefresh->setAction(ActionObject<NSCustomButton>::actionObject(
        [transition](NSCustomButton*) { transition->onGUIControl(TransitionManager::Sender::Refresh); }));
    // The panel is handed over before the stored choice is loaded and shown, since the manager
    // reaches the widgets through it.
    manager.setGUIControls(this);
    // The choice never drives a panel whose window has gone (windows go after the last frame).
    _detach = QObject::connect(_view, &QObject::destroyed, [transition] { transition->setGUIControls(nullptr); });
    // The new mirror selects nothing: the stored choice is shown again.
    manager.loadVariablesFromVariableManager();
    manager.initGUI();
    manager.updateGUI(0, 0);
    // A stored transition the menu does not offer (a first start stores None) gives way to the
    // menu's first, as if the user chose it.
    const std::vector<uint32_t> offered = popUpTags();
    // Comes last because it needs the stored tag loaded and the pop-up's action in place. With
    // tags 5 and 9 offered, a stored 3 gives way to 5, while a stored 9 stays. An empty menu
    // leaves the choice alone.
    if (!offered.empty() && std::find(offered.begin(), offered.end(), manager.SAFESelectTag()) == offered.end())
        _transitionSelect->chooseItemAtIndex(0);
}

// Retitles the entry for kRandomTag and leaves its tag as it is, so the selection still means
// Random. A pick titled Wipe shows as Rndm:Wipe. The title is changed on the cell, so the pop-up
// is asked to repaint.
void TransitionViewObject::setRandomTransitionTitle(uint32_t randomTag)
{
    if (!_view) return;
    _transitionSelect->cell().mapTitleToTag(QString::fromStdString("Rndm:" + transitionTitle(randomTag)),
                                            int32_t(TransitionManager::kRandomTag));
    _transitionSelect->update();
}

std::vector<uint32_t> TransitionViewObject::popUpTags() const
{
    std::vector<uint32_t> tags;
    if (!_view) return tags;
    // Separators are skipped, as they are not choices; menu order is kept, and attach relies on it
    // for the first entry.
    for (const PopUpItem& item : _transitionSelect->items())
        if (!item.isSeparator) tags.push_back(uint32_t(item.tag));
    return tags;
}

uint32_t TransitionViewObject::popUpSelectedTag() const
{
    // 0 stands both for no selection and for a view that has gone, so a caller cannot tell these
    // apart.
    return _view ? uint32_t(_transitionSelect->selectedTag().value_or(0)) : 0;
}

void TransitionViewObject::popUpSelectTag(uint32_t tag)
{
    // Like the choice's mirror: a tag no item carries selects nothing, so the two agree.
    if (_view && !_transitionSelect->selectItemWithTag(int32_t(tag))) _transitionSelect->selectItemAtIndex(-1);
}

// Needs no widget, so it still answers after the view has gone.
std::string TransitionViewObject::titleForTag(uint32_t tag) const
{
    return transitionTitle(tag);
}

double TransitionViewObject::knobValue() const
{
    return _view ? _transitionValue1->doubleValue() : 0.0;
}

void TransitionViewObject::setKnobValue(double value)
{
    if (_view) _transitionValue1->setDoubleValue(value);
}

void TransitionViewObject::setKnobEnabled(bool enabled)
{
    if (_view) _transitionValue1->setEnabled(enabled);
}

void TransitionViewObject::setKnobHidden(bool hidden)
{
    if (_view) _transitionValue1->setHidden(hidden);
}

void TransitionViewObject::setKnobDefault(double value)
{
    if (_view) _transitionValue1->setDefaultValues(value);
}

void TransitionViewObject::setRefreshHidden(bool hidden)
{
    if (_view) _transitionRefresh->setHidden(hidden);
}

void TransitionViewObject::syncKnobControl(double value)
{
    if (!_view) return;
    // The value goes to the control's mapping helper, not through setDoubleValue as in
    // setKnobValue. A knob without a helper is left alone.
    if (ControlMapHelper* helper = _transitionValue1->controlMapHelper()) helper->syncWithDouble(value);
}

}  // namespace prasket
