/* Another X client for the hot-key tests, standing in for the user at the keyboard and for other
 * programs while Prasket is not in front. Modifiers are keysym names (Shift_L, Alt_L, Super_L,
 * Caps_Lock), given after the key:
 *   hotkeypress code <key>                  prints the key's X key code
 *   hotkeypress press <key> [<modifier>...] holds the modifiers, presses and releases the key and
 *                                           lets the modifiers go, through XTest
 *   hotkeypress grab <key> [<modifier>...]  exits 0 when the combination could be grabbed on the
 *                                           root window (nobody holds it), 3 when it is taken
 *   hotkeypress hold <key> [<modifier>...]  grabs the combination, prints "held" and keeps it
 *                                           until it is stopped */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static int taken = 0;

static int onError(Display* display, XErrorEvent* error)
{
    (void)display;
    if (error->error_code == BadAccess) taken = 1;
    return 0;
}

static KeyCode code(Display* display, const char* name)
{
    const KeySym symbol = XStringToKeysym(name);
    return symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
}

static unsigned modifierMask(const char* name)
{
    if (strncmp(name, "Shift", 5) == 0) return ShiftMask;
    if (strncmp(name, "Control", 7) == 0) return ControlMask;
    if (strncmp(name, "Alt", 3) == 0) return Mod1Mask;
    if (strncmp(name, "Super", 5) == 0) return Mod4Mask;
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    Display* display = XOpenDisplay(NULL);
    if (!display) return 1;
    const KeyCode key = code(display, argv[2]);
    if (!key) return 1;
    if (strcmp(argv[1], "code") == 0) {
        printf("%d\n", key);
        return 0;
    }
    if (strcmp(argv[1], "grab") == 0 || strcmp(argv[1], "hold") == 0) {
        unsigned modifiers = 0;
        for (int i = 3; i < argc; ++i)
            modifiers |= modifierMask(argv[i]);
        XSetErrorHandler(onError);
        XGrabKey(display, key, modifiers, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
        XSync(display, False);
        if (strcmp(argv[1], "grab") == 0) return taken ? 3 : 0;
        if (taken) return 3;
        printf("held\n");
        fflush(stdout);
        for (;;)
            pause();
    }
    int event, error, major, minor;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) return 1;
    for (int i = 3; i < argc; ++i)
        XTestFakeKeyEvent(display, code(display, argv[i]), True, 0);
    XTestFakeKeyEvent(display, key, True, 0);
    XTestFakeKeyEvent(display, key, False, 0);
    for (int i = argc - 1; i >= 3; --i)
        XTestFakeKeyEvent(display, code(display, argv[i]), False, 0);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
