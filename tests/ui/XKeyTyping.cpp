#include "XKeyTyping.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

}  // namespace prasket::test
