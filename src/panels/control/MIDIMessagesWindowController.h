// MIDIMessagesWindowController runs the MIDI window: which MIDI sources and destinations are
// enabled (two pull-down menus with check marks), whether the mixer follows MIDI clock, a
// monitor of received MIDI bytes and of the MIDI system's status lines, activity lights for
// input and output, four on-screen shift buttons whose states become modifier bits of every
// received MIDI event, and the list of saved mapping sets with load, save, delete and reset.
//
// The window holds no engine logic: device switches go to MIDIControl, the mapping-set buttons
// to the operations the application hands over (MappingSetActions), the MIDI-clock switch to
// the user default "useMIDIClock" and then to the application's clock action. The shift buttons
// are mappable widgets bound to the controls ShiftButton1-4, so MIDI can switch them too.
//
// One shared instance, created by the first request that passes a MIDI control and released at
// quit; the application's poll calls poll() and, holding the control-definition lock,
// updateControlDefinitions().
//
// Threads: main thread only. The only lock taken on the window's behalf is MIDIControl's, by
// poll(), while it moves the monitor lines.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QListWidget;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace prasket {

class ControlManager;
class MIDIControl;
class MIDIPoint;
class NSCustomButton;
class NSCustomIndicator;

class MIDIMessagesWindowController {
public:
    static constexpr const char* kFrameName = "MIDIMessagesWinController";
    // Lines each text view keeps; older ones scroll away, so a monitor left on for a whole
    // night does not grow without end.
    static constexpr int kMaximumViewLines = 2000;

    // The mapping-set operations of the application.
    struct MappingSetActions {
        std::function<void(const std::string&)> load;
        std::function<void(const std::string&)> save;
        std::function<void(const std::string&)> remove;
        std::function<void()> reset;
    };

    // The shared instance; created on the first call that passes a MIDI control, nullptr
    // before that.
    static MIDIMessagesWindowController* sharedMIDIMessagesWindowController(
        std::shared_ptr<MIDIControl> midiControl = nullptr);
    static void cleanUpSharedMIDIMessageWindowController();

    explicit MIDIMessagesWindowController(std::shared_ptr<MIDIControl> midiControl);
    ~MIDIMessagesWindowController();
    MIDIMessagesWindowController(const MIDIMessagesWindowController&) = delete;
    MIDIMessagesWindowController& operator=(const MIDIMessagesWindowController&) = delete;

    QWidget* window() const { return _window.get(); }
    void setMIDIControl(std::shared_ptr<MIDIControl> midiControl);
    void setMappingSetActions(MappingSetActions actions) { _mappingSetActions = std::move(actions); }
    // Called after the user default "useMIDIClock" changed.
    void setUseMIDIClockAction(std::function<void()> action) { _useMIDIClockAction = std::move(action); }

    // --- Window ---
    void showWindow();
    void toggleWindow();
    void addStatusMessage(const QString& line);
    void addDataMessage(const QString& line);

    // --- Devices ---
    void setupMIDIInOutMenus();
    void pollSetupMIDIInOutMenus();
    void pollMIDIStatus();
    // A menu item was chosen: flips the point's enabled flag and re-binds the devices.
    void onMIDIPointChosen(MIDIPoint* point);

    // --- Shift buttons ---
    void updateModifierMask();
    uint32_t modifierMask() const { return _modifierMask; }
    // Follows the four shift controls (caller holds the control-definition lock); true when
    // any of them changed.
    bool updateControlDefinitions(ControlManager& controlManager);

    // --- Monitor and clock ---
    bool logMIDIMessages() const { return _bLogMessages; }
    void toggleMessageLogging();
    void onUseMIDIClock();

    // --- Mapping sets ---
    void setMappingArray(const std::vector<std::string>& names);
    const std::vector<std::string>& mappingArray() const { return _mappingArray; }
    void onMappingLoad();
    void onMappingSave();
    void onMappingDelete();
    // Asks first; only "Reset" resets.
    void onMappingReset();

    // The per-poll work: menus, lights, the shift bits and the monitor switch for MIDIControl,
    // and the status and monitor lines.
    void poll();

    // The window's parts, for the tests and the gallery.
    QToolButton* inputPopUpButton() const { return _inputPopUpButton; }
    QToolButton* outputPopUpButton() const { return _outputPopUpButton; }
    NSCustomButton* shiftButton(int index) const { return _shiftButtons.at(size_t(index)); }
    NSCustomButton* logMIDIMessagesButton() const { return _logMIDIMessages; }
    NSCustomButton* useMIDIClockButton() const { return _useMIDIClockButton; }
    NSCustomIndicator* inIndicator() const { return _inIndicator; }
    NSCustomIndicator* outIndicator() const { return _outIndicator; }
    QListWidget* mappingTableView() const { return _mappingTableView; }
    QLineEdit* mappingName() const { return _mappingName; }
    QPlainTextEdit* statusMessageView() const { return _statusMessageView; }
    QPlainTextEdit* dataMessageView() const { return _dataMessageView; }
    NSCustomButton* mappingButton(int index) const { return _mappingButtons.at(size_t(index)); }

private:
    void buildWindow();
    void buildDeviceRow();
    void buildSwitches();
    void setupShiftButtons();
    void buildMappingSets();
    void buildMessageViews();
    void fillMenu(QToolButton& button, const QString& title, bool inputs);
    // The selected mapping-set name, or nothing when no row within the list is selected.
    std::optional<std::string> selectedMappingName() const;
    void tableViewSelectionDidChange();

    std::shared_ptr<MIDIControl> _midiControl;
    std::unique_ptr<QWidget> _window;
    QToolButton* _inputPopUpButton = nullptr;
    QToolButton* _outputPopUpButton = nullptr;
    double _midiListUpdatedTime = -1.0;
    uint32_t _modifierMask = 0;
    std::array<NSCustomButton*, 4> _shiftButtons{};
    std::array<double, 4> _shiftLastSeen{};
    QListWidget* _mappingTableView = nullptr;
    QLineEdit* _mappingName = nullptr;
    std::vector<std::string> _mappingArray;
    std::array<NSCustomButton*, 4> _mappingButtons{};  // load, save, delete, reset
    QPlainTextEdit* _statusMessageView = nullptr;
    QPlainTextEdit* _dataMessageView = nullptr;
    NSCustomButton* _logMIDIMessages = nullptr;
    NSCustomButton* _useMIDIClockButton = nullptr;
    bool _bLogMessages = false;
    NSCustomIndicator* _inIndicator = nullptr;
    NSCustomIndicator* _outIndicator = nullptr;
    MappingSetActions _mappingSetActions;
    std::function<void()> _useMIDIClockAction;
};

}  // namespace prasket
