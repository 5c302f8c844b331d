/*
 * Builds the fixed-size MIDI window in code and connects its widgets to MIDIControl, the user
 * defaults and the callbacks the application sets. The constructor creates the widgets before it
 * resets the shift buttons and fills the device menus, since those steps dereference them. After
 * that, poll() carries the traffic: the modifier mask and the monitor switch go out to
 * MIDIControl, and queued text lines come back into the two views. The mask has two writers,
 * clicks on the shift buttons and updateControlDefinitions(), and both keep it in step with the
 * button states. Without a MIDIControl the window still opens, but its menus hold just their
 * titles and polling does nothing.
 */
#include "panels/control/MIDIMessagesWindowController.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>

#include "control/ControlDefinition.h"
#include "control/ControlKeyUtils.h"
#include "control/ControlManager.h"
#include "control/MIDIControl.h"
#include "platform/UserDefaults.h"
#include "platform/WindowFrames.h"
#include "platform/WindowStacking.h"
#include "ui/ColorManager.h"
#include "ui/CustomLabel.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomIndicator.h"
#include "ui/PanelControls.h"

namespace prasket {

namespace {

constexpr int kWindowWidth = 540;
constexpr int kWindowHeight = 450;
// Indexed by button position: entry 0 is the bit of the button titled "Button 1".
// updateModifierMask() and updateControlDefinitions() both rely on this order.
constexpr uint32_t kShiftBits[4] = {ModifierButton1, ModifierButton2, ModifierButton3, ModifierButton4};
constexpr const char* kUseMIDIClock = "useMIDIClock";

// Returned by reference, so that callers can fill the holder as well as reset it. The static is
// created on the first call.
std::unique_ptr<MIDIMessagesWindowController>& sharedInstance()
{
    static std::unique_ptr<MIDIMessagesWindowController> shared;
    return shared;
}

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

CustomLabel* caption(QWidget* parent, const QRect& frame, const QString& text)
{
    auto* label = new CustomLabel(frame, parent);
    label->setString(text);
    label->setTextAlignment(0);
    // The theme's label colour: the window's plate follows the theme too.
    return label;
}

// Strips trailing newlines because appendPlainText() starts a block of its own: "a\n\n" is added
// as the single line "a". A newline in the middle of the text stays and still splits it.
void appendLine(QPlainTextEdit& view, const QString& line)
{
    QString text = line;
    while (text.endsWith('\n'))
        text.chop(1);  // each block is one line already
    view.appendPlainText(text);
    // Jumps to the newest line on each append, also when the user has scrolled up to older ones.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    // The start of each line says what it is about: the view never follows a long line right.
    view.horizontalScrollBar()->setValue(0);
}

}  // namespace

MIDIMessagesWindowController* MIDIMessagesWindowController::sharedMIDIMessagesWindowController(
    std::shared_ptr<MIDIControl> midiControl)
{
    // The argument counts just while no instance exists. A later call with a different control
    // returns the existing window with its old control; setMIDIControl() is the way to exchange
    // it.
    if (!sharedInstance() && midiControl)
        sharedInstance() = std::make_unique<MIDIMessagesWindowController>(std::move(midiControl));
    return sharedInstance().get();
}

void MIDIMessagesWindowController::cleanUpSharedMIDIMessageWindowController()
{
    // Lets go of the MIDI control first, then destroys the window, whose destructor stores its
    // position. A later request that passes a control builds a new instance.
    if (sharedInstance()) sharedInstance()->setMIDIControl(nullptr);
    sharedInstance().reset();
}

MIDIMessagesWindowController::MIDIMessagesWindowController(std::shared_ptr<MIDIControl> midiControl)
    : _midiControl(std::move(midiControl))
{
    // Has to come first: everything after it dereferences _window or the widgets made here.
    buildWindow();
    // Just the position is taken from the saved frame; the size comes from the constants, so a
    // frame stored with another size cannot stretch the layout. A position that is on no screen,
    // for instance after a monitor was unplugged, falls through to centring.
    const std::optional<QRect> saved = platform::savedWindowFrame(defaults(), kFrameName);
    if (saved && platform::frameIsOnAScreen(*saved)) {
        _window->setGeometry(saved->x(), saved->y(), kWindowWidth, kWindowHeight);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Subtracts half the window size from the centre of the usable area: for a 1920 x 1080
        // area at the origin, (959, 539) - (270, 225) puts the top left corner at (689, 314).
        _window->move(screen->availableGeometry().center() - QPoint(kWindowWidth / 2, kWindowHeight / 2));
    }
    setupShiftButtons();
    setupMIDIInOutMenus();
}

// The destructor body runs before the members are destroyed, so _window still has its geometry to
// save.
MIDIMessagesWindowController::~MIDIMessagesWindowController()
{
    if (_window) platform::saveWindowFrame(defaults(), kFrameName, _window->geometry());
}

void MIDIMessagesWindowController::setMIDIControl(std::shared_ptr<MIDIControl> midiControl)
{
    _midiControl = std::move(midiControl);
    // Back to the starting value, so that the new control's list time differs from the remembered
    // one and the next poll refills the device menus.
    _midiListUpdatedTime = -1.0;
}

void MIDIMessagesWindowController::buildWindow()
{
    // Has no parent and is owned by the unique_ptr. The pull-down buttons, the list, the name
    // field and the text views are created as its children, so the raw pointers to them are good
    // just as long as this window exists.
    _window = std::make_unique<QWidget>(nullptr, Qt::Window);
    _window->setWindowTitle("MIDI");
    _window->setFixedSize(kWindowWidth, kWindowHeight);
    // Its lists and fields take the theme's palette from the application.
    _window->setAutoFillBackground(true);
    _window->setFont(ColorManager::defaultFontOfSize(ColorManager::defaultFontSize()));
    buildDeviceRow();
    buildSwitches();
    buildMappingSets();
    buildMessageViews();
}

void MIDIMessagesWindowController::buildDeviceRow()
{
    // The menu is a child of its button and is kept for the button's whole life: fillMenu()
    // empties and refills this same object. InstantPopup opens it on the press, without a separate
    // default action.
    const auto pullDown = [this](const QRect& frame) {
        auto* button = new QToolButton(_window.get());
        button->setGeometry(frame);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setMenu(new QMenu(button));
        return button;
    };
    _inputPopUpButton = pullDown(QRect(12, 12, 200, 22));
    _outputPopUpButton = pullDown(QRect(222, 12, 200, 22));
    _inIndicator = new NSCustomIndicator(QRect(440, 17, 12, 12), _window.get());
    caption(_window.get(), QRect(456, 14, 30, 18), "In");
    _outIndicator = new NSCustomIndicator(QRect(486, 17, 12, 12), _window.get());
    caption(_window.get(), QRect(502, 14, 34, 18), "Out");
}

void MIDIMessagesWindowController::buildSwitches()
{
    _useMIDIClockButton = textButton(
        _window.get(), QRect(12, 46, 130, 18), 34, "Use MIDI Clock", [this] { onUseMIDIClock(); }, false);
    // Takes the stored choice, so the switch agrees with the user default from the start.
    _useMIDIClockButton->setState(defaults().boolForKey(kUseMIDIClock) ? 1 : 0);
    _logMIDIMessages = textButton(
        _window.get(), QRect(152, 46, 130, 18), 34, "Monitor MIDI", [this] { toggleMessageLogging(); }, false);
    caption(_window.get(), QRect(12, 76, 90, 18), "Shift Buttons");
    // Left edges are 110, 194, 278 and 362, so 78-pixel buttons leave gaps of 6 and the last one
    // ends at 440, inside the 540-pixel window.
    for (size_t index = 0; index < _shiftButtons.size(); ++index) {
        _shiftButtons[index] = textButton(
            _window.get(), QRect(110 + int(index) * 84, 76, 78, 18), 35, QString("Button %1").arg(index + 1),
            [this] { updateModifierMask(); }, false);
    }
}

// Clears the mask together with the four button states, so that the two agree before the first
// poll sends the mask out.
void MIDIMessagesWindowController::setupShiftButtons()
{
    _modifierMask = 0;
    for (size_t index = 0; index < _shiftButtons.size(); ++index) {
        // The keys count from 1 while the array counts from 0: index 0 gets "ShiftButton1".
        _shiftButtons[index]->setControlKey("ShiftButton" + std::to_string(index + 1));
        _shiftButtons[index]->setState(0);
    }
}

void MIDIMessagesWindowController::buildMappingSets()
{
    caption(_window.get(), QRect(12, 106, 120, 18), "Mapping Sets");
    _mappingTableView = new QListWidget(_window.get());
    _mappingTableView->setGeometry(12, 128, 200, 120);
    // The window is the context object, so Qt drops the connection when the window is destroyed
    // and the lambda cannot run after that.
    QObject::connect(_mappingTableView, &QListWidget::itemSelectionChanged, _window.get(),
                     [this] { tableViewSelectionDidChange(); });
    _mappingName = new QLineEdit(_window.get());
    _mappingName->setGeometry(12, 254, 200, 22);
    _mappingName->setPlaceholderText("Name to save as");
    // Titles, actions and _mappingButtons are matched by index, so a new entry has to go to the
    // same place in all three. The buttons stand 26 pixels apart, from y = 128 for "Load" to y =
    // 206 for "Reset...".
    const char* titles[] = {"Load", "Save", "Delete", "Reset..."};
    const std::function<void()> actions[] = {[this] { onMappingLoad(); }, [this] { onMappingSave(); },
                                             [this] { onMappingDelete(); }, [this] { onMappingReset(); }};
    for (size_t index = 0; index < _mappingButtons.size(); ++index)
        _mappingButtons[index] = textButton(_window.get(), QRect(222, 128 + int(index) * 26, 80, 18), 35, titles[index],
                                            actions[index], true);
}

void MIDIMessagesWindowController::buildMessageViews()
{
    // Wrapping is off, so a long line runs out of sight to the right; that is why appendLine() and
    // showWindow() put the horizontal bar back to 0.
    const auto textView = [this](const QRect& frame) {
        auto* view = new QPlainTextEdit(_window.get());
        view->setGeometry(frame);
        view->setReadOnly(true);
        view->setMaximumBlockCount(kMaximumViewLines);
        view->setLineWrapMode(QPlainTextEdit::NoWrap);
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(8.5);
        view->setFont(font);
        return view;
    };
    caption(_window.get(), QRect(316, 106, 120, 18), "Status");
    _statusMessageView = textView(QRect(316, 128, 212, 148));
    caption(_window.get(), QRect(12, 286, 120, 18), "Monitor");
    _dataMessageView = textView(QRect(12, 308, 516, 130));
}

void MIDIMessagesWindowController::showWindow()
{
    // The window is shown before the bars are touched, because the views' scroll ranges depend on
    // their layout.
    platform::bringToFront(*_window);
    // Laid out only now, the views would open scrolled to their cursor at the end of the last line.
    for (QPlainTextEdit* view : {_statusMessageView, _dataMessageView})
        if (view) view->horizontalScrollBar()->setValue(0);
}

void MIDIMessagesWindowController::toggleWindow()
{
    // A minimised window is brought back, not hidden.
    if (platform::isShownToUser(*_window))
        _window->hide();
    else
        showWindow();
}

void MIDIMessagesWindowController::addStatusMessage(const QString& line)
{
    // A null QString is dropped, while an empty one that is not null adds a blank line.
    if (!line.isNull()) appendLine(*_statusMessageView, line);
}

void MIDIMessagesWindowController::addDataMessage(const QString& line)
{
    if (!line.isNull()) appendLine(*_dataMessageView, line);
}

// Rebuilds one device menu from nothing: a disabled title entry, then a checkable entry for each
// available point. Without a MIDI control the title is the only entry.
void MIDIMessagesWindowController::fillMenu(QToolButton& button, const QString& title, bool inputs)
{
    button.setText(title);
    QMenu* menu = button.menu();
    menu->clear();
    QAction* titleItem = menu->addAction(title);
    titleItem->setEnabled(false);
    if (!_midiControl) return;
    const auto& points = inputs ? _midiControl->sources() : _midiControl->destinations();
    for (const auto& point : points) {
        if (!point->isAvailable()) continue;  // absent devices keep their flags, unlisted
        QAction* item = menu->addAction(QString::fromStdString(point->humanReadableString()));
        item->setCheckable(true);
        item->setChecked(point->selected());
        // The action keeps a raw pointer, so the point has to outlive this menu entry. Entries are
        // replaced when the control's list time changes.
        MIDIPoint* chosen = point.get();
        QObject::connect(item, &QAction::triggered, _window.get(), [this, chosen, item] {
            // Qt has already flipped the check mark when triggered arrives. Setting it again from
            // the point makes the mark show the real flag, also when onMIDIPointChosen() returned
            // without a change.
            onMIDIPointChosen(chosen);
            item->setChecked(chosen->selected());
        });
    }
}

void MIDIMessagesWindowController::setupMIDIInOutMenus()
{
    fillMenu(*_inputPopUpButton, "Select MIDI Inputs", true);
    fillMenu(*_outputPopUpButton, "Select MIDI Outputs", false);
}

// Compares the list times for equality, not for order, so any other time leads to a refill,
// including an earlier one from a newly set control.
void MIDIMessagesWindowController::pollSetupMIDIInOutMenus()
{
    if (!_midiControl || _midiControl->midiListUpdatedTime() == _midiListUpdatedTime) return;
    _midiListUpdatedTime = _midiControl->midiListUpdatedTime();
    setupMIDIInOutMenus();
}

void MIDIMessagesWindowController::pollMIDIStatus()
{
    if (!_midiControl || !_inIndicator || !_outIndicator) return;
    _inIndicator->updateAtTime(_midiControl->lastMIDIReceiveTime());
    _outIndicator->updateAtTime(_midiControl->lastMIDISendTime());
}

void MIDIMessagesWindowController::onMIDIPointChosen(MIDIPoint* point)
{
    if (!point || !_midiControl) return;
    // The flag changes before the update call, so that the devices are bound by the new selection.
    point->setSelected(!point->selected());
    _midiControl->updateSourcesAndDestinations();
}

// Recomputes the mask from the four states instead of flipping one bit, so it cannot drift from
// the buttons: with buttons 1 and 3 on it becomes kShiftBits[0] | kShiftBits[2].
void MIDIMessagesWindowController::updateModifierMask()
{
    _modifierMask = 0;
    for (size_t index = 0; index < _shiftButtons.size(); ++index)
        if (_shiftButtons[index]->state() == 1) _modifierMask |= kShiftBits[index];
}

// Takes over a control's value when its _updateFlag is newer than the one last seen for that
// button. The result tells that such an entry was found, even if its value equals the state the
// button already had.
bool MIDIMessagesWindowController::updateControlDefinitions(ControlManager& controlManager)
{
    bool changed = false;
    for (size_t index = 0; index < _shiftButtons.size(); ++index) {
        // Adds the index to ShiftButton1, so the four shift controls need consecutive enum values.
        const ControlDefinition* entry = controlManager.controlDefinition(control::ShiftButton1 + ControlEnum(index));
        if (!entry || entry->_updateFlag <= _shiftLastSeen[index]) continue;
        _shiftButtons[index]->setState(entry->_boolValue ? 1 : 0);
        // Changes the bit of this one control and leaves the other three, which may have been set
        // by clicks.
        if (entry->_boolValue)
            _modifierMask |= kShiftBits[index];
        else
            _modifierMask &= ~kShiftBits[index];
        _shiftLastSeen[index] = entry->_updateFlag;
        changed = true;
    }
    return changed;
}

void MIDIMessagesWindowController::toggleMessageLogging()
{
    // Just remembers the switch; the next poll() passes it to MIDIControl.
    _bLogMessages = _logMIDIMessages->state() == 1;
}

void MIDIMessagesWindowController::onUseMIDIClock()
{
    defaults().setBool(_useMIDIClockButton->state() == 1, kUseMIDIClock);
    if (_useMIDIClockAction) _useMIDIClockAction();
}

// List rows and _mappingArray have to keep the same order and length, because
// selectedMappingName() turns a row number straight into an array index.
void MIDIMessagesWindowController::setMappingArray(const std::vector<std::string>& names)
{
    _mappingArray = names;
    _mappingTableView->clear();
    for (const std::string& name : _mappingArray)
        _mappingTableView->addItem(QString::fromStdString(name));
}

std::optional<std::string> MIDIMessagesWindowController::selectedMappingName() const
{
    const int row = _mappingTableView->currentRow();
    // A list can have a current row that is no longer selected, so the row number alone does not
    // prove a selection.
    const bool selected = row >= 0 && _mappingTableView->item(row) && _mappingTableView->item(row)->isSelected();
    if (!selected || size_t(row) >= _mappingArray.size()) return std::nullopt;
    return _mappingArray[size_t(row)];
}

// Copies the selected name into the field, so that Save right after a selection uses that name
// again. Without a selection the field is emptied.
void MIDIMessagesWindowController::tableViewSelectionDidChange()
{
    const std::optional<std::string> name = selectedMappingName();
    _mappingName->setText(name ? QString::fromStdString(*name) : QString());
}

void MIDIMessagesWindowController::onMappingLoad()
{
    if (const auto name = selectedMappingName(); name && _mappingSetActions.load) _mappingSetActions.load(*name);
}

void MIDIMessagesWindowController::onMappingSave()
{
    // Saves under the text of the field, not under the selected row. Spaces around it are cut, "
    // Live " becoming "Live", and an empty name is passed on as it is.
    if (_mappingSetActions.save) _mappingSetActions.save(_mappingName->text().trimmed().toStdString());
}

void MIDIMessagesWindowController::onMappingDelete()
{
    if (const auto name = selectedMappingName(); name && _mappingSetActions.remove) _mappingSetActions.remove(*name);
}

void MIDIMessagesWindowController::onMappingReset()
{
    QMessageBox alert(QMessageBox::Warning, "Reset Mappings?", "Are you sure you want to reset your mappings?",
                      QMessageBox::NoButton, _window.get());
    // Cancel is the default button and has the reject role, so Enter and Escape both leave the
    // mappings alone. A null clicked button resets nothing either.
    QPushButton* cancel = alert.addButton("Cancel", QMessageBox::RejectRole);
    alert.addButton("Reset", QMessageBox::DestructiveRole);
    alert.setDefaultButton(cancel);
    alert.exec();
    if (alert.clickedButton() != cancel && alert.clickedButton() && _mappingSetActions.reset)
        _mappingSetActions.reset();
}

// Brings the window and MIDIControl up to date in both directions. A click on a shift button or
// the monitor switch therefore reaches MIDIControl at the next poll, not at once.
void MIDIMessagesWindowController::poll()
{
    pollSetupMIDIInOutMenus();
    pollMIDIStatus();
    if (!_midiControl) return;
    _midiControl->setModifierMask(_modifierMask);
    _midiControl->setCollectMIDIMessages(_bLogMessages);
    std::vector<std::string> status, data;
    // Both queues are emptied under one lock into local vectors. Each loop ends when the take call
    // returns an empty optional.
    _midiControl->lock();
    while (auto line = _midiControl->takeNextMIDIStatusMessage())
        status.push_back(std::move(*line));
    while (auto line = _midiControl->takeNextMIDIDataMessage())
        data.push_back(std::move(*line));
    _midiControl->unlock();
    // The views are filled outside the lock: the read threads wait for it for every packet.
    for (const std::string& line : status)
        addStatusMessage(QString::fromStdString(line));
    for (const std::string& line : data)
        addDataMessage(QString::fromStdString(line));
}

}  // namespace prasket
