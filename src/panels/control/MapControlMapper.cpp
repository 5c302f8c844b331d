/*
 * Runs the pop-up that assigns MIDI messages to one control. showControlMapper() reads the
 * control's mappings, builds one row for each and opens the window; a change in a row goes back by
 * its index through withMapping(), which finds the mapping again under ControlManager's object
 * lock. Deleting a mapping, adding an output or switching the advanced view rebuilds the window,
 * while value changes edit the mapping in place. The learn buttons just hold a state:
 * pollControl() reads them, switches learning in MIDIControl and turns recent events into
 * mappings. Rows and mapping lists are matched by position, so their order and length must agree.
 */
#include "panels/control/MapControlMapper.h"

#include <QGuiApplication>

#include <type_traits>

#include "control/ControlDefinition.h"
#include "control/ControlKeyUtils.h"
#include "control/ControlManager.h"
#include "control/MIDIControl.h"
#include "control/MapControlMapping.h"
#include "panels/control/MappingViewObject.h"
#include "platform/UserDefaults.h"
#include "ui/AttachedPopUpWindow.h"
#include "ui/CustomLabel.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomPopUpButton.h"

namespace prasket {

namespace {

constexpr int kButtonHeight = 18;
constexpr int kSpacing = 4;
constexpr int kLeft = 24;  // everything but the "in" and "out" captions starts here
constexpr const char* kShowAdvancedMapping = "showAdvancedMapping";

std::unique_ptr<MapControlMapper>& sharedInstance()
{
    static std::unique_ptr<MapControlMapper> shared;
    return shared;
}

// The interpretation modes a control of `controlType` offers for a mapping of `eventType`.
std::vector<uint32_t> modesFor(int32_t controlType, uint32_t eventType)
{
    // Any event type other than a note is treated as a control change.
    const bool note = eventType == MIDIMappingNote;
    switch (controlType) {
        case ControlTypeSignal:
            return note ? std::vector<uint32_t>{ModeSignalNoteOn, ModeSignalNoteBoth}
                        : std::vector<uint32_t>{ModeSignalCCOn, ModeSignalCCAll};
        case ControlTypeSwitch:
            return note ? std::vector<uint32_t>{ModeSwitchNoteToggle, ModeSwitchNoteAnalog}
                        : std::vector<uint32_t>{ModeSwitchCCToggle, ModeSwitchCCBoth};
        case ControlTypeRange: {
            std::vector<uint32_t> modes;
            // Walks the modes by their numeric value, so the enum must keep the modes from first
            // to last consecutive and all meant for range controls.
            const uint32_t first = note ? ModeRangeNoteToggle : ModeRangeCCAnalog;
            const uint32_t last = note ? ModeRangeNoteHoldDecrement : ModeRangeCCIncDec;
            for (uint32_t mode = first; mode <= last; ++mode)
                modes.push_back(mode);
            return modes;
        }
        // Other control types offer no modes, which leaves the interpretation pop-up without
        // entries.
        default:
            return {};
    }
}

// Wraps a lambda into the action object a widget expects; Control is the type of the sender the
// lambda receives.
template <class Control>
auto action(std::function<void(Control*)> body)
{
    return ActionObject<Control>::actionObject(std::move(body));
}

}  // namespace

// The lists are copies, but their elements are shared pointers to the live mappings. Adding or
// removing a mapping later does not alter a copy, whereas an edit to a mapping shows through it.
struct MapControlMapper::Mappings {
    MIDIMappingList inputs;
    MIDIOutputMappingList outputs;
};

// Creates the mapper on demand, so a call after cleanUpSharedMapControlMapper() makes a new one.
MapControlMapper& MapControlMapper::sharedMapControlMapper()
{
    if (!sharedInstance()) sharedInstance() = std::make_unique<MapControlMapper>();
    return *sharedInstance();
}

void MapControlMapper::cleanUpSharedMapControlMapper()
{
    sharedInstance().reset();
}

// The returned action holds a plain pointer, so the manager has to outlive it. The mapper itself
// is looked up at each click instead of being captured, which keeps the action usable after the
// shared mapper was replaced.
ControlMapHelper::LearnAction MapControlMapper::learnActionFor(ControlManager& controlManager)
{
    return [manager = &controlManager](ControlMapHelper& sender) {
        MapControlMapper& mapper = sharedMapControlMapper();
        mapper.setControlManager(manager);
        mapper.setMIDIControl(manager->midiControl());
        // Must come before the toggle, because the mappings, the control type and the actions of
        // the new window are all looked up by this key.
        mapper.setControlKey(sender.controlKey());
        mapper.toggleControlMapper(&sender);
    };
}

MapControlMapper::~MapControlMapper()
{
    // Deletes the window at once, unlike hideControlMapper(), which waits for the event loop.
    if (_theWindow) delete _theWindow.data();
}

// Counts octaves so that note 60 is "C3": 60 % 12 = 0 gives C, and 60 / 12 - 2 = 3. Note 0 is
// "C-2" and note 127 is "G8". The quotient is made signed before the subtraction, since an
// unsigned 0 - 2 would wrap around.
QString MapControlMapper::noteName(uint32_t note)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return QString("%1%2").arg(names[note % 12]).arg(int(note / 12) - 2);
}

