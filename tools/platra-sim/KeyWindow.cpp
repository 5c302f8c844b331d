/*
 * Shows a small X window and collects the key presses it receives on a separate thread. open()
 * does the whole setup before it starts run(), and from then on only that thread uses the display.
 * The destructor ends it with a byte through the _wakeUp pipe and joins it before closing the pipe
 * and the display, which the thread needs until its end. _mapped is atomic and _keys is guarded by
 * _lock, because both cross threads.
 */
#include "KeyWindow.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platra_sim {

namespace {

Display* display(void* handle)
{
    return static_cast<Display*>(handle);
}

std::string keyName(const XKeyEvent& event)
{
    // XLookupKeysym takes a non-const event, hence the copy. Index 0 is the unshifted symbol, so
    // Shift with the A key reads "Shift+a", not "Shift+A".
    XKeyEvent copy = event;
    const char* name = XKeysymToString(XLookupKeysym(&copy, 0));
    std::string text;
    const struct {
        unsigned mask;
        const char* name;
    } modifiers[] = {{ShiftMask, "Shift"}, {ControlMask, "Control"}, {Mod1Mask, "Alt"}, {Mod4Mask, "Super"}};
    for (const auto& modifier : modifiers)
        if (event.state & modifier.mask) text += std::string(modifier.name) + "+";
    return text + (name ? name : "?");
}

}  // namespace

KeyWindow::~KeyWindow()
{
    if (_thread.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t written = write(_wakeUp[1], &stop, 1);
        _thread.join();
    }
    for (int fd : _wakeUp)
        if (fd >= 0) close(fd);
    if (_display) XCloseDisplay(display(_display));
}

bool KeyWindow::open()
{
    Display* x = XOpenDisplay(nullptr);
    if (!x || pipe(_wakeUp) != 0) {
        if (x) XCloseDisplay(x);
        return false;
    }
    _display = x;
    _window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 160, 90, 0, 0, 0);
    long pid = long(getpid());
    XChangeProperty(x, _window, XInternAtom(x, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    XStoreName(x, _window, "platra-sim");
    XSelectInput(x, _window, KeyPressMask | StructureNotifyMask);
    XMapWindow(x, _window);
    XFlush(x);
    _thread = std::thread([this] { run(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // After ten seconds without a MapNotify this gives up and returns false; the thread keeps
    // running until the destructor stops it.
    while (!_mapped && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return _mapped;
}

std::vector<std::string> KeyWindow::keys()
{
    std::lock_guard guard(_lock);
    return _keys;
}

void KeyWindow::run()
{
    Display* x = display(_display);
    pollfd ready[2] = {{ConnectionNumber(x), POLLIN, 0}, {_wakeUp[0], POLLIN, 0}};
    for (;;) {
        // Events that Xlib has already read into its queue no longer make the socket readable, so
        // the queue must be emptied before poll() or they could wait there unnoticed.
        while (XPending(x) > 0) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type == MapNotify) _mapped = true;
            if (event.type == KeyPress) {
                std::lock_guard guard(_lock);
                _keys.push_back(keyName(event.xkey));
            }
        }
        // When poll() fails, for instance interrupted by a signal, revents says nothing new, so
        // the loop starts over before looking at it.
        if (poll(ready, 2, -1) < 0) continue;
        if (ready[1].revents) return;
    }
}

}  // namespace platra_sim
