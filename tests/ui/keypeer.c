/* A tiny X client standing in for the DJ software in the key-forwarding tests: it maps one
 * window carrying its process id (_NET_WM_PID), prints "ready" once the window is viewable,
 * then prints one line per key event it receives: "press|release <keysym> <state> <sent>",
 * where state is the event's modifier mask in hex and sent is 1 for a synthetic event. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <unistd.h>

int main(void)
{
    Display* display = XOpenDisplay(NULL);
    if (!display) return 1;
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 120, 80, 0, 0, 0);
    long pid = (long)getpid();
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    (unsigned char*)&pid, 1);
    XSelectInput(display, window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapWindow(display, window);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            printf("ready\n");
            fflush(stdout);
        } else if (event.type == KeyPress || event.type == KeyRelease) {
            const char* name = XKeysymToString(XLookupKeysym(&event.xkey, 0));
            printf("%s %s %x %d\n", event.type == KeyPress ? "press" : "release", name ? name : "?", event.xkey.state,
                   event.xkey.send_event ? 1 : 0);
            fflush(stdout);
        }
    }
}
