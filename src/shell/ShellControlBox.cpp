// The main window's box of main controls (full screen, output window, MIDI mapping, the
// window-toggle box, the DJ-software interface pop-up, the media warning), the panel toggles'
// tie to their preferences and controls, and the poll of controls 101-112.
#include <QEvent>

#include "control/ControlDefinition.h"
#include "control/ControlManager.h"
#include "platform/UserDefaults.h"
#include "shell/ShellGeometry.h"
#include "shell/ShellMenus.h"
#include "shell/ShellWindows.h"
#include "shell/WindowManager.h"
#include "ui/ControlMapHelper.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomIndicator.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/OutputWindow.h"
#include "ui/PanelWindow.h"

namespace prasket {

using namespace shell;

namespace {

// The DJ software's connection light and its gap, right of the warning button: the pop-up above
// keeps the box's whole width for its title.
constexpr int kConnectionLightSpace = 16;

// One row ties a panel's button, control and preference together. Rows are found by Panel index,
// and pollTick takes control minus 101 as that index, so control 106 is row 5, the sampler; a new
// row has to keep both orders.
struct PanelToggle {
    uint32_t buttonType;
    const char* controlKey;
    ControlEnum control;
    const char* toolTip;
    const char* displayKey;
};

// In the order of ShellWindows::Panel.
constexpr PanelToggle kPanelToggles[ShellWindows::kNumPanels] = {
    {19, "FXWindowDisplay", 101, "Toggle Control Panel", "displayEffects"},
    {20, "FXSequencerWindowDisplay", 102, "Toggle FX Sequencer Panel", "displayFXSequencer"},
    {21, "MixerFXWindowDisplay", 103, "Toggle Mixer FX Panel", "displayMixerFX"},
    {22, "MediaWindowDisplay", 104, "Toggle Media Panel", "displayMediaBank"},
    {23, "PresetsWindowDisplay", 105, "Toggle Presets Panel", "displayPresets"},
    {25, "SamplerWindowDisplay", 106, "Toggle Sample Player Panel", "dispalySampler"},
    {24, "OverlayWindowDisplay", 107, "Toggle Overlays Panel", "overlaysWindowVisible"},
};

constexpr ControlEnum kPreviewPanelControl = 108;
constexpr ControlEnum kFirstPreviewControl = 109;  // 109-111: the A, B and Output windows
constexpr ControlEnum kFloatControl = 112;
const char* const kPreviewKeys[3] = {"displayPreviewA", "displayPreviewB", "displayPreviewO"};

constexpr int kToggleSize = 22;
constexpr int kToggleGap = 2;
constexpr int kToggleColumns = 4;

// The Qt parent owns the toggle. It is made at 0, 0 because layoutButtonBox gives it its place.
NSCustomButton* makeToggle(QWidget* parent, uint32_t type, const char* toolTip)
{
    auto* button = new NSCustomButton(QRect(0, 0, kToggleSize, kToggleSize), parent);
    button->setCBType(type);
    button->setToolTip(toolTip);
    return button;
}

}  // namespace

// Builds the box and its controls, which their Qt parents own. The places given to the controls
// under the toggle box are provisional: the layoutButtonBox call at the end derives them from the
// box's height, so it has to follow the creation of all of them.
void ShellWindows::createControlBox()
{
    _controlBox = new QWidget(_mainWindow->contentView());
    _controlBox->setGeometry(_mainWindow->width() - kTitleStrip - kControlBoxWidth, 0, kControlBoxWidth,
                             _mainWindow->height());
    auto action = [](std::function<void(NSCustomButton*)> act) {
        return ActionObject<NSCustomButton>::actionObject(std::move(act));
    };

    // Top row: full screen, output window, MIDI mapping.
    _toggleFullscreenButton = new NSCustomButton(QRect(0, 6, 30, kToggleSize), _controlBox);
    _toggleFullscreenButton->setCBType(18);
    _toggleFullscreenButton->setInstantaneous(true);
    _toggleFullscreenButton->setToolTip("Full Screen");
    _toggleFullscreenButton->setAction(action([this](NSCustomButton*) {
        if (_hooks.toggleFullScreen) _hooks.toggleFullScreen();
    }));
    _toggleOutputWindow = new NSCustomButton(QRect(33, 6, 30, kToggleSize), _controlBox);
    _toggleOutputWindow->setCBType(17);
    _toggleOutputWindow->setToolTip("Toggle Output Window");
    _toggleOutputWindow->setState(1);
    // The click has changed the button before the action runs, so its state is the wanted
    // visibility. Without an output window the action ends at once.
    _toggleOutputWindow->setAction(action([this](NSCustomButton* button) {
        if (!_outputWindow) return;
        if (_hooks.isFullScreen && _hooks.isFullScreen()) {
            button->setState(1);  // the output cannot be hidden while it is full screen
            return;
        }
        _outputWindow->setVisible(button->state() == 1);
        checkThatWindowIsOnScreen(_outputWindow);
    }));
    _toggleMIDIMappingButton = new NSCustomButton(QRect(66, 6, 30, kToggleSize), _controlBox);
    _toggleMIDIMappingButton->setCBType(35);
    _toggleMIDIMappingButton->setTitle("MIDI");
    _toggleMIDIMappingButton->setToolTip("Toggle MIDI Mapping");
    _toggleMIDIMappingButton->setState(0);
    _toggleMIDIMappingButton->setAction(
        action([this](NSCustomButton* button) { onMIDIMappingButton(button->state() == 1); }));

    // The window-toggle box: its height follows the window's (WindowManager).
    _windowsBox = new QWidget(_controlBox);
    _windowsBox->setGeometry(0, 34, kControlBoxWidth, 70);
    for (int panel = 0; panel < kNumPanels; ++panel) {
        const PanelToggle& toggle = kPanelToggles[panel];
        NSCustomButton* button = makeToggle(_windowsBox, toggle.buttonType, toggle.toolTip);
        button->setControlKey(toggle.controlKey);
        button->setState(_defaults.boolForKey(toggle.displayKey) ? 1 : 0);
        // panel is captured by value, since the action runs after the loop has ended. The click
        // only goes to setPanelVisible, and the window follows the preference from there.
        button->setAction(action([this, panel](NSCustomButton* sender) {
            setPanelVisible(static_cast<Panel>(panel), sender->state() == 1);
        }));
        _panelButtons[panel] = button;
    }
    _togglePreviewWindowButton = makeToggle(_windowsBox, 26, "Toggle Preview Panel");
    _togglePreviewWindowButton->setControlKey("PreviewWindowDisplay");
    _togglePreviewWindowButton->setState(1);
    // The click is passed on without reading the button's state; showHideMainWindow sets the
    // button from the window afterwards.
    _togglePreviewWindowButton->setAction(action([this](NSCustomButton*) { showHideMainWindow(); }));
    const char* const multiKeys[3] = {"PreviewWindowADisplay", "PreviewWindowBDisplay", "PreviewWindowODisplay"};
    const char* const multiTips[3] = {"Toggle Preview A", "Toggle Preview B", "Toggle Preview Output"};
    for (int channel = 0; channel < 3; ++channel) {
        NSCustomButton* button = makeToggle(_windowsBox, 27 + channel, multiTips[channel]);
        button->setControlKey(multiKeys[channel]);
        button->setAction(action([this, channel](NSCustomButton* sender) {
            // Looked up at each click rather than captured when the button is made, so the action
            // works with the window the manager has at that moment.
            auto* window = _windowManager->multiWindow(static_cast<WindowManager::Channel>(channel));
            _windowManager->setStateOfWindow(window, sender->state());
            _windowManager->updateButtonForWindow(sender, window);
        }));
        _multiWindowButtons[channel] = button;
    }
    _windowManager->setButtonBox(_windowsBox);
    _windowManager->setControlBox(_controlBox);
    _windowManager->setMultiWindowToggles(_multiWindowButtons[0], _multiWindowButtons[1], _multiWindowButtons[2]);
    _windowManager->setButtonBoxChanged([this] { layoutButtonBox(); });

    _externalControlSelector = new NSCustomPopUpButton(QRect(0, 110, kControlBoxWidth, 20), _controlBox);
    _externalControlSelector->removeAllItems();
    _externalControlSelector->cell().setShrinksTitleToFit(true);
    _externalControlSelector->setControlKey("ExternalControllerSelect");
    _externalControlSelector->setToolTip("DJ Software");
    // Lit while the DJ software is linked; its tooltip says with what.
    _connectionIndicator = new NSCustomIndicator(QRect(kControlBoxWidth - 12, 139, 12, 12), _controlBox);

    _mediaWarningButton = new NSCustomButton(QRect(0, 136, kControlBoxWidth - kConnectionLightSpace, 18), _controlBox);
    _mediaWarningButton->setCBType(35);  // the title, centred
    _mediaWarningButton->setTitle("Warnings");
    _mediaWarningButton->setInstantaneous(true);
    _mediaWarningButton->setToolTip("Show the messages");
    _mediaWarningButton->setAction(action([this](NSCustomButton*) { onMessages(); }));
    _mediaWarningButton->hide();
    layoutButtonBox();
}

// The visible toggles fill the box row by row; the rows that the box's height leaves out hide
// their buttons, and the controls under the box follow it.
void ShellWindows::layoutButtonBox()
{
    // The preview toggle comes first and at least one row is shown, so it keeps its place however
    // low the box gets. With the panel toggles there are 8 buttons in two rows; mode 1 makes them
    // 11 in three.
    std::vector<NSCustomButton*> buttons{_togglePreviewWindowButton};
    for (NSCustomButton* button : _panelButtons)
        buttons.push_back(button);
    const bool multi = _windowManager->layoutMode() == 1;
    for (NSCustomButton* button : _multiWindowButtons)
        if (multi) buttons.push_back(button);
    // The gap is added to the height because the last row has none below it: a height of 70 gives
    // 72 / 24 = 3 rows, while 69 gives 2. A box too low for a whole row still counts as one.
    const int rows = std::max(1, (_windowsBox->height() + kToggleGap) / (kToggleSize + kToggleGap));
    int index = 0;
    for (NSCustomButton* button : buttons) {
        const int row = index / kToggleColumns, column = index % kToggleColumns;
        button->move(column * (kToggleSize + kToggleGap), row * (kToggleSize + kToggleGap));
        button->setVisible(row < rows);
        ++index;
    }
    // With the box at 34 and 70 high this is 108: the pop-up goes there, the warning to 134 and
    // the light to 137, which centres its 12 pixels on the button's 18.
    const int below = _windowsBox->y() + _windowsBox->height() + 4;
    _externalControlSelector->move(0, below);
    _mediaWarningButton->move(0, below + 26);
    _connectionIndicator->move(kControlBoxWidth - 12, below + 29);
}

// Ties controls 101 to 111 to their preferences and takes the present update flags as the starting
// point for pollTick. After a null manager, syncControl and pollTick do nothing. The buttons must
// exist by now, because the callbacks keep their pointers.
void ShellWindows::setControlManager(ControlManager* controlManager)
{
    _controlManager = controlManager;
    if (!controlManager) return;
    for (int panel = 0; panel < kNumPanels; ++panel)
        syncControl(kPanelToggles[panel].control, kPanelToggles[panel].displayKey);
    NSCustomButton* preview = _togglePreviewWindowButton;
    controlManager->helperSyncControlDefinitionWithBooleanPreference(
        kPreviewPanelControl, "displayMultiWindowControls", [preview](bool on) { preview->setState(on ? 1 : 0); });
    for (int channel = 0; channel < 3; ++channel) {
        NSCustomButton* button = _multiWindowButtons[channel];
        controlManager->helperSyncControlDefinitionWithBooleanPreference(
            kFirstPreviewControl + channel, kPreviewKeys[channel], [button](bool on) { button->setState(on ? 1 : 0); });
    }
    // Changes made before now (the toggles' own) are not news for the poll.
    controlManager->lockControlDefinitions();
    // Runs on to 112, the float control, which is not tied to a preference above. Without its flag
    // recorded here, an earlier change could flip the floating windows at the first poll.
    for (ControlEnum control = 101; control <= kFloatControl; ++control)
        _lastControlUpdate[control - 101] = controlDefinitionUpdateFlag(controlManager->controlDefinition(control));
    controlManager->unlockControlDefinitions();
}

// Serves the first tie in setControlManager and is called again by onPreferenceChanged after a key
// has changed. Preferences can change while no manager is set, hence the test.
void ShellWindows::syncControl(ControlEnum control, const std::string& key)
{
    if (!_controlManager) return;
    _controlManager->helperSyncControlDefinitionWithBooleanPreference(control, key, {});
}

// Brings the windows into the state the preferences hold. The layout mode is set before
// layoutButtonBox, which reads it, and toggleFloatingWindows(false) applies the stored setting
// without inverting it, after the windows have been shown.
void ShellWindows::showStartWindows()
{
    onOpacity();
    onDisableShortcuts();
    _windowManager->setLayoutMode(static_cast<unsigned>(_defaults.integerForKey("windowLayoutMode")), true);
    for (int panel = 0; panel < kNumPanels; ++panel)
        applyPanelVisibility(static_cast<Panel>(panel));
    const char* const parameterKeys[3] = {"parametersWindow1Visible", "parametersWindow2Visible",
                                          "parametersWindowQCOverlayVisible"};
    // showHideParameters is a toggle, so this relies on the parameters windows still being hidden.
    // Run again with them in view, it would hide them and store false.
    for (int panel = 0; panel < 3; ++panel)
        if (_defaults.boolForKey(parameterKeys[panel])) showHideParameters(panel);
    _infoWindow->setVisible(_defaults.boolForKey("infoScreenVisible"));
    toggleFloatingWindows(false);
    layoutButtonBox();
}

// Passes a changed preference on to the windows, buttons and controls that depend on it. Keys
// without a case are ignored: infoScreenVisible and floatingWindows, for example, are applied by
// the methods that write them.
void ShellWindows::onPreferenceChanged(const std::string& key)
{
    for (int panel = 0; panel < kNumPanels; ++panel) {
        if (key != kPanelToggles[panel].displayKey) continue;
        applyPanelVisibility(static_cast<Panel>(panel));
        syncControl(kPanelToggles[panel].control, key);
        return;
    }
    for (int channel = 0; channel < 3; ++channel)
        if (key == kPreviewKeys[channel]) {
            _windowManager->updateButtonForWindow(
                _multiWindowButtons[channel],
                _windowManager->multiWindow(static_cast<WindowManager::Channel>(channel)));
            syncControl(kFirstPreviewControl + channel, key);
            return;
        }
    if (key == "displayMultiWindowControls") {
        syncControl(kPreviewPanelControl, key);
    } else if (key == "disableShortcuts") {
        onDisableShortcuts();
    } else if (key == "windowOpacity" || key == "opacityControl" || key == "opacityMedia" || key == "opacityPresets") {
        onOpacity();
    } else if (key == "windowLayoutMode") {
        onWindowLayoutMode();
    } else if (key == "previewConstraints") {
        onPreviewConstraints();
    }
}

// The preference is the panel's visibility: the window and its button follow it.
void ShellWindows::applyPanelVisibility(Panel panel)
{
    const bool visible = _defaults.boolForKey(kPanelToggles[panel].displayKey);
    // Set before the window is looked at, so the button shows the preference even when the panel's
    // window does not exist yet.
    if (NSCustomButton* button = _panelButtons[panel]) button->setState(visible ? 1 : 0);
    QWidget* window = panelWindow(panel);
    // A window already in the wanted state is left alone; otherwise a repeated call would raise it
    // above the others again.
    if (!window || window->isVisible() == visible) return;
    if (visible) {
        window->show();
        window->raise();
        checkThatWindowIsOnScreen(window);
    } else {
        window->hide();
    }
}

// Carries changes of controls 101 to 112 to the windows by comparing each update flag with the one
// last seen. Changes between two ticks count as one with the latest value, so a control switched
// on and off again in that time arrives as off.
void ShellWindows::pollTick()
{
    if (_controlManager) {
        // Read under the lock, acted on after it: the actions take the lock themselves.
        std::vector<std::pair<ControlEnum, bool>> changed;
        _controlManager->lockControlDefinitions();
        for (ControlEnum control = 101; control <= kFloatControl; ++control) {
            const ControlDefinition* cdef = _controlManager->controlDefinition(control);
            if (!cdef) continue;
            // A reference, so that the new flag is remembered for the next tick; with a copy the
            // same change would be acted on at every tick.
            double& last = _lastControlUpdate[control - 101];
            // Only a flag above the remembered one is news: with 5.0 remembered, 5.0 is passed
            // over and 5.1 is acted on.
            if (cdef->_updateFlag <= last) continue;
            last = cdef->_updateFlag;
            changed.emplace_back(control, cdef->_boolValue);
        }
        _controlManager->unlockControlDefinitions();
        for (const auto& [control, on] : changed) {
            if (control <= 107) {
                // A change that began as a preference can come back here through the synced
                // control. setPanelVisible then finds the preference equal and only calls
                // applyPanelVisibility, which has nothing left to move, so the round ends.
                setPanelVisible(static_cast<Panel>(control - 101), on);
            } else if (control == kPreviewPanelControl) {
                _togglePreviewWindowButton->setState(on ? 1 : 0);
                QWidget* principal = _windowManager->principalWindow();
                // showHideMainWindow toggles, so it is called only when the visibility differs
                // from the wanted one; a repeated on would otherwise hide the window.
                if (principal && principal->isVisible() != on) showHideMainWindow();
            } else if (control < kFloatControl) {
                NSCustomButton* button = _multiWindowButtons[control - kFirstPreviewControl];
                button->setState(on ? 1 : 0);
                auto* window =
                    _windowManager->multiWindow(static_cast<WindowManager::Channel>(control - kFirstPreviewControl));
                _windowManager->setStateOfWindow(window, button->state());
                _windowManager->updateButtonForWindow(button, window);
            } else {
                // An update of control 112 inverts the stored setting; the control's own value is
                // not used.
                toggleFloatingWindows(true);
            }
        }
    }
}

}  // namespace prasket
