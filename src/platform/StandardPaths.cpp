#include "platform/StandardPaths.h"

#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "platform/FileWriting.h"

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
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return false;
    const std::string installBin = PRASKET_INSTALL_BINDIR;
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
    return std::filesystem::is_directory(path, error);
}

std::string folderWriteProblem(const std::string& path)
{
    if (path.empty()) return std::strerror(ENOENT);
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) return error.message();
    if (!std::filesystem::is_directory(path, error)) return std::strerror(ENOTDIR);
    std::string probe;
    const int fd = createTemporaryNextTo(path + "/.write-check", probe);
    if (fd < 0) return std::strerror(errno);
    // An empty file fits in a full folder: a block is written and synced, so a full disk shows.
    const bool written = writeAll(fd, std::string(4096, '\n')) && ::fsync(fd) == 0;
    const int cause = written ? 0 : (errno != 0 ? errno : ENOSPC);
    ::close(fd);
    ::unlink(probe.c_str());
    return written ? std::string() : std::string(std::strerror(cause));
}

}  // namespace prasket::platform
