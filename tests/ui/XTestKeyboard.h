// Typing through the X server, as a keyboard would (XTest), into whichever window has the
// focus. Kept apart from the tests because Xlib's macros clash with Qt and GoogleTest.
#pragma once

#include <string>
#include <vector>

namespace prasket::test {

class XTestKeyboard {
public:
    XTestKeyboard();
    ~XTestKeyboard();
    XTestKeyboard(const XTestKeyboard&) = delete;
    XTestKeyboard& operator=(const XTestKeyboard&) = delete;

    bool valid() const { return display_ != nullptr; }
    // Presses the modifiers in order, types the key, releases the modifiers; keys by their
    // keysym names ("Shift_L", "a").
    void type(const std::vector<std::string>& modifiers, const std::string& key);

private:
    void press(const std::string& key, bool down);
    void* display_;
};

}  // namespace prasket::test
