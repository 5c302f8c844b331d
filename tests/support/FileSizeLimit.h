// Runs a piece of work under a small file-size limit, the one write limit that binds root too:
// a write past it fails part-way (EFBIG, with SIGXFSZ ignored), as on a full disk or when a
// save is cut short. Header-only; the limit and the signal's handling are restored afterwards.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace prasket::test {

template <typename Work>
auto withFileSizeLimit(rlim_t bytes, Work work)
{
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
    auto result = work();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    return result;
}

}  // namespace prasket::test
