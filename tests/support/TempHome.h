// A fresh, empty home folder for one test: HOME and the XDG_* variables point into it while
// the test runs, so no test reads or writes the real user's settings. Installed for every
// test by the test main; tests ask for the current folder with TempHome::path().
#pragma once

#include <filesystem>

namespace prasket::test {

class TempHome {
public:
    // Makes a new folder under the system temp folder and points the environment at it.
    static void enter(const std::string& testName);
    // Removes the folder and forgets it.
    static void leave();
    static const std::filesystem::path& path();

private:
    static std::filesystem::path current_;
};

}  // namespace prasket::test
