// HotKeyCenter: the system-wide hot-key service. A registered hot key is a key combination that
// reaches the program even while another program (the DJ software) has the keyboard focus;
// pressing it fires the hot key's action on the main thread with the hot key.
//
// On X11 each combination is a passive grab of the key on the root window (the core GrabKey
// request, as XGrabKey sends it) made over Qt's own X connection; the key presses come back
// through that connection and are taken out of Qt's event stream before any window sees them.
// The grab is made once for every state of Caps Lock and Num Lock, so that the hot key works
// whatever those locks are. Without an X11 connection (Wayland, the offscreen platform) no
// key can be grabbed: registering then fails and unavailableReason() says why.
//
// Combinations are kept in the Carbon event manager's modifier form (Command bit 8, Shift 9,
// Option 11, Control 12), which HotKeyManager converts to and from the form of its file. Option
// is the Alt key (Mod1) and Command the Super key (Mod4); the Function bit has no X modifier and
// is ignored. The key code is the X key code.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace prasket::platform {

struct KeyCombo {
    int16_t code = -1;       // X key code; -1 means no key
    uint32_t modifiers = 0;  // Carbon form
};

// Carbon modifier bits.
enum CarbonModifier : uint32_t {
    kCarbonCommand = 1u << 8,
    kCarbonShift = 1u << 9,
    kCarbonOption = 1u << 11,
    kCarbonControl = 1u << 12,
    kCarbonFunction = 1u << 23,
};

class HotKey {
public:
    using Action = std::function<void(const HotKey&)>;
    HotKey(std::string identifier, KeyCombo keyCombo, Action action)
        : _identifier(std::move(identifier)), _keyCombo(keyCombo), _action(std::move(action))
    {
    }
    const std::string& identifier() const { return _identifier; }
    KeyCombo keyCombo() const { return _keyCombo; }
    void fire() const
    {
        if (_action) _action(*this);
    }

private:
    std::string _identifier;
    KeyCombo _keyCombo;
    Action _action;
};

class HotKeyCenter {
public:
    static HotKeyCenter& sharedCenter();
    // Ungrabs every key and forgets every hot key (quit, tests).
    static void cleanUpSharedCenter();

    // Empty while hot keys can be grabbed; else why not.
    static std::string unavailableReason();

    // Grabs the combination and keeps the hot key; false (nothing kept) when the system has no
    // hot keys or another program holds the combination, with the reason in `problem`.
    bool registerHotKey(const std::shared_ptr<HotKey>& hotKey, std::string* problem = nullptr);
    void unregisterHotKey(const std::shared_ptr<HotKey>& hotKey);
    // In registration order.
    const std::vector<std::shared_ptr<HotKey>>& allHotKeys() const { return _hotKeys; }
    std::shared_ptr<HotKey> hotKeyWithIdentifier(const std::string& identifier) const;

    ~HotKeyCenter();

private:
    struct EventFilter;
    HotKeyCenter();
    // Fires the hot key of a key press on the root window; true when one matched.
    bool keyPressed(uint8_t keyCode, uint16_t state);

    std::vector<std::shared_ptr<HotKey>> _hotKeys;
    std::unique_ptr<EventFilter> _filter;
};

}  // namespace prasket::platform
