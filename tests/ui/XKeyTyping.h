// Typing into one window through the X server: key events sent to that window alone, so that
// the test does not depend on, or disturb, the keyboard focus of other programs on the same
// server. For tests on an X server of their own, also input as the user makes it (XTest): a
// click that goes wherever the server sends it and a key for whichever window has the focus; and
// the windows' stacking order.
// Kept apart from the tests because Xlib's macros clash with Qt and GoogleTest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace prasket::test {

class XKeyTyping {
public:
    XKeyTyping();
    ~XKeyTyping();
    XKeyTyping(const XKeyTyping&) = delete;
    XKeyTyping& operator=(const XKeyTyping&) = delete;

    bool valid() const { return display_ != nullptr; }
    // Presses and releases `key` in `window` with the modifiers held (their keysym names:
    // "Shift_L", "Control_L", "Alt_L", "Super_L"), as the server reports a typed key.
    void type(uint64_t window, const std::vector<std::string>& modifiers, const std::string& key);
    // Through XTest: a left click at a point of the screen, a key press and release ("Down").
    void clickAt(int x, int y);
    void pressKey(const std::string& key);
    // Where a top-level window lies in the server's stacking order (0 at the bottom); -1 when it
    // is not a child of the root window.
    int stackingIndex(uint64_t window);

private:
    void* display_;
};

}  // namespace prasket::test