void MapControlMapper::toggleControlMapper(ControlMapHelper* helper)
{
    // A second click on the same helper closes the window; a click on another helper moves it to
    // that control. With the mapped widget gone, the window is shown anew instead.
    if (isShown() && helper == _controlMapHelperBeingMapped && _viewBeingMapped)
        hideControlMapper();
    else
        showControlMapper(helper);
}

void MapControlMapper::hideControlMapper()
{
    // The window may be closing from inside one of its own buttons' actions: it goes once the
    // action has returned.
    if (_theWindow) {
        _theWindow->hide();
        _theWindow->deleteLater();
    }
    // The members are cleared now, although the widgets live until the event loop deletes them, so
    // the next poll sees no open window and no armed learn button. _learn14BitButtonLastUsed is
    // left alone, because it has to survive until the next opening.
    _theWindow = nullptr;
    _theView = nullptr;
    _learnButton = _learn14BitButton = _addOutputButton = _showAdvancedButton = nullptr;
    _mappingViewObjects.clear();
    _outputMappingViewObjects.clear();
    _viewBeingMapped = nullptr;
    _controlMapHelperBeingMapped = nullptr;
}

// Reads both lists under one lock, so they belong to the same mapping set. Without a manager or a
// current set both come back empty.
MapControlMapper::Mappings MapControlMapper::currentMappings()
{
    Mappings mappings;
    if (!_controlManager) return mappings;
    _controlManager->lockObject();
    if (const auto set = _controlManager->currentControlMapping()) {
        mappings.inputs = set->mappingsForKey(_controlKey);
        mappings.outputs = set->outputMappingsForKey(_controlKey);
    }
    _controlManager->unlockObject();
    return mappings;
}

// Goes from key to enum number to definition and copies the type while the definition lock is
// held. A missing manager or definition gives ControlTypeNone.
int32_t MapControlMapper::controlType() const
{
    if (!_controlManager) return ControlTypeNone;
    const ControlEnum number = ControlKeyUtils::sharedControlKeyUtils().getEnumForKey(_controlKey);
    _controlManager->lockControlDefinitions();
    const ControlDefinition* entry = _controlManager->controlDefinition(number);
    const int32_t type = entry ? entry->_type : ControlTypeNone;
    _controlManager->unlockControlDefinitions();
    return type;
}

void MapControlMapper::showControlMapper(ControlMapHelper* helper)
{
    // Also clears _controlMapHelperBeingMapped, the very pointer rebuild() passes in; the
    // parameter is a copy and keeps its value.
    hideControlMapper();
    ControlMapHelperManager::updateMappedStates();
    // Without a parent widget there is nothing to place the window beside, so it stays closed.
    if (!helper || !helper->parent()) return;
    const bool advanced = platform::UserDefaults::standardUserDefaults().boolForKey(kShowAdvancedMapping);
    _controlMapHelperBeingMapped = helper;
    _viewBeingMapped = helper->parent();
    // Remembered so that pollControl() closes the window on a later change of the mapping mode,
    // not on the mode it was opened in.
    _lastMappingMode = ControlMapHelperManager::sharedControlMapHelperManager().showControlState();

    // One reading serves the rows, the choice whether to arm learning and the background colour,
    // so these three cannot disagree.
    const Mappings mappings = currentMappings();
    buildContent(mappings, advanced);
    // Needs buildContent() to have run, as that creates the two learn buttons. The kind of
    // learning picked last, 7-bit or 14-bit, is the one armed.
    if (mappings.inputs.empty()) {
        // Nothing mapped yet: the next MIDI message is learned at once.
        (_learn14BitButtonLastUsed ? _learn14BitButton : _learnButton)->setState(1);
    }
    // Green once the control answers MIDI, red while it does not.
    const QColor background = mappings.inputs.empty() ? QColor::fromRgbF(0.5, 0, 0) : QColor::fromRgbF(0, 0.5, 0);
    QWidget* owner = _viewBeingMapped->window();
    AttachedPopUpWindow::Look look;
    look.background = background;
    look.viewMargin = 6;
    look.arrowBaseWidth = 32;
    look.arrowHeight = 16;
    // A companion, not a transient pop-up: the user goes on clicking the owner's widgets to
    // learn them while it stays open.
    _theWindow = new AttachedPopUpWindow(_theView, owner, look, AttachedPopUpWindow::Kind::Companion);
    // Beside the window that holds the control, so that the controls next to it (the other pads
    // of a grid) stay in sight and clickable.
    _theWindow->showBeside(owner->frameGeometry(),
                           _viewBeingMapped->mapToGlobal(QRectF(_viewBeingMapped->rect()).center().toPoint()));
}

