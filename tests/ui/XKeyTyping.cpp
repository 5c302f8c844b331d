/*
 * Sends keyboard and mouse input to an X server over a connection of its own, by two routes.
 * type() builds key events by hand and delivers them with XSendEvent to one window, whichever
 * window has the focus; clickAt() and pressKey() go through XTest, so the server routes them like
 * input from a real device. The other methods use the connection opened in the constructor without
 * checking it, so valid() has to be asked first.
 */
#include "XKeyTyping.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "support/XWindowQueries.h"

namespace prasket::test {

namespace {

unsigned int maskOf(const std::string& modifier)
{
    if (modifier == "Shift_L") return ShiftMask;
    if (modifier == "Control_L") return ControlMask;
    if (modifier == "Alt_L") return Mod1Mask;
    if (modifier == "Super_L") return Mod4Mask;
    return 0;
}

}  // namespace

XKeyTyping::XKeyTyping() : display_(XOpenDisplay(nullptr)) {}

XKeyTyping::~XKeyTyping()
{
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

void XKeyTyping::type(uint64_t window, const std::vector<std::string>& modifiers, const std::string& key)
{
    Display* display = static_cast<Display*>(display_);
    unsigned int state = 0;
    // Modifiers are only bits in the event's state; no press of the modifier key itself is sent.
    // Shift_L with Control_L gives 1 | 4 = 5, and an unknown name adds nothing.
    for (const std::string& modifier : modifiers)
        state |= maskOf(modifier);
    XKeyEvent event{};
    event.display = display;
    event.window = Window(window);
    event.root = DefaultRootWindow(display);
    event.subwindow = None;
    event.time = CurrentTime;
    event.same_screen = True;
    event.state = state;
    event.keycode = XKeysymToKeycode(display, XStringToKeysym(key.c_str()));
    for (const int type : {KeyPress, KeyRelease}) {
        event.type = type;
        XSendEvent(display, Window(window), True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&event));
    }
    XSync(display, False);
}

void XKeyTyping::clickAt(int x, int y)
{
    Display* display = static_cast<Display*>(display_);
    // The motion comes first because a fake button event carries no position: it lands wherever
    // the pointer is.
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
}

void XKeyTyping::pressKey(const std::string& key)
{
    Display* display = static_cast<Display*>(display_);
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key.c_str()));
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    XSync(display, False);
}

int XKeyTyping::stackingIndex(uint64_t window)
{
    return test::stackingIndex(static_cast<Display*>(display_), Window(window));
}

}  // namespace prasket::test
