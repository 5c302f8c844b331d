// HotKeyManager keeps the program's global hot keys in HotKeys.xml in the settings folder,
// registers them with the hot-key service (HotKeyCenter) and forwards a press to the
// application as the hot key's identifier. One hot key is defined: "hotKeyAutofade" starts an
// automatic crossfade. The registered hot keys live in the service's centre; the manager keeps
// only those the user set that could not be registered (a combination another program holds, a
// key code that is no key), so that saving keeps them in the file for a later launch. Recording
// a hot key of the same identifier replaces them.
//
// The file: root `HotKeys`, one `HotKey` element per registered hot key with the attributes
// `code` (the X key code), `flags` (the modifier flags in the framework form: Shift bit 17,
// Control 18, Option 19, Command 20, Function 23) and `id`, written atomically.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/HotKeyCenter.h"

namespace pugi {
class xml_node;
}

namespace prasket::platform {

// Framework modifier bits (the file's and the shortcut recorder's form).
enum FrameworkModifier : uint32_t {
    kFrameworkShift = 1u << 17,
    kFrameworkControl = 1u << 18,
    kFrameworkOption = 1u << 19,
    kFrameworkCommand = 1u << 20,
    kFrameworkFunction = 1u << 23,
};

class HotKeyManager {
public:
    static constexpr const char* kAutofadeIdentifier = "hotKeyAutofade";

    static HotKeyManager& sharedHotKeyManager();
    static void cleanUpSharedHotKeyManager();

    // <settings folder>/HotKeys.xml.
    static std::string hotKeyPath();
    // The two modifier forms map bit for bit; all other bits are dropped.
    static uint32_t carbonModifiersFromFramework(uint32_t frameworkFlags);
    static uint32_t frameworkModifiersFromCarbon(uint32_t carbonFlags);

    // What a press does: the application's handler gets the hot key's identifier.
    void setHotKeyHandler(std::function<void(const std::string&)> handler) { _handler = std::move(handler); }
    // Where problems are reported (standard error unless set).
    void setMessageSink(std::function<void(const std::string&)> sink) { _messageSink = std::move(sink); }

    // Reads the file and registers every hot key in it; nothing for a missing file or another
    // root. Why the file cannot be read when it is damaged (nothing is registered then), else
    // empty: the caller keeps it aside.
    std::string loadHotKeys(const std::string& path = hotKeyPath());
    // Writes every registered hot key; false when the file could not be written (reported as a
    // failed save).
    bool saveHotKeys(const std::string& path = hotKeyPath()) const;
    // Unregisters every hot key with this identifier, and forgets the unregistered ones kept for
    // it; nothing for none.
    void unregisterHotKey(const std::optional<std::string>& identifier);
    // Registers a hot key (modifiers in the framework form); nothing for no identifier or key
    // code -1. False when the service refused it (reported); the combination is then kept for
    // the file.
    bool registerHotKey(const std::optional<std::string>& identifier, int16_t keyCode, uint32_t frameworkFlags);
    std::shared_ptr<HotKey> hotKeyWithIdentifier(const std::string& identifier) const;

    // One `HotKey` element: reads and registers it.
    void eatHotKeyXML(const pugi::xml_node& element);
    void spitHotKeyXML(const HotKey& hotKey, pugi::xml_node& parent) const;
    void spitHotKeyXML(const std::string& identifier, KeyCombo keyCombo, pugi::xml_node& parent) const;

private:
    void report(const std::string& message) const;
    void onHotKey(const HotKey& hotKey) const;

    struct KeptHotKey {
        std::string identifier;
        KeyCombo keyCombo;  // Carbon form, as the centre keeps it
    };

    std::function<void(const std::string&)> _handler;
    std::function<void(const std::string&)> _messageSink;
    std::vector<KeptHotKey> _unregistered;  // in the order they were refused
};

}  // namespace prasket::platform
