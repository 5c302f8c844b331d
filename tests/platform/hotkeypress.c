/* Another X client for the hot-key tests, standing in for the user at the keyboard while some
 * other program is in front: "hotkeypress code <keysym>" prints the key code of a key;
 * "hotkeypress press <keysym> [<modifier keysym>...]" holds the modifiers, presses and releases
 * the key and lets the modifiers go, through XTest, as a real keyboard would. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <string.h>

static KeyCode code(Display* display, const char* name)
{
    const KeySym symbol = XStringToKeysym(name);
    return symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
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
    int event, error, major, minor;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) return 1;
    for (int i = 3; i < argc; ++i) XTestFakeKeyEvent(display, code(display, argv[i]), True, 0);
    XTestFakeKeyEvent(display, key, True, 0);
    XTestFakeKeyEvent(display, key, False, 0);
    for (int i = argc - 1; i >= 3; --i) XTestFakeKeyEvent(display, code(display, argv[i]), False, 0);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
