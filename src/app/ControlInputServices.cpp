/*
 * Connects the shared MIDI window, the learn pop-up and the global hot keys to the application by
 * handing them callbacks. The constructor installs these, several of them lambdas that hold this
 * object or the window, and the destructor takes the shared objects down again. In between, the
 * window's buttons reach the settings files through the lambdas, and the two poll calls keep the
 * pop-up and the window current.
 */
#include "app/ControlInputServices.h"

#include <QString>

#include <filesystem>

#include "app/AppSettingsFiles.h"
#include "app/FrameLoop.h"
#include "control/ControlManager.h"
#include "control/MappingSetFolder.h"
#include "core/DebugLogger.h"
#include "core/UnreadableFile.h"
#include "panels/control/MIDIMessagesWindowController.h"
#include "panels/control/MapControlMapper.h"
#include "platform/HotKeyManager.h"
#include "platform/UserDefaults.h"
#include "shell/ShellWindows.h"
#include "ui/ControlMapHelper.h"

namespace prasket {

namespace fs = std::filesystem;

ControlInputServices::ControlInputServices(ControlManager& controlManager, AppSettingsFiles* settingsFiles,
                                           FrameLoop* frameLoop, std::function<void(const std::string&)> onHotKey,
                                           ShellWindows* shell)
    : _controlManager(controlManager),
      _settingsFiles(settingsFiles),
      _frameLoop(frameLoop),
      _onHotKey(std::move(onHotKey))
{
    ControlMapHelper::setLearnAction(MapControlMapper::learnActionFor(_controlManager));

    if (auto* window =
            MIDIMessagesWindowController::sharedMIDIMessagesWindowController(_controlManager.midiControl())) {
        MIDIMessagesWindowController::MappingSetActions actions;
        actions.load = [this](const std::string& name) { loadMappingSet(name); };
        actions.save = [this, window](const std::string& name) {
            // A name that cannot be a file name is said where it was typed (an empty one is
            // passed over: Save then only refreshes the list).
            if (const auto problem = mappingSetNameProblem(name); problem && !name.empty())
                window->addStatusMessage(QString::fromStdString(*problem));
            // The status message does not stop the call: the name is passed on either way.
            if (_settingsFiles) _settingsFiles->onMappingSave(name);
        };
        actions.remove = [this](const std::string& name) {
            if (_settingsFiles) _settingsFiles->onMappingDelete(name);
        };
        actions.reset = [this] {
            if (_settingsFiles) _settingsFiles->onMappingReset();
            // A reset changes which controls are mapped, so the widgets' mapped states are brought
            // up to date at once, as after a load.
            refreshMappedStates();
        };
        window->setMappingSetActions(std::move(actions));
        // The action carries no value; it reads the stored preference again, so the preference has
        // to be written before the action runs.
        window->setUseMIDIClockAction([this] {
            if (_frameLoop)
                _frameLoop->settings().useMIDIClock =
                    platform::UserDefaults::standardUserDefaults().boolForKey("useMIDIClock");
        });
        if (_settingsFiles) {
            // The receiver is set before the list is requested below, so that the first list has
            // somewhere to go. It compares the captured window with the current shared one and
            // drops the names if that window has been replaced or is gone.
            _settingsFiles->setMappingListReceiver([window](const std::vector<std::string>& names) {
                if (auto* shared = MIDIMessagesWindowController::sharedMIDIMessagesWindowController())
                    if (shared == window) shared->setMappingArray(names);
            });
            _settingsFiles->updateControlMappingsList();
        }
    }

    if (shell) {
        shell->setShowMIDISettings([this] { showMIDIWindow(); });
        shell->setShowMIDIMessages([this] { showHideMIDIWindow(); });
    }

    platform::HotKeyManager& hotKeys = platform::HotKeyManager::sharedHotKeyManager();
    hotKeys.setMessageSink([](const std::string& message) { DebugLogger::logMessage(message); });
    hotKeys.setHotKeyHandler([this](const std::string& identifier) {
        if (_onHotKey) _onHotKey(identifier);
    });
    // An empty reason means that hot keys can be used. Otherwise the reason is only logged, and
    // the hot-key file is still loaded.
    const std::string unavailable = platform::HotKeyCenter::unavailableReason();
    if (!unavailable.empty()) DebugLogger::logMessage("Global hot keys are unavailable: " + unavailable);
    // A damaged file is kept aside and replaced by an empty one, so it is reported only once.
    const std::string hotKeysPath = platform::HotKeyManager::hotKeyPath();
    const std::string unreadable = hotKeys.loadHotKeys(hotKeysPath);
    // The new file is written only once the unreadable one has been kept aside; if that fails,
    // nothing is saved over it.
    if (!unreadable.empty() && keepUnreadableFileAside(hotKeysPath, unreadable)) hotKeys.saveHotKeys(hotKeysPath);
}

ControlInputServices::~ControlInputServices()
{
    // The hot-key objects go first, because their handler calls into this object. The mapper is
    // hidden and loses its MIDI and control manager pointers before its own clean-up, and the list
    // receiver, which holds the window pointer, is dropped before the window is cleaned up.
    platform::HotKeyCenter::cleanUpSharedCenter();
    platform::HotKeyManager::cleanUpSharedHotKeyManager();
    ControlMapHelper::setLearnAction({});
    MapControlMapper& mapper = MapControlMapper::sharedMapControlMapper();
    mapper.hideControlMapper();
    mapper.setMIDIControl(nullptr);
    mapper.setControlManager(nullptr);
    MapControlMapper::cleanUpSharedMapControlMapper();
    if (_settingsFiles) _settingsFiles->setMappingListReceiver({});
    MIDIMessagesWindowController::cleanUpSharedMIDIMessageWindowController();
}

void ControlInputServices::pollBeforeInterpreter()
{
    MapControlMapper::sharedMapControlMapper().pollControl();
}

void ControlInputServices::pollAfterInterpreter()
{
    MIDIMessagesWindowController* window = midiWindow();
    if (!window) return;
    // The lock covers just the step that reads the control definitions. It is released before
    // poll(), so the window's other work does not hold up threads waiting for the definitions.
    _controlManager.lockControlDefinitions();
    window->updateControlDefinitions(_controlManager);
    _controlManager.unlockControlDefinitions();
    window->poll();
}

MIDIMessagesWindowController* ControlInputServices::midiWindow() const
{
    return MIDIMessagesWindowController::sharedMIDIMessagesWindowController();
}

void ControlInputServices::showMIDIWindow()
{
    if (MIDIMessagesWindowController* window = midiWindow()) window->showWindow();
}

void ControlInputServices::showHideMIDIWindow()
{
    if (MIDIMessagesWindowController* window = midiWindow()) window->toggleWindow();
}

void ControlInputServices::loadMappingSet(const std::string& name)
{
    if (!_settingsFiles) return;
    // The path may be absent, in which case the check for an unreadable file below is skipped, but
    // the load is still attempted.
    const std::optional<std::string> file = mappingSetFilePath(name);
    _settingsFiles->onMappingLoad(name);
    // The control manager keeps a set it cannot read aside and goes on with the current one;
    // the window says so and no longer lists it.
    std::error_code error;
    // A set counts as unreadable when its own file is gone after the load and the same path with
    // ".unreadable" added exists. The error_code overloads make a failed lookup count as a missing
    // file instead of throwing.
    if (file && !fs::exists(*file, error) && fs::exists(*file + ".unreadable", error)) {
        if (MIDIMessagesWindowController* window = midiWindow())
            window->addStatusMessage(QString("Mapping set \"%1\" could not be read; it was kept as %2.xml.unreadable")
                                         .arg(QString::fromStdString(name), QString::fromStdString(name)));
    }
    // The list is requested after the load, so that a set just moved aside drops out of it.
    _settingsFiles->updateControlMappingsList();
    refreshMappedStates();
}

void ControlInputServices::refreshMappedStates()
{
    ControlMapHelperManager::updateMappedStates();
}

}  // namespace prasket
