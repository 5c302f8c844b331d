/*
 * Returns a preset thread count unchanged, or derives and exports one.
 */
#include "app/FrameRasteriserThreads.h"

#include <cstdlib>
#include <string>
#include <thread>

namespace prasket {

unsigned chooseRasteriserThreads()
{
    // Empty counts as unset; non-numeric text answers 0.
    if (const char* set = std::getenv("LP_NUM_THREADS"); set != nullptr && *set != '\0')
        return unsigned(std::strtoul(set, nullptr, 10));
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores == 0) return 0;
    // 8 cores give 6; comparing first keeps 1 core from wrapping the unsigned subtraction.
    const unsigned threads = cores > kCoresLeftForDecoders ? cores - kCoresLeftForDecoders : 1;
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    return threads;
}

}  // namespace prasket
