// The program's folders on Linux: the settings folder (in the user's Videos folder), the
// application data folder, the resources and plug-ins of this build or install, and the
// user's standard folders. Safe from any thread; nothing here is cached, so tests that point
// HOME and XDG_* elsewhere see their own folders.
#pragma once

#include <string>

namespace prasket::platform {

// "<Videos>/Prasket": every settings file, the log and the user's plug-ins live here.
std::string settingsFolder();
// "<XDG data home>/Prasket".
std::string applicationSupportFolder();
// The application's read-only resources: the source tree's resources/ for a build-tree
// binary, <prefix>/share/prasket for an installed one.
std::string resourcesFolder();
// The system-wide plug-in folder: the build tree's Plug-Ins, or <prefix>/lib/prasket/Plug-Ins.
std::string systemPlugInsFolder();
std::string picturesFolder();
std::string desktopFolder();
std::string musicFolder();
std::string homeFolder();

// Creates `path` with every missing parent. True when the folder exists afterwards.
bool ensureFolder(const std::string& path);

}  // namespace prasket::platform
