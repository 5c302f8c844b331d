// What a test asks the X server about top-level windows: a window's title, the process that made
// it, where it lies in the stacking order, and whether that program has read the events sent to
// it so far. Used by tests that launch the real program and watch its windows from outside, and
// by tests of the program's own windows. Include it last: Xlib's macros break other headers.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <thread>

namespace prasket::test {

// The title as the program sets it (UTF-8 in _NET_WM_NAME); empty when it has none.
inline std::string windowTitle(Display* display, Window window)
{
    const Atom property = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, property, 0, 256, False, utf8, &type, &format, &items, &after, &data) ==
            Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), items);
        XFree(data);
    }
    return title;
}

// The process id in _NET_WM_PID; -1 when the window has none.
inline long windowProcess(Display* display, Window window)
{
    const Atom property = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data) {
        if (items == 1 && format == 32) pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return pid;
}

// Where a top-level window lies in the server's stacking order (0 at the bottom); -1 when it is
// not a child of the root window (a window manager's frame holds it, or it is not there).
inline int stackingIndex(Display* display, Window window)
{
    XSync(display, False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return -1;
    int index = -1;
    for (unsigned int i = 0; i < count; ++i)
        if (children[i] == window) index = int(i);
    if (children) XFree(children);
    return index;
}

// Where a top-level window lies in the stacking order as a window manager stacks it: the place of
// the child of the root window that holds it (the manager's frame, or the window itself where no
// manager runs); -1 when it is not on the server.
inline int topLevelStackingIndex(Display* display, Window window)
{
    const Window rootWindow = DefaultRootWindow(display);
    Window held = window;
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, held, &root, &parent, &children, &count)) return -1;
        if (children) XFree(children);
        if (parent == rootWindow || parent == 0) break;
        held = parent;
    }
    return stackingIndex(display, held);
}

// True once the program that owns `window` has read the X events sent to it before now: Qt
// answers a _NET_WM_PING on the root window when its event loop reaches it, after the events
// before it. False when no answer comes within `limit`.
inline bool pingWindow(Display* display, Window window, std::chrono::milliseconds limit)
{
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, StructureNotifyMask);  // the mask Qt sends its answer with
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom pingAtom = XInternAtom(display, "_NET_WM_PING", False);
    static long stamp = 1000;
    const long time = ++stamp;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(pingAtom);
    event.xclient.data.l[1] = time;
    event.xclient.data.l[2] = long(window);
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        while (XPending(display)) {
            XEvent answer;
            XNextEvent(display, &answer);
            if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
                Atom(answer.xclient.data.l[0]) == pingAtom && answer.xclient.data.l[1] == time)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace prasket::test
