/*
 * Turns plug-in bundles on disk into registered classes. For each bundle activatePlugin reads the
 * information dictionary, refuses a class name already in use, and only then opens the shared
 * object, checks its descriptor and gives it a tag in the effect or transition registry and the
 * matching group. The set of loaded names is shared with loadOutputPluginClass, which takes the
 * same path for a single bundle but registers no title and logs nothing. The name check has to
 * come before loading, since opened code stays in the process.
 */
#include "effects/PluginLoader.h"

#include <dlfcn.h>
#include <plist/plist.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "core/DebugLogger.h"
#include "effects/EffectUtils.h"
#include "platform/StandardPaths.h"
#include "render/TransitionUtils.h"

namespace prasket {

namespace fs = std::filesystem;

namespace {

// An Info.plist larger than this is not a bundle's information dictionary.
constexpr std::uintmax_t kMaxInfoPlistBytes = 1 << 20;

// The string values of the bundle's information dictionary; empty when it cannot be read.
std::map<std::string, std::string> readInfoDictionary(const std::string& bundlePath)
{
    // Every early return hands back this empty map, so callers see an unreadable dictionary as one
    // that lacks the key they look for.
    std::map<std::string, std::string> info;
    const fs::path path = fs::path(bundlePath) / "Contents" / "Info.plist";
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    // A missing file sets the error, so it ends here too; the size limit is tested before anything
    // is read into memory.
    if (error || size == 0 || size > kMaxInfoPlistBytes) return info;
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file && !file.eof()) return info;
    plist_t root = nullptr;
    // The result is judged by root, which stays null when the bytes are not a property list.
    plist_from_memory(bytes.data(), uint32_t(bytes.size()), &root);
    if (!root) return info;
    if (plist_get_node_type(root) == PLIST_DICT) {
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(root, &iterator);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(root, iterator, &key, &value);
            // A null key marks the end of the dictionary.
            if (!key) break;
            // Values of other types are skipped, so a principal class given as a number counts as
            // missing.
            if (value && plist_get_node_type(value) == PLIST_STRING) {
                uint64_t length = 0;
                // The pointer refers to memory of the node, which plist_free releases below, so
                // the text is copied into the map. The key, in contrast, is a copy that belongs to
                // the caller and is freed in each round.
                const char* text = plist_get_string_ptr(value, &length);
                if (text) info[key] = std::string(text, size_t(length));
            }
            std::free(key);
        }
        std::free(iterator);
    }
    plist_free(root);
    return info;
}

