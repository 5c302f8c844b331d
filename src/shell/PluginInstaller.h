// Installing a plug-in bundle that the user opened or dropped on the program: it is copied into
// the user's plug-in folder and becomes active at the next launch. A bundle of the same name
// that is already installed is replaced only when the user says so, and only once the new copy
// is complete, so a failed copy never costs the installed one.
//
// Main thread (the answers may show modal alerts).
#pragma once

#include <functional>
#include <string>

namespace prasket::shell {

struct PluginInstallAnswers {
    // "Replace Existing Plug-In?": true to replace.
    std::function<bool()> replaceExisting;
    // An error alert with its title and text.
    std::function<void(const std::string& title, const std::string& text)> alert;
};

struct PluginInstallResult {
    bool installed = false;
    std::string message;  // for the messages window when installed
};

// False (and nothing touched) for a path that is no ".plugin" bundle (any case) or that already
// lies in `pluginFolder`.
PluginInstallResult installPluginBundle(const std::string& path, const std::string& pluginFolder,
                                        const PluginInstallAnswers& answers);

}  // namespace prasket::shell
