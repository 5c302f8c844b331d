/*
 * Builds the control panel of one effect slot and links it to that slot's FXManager. The
 * constructor lays out the widgets and gives them their control keys; attach then points their
 * actions at the manager, which in turn reads and sets the widgets through the accessors here.
 * User input therefore runs from widget to onGUIControl, and the slot's state comes back through
 * calls such as setKnobValue. The view may be deleted by its window before this object goes, so
 * widget access first checks that it still exists.
 */
#include "panels/mixer/FXViewObject.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdio>

#include "effects/BlendModeNames.h"
#include "effects/EffectUtils.h"
#include "effects/FXValueController.h"
#include "panels/fxauto/MappingGraph.h"
#include "panels/mixer/PanelView.h"
#include "ui/BeatView.h"
#include "ui/CustomLabel.h"
#include "ui/NSCustomKnob.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/TitledValueReporter.h"

namespace prasket {

namespace {

// Indexed by slot and put in front of each control key, as in "FXA1Select" or "FXB1Value2Control".
// Saved mappings that use these keys would no longer match if a prefix changed.
const char* const kSlotPrefixes[3] = {"FXA1", "FXB1", "FXO1"};

// Menu items store tags as int32_t, and the cast back restores the unsigned value: 0x80000001 is
// held as -2147483647 and comes out unchanged. Separators are left out because they are not
// choices.
std::vector<uint32_t> tagsOf(const NSCustomPopUpButton& popUp)
{
    std::vector<uint32_t> tags;
    for (const PopUpItem& item : popUp.items())
        if (!item.isSeparator) tags.push_back(uint32_t(item.tag));
    return tags;
}

}  // namespace

// Slots above 2 are treated as slot 2, so 7 gives the same panel as 2. The constructor indexes
// arrays of three names and prefixes and relies on this limit.
std::unique_ptr<FXViewObject> FXViewObject::fxViewObject(unsigned slot, const std::vector<uint32_t>& effectTags)
{
    return std::unique_ptr<FXViewObject>(new FXViewObject(slot > 2 ? 2 : slot, effectTags));
}

FXViewObject::FXViewObject(unsigned slot, const std::vector<uint32_t>& effectTags) : _slot(slot)
{
    static const char* const names[3] = {"EffectView A", "EffectView B", "EffectView O"};
    _view = new PanelView(QSize(kWidth, kHeight), names[slot]);
    const std::string prefix = kSlotPrefixes[slot];

    _fxSelect = new NSCustomPopUpButton(QRect(6, 8, 186, 20), _view);
    const EffectUtils& effects = EffectUtils::sharedEffectUtils();
    for (uint32_t tag : effectTags)
        _fxSelect->addItem(QString::fromStdString(effects.getTitleForTag(tag).value_or("?")), int32_t(tag));
    _fxSelect->setControlKey(prefix + "Select");

    _fxBlendModeSelect = new NSCustomPopUpButton(QRect(196, 8, 98, 20), _view);
    for (uint32_t mode = 0; mode < kBlendModeCount; ++mode)
        _fxBlendModeSelect->addItem(QString::fromLatin1(stringForBlendMode(mode)), int32_t(mode));
    _fxBlendModeSelect->setControlKey(prefix + "BlendMode");

    _fxMix = new NSCustomKnob(QRect(12, 58, 52, 52), _view);
    _fxMix->setControlKey(prefix + "Mix");
    _fxMixLabel = makeCaption(QRect(4, 116, 68, 14), "Mix", _view);
    _mixReporter = makeReporter(_fxMixLabel);
    _fxMix->setValueReporter(_mixReporter);

    // The control sources of this slot's deck (the output mixes both decks).
    const std::vector<FXControlType> sources = {0, fxControlTypeForDeck(1, slot), fxControlTypeForDeck(2, slot),
                                                fxControlTypeForDeck(9, slot), fxControlTypeForDeck(13, slot)};
    // The two parameter columns start at x 80 and 192 and differ only in place, caption and keys.
    // For slot 1 the second column's knob has the key "FXB1Value2" and its source menu
    // "FXB1Value2Control".
    for (unsigned index = 0; index < 2; ++index) {
        const int x = index == 0 ? 80 : 192;
        const std::string value = prefix + (index == 0 ? "Value1" : "Value2");
        auto* control = new NSCustomPopUpButton(QRect(x, 40, 102, 18), _view);
        for (FXControlType source : sources)
            control->addItem(QString::fromStdString(fxControlTypeName(source).value_or("?")), int32_t(source));
        control->setControlKey(value + "Control");
        _fxControlSelect[index] = control;

        _fxValue[index] = new NSCustomKnob(QRect(x + 25, 62, 52, 52), _view);
        _fxValue[index]->setControlKey(value);
        // The graph shares the knob's place: in the first column it spans x 82 to 180 and the knob
        // 105 to 157, both from y 62. It starts hidden, and whoever shows it should hide the knob.
        _fxMappingGraph[index] = new MappingGraph(QRect(x + 2, 62, 98, 68), _view);
        _fxMappingGraph[index]->hide();
        _fxValueLabel[index] = makeCaption(QRect(x, 136, 102, 14), index == 0 ? "P 1" : "P 2", _view);
        _valueReporters[index] = makeReporter(_fxValueLabel[index]);
        _fxValue[index]->setValueReporter(_valueReporters[index]);

        // A new panel shows no parameter until the slot says its effect has one.
        control->setEnabled(false);
        _fxValue[index]->setEnabled(false);
        _fxMappingGraph[index]->setEnabled(false);
    }
    _fxBeatView = new BeatView(QRect(12, 140, 52, 12), _view);
}

// The destroyed handler is disconnected first, so deleting the view below does not call the
// manager a second time. If the view went earlier, that handler has already detached the manager.
// A view with a parent is left for the parent to delete.
FXViewObject::~FXViewObject()
{
    QObject::disconnect(_detach);
    if (_manager && _view) _manager->setGUIControls(nullptr);
    // A view that no window took is still ours.
    if (_view && !_view->parent()) delete _view.data();
}

// Null once the view has been deleted, for example along with its window.
QWidget* FXViewObject::view() const
{
    return _view.data();
}

// Connects the panel to the slot, then shows the slot's state in it. The order matters: the
// actions are set before the manager gets this object, and the stored state is loaded before the
// effect is checked against the menu. Does nothing once the view is gone.
void FXViewObject::attach(FXManager& manager)
{
    if (!_view) return;
    _manager = &manager;
    // The widget actions capture the manager and not this object, so they stay usable if a window
    // keeps the view longer than this object lives. The manager must outlive the view for that
    // reason.
    FXManager* fx = &manager;
    using Sender = FXManager::Sender;
    auto popUpAction = [fx](Sender sender) {
        return ActionObject<NSCustomPopUpButton>::actionObject(
            [fx, sender](NSCustomPopUpButton*) { fx->onGUIControl(sender); });
    };
    auto knobAction = [fx](Sender sender) {
        return ActionObject<NSCustomKnob>::actionObject([fx, sender](NSCustomKnob*) { fx->onGUIControl(sender); });
    };
    _fxSelect->setAction(popUpAction(Sender::Effect));
    _fxBlendModeSelect->setAction(popUpAction(Sender::BlendMode));
    _fxControlSelect[0]->setAction(popUpAction(Sender::Control1));
    _fxControlSelect[1]->setAction(popUpAction(Sender::Control2));
    _fxMix->setAction(knobAction(Sender::Mix));
    _fxValue[0]->setAction(knobAction(Sender::Value1));
    _fxValue[1]->setAction(knobAction(Sender::Value2));
    for (unsigned index = 0; index < 2; ++index) {
        const Sender sender = index == 0 ? Sender::MappingGraph1 : Sender::MappingGraph2;
        _fxMappingGraph[index]->setAction([fx, sender](MappingGraph*) { fx->onGUIControl(sender); });
        // The reporter asks the manager to word the knob's current value each time it runs, so the
        // text follows the effect selected at that moment.
        NSCustomKnob* valueKnob = _fxValue[index];
        _valueReporters[index]->setActionObject(
            ActionObject<TitledValueReporter>::actionObject([fx, index, valueKnob](TitledValueReporter* reporter) {
                reporter->showValue(QString::fromStdString(fx->valueReporterText(index, valueKnob->doubleValue())));
            }));
    }
    _mixReporter->setActionObject(ActionObject<TitledValueReporter>::actionObject(
        [fx](TitledValueReporter* reporter) { reporter->showValue(QString::fromStdString(fx->mixReporterText())); }));

    manager.setGUIControls(this);
    // A slot never drives a panel whose window has gone (windows go after the last frame).
    _detach = QObject::connect(_view, &QObject::destroyed, [fx] { fx->setGUIControls(nullptr); });
    // New mirrors select nothing: the slot's stored state is shown again.
    manager.loadVariablesFromVariableManager();
    manager.updateGUI(0);
    // An effect the menu no longer offers gives way to the menu's first, as if the user chose it.
    const std::vector<uint32_t> offered = popUpTags(PopUp::Effect);
    if (!offered.empty() && std::find(offered.begin(), offered.end(), manager.SAFESelectTag()) == offered.end())
        _fxSelect->chooseItemAtIndex(0);
    // The titles come last because choosing the menu's first effect above may change which
    // parameters the slot has.
    for (unsigned index = 0; index < 2; ++index)
        setReporterTitle(index == 0 ? Knob::Value1 : Knob::Value2, manager.valueReporterTitle(index));
}

void FXViewObject::onButton()
{
    std::fprintf(stderr, "onButton: FXViewObject of slot %u\n", _slot);
}

// The pop-up accessors below go through this lookup. Once the view is gone it gives null, which
// makes the setters do nothing and the getters return an empty or zero value.
NSCustomPopUpButton* FXViewObject::popUp(PopUp which) const
{
    if (!_view) return nullptr;
    switch (which) {
        case PopUp::Effect:
            return _fxSelect;
        case PopUp::BlendMode:
            return _fxBlendModeSelect;
        case PopUp::Control1:
            return _fxControlSelect[0];
        case PopUp::Control2:
            return _fxControlSelect[1];
    }
    return nullptr;
}

// Plays the same part for the knobs: null after the view has gone, so a late call from the slot
// does not reach a deleted widget.
NSCustomKnob* FXViewObject::knob(Knob which) const
{
    if (!_view) return nullptr;
    switch (which) {
        case Knob::Mix:
            return _fxMix;
        case Knob::Value1:
            return _fxValue[0];
        case Knob::Value2:
            return _fxValue[1];
    }
    return nullptr;
}

// The reporters are shared objects and not children of the view, so this lookup works without it.
// setReporterTitle checks the view itself, since the captions the reporters were made for live
// there.
std::shared_ptr<TitledValueReporter> FXViewObject::reporter(Knob which) const
{
    switch (which) {
        case Knob::Mix:
            return _mixReporter;
        case Knob::Value1:
            return _valueReporters[0];
        case Knob::Value2:
            return _valueReporters[1];
    }
    return nullptr;
}

std::vector<uint32_t> FXViewObject::popUpTags(PopUp which) const
{
    const NSCustomPopUpButton* button = popUp(which);
    return button ? tagsOf(*button) : std::vector<uint32_t>{};
}

// Zero also stands for no selection and for a view that is gone. Blend modes and control sources
// have a real item with tag 0, so the result alone cannot tell these cases apart.
uint32_t FXViewObject::popUpSelectedTag(PopUp which) const
{
    const NSCustomPopUpButton* button = popUp(which);
    return button ? uint32_t(button->selectedTag().value_or(0)) : 0;
}

void FXViewObject::popUpSelectTag(PopUp which, uint32_t tag)
{
    // Like the slot's mirror: a tag no item carries selects nothing, so the two agree.
    if (NSCustomPopUpButton* button = popUp(which))
        if (!button->selectItemWithTag(int32_t(tag))) button->selectItemAtIndex(-1);
}

std::string FXViewObject::popUpSelectedTitle(PopUp which) const
{
    const NSCustomPopUpButton* button = popUp(which);
    return button ? button->titleOfSelectedItem().toStdString() : std::string();
}

void FXViewObject::setPopUpEnabled(PopUp which, bool enabled)
{
    if (NSCustomPopUpButton* button = popUp(which)) button->setEnabled(enabled);
}

double FXViewObject::knobValue(Knob which) const
{
    const NSCustomKnob* k = knob(which);
    return k ? k->doubleValue() : 0.0;
}

void FXViewObject::setKnobValue(Knob which, double value)
{
    if (NSCustomKnob* k = knob(which)) k->setDoubleValue(value);
}

bool FXViewObject::knobEnabled(Knob which) const
{
    const NSCustomKnob* k = knob(which);
    return k && k->isEnabled();
}

void FXViewObject::setKnobEnabled(Knob which, bool enabled)
{
    if (NSCustomKnob* k = knob(which)) k->setEnabled(enabled);
}

void FXViewObject::setKnobHidden(Knob which, bool hidden)
{
    if (NSCustomKnob* k = knob(which)) k->setHidden(hidden);
}

void FXViewObject::setKnobDefault(Knob which, double value)
{
    if (NSCustomKnob* k = knob(which)) k->setDefaultValues(value);
}

void FXViewObject::setKnobSecondDefault(Knob which, double value)
{
    if (NSCustomKnob* k = knob(which)) k->setDefaultValue2(value);
}

// Any index above 1, or a graph that is no longer live, gives default handles instead of an error.
FXGraphHandles FXViewObject::mappingGraph(unsigned index) const
{
    const MappingGraph* graph = index < 2 ? live(_fxMappingGraph[index]) : nullptr;
    if (!graph) return {};
    return {graph->doubleLeftX(), graph->doubleRightX(), graph->doubleLeftY(), graph->doubleRightY()};
}

void FXViewObject::setMappingGraph(unsigned index, const FXGraphHandles& handles)
{
    MappingGraph* graph = index < 2 ? live(_fxMappingGraph[index]) : nullptr;
    if (!graph) return;
    // Widen before narrowing, so that neither end is refused for crossing the other's old place.
    graph->setLeftX(0.0);
    graph->setRightX(1.0);
    // Going from 0.1..0.3 to 0.6..0.9, a left end of 0.6 would cross the old right end of 0.3.
    // From the full 0..1 range both ends fit, provided the new left end is not beyond the new
    // right one.
    graph->setLeftX(handles.leftX);
    graph->setRightX(handles.rightX);
    graph->setLeftY(handles.leftY);
    graph->setRightY(handles.rightY);
}

// Enabled follows visible, so a hidden graph is also disabled. The value knob in the same place is
// not touched here; it has its own setKnobHidden.
void FXViewObject::setMappingGraphHidden(unsigned index, bool hidden)
{
    MappingGraph* graph = index < 2 ? live(_fxMappingGraph[index]) : nullptr;
    if (!graph) return;
    graph->setHidden(hidden);
    graph->setEnabled(!hidden);
}

void FXViewObject::setReporterTitle(Knob which, const std::string& title)
{
    if (!_view) return;
    if (auto r = reporter(which)) r->setTitle(QString::fromStdString(title));
}

// Passes the value to the control's mapping helper only; the menu's selection stays as it is. A
// control without a helper is skipped.
void FXViewObject::syncPopUpControl(PopUp which, double portion)
{
    if (NSCustomPopUpButton* button = popUp(which))
        if (ControlMapHelper* helper = button->controlMapHelper()) helper->syncWithDouble(portion);
}

// Like the pop-up version, this leaves the knob's own value alone, so a caller that wants both
// changed also calls setKnobValue.
void FXViewObject::syncKnobControl(Knob which, double value)
{
    if (NSCustomKnob* k = knob(which))
        if (ControlMapHelper* helper = k->controlMapHelper()) helper->syncWithDouble(value);
}

}  // namespace prasket
