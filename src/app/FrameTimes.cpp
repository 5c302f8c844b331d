#include "app/FrameTimes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace prasket::frametimes {

namespace {

FrameTimeCounters* openCounterFile(const char* path)
{
    const int file = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0) return nullptr;
    FrameTimeCounters* counters = nullptr;
    if (::ftruncate(file, sizeof(FrameTimeCounters)) == 0) {
        void* mapped = ::mmap(nullptr, sizeof(FrameTimeCounters), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
        if (mapped != MAP_FAILED) {
            // A fresh file reads as zeros: every counter starts at 0; the mark goes last.
            counters = static_cast<FrameTimeCounters*>(mapped);
            counters->magic.store(FrameTimeCounters::kMagic);
        }
    }
    ::close(file);
    return counters;
}

}  // namespace

FrameTimeCounters* counters()
{
    // Kept mapped until exit, so that a reader sees the last frames too.
    static FrameTimeCounters* const shared = [] {
        const char* path = std::getenv("PRASKET_FRAME_TIMES");
        return path && *path ? openCounterFile(path) : nullptr;
    }();
    return shared;
}

}  // namespace prasket::frametimes
