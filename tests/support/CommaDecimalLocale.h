// Switches the process to a locale whose decimal separator is a comma for one test, the way a
// user in Germany runs the program, and back after. The locale is compiled into a temporary
// folder with localedef so the machine needs no generated locales.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace prasket::test {

class CommaDecimalLocale {
public:
    CommaDecimalLocale()
    {
        namespace fs = std::filesystem;
        _folder = fs::temp_directory_path() / ("prasket-locale-" + std::to_string(::getpid()));
        fs::create_directories(_folder);
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + (_folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        (void)std::system(command.c_str());
        ::setenv("LOCPATH", _folder.c_str(), 1);
        _active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    ~CommaDecimalLocale()
    {
        std::setlocale(LC_NUMERIC, "C");
        ::unsetenv("LOCPATH");
        std::error_code ignored;
        std::filesystem::remove_all(_folder, ignored);
    }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    // False when localedef or its sources are missing; the caller fails rather than passing
    // without having tested anything.
    bool active() const { return _active; }

private:
    std::filesystem::path _folder;
    bool _active = false;
};

}  // namespace prasket::test