void MapControlMapper::buildContent(const Mappings& mappings, bool advanced)
{
    const int inputHeight = advanced ? MappingViewObject::kAdvancedHeight : MappingViewObject::kRegularHeight;
    const int outputHeight =
        advanced ? OutputMappingViewObject::kAdvancedHeight : OutputMappingViewObject::kRegularHeight;
    const int inputs = int(mappings.inputs.size()), outputs = int(mappings.outputs.size());
    // With no rows the learn buttons reach from 48 to 66, which is the full height. An input row
    // adds its own height plus 4: the first one starts at 70 and ends exactly at the top edge, 66
    // + 4 + its height.
    const int height = inputs * (inputHeight + kSpacing) + outputs * (outputHeight + kSpacing) + 66;
    // Starts without a parent; showControlMapper() hands it to the pop-up window once it is
    // filled.
    _theView = new QWidget;
    _theView->resize(kContentWidth, height);
    // The layout counts from the bottom up: y is the distance of a widget's bottom edge from
    // the bottom of the content.
    const auto at = [height](int x, int y, int width, int h) { return QRect(x, height - y - h, width, h); };
    const auto caption = [&](const char* text, int y) {
        auto* label = new CustomTextView(at(0, y, kLeft, kButtonHeight), _theView);
        label->setText(text);
    };

    // With no mapping rows the height is 66, so y = 0 becomes a top edge of 66 - 0 - 18 = 48 in
    // Qt's downward coordinates.
    _showAdvancedButton = new NSCustomButton(at(kLeft, 0, 85, kButtonHeight), _theView);
    _showAdvancedButton->setCBType(34);
    _showAdvancedButton->setTitle("Advanced");
    _showAdvancedButton->setState(advanced ? 1 : 0);
    _showAdvancedButton->setAction(action<NSCustomButton>([this](NSCustomButton*) { onShowAdvancedButton(); }));
    new CustomLine(at(kLeft, 18, MappingViewObject::kWidth, 1), _theView);

    caption("out", 22);
    _addOutputButton = new NSCustomButton(at(kLeft, 22, MappingViewObject::kWidth, kButtonHeight), _theView);
    _addOutputButton->setCBType(35);
    _addOutputButton->setTitle("Add Output");
    _addOutputButton->setInstantaneous(true);
    const int32_t type = controlType();
    // Outputs are offered for switches and ranges, not for signals or unknown controls.
    // onAddOutputButton() tests the type once more.
    _addOutputButton->setEnabled(type != ControlTypeNone && type != ControlTypeSignal);
    _addOutputButton->setAction(action<NSCustomButton>([this](NSCustomButton*) { onAddOutputButton(); }));
    // 44 is the bottom of "Add Output", 22, plus its height of 18 and a gap of 4.
    placeOutputMappingViewObjects(mappings, height, 44, advanced);

    // The learn section moves up by one row height plus spacing for each output row, so it starts
    // at 48 without outputs. The dividing line lies 3 below it.
    const int learnY = 48 + outputs * (outputHeight + kSpacing);
    new CustomLine(at(kLeft, learnY - 3, MappingViewObject::kWidth, 1), _theView);
    caption("in", learnY);
    _learnButton = new NSCustomButton(at(kLeft, learnY, 130, kButtonHeight), _theView);
    _learnButton->setCBType(35);
    _learnButton->setTitle("Learn New Control");
    _learn14BitButton = new NSCustomButton(at(kLeft + 130 + kSpacing, learnY, 122, kButtonHeight), _theView);
    _learn14BitButton->setCBType(35);
    _learn14BitButton->setTitle("Learn 14-bit Control");
    // Both buttons share one handler, which tells them apart by the sender.
    for (NSCustomButton* button : {_learnButton, _learn14BitButton})
        button->setAction(action<NSCustomButton>([this](NSCustomButton* sender) { onLearnButton(sender); }));
    placeMappingViewObjects(mappings, height, learnY + 22, advanced);
}

// Offsets grow upwards, so the first mapping is the lowest row and later ones stack above it.
void MapControlMapper::placeMappingViewObjects(const Mappings& mappings, int contentHeight, int initialOffset,
                                               bool advanced)
{
    const int rowHeight = advanced ? MappingViewObject::kAdvancedHeight : MappingViewObject::kRegularHeight;
    for (size_t index = 0; index < mappings.inputs.size(); ++index) {
        // Rows live on the heap because fillInputRow() captures a reference to the row: the
        // address stays the same when the vector grows. They are pushed in list order, which makes
        // a row's position its mapping index.
        auto row = std::make_unique<MappingViewObject>(_theView);
        const int y = initialOffset + int(index) * (rowHeight + kSpacing);
        row->layout(QPoint(kLeft, contentHeight - y - rowHeight), advanced);
        fillInputRow(*row, *mappings.inputs[index], index);
        _mappingViewObjects.push_back(std::move(row));
    }
}

