/*
 * Types through XTest, so modifiers are real key presses that change the server's keyboard state,
 * not bits in an event. type() sends its whole sequence through press() and syncs once at the end;
 * it needs a connection that opened.
 */
#include "XTestKeyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace prasket::test {

XTestKeyboard::XTestKeyboard() : display_(XOpenDisplay(nullptr)) {}

XTestKeyboard::~XTestKeyboard()
{
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

void XTestKeyboard::type(const std::vector<std::string>& modifiers, const std::string& key)
{
    for (const std::string& modifier : modifiers)
        press(modifier, true);
    press(key, true);
    press(key, false);
    for (const std::string& modifier : modifiers)
        press(modifier, false);
    XSync(static_cast<Display*>(display_), False);
}

void XTestKeyboard::press(const std::string& key, bool down)
{
    Display* display = static_cast<Display*>(display_);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XStringToKeysym(key.c_str())), down, 0);
}

}  // namespace prasket::test
