/*
 * Gives one test a throwaway home: enter() creates the folder and redirects the environment to it,
 * and leave() deletes it. The folder is kept in one static path, so each enter() needs its leave()
 * before the next. The variables stay set after leave(), naming a folder that is gone.
 */
#include "support/TempHome.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace prasket::test {

std::filesystem::path TempHome::current_;

void TempHome::enter(const std::string& testName)
{
    std::string safeName;
    // A '/' would split the name into folders: "Sizes/Fit.Works/0" becomes "Sizes_Fit_Works_0".
    for (char c : testName)
        safeName += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    std::string pattern = (std::filesystem::temp_directory_path() / ("prasket-" + safeName + "-XXXXXX")).string();
    // mkdtemp writes the unique name over the X's in place, so `pattern` is the real path
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary home");
    current_ = pattern;

    const auto sub = [](const char* name) {
        auto p = current_ / name;
        std::filesystem::create_directories(p);
        return p.string();
    };
    setenv("HOME", current_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", sub(".config").c_str(), 1);
    setenv("XDG_DATA_HOME", sub(".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", sub(".cache").c_str(), 1);
    setenv("XDG_STATE_HOME", sub(".local/state").c_str(), 1);
    const std::string runtime = sub("runtime");
    // The XDG specification demands that only the owner can access the runtime folder.
    chmod(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // The standard user folders (Videos, Pictures, Music, Desktop) default to folders in HOME;
    // none of them exists in advance, as on a fresh Linux account.
    unsetenv("XDG_VIDEOS_DIR");
    unsetenv("XDG_PICTURES_DIR");
    unsetenv("XDG_MUSIC_DIR");
    unsetenv("XDG_DESKTOP_DIR");
}

void TempHome::leave()
{
    if (current_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(current_, ignored);
    current_.clear();
}

const std::filesystem::path& TempHome::path()
{
    return current_;
}

}  // namespace prasket::test