// Works like placeMappingViewObjects(), with the output rows' own heights. The indices count
// through the output list alone, starting again at 0.
void MapControlMapper::placeOutputMappingViewObjects(const Mappings& mappings, int contentHeight, int initialOffset,
                                                     bool advanced)
{
    const int rowHeight = advanced ? OutputMappingViewObject::kAdvancedHeight : OutputMappingViewObject::kRegularHeight;
    for (size_t index = 0; index < mappings.outputs.size(); ++index) {
        auto row = std::make_unique<OutputMappingViewObject>(_theView);
        const int y = initialOffset + int(index) * (rowHeight + kSpacing);
        row->layout(QPoint(kLeft, contentHeight - y - rowHeight), advanced);
        fillOutputRow(*row, *mappings.outputs[index], index);
        _outputMappingViewObjects.push_back(std::move(row));
    }
}

// The actions capture the row index, not the mapping, so each edit fetches the mapping afresh
// under the lock. An index stays right until a mapping is added or removed, after which the window
// is rebuilt or closed. Values are filled in before the matching action is attached, so setting up
// a new row cannot write back into its mapping.
void MapControlMapper::fillInputRow(MappingViewObject& row, const MapControlDataMIDI& mapping, size_t index)
{
    using Button = NSCustomButton;
    using PopUp = NSCustomPopUpButton;
    row.mappingTrashButton()->setAction(action<Button>([this, index](Button*) { onTrash(index); }));
    row.mappingReverseButton()->setState(mapping.controlReversed() ? 1 : 0);
    row.mappingReverseButton()->setAction(action<Button>([this, index](Button* sender) {
        changeMapping(index, [on = sender->state() == 1](MapControlDataMIDI& m) { m.setControlReversed(on); });
    }));
    row.mapping14BitButton()->setState(mapping.controlIs14Bit() ? 1 : 0);
    row.mapping14BitButton()->setAction(action<Button>([this, index, &row](Button* sender) {
        const bool on = sender->state() == 1;
        // Stores the new state first, then lets the pop-up for the fine number follow the switch
        // without a rebuild.
        changeMapping(index, [on](MapControlDataMIDI& m) { m.setControlIs14Bit(on); });
        row.mapping14BitFinePopUpButton()->setEnabled(on);
    }));
    // The fine part is a control change number whatever the event type of the mapping, so this
    // list shows plain numbers, not note names.
    setupEventValuePopUpButton(*row.mapping14BitFinePopUpButton(), MIDIMappingControlChange,
                               mapping.control14BitMIDIID());
    row.mapping14BitFinePopUpButton()->setAction(action<PopUp>([this, index](PopUp* sender) {
        // Without a selection this falls back to number 0, whereas the other value pop-ups leave
        // the mapping unchanged.
        changeMapping(index, [tag = sender->selectedTag().value_or(0)](MapControlDataMIDI& m) {
            m.setControl14BitMIDIID(uint32_t(tag));
        });
    }));
    set14BitButtonStates(row, mapping);
    setupInteractionPopUpButton(*row.mappingInterpretationPopUpButton(), mapping);
    row.mappingInterpretationPopUpButton()->setAction(action<PopUp>([this, index](PopUp* sender) {
        // The tag of an entry is the mode value itself, so a cast is enough. The modifier, number
        // and channel pop-ups below carry their values the same way.
        if (const auto tag = sender->selectedTag())
            changeMapping(index, [tag](MapControlDataMIDI& m) { m.setControlInterpretationMode(uint32_t(*tag)); });
    }));
    setupModifierPopUpButton(*row.mappingModifierPopUpButton(), mapping);
    row.mappingModifierPopUpButton()->setAction(action<PopUp>([this, index](PopUp* sender) {
        if (const auto tag = sender->selectedTag())
            changeMapping(index, [tag](MapControlDataMIDI& m) { m.setControlModifierMask(uint32_t(*tag)); });
    }));
    setupEventTypePopUpButton(*row.mappingEventTypePopUpButton(), mapping.controlMIDIEventType());
    // Has a handler of its own because a new event type also changes what the mode, number and
    // 14-bit widgets of the row may show.
    row.mappingEventTypePopUpButton()->setAction(action<PopUp>([this, index](PopUp*) { onMappingEventType(index); }));
    setupEventValuePopUpButton(*row.mappingEventValuePopUpButton(), mapping.controlMIDIEventType(),
                               mapping.controlMIDIID());
    row.mappingEventValuePopUpButton()->setAction(action<PopUp>([this, index](PopUp* sender) {
        if (const auto tag = sender->selectedTag())
            changeMapping(index, [tag](MapControlDataMIDI& m) { m.setControlMIDIID(uint32_t(*tag)); });
    }));
    setupEventChannelPopUpButton(*row.mappingEventChannelPopUpButton(), mapping.controlChannel());
    row.mappingEventChannelPopUpButton()->setAction(action<PopUp>([this, index](PopUp* sender) {
        if (const auto tag = sender->selectedTag())
            changeMapping(index, [tag](MapControlDataMIDI& m) { m.setControlChannel(uint32_t(*tag)); });
    }));
}