// The executable names a file inside Contents/Linux; anything that could lead elsewhere is not
// one.
bool isPlainFileName(const std::string& name)
{
    // The slash test refuses names such as "../x". The zero byte is tested because a std::string
    // can hold one, while dlopen would stop reading the path there and open another file than the
    // one checked.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Loads the bundle's code and answers its principal class, or null when the code cannot be
// loaded, has no entry, or answers a class of another name than the bundle declares.
const PluginClass* loadPrincipalClass(const std::string& bundlePath, const std::map<std::string, std::string>& info,
                                      const std::string& className)
{
    const auto executable = info.find("CFBundleExecutable");
    if (executable == info.end() || !isPlainFileName(executable->second)) return nullptr;
    const fs::path library = fs::path(bundlePath) / "Contents" / "Linux" / (executable->second + ".so");
    // RTLD_NOW resolves all symbols here, so a library with an undefined function is refused at
    // loading instead of failing at its first call.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    // Never closed: accepted classes live for the run, and a refused bundle's code may already
    // have registered things of its own.
    auto entry = reinterpret_cast<PrasketPluginEntry>(dlsym(handle, PRASKET_PLUGIN_ENTRY_NAME));
    if (!entry) return nullptr;
    const PluginClass* pluginClass = entry();
    // The declared name is the one that was checked for duplicates and gets recorded, so a
    // descriptor with a different name would slip past that check.
    if (!pluginClass || !pluginClass->className || className != pluginClass->className) return nullptr;
    return pluginClass;
}

// The class operations the host calls without further checks must be present.
bool conformsToPrasketPlugin(const PluginClass& pluginClass)
{
    return pluginClass.conformsToPrasketPlugin && pluginClass.name && pluginClass.numParameters &&
           pluginClass.defaultParameter && pluginClass.SDKVersion && pluginClass.initWithPluginInitData;
}

// Covers just the pointers and the flag of the base output protocol; loadOutputPluginClass tests
// conformsToOutputPlugin and the SDK version itself.
bool conformsToPrasketOutputPlugin(const PluginClass& pluginClass)
{
    return pluginClass.conformsToPrasketOutputPlugin && pluginClass.name && pluginClass.SDKVersion &&
           pluginClass.initWithOutputPluginInitData;
}

// A class of that name is already in the process: a loaded bundle's or a built-in unit's.
bool classNameTaken(const LoadedPluginClasses& loaded, const EffectUtils& effects, const std::string& className)
{
    if (loaded.contains(className)) return true;
    for (uint32_t tag : effects.allTags()) {
        const PluginClass* builtIn = effects.classForTag(tag);
        if (builtIn && builtIn->className && className == builtIn->className) return true;
    }
    return false;
}

std::string formatHex(uint32_t value)
{
    // The longest result, "0xffffffff", takes 11 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

}  // namespace

LoadedPluginClasses& LoadedPluginClasses::process()
{
    // A local static is constructed once, on first use, even when two threads arrive together.
    static LoadedPluginClasses classes;
    return classes;
}

bool LoadedPluginClasses::contains(const std::string& className) const
{
    std::lock_guard lock(_lock);
    return _names.count(className) != 0;
}

void LoadedPluginClasses::add(const std::string& className)
{
    std::lock_guard lock(_lock);
    _names.insert(className);
}

// The set is held by reference, so one passed in must outlive the loader.
PluginLoader::PluginLoader(LogFunction log, LoadedPluginClasses* classes)
    : _log(std::move(log)), _classes(classes ? *classes : LoadedPluginClasses::process())
{
}

std::vector<std::string> PluginLoader::pluginFolders()
{
    // The order decides which bundle wins: for two with the same class name or the same title, the
    // one from the earlier folder is registered.
    return {platform::settingsFolder() + "/Plug-Ins", platform::applicationSupportFolder() + "/Plug-Ins",
            platform::systemPlugInsFolder()};
}

void PluginLoader::loadPlugins()
{
    for (const std::string& folder : pluginFolders())
        loadPluginsAtPath(folder);
}

void PluginLoader::loadPluginsAtPath(const std::optional<std::string>& folder)
{
    if (!folder) return;
    std::error_code error;
    fs::directory_iterator entries(*folder, error);
    if (error) return;
    // The paths are collected first, so the folder listing is finished before any bundle's code
    // runs.
    std::vector<std::string> bundles;
    for (const fs::directory_entry& entry : entries)
        if (entry.path().extension() == ".plugin") bundles.push_back((fs::path(*folder) / entry.path().filename()));
    for (const std::string& bundle : bundles)
        activatePlugin(bundle);
}

void PluginLoader::activatePlugin(const std::string& bundlePath)
{
    EffectUtils& effects = EffectUtils::sharedEffectUtils();
    TransitionUtils& transitions = TransitionUtils::sharedTransitionUtils();

    std::error_code error;
    // A plain file with the right extension is passed over without a message.
    if (!fs::is_directory(bundlePath, error)) return;

    const std::string prefix = "Plug-In Error [" + bundlePath + "]: ";
    const std::map<std::string, std::string> info = readInfoDictionary(bundlePath);
    const auto principal = info.find("NSPrincipalClass");
    if (principal == info.end() || principal->second.empty()) {
        log(prefix + "Unable to get principal class string from bundle (NSPrincipalClass).");
        return;
    }
    const std::string className = principal->second;
    // Testing before loadPrincipalClass keeps a duplicate's code from being opened at all.
    if (classNameTaken(_classes, effects, className)) {
        log(prefix + "Unable to get class from principal class string (NSPrincipalClass, NSClassFromString).");
        return;
    }

    const PluginClass* pluginClass = loadPrincipalClass(bundlePath, info, className);
    // The name is recorded as soon as the code is in the process, even if a check below refuses
    // the class. A later bundle with that name is then turned away before loading.
    if (pluginClass) _classes.add(className);
    // A class that cannot be loaded fails both checks, as a missing class would.
    if (!pluginClass || !conformsToPrasketPlugin(*pluginClass)) {
        log(prefix + "The plug-in does not conform to the Prasket plug-in protocol.");
        if (!pluginClass) log(prefix + "The plug-in is not a sub-class of NSObject.");
        return;
    }

    // The function pointers can be called from here on because conformsToPrasketPlugin has found
    // them non-null.
    const uint32_t version = pluginClass->SDKVersion();
    const std::string name = pluginClass->name();
    const bool isEffectTitle = effects.titleExists(name);
    const bool isTransitionTitle = transitions.titleExists(name);
    const bool isEffect = pluginClass->conformsToEffectPlugin;
    const bool isTransition = pluginClass->conformsToTransitionPlugin;

    if (version > kPluginSDKVersionMax) {
        log(prefix + "The plug-in uses an unsupported version of the plug-in SDK (" + formatHex(version) + ").");
        return;
    }
    // A class that adopts both protocols becomes an effect if its title is free there. If only the
    // effect title is taken, it falls through and can still be registered as a transition.
    if (!isEffectTitle && isEffect) {
        // addTitle answers the new tag, and the group files the class under it, so registry and
        // group agree on the number.
        _pluginGroupFX->addPluginClass(pluginClass, effects.addTitle(name, pluginClass));
        return;
    }
    if (!isTransitionTitle && isTransition) {
        _pluginGroupTransitions->addPluginClass(pluginClass, transitions.addTitle(name));
        return;
    }
    // Reached when no adopted protocol had a free title, or none was adopted. A class with both
    // protocols gets only the effect message.
    if (isEffect)
        log(prefix + "An effect plug-in with the name " + name + " already exists.");
    else if (isTransition)
        log(prefix + "A transition plug-in with the name " + name + " already exists.");
    else
        log(prefix + "The plug-in does not conform to either the effect or transition plug-in protocol.");
}

void PluginLoader::log(const std::string& message) const
{
    if (_log)
        _log(message);
    else
        DebugLogger::logMessage(message);
}

const PluginClass* loadOutputPluginClass(const std::string& bundlePath, LoadedPluginClasses* classes)
{
    LoadedPluginClasses& loaded = classes ? *classes : LoadedPluginClasses::process();
    std::error_code error;
    if (!fs::is_directory(bundlePath, error)) return nullptr;
    const std::map<std::string, std::string> info = readInfoDictionary(bundlePath);
    const auto principal = info.find("NSPrincipalClass");
    if (principal == info.end() || principal->second.empty() ||
        classNameTaken(loaded, EffectUtils::sharedEffectUtils(), principal->second))
        return nullptr;
    const PluginClass* pluginClass = loadPrincipalClass(bundlePath, info, principal->second);
    if (!pluginClass) return nullptr;
    // Recorded before the remaining checks, because the code stays loaded whatever they say. A
    // second call for the same bundle with the same set therefore answers null, even after a
    // success, so the caller has to keep the pointer.
    loaded.add(principal->second);
    if (!conformsToPrasketOutputPlugin(*pluginClass)) return nullptr;
    if (pluginClass->SDKVersion() > kOutputPluginSDKVersionMax || !pluginClass->conformsToOutputPlugin) return nullptr;
    return pluginClass;
}

std::string outputPluginBundlePath()
{
    // parent_path drops the last component: a system folder "/x/Plug-Ins" gives
    // "/x/Dunmarrow.plugin". With a trailing slash it would drop only the slash.
    return (fs::path(platform::systemPlugInsFolder()).parent_path() / "Dunmarrow.plugin").string();
}

}  // namespace prasket
