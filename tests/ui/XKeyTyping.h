// Typing into one window through the X server: key events sent to that window alone, so that
// the test does not depend on, or disturb, the keyboard focus of other programs on the same
// server. Kept apart from the tests because Xlib's macros clash with Qt and GoogleTest.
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

private:
    void* display_;
};

}  // namespace prasket::test