// The output counterpart of fillInputRow(), with just trash, reverse, event type, number and
// channel. Its index refers to the output list and its edits go through changeOutputMapping().
void MapControlMapper::fillOutputRow(OutputMappingViewObject& row, const MapOutputDataMIDI& mapping, size_t index)
{
    using Button = NSCustomButton;
    using PopUp = NSCustomPopUpButton;
    row.omTrashButton()->setAction(action<Button>([this, index](Button*) { onOutputTrash(index); }));
    row.omReverseButton()->setState(mapping.outputReversed() ? 1 : 0);
    row.omReverseButton()->setAction(action<Button>([this, index](Button* sender) {
        changeOutputMapping(index, [on = sender->state() == 1](MapOutputDataMIDI& m) { m.setOutputReversed(on); });
    }));
    setupEventTypePopUpButton(*row.omEventTypePopUpButton(), mapping.outputMIDIEventType());
    row.omEventTypePopUpButton()->setAction(action<PopUp>([this, index](PopUp*) { onOutputEventType(index); }));
    setupEventValuePopUpButton(*row.omEventValuePopUpButton(), mapping.outputMIDIEventType(), mapping.outputMIDIID());
    row.omEventValuePopUpButton()->setAction(action<PopUp>([this, index](PopUp* sender) {
        if (const auto tag = sender->selectedTag())
            changeOutputMapping(index, [tag](MapOutputDataMIDI& m) { m.setOutputMIDIID(uint32_t(*tag)); });
    }));
    setupEventChannelPopUpButton(*row.omEventChannelPopUpButton(), mapping.outputChannel());
    row.omEventChannelPopUpButton()->setAction(action<PopUp>([this, index](PopUp* sender) {
        if (const auto tag = sender->selectedTag())
            changeOutputMapping(index, [tag](MapOutputDataMIDI& m) { m.setOutputChannel(uint32_t(*tag)); });
    }));
}

// The entries depend on the control type as well as on the event type, so this has to run again
// when the event type changes.
void MapControlMapper::setupInteractionPopUpButton(NSCustomPopUpButton& popUp, const MapControlDataMIDI& mapping) const
{
    popUp.removeAllItems();
    for (const uint32_t mode : modesFor(controlType(), mapping.controlMIDIEventType()))
        popUp.addItem(QString::fromStdString(ControlManager::humanReadableTextForAdvancedControlType(mode)),
                      int32_t(mode));
    // A stored mode that is not offered leaves the pop-up without a selection, rather than showing
    // some other mode as if it were set.
    if (!popUp.selectItemWithTag(int32_t(mapping.controlInterpretationMode()))) popUp.selectItemAtIndex(-1);
}

// Each entry stands for a single modifier bit, or for 0. Picking one replaces the mapping's whole
// mask with that value.
void MapControlMapper::setupModifierPopUpButton(NSCustomPopUpButton& popUp, const MapControlDataMIDI& mapping) const
{
    popUp.removeAllItems();
    const auto add = [&popUp](uint32_t mask) {
        popUp.addItem(QString::fromStdString(ControlManager::humanReadableTextForModifierType(mask)), int32_t(mask));
    };
    add(0);
    popUp.addSeparator();
    for (const uint32_t key : {ModifierShiftKey, ModifierControlKey, ModifierOptionKey, ModifierCommandKey})
        add(key);
    popUp.addSeparator();
    for (const uint32_t button : {ModifierButton1, ModifierButton2, ModifierButton3, ModifierButton4})
        add(button);
    // A mapping answers one modifier: the lowest bit is the one files and menus name.
    popUp.selectItemWithTag(int32_t(lowestModifierBit(mapping.controlModifierMask())));
}

void MapControlMapper::setupEventTypePopUpButton(NSCustomPopUpButton& popUp, uint32_t eventType)
{
    popUp.removeAllItems();
    popUp.addItem("Note", MIDIMappingNote);
    popUp.addItem("CC", MIDIMappingControlChange);
    popUp.selectItemWithTag(int32_t(eventType));
}

