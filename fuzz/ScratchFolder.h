// A folder of the fuzz run's own for harnesses that must hand their input over as a file: in
// memory where there is such a file system (saves sync what they write), removed at exit.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::filesystem::path makeScratchFolder(const std::string& name)
{
    static std::filesystem::path folder;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / (name + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    return folder;
}
