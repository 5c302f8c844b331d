// The application side of the control inputs that a performer sets up by hand: MIDI learn (the
// learn action of every mappable widget opens the learn pop-up), the MIDI settings window (its
// mapping-set buttons end in the application's mapping-set operations, its clock switch in the
// frame loop's settings) and the global hot keys (HotKeys.xml, the auto-fade hot key).
//
// Created at launch once the control manager, its MIDI connection, the mapping-set files and
// the mixer model exist; released at quit before the MIDI connection closes.
//
// Threads: main thread only. The poll calls pollBeforeInterpreter() before the MIDI
// interpreter and pollAfterInterpreter() after it (the shift buttons follow their controls
// under the control-definition lock, then the window's menus, lights and monitor lines).
#pragma once

#include <string>

namespace prasket {

class AppSettingsFiles;
class AutoFadeController;
class ControlManager;
class DeckManager;
class FrameLoop;
class MIDIMessagesWindowController;
class ShellWindows;

class ControlInputServices {
public:
    // Every pointer may be null; the parts that need one then do nothing. The shell's "MIDI
    // Settings..." item shows the MIDI window and its Window menu item shows or hides it.
    ControlInputServices(ControlManager& controlManager, AppSettingsFiles* settingsFiles, AutoFadeController* autoFade,
                         DeckManager* decks, FrameLoop* frameLoop, ShellWindows* shell = nullptr);
    ~ControlInputServices();
    ControlInputServices(const ControlInputServices&) = delete;
    ControlInputServices& operator=(const ControlInputServices&) = delete;

    void pollBeforeInterpreter();
    void pollAfterInterpreter();

    void showMIDIWindow();
    // Shows the MIDI window, or hides it when it is shown.
    void showHideMIDIWindow();
    MIDIMessagesWindowController* midiWindow() const;

    // A global hot key was pressed: "hotKeyAutofade" starts (or turns round) an automatic
    // crossfade; any other identifier is ignored.
    void onHotKey(const std::string& identifier);
    void onAutoFade();

private:
    void loadMappingSet(const std::string& name);
    void refreshMappedStates();

    ControlManager& _controlManager;
    AppSettingsFiles* _settingsFiles;
    AutoFadeController* _autoFade;
    DeckManager* _decks;
    FrameLoop* _frameLoop;
};

}  // namespace prasket