// Clears the list first because it is also called for rows already filled, where 128 more entries
// would pile up otherwise. The tag is the number for both kinds: 60 reads "C3" for a note and "60"
// for a control change. A number above 127 finds no entry and leaves nothing selected.
void MapControlMapper::setupEventValuePopUpButton(NSCustomPopUpButton& popUp, uint32_t eventType, uint32_t number)
{
    popUp.removeAllItems();
    for (uint32_t value = 0; value < 128; ++value)
        popUp.addItem(eventType == MIDIMappingNote ? noteName(value) : QString::number(value), int32_t(value));
    if (!popUp.selectItemWithTag(int32_t(number))) popUp.selectItemAtIndex(-1);
}

void MapControlMapper::setupEventChannelPopUpButton(NSCustomPopUpButton& popUp, uint32_t channel)
{
    popUp.removeAllItems();
    // Tags hold channels from 0 while the text counts from 1: tag 9 reads "10".
    for (int32_t tag = 0; tag < 16; ++tag)
        popUp.addItem(QString::number(tag + 1), tag);
    // A mapping that listens on any channel shows no channel.
    if (!popUp.selectItemWithTag(int32_t(channel))) popUp.selectItemAtIndex(-1);
}

// The 14-bit switch makes sense for control changes alone, and the fine number needs the switch to
// be on as well. This sets what can be clicked, not the state of the switch.
void MapControlMapper::set14BitButtonStates(MappingViewObject& row, const MapControlDataMIDI& mapping)
{
    const bool controlChange = mapping.controlMIDIEventType() == MIDIMappingControlChange;
    row.mapping14BitButton()->setEnabled(controlChange);
    row.mapping14BitFinePopUpButton()->setEnabled(controlChange && mapping.controlIs14Bit());
}

// Refreshes the open input rows in place after relearning, so the window need not be rebuilt.
// Output rows and the learn buttons are not touched here.
void MapControlMapper::updateView()
{
    const Mappings mappings = currentMappings();
    // Rows and mappings are paired by position, so with different counts a row could show another
    // mapping's values; nothing is updated then.
    if (mappings.inputs.size() != _mappingViewObjects.size()) return;
    for (size_t index = 0; index < mappings.inputs.size(); ++index) {
        MappingViewObject& row = *_mappingViewObjects[index];
        const MapControlDataMIDI& mapping = *mappings.inputs[index];
        setupInteractionPopUpButton(*row.mappingInterpretationPopUpButton(), mapping);
        setupModifierPopUpButton(*row.mappingModifierPopUpButton(), mapping);
        // A relearned row also shows its new message.
        setupEventTypePopUpButton(*row.mappingEventTypePopUpButton(), mapping.controlMIDIEventType());
        setupEventValuePopUpButton(*row.mappingEventValuePopUpButton(), mapping.controlMIDIEventType(),
                                   mapping.controlMIDIID());
        setupEventChannelPopUpButton(*row.mappingEventChannelPopUpButton(), mapping.controlChannel());
        set14BitButtonStates(row, mapping);
    }
}

// Finds the mapping at an index of the current set and runs body on it while the object lock is
// held. Without a manager, a current set or a mapping at that index, body is not called. The list
// is a local copy of shared pointers, so body may remove the mapping from the set, as onTrash()
// does, without losing the object it works on.
template <class Mapping>
void MapControlMapper::withMapping(size_t index, const std::function<void(const std::shared_ptr<Mapping>&)>& body)
{
    if (!_controlManager) return;
    _controlManager->lockObject();
    if (const auto set = _controlManager->currentControlMapping()) {
        std::vector<std::shared_ptr<Mapping>> list;
        // Decided at compile time because the two lists have different element types; with a plain
        // if, one of the assignments would not compile.
        if constexpr (std::is_same_v<Mapping, MapControlDataMIDI>)
            list = set->mappingsForKey(_controlKey);
        else
            list = set->outputMappingsForKey(_controlKey);
        if (index < list.size()) body(list[index]);
    }
    _controlManager->unlockObject();
}

// Gives no sign when the mapping is missing. A caller that has to know, such as
// onMappingEventType(), sets a variable of its own inside change.
void MapControlMapper::changeMapping(size_t index, const std::function<void(MapControlDataMIDI&)>& change)
{
    withMapping<MapControlDataMIDI>(index, [&](const auto& mapping) { change(*mapping); });
}

void MapControlMapper::changeOutputMapping(size_t index, const std::function<void(MapOutputDataMIDI&)>& change)
{
    withMapping<MapOutputDataMIDI>(index, [&](const auto& mapping) { change(*mapping); });
}

