// Posting a typed key to another program's window on the same X server, so that the DJ
// software's own shortcuts keep working while the user types in Prasket's panels.
//
// The key goes as synthetic KeyPress/KeyRelease events (XSendEvent) to the program's topmost
// mapped window: fake input through XTest would go to the window holding the keyboard focus,
// which is the panel the key was typed in. Modifiers are pressed before the key and released
// after it, 1 ms apart, and each event carries the modifier state pressed so far.
//
// Needs Qt's X11 connection (xcb platform); under Wayland nothing is posted, as a client
// cannot send input to another client there.
//
// Main thread (it uses the application's X connection).
#pragma once

#include <cstdint>
#include <vector>

namespace prasket::platform {

// The modifier flags of a typed key, in the order their keys are pressed and released.
enum KeyModifierFlag : uint32_t {
    kKeyModifierShift = 0x20000,
    kKeyModifierControl = 0x40000,
    kKeyModifierOption = 0x80000,    // Alt
    kKeyModifierCommand = 0x100000,  // Super
};

struct KeyModifierKey {
    uint32_t flag;
    int modifierIndex;  // the X modifier row: 0 Shift, 2 Control, 3 Mod1 (Alt), 6 Mod4 (Super)
};
inline constexpr KeyModifierKey kKeyModifierTable[] = {
    {kKeyModifierShift, 0}, {kKeyModifierControl, 2}, {kKeyModifierOption, 3}, {kKeyModifierCommand, 6}};

class KeyEventPosting {
public:
    // Whether keys can be posted at all (an X11 session).
    static bool isAvailable();
    // The process's topmost viewable top-level window (by _NET_WM_PID); 0 when it has none.
    static uint32_t windowOfProcess(int processIdentifier);
    // Posts the modifiers' presses, the key's press and release, and the modifiers' releases to
    // `window`. `keyCode` is the X key code of the typed key. False when nothing could be sent.
    static bool postKey(uint32_t window, uint32_t keyCode, uint32_t modifierFlags);
};

}  // namespace prasket::platform
