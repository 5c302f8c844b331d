// What a panel window does with a key that none of its views took: while the window has the
// DJ software's interface and the preference "forwardKeyDown" is on, the key is re-posted to
// every running copy of the DJ software, so that its own shortcuts keep working while the
// user works in the panels. With the interface but forwarding off the key is dropped; the
// quit shortcut is never forwarded, so the application still quits.
//
// The DJ software is found by its process description (its executable's name); each running
// copy receives the key in its topmost window (platform/KeyEventPosting.h).
//
// Main thread only.
#pragma once

#include <QKeyEvent>

#include <cstdint>
#include <functional>
#include <string>

namespace prasket {

class KeyForwarder {
public:
    // Answers the DJ software's process description; an empty function means no interface.
    void setExternalControlInterface(std::function<std::string()> processDescription)
    {
        _processDescription = std::move(processDescription);
    }
    bool hasInterface() const { return bool(_processDescription); }

    // The window's key press: true when the key was taken (forwarded or dropped) and must not
    // go further; false without an interface, for the quit shortcut and for a modifier alone.
    bool keyPressed(const QKeyEvent& event);
    // Re-posts one key press to the DJ software; the number of copies that received it.
    int forwardEvent(const QKeyEvent& event);

    static bool isQuitKey(const QKeyEvent& event);
    // Shift, Control, Alt, Super and the like pressed on their own.
    static bool isModifierKey(const QKeyEvent& event);
    // Qt's modifiers as the flags the key poster presses keys for.
    static uint32_t modifierFlags(Qt::KeyboardModifiers modifiers);

private:
    std::function<std::string()> _processDescription;
};

}  // namespace prasket