// Changes the kind of message a mapping answers, then refills the widgets of the row that depend
// on it.
void MapControlMapper::onMappingEventType(size_t index)
{
    if (index >= _mappingViewObjects.size()) return;
    MappingViewObject& row = *_mappingViewObjects[index];
    const uint32_t eventType = uint32_t(row.mappingEventTypePopUpButton()->selectedTag().value_or(0));
    // Looked up before the edit, so that the definition lock is not taken while changeMapping()
    // holds the object lock.
    const int32_t type = controlType();
    // Receives a copy of the edited mapping, from which the widgets are filled after the lock is
    // released. It stays null when the index no longer has a mapping.
    std::shared_ptr<MapControlDataMIDI> changed;
    changeMapping(index, [&](MapControlDataMIDI& mapping) {
        mapping.setControlMIDIEventType(eventType);
        // A mode of the other kind would leave the mapping without a meaning: it takes the
        // control's default for the new kind, as relearning with the other kind does.
        const std::vector<uint32_t> modes = modesFor(type, eventType);
        // For a switch, ModeSwitchNoteToggle is not among the control change modes, so going from
        // note to CC replaces it. A mode that is in the new list is kept.
        if (std::find(modes.begin(), modes.end(), mapping.controlInterpretationMode()) == modes.end())
            mapping.setControlInterpretationMode(_controlManager->defaultAdvancedControlTypeForControlType(
                type, eventType == MIDIMappingNote ? 0 : 1, _controlKey));
        changed = std::make_shared<MapControlDataMIDI>(mapping);
    });
    if (!changed) return;
    // The number itself is kept and just its text changes: 60 goes from "C3" to "60".
    setupEventValuePopUpButton(*row.mappingEventValuePopUpButton(), eventType, changed->controlMIDIID());
    setupInteractionPopUpButton(*row.mappingInterpretationPopUpButton(), *changed);
    set14BitButtonStates(row, *changed);
}

// Outputs have no interpretation mode or 14-bit part, so the number pop-up is the one widget to
// refill. The number is read inside the same lock as the change.
void MapControlMapper::onOutputEventType(size_t index)
{
    if (index >= _outputMappingViewObjects.size()) return;
    OutputMappingViewObject& row = *_outputMappingViewObjects[index];
    const uint32_t eventType = uint32_t(row.omEventTypePopUpButton()->selectedTag().value_or(0));
    uint32_t number = 0;
    changeOutputMapping(index, [&](MapOutputDataMIDI& mapping) {
        mapping.setOutputMIDIEventType(eventType);
        number = mapping.outputMIDIID();
    });
    setupEventValuePopUpButton(*row.omEventValuePopUpButton(), eventType, number);
}

// Removes the mapping under the lock and rebuilds after it, since the rebuild takes the object
// lock again to read the lists.
void MapControlMapper::onTrash(size_t index)
{
    withMapping<MapControlDataMIDI>(
        index, [this](const auto& mapping) { _controlManager->removeMIDIMapping(mapping, _controlKey); });
    // Closes and reopens the window, which arms learning when the list has become empty. The steps
    // after it undo that; otherwise the next MIDI message would map the control again right after
    // the deletion.
    rebuild();
    // Both learn buttons off, also when the control has no mapping left.
    if (_learnButton) _learnButton->setState(0);
    // The null test matters because the rebuild may have closed the window without opening a new
    // one.
    if (_learn14BitButton) _learn14BitButton->setState(0);
}

void MapControlMapper::onOutputTrash(size_t index)
{
    withMapping<MapOutputDataMIDI>(
        index, [this](const auto& mapping) { _controlManager->removeMIDIOutputMapping(mapping, _controlKey); });
    rebuild();
}

// Keeps the two learn buttons exclusive and remembers which kind was used, for the next time a
// control without mappings is opened. Switching a button off changes nothing else here;
// pollControl() notices it.
void MapControlMapper::onLearnButton(NSCustomButton* sender)
{
    if (sender->state() != 1) return;
    if (sender == _learnButton) {
        _learn14BitButton->setState(0);
        _learn14BitButtonLastUsed = false;
    } else {
        _learnButton->setState(0);
        _learn14BitButtonLastUsed = true;
    }
}

void MapControlMapper::onShowAdvancedButton()
{
    // The choice has to be stored before the rebuild, which reads it back from the defaults.
    platform::UserDefaults::standardUserDefaults().setBool(_showAdvancedButton->state() == 1, kShowAdvancedMapping);
    rebuild();
}

void MapControlMapper::onAddOutputButton()
{
    if (!_midiControl || !_controlManager || _controlKey.empty()) return;
    const int32_t type = controlType();
    if (type != ControlTypeSwitch && type != ControlTypeRange) return;
    // Keeps its constructed values when the control has no input mapping to copy from.
    auto output = std::make_shared<MapOutputDataMIDI>();
    _controlManager->lockObject();
    if (const auto set = _controlManager->currentControlMapping()) {
        // The feedback goes where the control listens: the last input mapping decides.
        for (const auto& input : set->mappingsForKey(_controlKey)) {
            // Overwritten for each input, so with inputs on CC 7 and then CC 10 the output sends
            // CC 10, together with the second input's channel and reverse flag.
            output->setOutputMIDIID(input->controlMIDIID());
            output->setOutputMIDIEventType(input->controlMIDIEventType());
            output->setOutputChannel(input->controlChannel());
            output->setOutputReversed(input->controlReversed());
        }
    }
    // Added under the same lock as the inputs were read. The rebuild has to wait until after the
    // unlock, because it locks again.
    _controlManager->addNewMIDIOutputMapping(output, _controlKey);
    _controlManager->unlockObject();
    rebuild();
}

