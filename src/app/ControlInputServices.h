// The application side of the control inputs that a performer sets up by hand: MIDI learn (the
// learn action of every mappable widget opens the learn pop-up), the MIDI settings window (its
// mapping-set buttons end in the application's mapping-set operations, its clock switch in the
// frame loop's settings) and the global hot keys (HotKeys.xml; a press goes to the application's
// hot-key handler with the hot key's identifier).
//
// Created at launch once the control manager, its MIDI connection, the mapping-set files and
// the mixer model exist; released at quit before the MIDI connection closes.
//
// Threads: main thread only. The poll calls pollBeforeInterpreter() before the MIDI
// interpreter and pollAfterInterpreter() after it (the shift buttons follow their controls
// under the control-definition lock, then the window's menus, lights and monitor lines).
#pragma once

#include <functional>
#include <string>

namespace prasket {

class AppSettingsFiles;
class ControlManager;
class FrameLoop;
class MIDIMessagesWindowController;
class ShellWindows;

class ControlInputServices {
public:
    // Every pointer may be null; the parts that need one then do nothing. The shell's "MIDI
    // Settings..." item shows the MIDI window and its Window menu item shows or hides it.
    ControlInputServices(ControlManager& controlManager, AppSettingsFiles* settingsFiles, FrameLoop* frameLoop,
                         std::function<void(const std::string&)> onHotKey, ShellWindows* shell = nullptr);
    ~ControlInputServices();
    ControlInputServices(const ControlInputServices&) = delete;
    ControlInputServices& operator=(const ControlInputServices&) = delete;

    void pollBeforeInterpreter();
    void pollAfterInterpreter();

    void showMIDIWindow();
    // Shows the MIDI window, or hides it when it is shown.
    void showHideMIDIWindow();
    MIDIMessagesWindowController* midiWindow() const;

private:
    void loadMappingSet(const std::string& name);
    void refreshMappedStates();

    ControlManager& _controlManager;
    AppSettingsFiles* _settingsFiles;
    FrameLoop* _frameLoop;
    std::function<void(const std::string&)> _onHotKey;
};

}  // namespace prasket
