/*
 * Builds folder paths from Qt's standard locations and from paths fixed at compile time. Resources
 * and plug-ins come from the source and build trees or from the install, depending on where the
 * running executable lies. The path functions only return text and create nothing; a caller that
 * needs the folder passes the path to ensureFolder first.
 */
#include "platform/StandardPaths.h"

#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace prasket::platform {

namespace {

std::string location(QStandardPaths::StandardLocation which)
{
    return QStandardPaths::writableLocation(which).toStdString();
}

// True when the running executable lies inside this build tree, so that a binary started from
// the build tree uses the source tree's resources rather than a stale install.
bool runningFromBuildTree()
{
    std::error_code error;
    // The link names the real binary, so a start through a symbolic link is judged by the target's
    // folder. If it cannot be read, the install paths are used.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return false;
    const std::string installBin = PRASKET_INSTALL_BINDIR;
    // This compares text, not files: "/usr/bin/" would not equal the "/usr/bin" that parent_path
    // gives.
    return executable.parent_path().string() != installBin;
}

}  // namespace

std::string settingsFolder()
{
    return location(QStandardPaths::MoviesLocation) + "/Prasket";
}

std::string applicationSupportFolder()
{
    return location(QStandardPaths::GenericDataLocation) + "/Prasket";
}

std::string resourcesFolder()
{
    return runningFromBuildTree() ? PRASKET_SOURCE_RESOURCES : PRASKET_INSTALL_RESOURCES;
}

std::string systemPlugInsFolder()
{
    return runningFromBuildTree() ? PRASKET_BUILD_PLUGINS : PRASKET_INSTALL_PLUGINS;
}

std::string picturesFolder()
{
    return location(QStandardPaths::PicturesLocation);
}

std::string desktopFolder()
{
    return location(QStandardPaths::DesktopLocation);
}

std::string musicFolder()
{
    return location(QStandardPaths::MusicLocation);
}

std::string homeFolder()
{
    return location(QStandardPaths::HomeLocation);
}

bool ensureFolder(const std::string& path)
{
    if (path.empty()) return false;
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // The answer rests on this check alone, which overwrites the error from the creation: a folder
    // that already existed counts as success, a plain file at the path does not.
    return std::filesystem::is_directory(path, error);
}

}  // namespace prasket::platform
