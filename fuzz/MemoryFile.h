// The input of a fuzz target that reads files, handed over through an in-memory file opened by
// its /proc path: a file on disk rewritten for every input made the runs disk-bound.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace prasket::fuzz {

inline int inputFile()
{
    static const int fd = [] {
        const int created = memfd_create("fuzz-input", MFD_CLOEXEC);
        if (created < 0) std::abort();
        return created;
    }();
    return fd;
}

inline std::string inputPath()
{
    return "/proc/self/fd/" + std::to_string(inputFile());
}

// Replaces the file's content with the input.
inline bool storeInput(const uint8_t* data, size_t size)
{
    const int fd = inputFile();
    if (ftruncate(fd, 0) != 0) return false;
    size_t written = 0;
    while (written < size) {
        const ssize_t result = pwrite(fd, data + written, size - written, static_cast<off_t>(written));
        if (result <= 0) return false;
        written += static_cast<size_t>(result);
    }
    return true;
}

}  // namespace prasket::fuzz
