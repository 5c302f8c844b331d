/*
 * Moves hot keys between an XML file and the hot-key centre. Loading hands each usable element to
 * registerHotKey, the same entry point callers use directly, and saving writes what the centre
 * holds followed by what it refused. Modifier flags are in the framework form in the file and at
 * registerHotKey, but in the Carbon form inside a KeyCombo, so they are converted at those two
 * borders. A press travels back through the callback given to each hot key, which looks up the
 * shared manager and passes the identifier to its handler.
 */
#include "platform/HotKeyManager.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>

#include "platform/FileWriting.h"
#include "platform/StandardPaths.h"

namespace prasket::platform {

namespace {

// One row ties the two forms of a modifier together. Both conversions walk the same table, so a
// new row extends both directions at once.
struct ModifierPair {
    uint32_t framework;
    uint32_t carbon;
};
constexpr ModifierPair kModifierPairs[] = {{kFrameworkCommand, kCarbonCommand},
                                           {kFrameworkShift, kCarbonShift},
                                           {kFrameworkOption, kCarbonOption},
                                           {kFrameworkControl, kCarbonControl},
                                           {kFrameworkFunction, kCarbonFunction}};

std::unique_ptr<HotKeyManager>& sharedInstance()
{
    // Empty until sharedHotKeyManager fills it, and empty again after cleanup. The press callback
    // tests for that state instead of creating a manager.
    static std::unique_ptr<HotKeyManager> shared;
    return shared;
}

}  // namespace

HotKeyManager& HotKeyManager::sharedHotKeyManager()
{
    // A call after cleanup builds a fresh manager without handler, message sink or kept hot keys,
    // so these have to be set again.
    if (!sharedInstance()) sharedInstance() = std::make_unique<HotKeyManager>();
    return *sharedInstance();
}

void HotKeyManager::cleanUpSharedHotKeyManager()
{
    // References handed out earlier dangle from here on. Hot keys still in the centre are not
    // unregistered, but their presses now find no manager and do nothing.
    sharedInstance().reset();
}

std::string HotKeyManager::hotKeyPath()
{
    return settingsFolder() + "/HotKeys.xml";
}

uint32_t HotKeyManager::carbonModifiersFromFramework(uint32_t frameworkFlags)
{
    uint32_t carbon = 0;
    // Flags with bits 17 and 20 set (0x120000) give kCarbonShift | kCarbonCommand. A bit without a
    // row adds nothing.
    for (const ModifierPair& pair : kModifierPairs)
        if (frameworkFlags & pair.framework) carbon |= pair.carbon;
    return carbon;
}

uint32_t HotKeyManager::frameworkModifiersFromCarbon(uint32_t carbonFlags)
{
    uint32_t framework = 0;
    for (const ModifierPair& pair : kModifierPairs)
        if (carbonFlags & pair.carbon) framework |= pair.framework;
    return framework;
}

void HotKeyManager::report(const std::string& message) const
{
    if (_messageSink)
        _messageSink(message);
    else
        std::cerr << message << std::endl;
}

void HotKeyManager::onHotKey(const HotKey& hotKey) const
{
    if (_handler) _handler(hotKey.identifier());
}

std::string HotKeyManager::loadHotKeys(const std::string& path)
{
    pugi::xml_document document;
    // parse_ws_pcdata keeps whitespace between elements as text nodes, which is why the loop below
    // has to test for node_element.
    const pugi::xml_parse_result parsed =
        document.load_file(path.c_str(), pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration);
    if (!parsed) {
        // A missing file means no hot keys, not damage, so it gives the same empty answer as
        // success.
        if (parsed.status == pugi::status_file_not_found) return {};
        return std::string(parsed.description()) + " at byte " + std::to_string(parsed.offset);
    }
    const pugi::xml_node root = document.document_element();
    if (std::strcmp(root.name(), "HotKeys") != 0) return {};
    for (const pugi::xml_node element : root.children())
        if (element.type() == pugi::node_element) eatHotKeyXML(element);
    return {};
}

void HotKeyManager::eatHotKeyXML(const pugi::xml_node& element)
{
    // Only HotKey elements are hot keys; anything else the file might hold is passed over.
    if (std::strcmp(element.name(), "HotKey") != 0) return;
    const pugi::xml_attribute code = element.attribute("code");
    // A missing code becomes -1, the value refused below. The narrowing to 16 bits wraps, so 65535
    // also ends as -1 and is passed over.
    const auto keyCode = code ? static_cast<int16_t>(code.as_llong()) : int16_t(-1);
    const auto flags = static_cast<uint32_t>(element.attribute("flags").as_ullong(0));
    const pugi::xml_attribute identifier = element.attribute("id");
    // The result can be ignored: a refused hot key has already been reported and kept by
    // registerHotKey, and loading goes on with the next element.
    if (identifier && keyCode != -1) registerHotKey(std::string(identifier.value()), keyCode, flags);
}

void HotKeyManager::spitHotKeyXML(const HotKey& hotKey, pugi::xml_node& parent) const
{
    spitHotKeyXML(hotKey.identifier(), hotKey.keyCombo(), parent);
}

void HotKeyManager::spitHotKeyXML(const std::string& identifier, KeyCombo keyCombo, pugi::xml_node& parent) const
{
    pugi::xml_node element = parent.append_child("HotKey");
    element.append_attribute("code") = static_cast<long long>(keyCombo.code);
    // Turned back into the framework form, because loading passes this number to registerHotKey,
    // which expects that form.
    element.append_attribute("flags") =
        static_cast<unsigned long long>(frameworkModifiersFromCarbon(keyCombo.modifiers));
    element.append_attribute("id") = identifier.c_str();
}

bool HotKeyManager::saveHotKeys(const std::string& path) const
{
    pugi::xml_document document;
    // Nodes are written in the order they are appended, so the declaration has to come before the
    // root.
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = document.append_child("HotKeys");
    for (const auto& hotKey : HotKeyCenter::sharedCenter().allHotKeys())
        spitHotKeyXML(*hotKey, root);
    // Refused hot keys are written just like registered ones, so the next load tries them all
    // again.
    for (const KeptHotKey& kept : _unregistered)
        spitHotKeyXML(kept.identifier, kept.keyCombo, root);
    std::ostringstream text;
    document.save(text, "\t", pugi::format_default, pugi::encoding_utf8);
    return writeFileAtomically(path, text.str());  // a failure is reported there
}

void HotKeyManager::unregisterHotKey(const std::optional<std::string>& identifier)
{
    if (!identifier) return;
    // Without this the next save would write the removed hot key back into the file.
    std::erase_if(_unregistered, [&](const KeptHotKey& kept) { return kept.identifier == *identifier; });
    HotKeyCenter& center = HotKeyCenter::sharedCenter();
    // Several hot keys may share an identifier, so the centre is asked again after each removal
    // until it finds none.
    while (const auto hotKey = center.hotKeyWithIdentifier(*identifier))
        center.unregisterHotKey(hotKey);
}

bool HotKeyManager::registerHotKey(const std::optional<std::string>& identifier, int16_t keyCode,
                                   uint32_t frameworkFlags)
{
    // Nothing of the same identifier is removed here. To replace a hot key, call unregisterHotKey
    // first, which clears both the centre and the kept list.
    if (!identifier || keyCode == -1) return false;
    const KeyCombo combo{keyCode, carbonModifiersFromFramework(frameworkFlags)};
    // The centre may outlive this manager at quit: a press finds the manager anew.
    auto hotKey = std::make_shared<HotKey>(*identifier, combo, [](const HotKey& pressed) {
        if (sharedInstance()) sharedInstance()->onHotKey(pressed);
    });
    std::string problem;
    if (HotKeyCenter::sharedCenter().registerHotKey(hotKey, &problem)) return true;
    report("Hot key \"" + *identifier + "\" not registered: " + problem);
    // Kept for the file: the combination may be free again at the next launch.
    const bool known = std::any_of(_unregistered.begin(), _unregistered.end(), [&](const KeptHotKey& kept) {
        return kept.identifier == *identifier && kept.keyCombo.code == combo.code &&
               kept.keyCombo.modifiers == combo.modifiers;
    });
    // A repeated refusal of the same identifier, key and modifiers, as when a file is loaded
    // twice, adds no second entry. A different combination for the same identifier is kept beside
    // the first.
    if (!known) _unregistered.push_back({*identifier, combo});
    return false;
}

std::shared_ptr<HotKey> HotKeyManager::hotKeyWithIdentifier(const std::string& identifier) const
{
    return HotKeyCenter::sharedCenter().hotKeyWithIdentifier(identifier);
}

}  // namespace prasket::platform