// Closes and reopens the window for the same helper, so that rows and mapping lists match again.
// If the mapped widget is gone, the window just closes.
void MapControlMapper::rebuild()
{
    if (!_viewBeingMapped) {
        hideControlMapper();
        return;
    }
    showControlMapper(_controlMapHelperBeingMapped);
}

// True while any learn button is on, be it one of the two general ones or one belonging to an
// input row. A closed window does not listen.
bool MapControlMapper::isListening() const
{
    if (!_theWindow) return false;
    if ((_learnButton && _learnButton->state() == 1) || (_learn14BitButton && _learn14BitButton->state() == 1))
        return true;
    for (const auto& row : _mappingViewObjects)
        if (row->mappingLearnButton()->state() == 1) return true;
    return false;
}

// Does the regular work in a fixed order: close the window if its reason is gone, tell MIDIControl
// whether to learn, then look for a recent event and apply it according to the armed button.
void MapControlMapper::pollControl()
{
    const bool mappingMode = ControlMapHelperManager::sharedControlMapHelperManager().showControlState();
    // Turning the mapping mode on or off closes the window.
    if (mappingMode != _lastMappingMode) {
        _lastMappingMode = mappingMode;
        hideControlMapper();
    }
    if (_theWindow && !_viewBeingMapped) hideControlMapper();  // the widget went away

    const bool listening = isListening();
    // Takes the MIDI lock just when the state differs. It has to stand before the early return
    // below, since that is how learning gets switched off after a button is released or the window
    // closes.
    if (_midiControl && listening != _midiControl->isLearning()) {
        _midiControl->lock();
        _midiControl->setIsLearning(listening);
        _midiControl->unlock();
    }
    if (!listening) return;
    const bool learnNew = _learnButton->state() == 1;
    const bool learn14Bit = _learn14BitButton->state() == 1;
    if (!_midiControl || !_controlManager) return;

    // Both queries run under one lock, so the single event and the coarse and fine pair come from
    // the same state of the received events.
    _midiControl->lock();
    std::optional<MIDIEvent> event = _midiControl->controlChangeEventWithin(kLearnWindow);
    MIDIEvent coarse, fine;
    const bool pair = _midiControl->has2ControlChangeEventsWithin(kLearnWindow, &coarse, &fine);
    _midiControl->unlock();
    // Control changes take precedence: a note is considered when no control change arrived within
    // the window.
    if (!event) event = _midiControl->noteOnEventWithin(kLearnWindow);
    if (!event || _controlKey.empty()) return;

    // Fetched before the object lock is taken, so the two ControlManager locks are not nested
    // here. The entry may be null for a key without a definition and is passed on like that.
    const ControlEnum number = ControlKeyUtils::sharedControlKeyUtils().getEnumForKey(_controlKey);
    _controlManager->lockControlDefinitions();
    const ControlDefinition* entry = _controlManager->controlDefinition(number);  // a table entry stays put
    _controlManager->unlockControlDefinitions();

    bool added = false, relearned = false;
    _controlManager->lockObject();
    // "Learn New Control" wins over the 14-bit button, and the learn buttons of the rows count
    // when neither of the two is on.
    if (learnNew) {
        added = _controlManager->addNewMIDIMapping(&*event, _controlKey, entry);
    } else if (learn14Bit) {
        // One event is not enough here: until a coarse and a fine message have both arrived within
        // the window, nothing is added and a later poll tries again.
        if (pair) added = _controlManager->addNew14BitMIDIMapping(&coarse, &fine, _controlKey, entry);
    } else if (const auto set = _controlManager->currentControlMapping()) {
        const MIDIMappingList list = set->mappingsForKey(_controlKey);
        // An armed row relearns the mapping at its own position, so a list of another length is
        // left alone. Several armed rows all take the same event, as |= still makes the call when
        // relearned is already true.
        if (list.size() == _mappingViewObjects.size()) {
            for (size_t index = 0; index < list.size(); ++index)
                if (_mappingViewObjects[index]->mappingLearnButton()->state() == 1)
                    relearned |= _controlManager->updateMIDIMapping(&*event, list[index], _controlKey, entry);
        }
    }
    _controlManager->unlockObject();
    // Closing the window after a new mapping also disarms learning, so the same event is not added
    // a second time at the next poll. Relearning keeps the window open and refreshes its rows.
    // Both wait for the unlock, because updateView() takes the object lock itself.
    if (added) {
        hideControlMapper();
        ControlMapHelperManager::updateMappedStates();
    } else if (relearned) {
        updateView();
    }
}

}  // namespace prasket
