// PluginLoader: finds the effect and transition plug-in bundles at launch, checks them and
// registers the accepted classes under new effect or transition tags.
//
// A bundle is a folder "Name.plugin" holding Contents/Info.plist (NSPrincipalClass,
// CFBundleExecutable) and Contents/Linux/<CFBundleExecutable>.so, which exports the SDK's one C
// entry answering its principal class's descriptor. The shared object is opened with
// RTLD_NOW | RTLD_LOCAL, so that bundles never see each other's symbols, and is never closed:
// the host keeps pointers into it for the whole run.
//
// Main thread only, during launch, before the display link starts (the registries and groups
// are then only read). loadOutputPluginClass may run on the display-link thread; the set of
// loaded class names is locked for it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "render/PluginGroup.h"
#include "sdk/PrasketPlugin.h"

namespace prasket {

// The principal class names loaded into this process; a bundle whose class name is already
// here is refused, so the same bundle found in two folders is accepted once, from the first.
class LoadedPluginClasses {
public:
    static LoadedPluginClasses& process();
    bool contains(const std::string& className) const;
    void add(const std::string& className);

private:
    mutable std::mutex _lock;
    std::set<std::string> _names;
};

class PluginLoader {
public:
    using LogFunction = std::function<void(const std::string&)>;

    // Messages go to the program's log unless another function is given; class names are
    // checked against the whole process unless another set is given.
    explicit PluginLoader(LogFunction log = {}, LoadedPluginClasses* classes = nullptr);

    // The user's two plug-in folders, then the system one (the build tree's for a program run
    // from the build tree).
    static std::vector<std::string> pluginFolders();
    void loadPlugins();
    // Activates every entry of the folder whose extension is exactly "plugin", in the order the
    // file system lists them. A missing folder or no path does nothing.
    void loadPluginsAtPath(const std::optional<std::string>& folder);
    // Checks one bundle and registers its class, or logs why not.
    void activatePlugin(const std::string& bundlePath);

    std::shared_ptr<const PluginGroup> pluginGroupFX() const { return _pluginGroupFX; }
    std::shared_ptr<const PluginGroup> pluginGroupTransitions() const { return _pluginGroupTransitions; }

private:
    void log(const std::string& message) const;

    LogFunction _log;
    LoadedPluginClasses& _classes;
    std::shared_ptr<PluginGroup> _pluginGroupFX = std::make_shared<PluginGroup>();
    std::shared_ptr<PluginGroup> _pluginGroupTransitions = std::make_shared<PluginGroup>();
};

// The output plug-in's class from the bundle at the path, or null when the bundle is missing,
// cannot be loaded, names a class that is already loaded, does not adopt both output
// protocols or uses an SDK above kOutputPluginSDKVersionMax. Silent: the output plug-in is
// optional.
const PluginClass* loadOutputPluginClass(const std::string& bundlePath, LoadedPluginClasses* classes = nullptr);

// Where the program looks for its output plug-in bundle, "Dunmarrow.plugin", beside the system
// plug-in folder (so that the effect loader does not meet it).
std::string outputPluginBundlePath();

}  // namespace prasket
