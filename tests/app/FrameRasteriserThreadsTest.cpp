// The rasteriser's thread count: the user's LP_NUM_THREADS is kept; without it the program
// leaves cores to the decoders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "app/FrameRasteriserThreads.h"

namespace prasket {
namespace {

TEST(FrameRasteriserThreads, TheUsersSettingIsKeptElseCoresAreLeftToTheDecoders)
{
    const char* before = std::getenv("LP_NUM_THREADS");
    // Copied because the string getenv() points to may change once the loop calls setenv();
    // `before` is used afterwards only to tell unset from set.
    const std::string saved = before ? before : "";
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency() may return 0, and the comparison also keeps the unsigned subtraction
    // from wrapping round; the least is one thread.
    const unsigned expected = cores > kCoresLeftForDecoders ? cores - kCoresLeftForDecoders : 1;
    // An empty setting counts as unset. A null `after` means the chosen count itself must end up
    // in the variable.
    const struct {
        const char* set;  // null: unset
        unsigned threads;
        const char* after;
    } cases[] = {
        {"3", 3, "3"},
        {"", expected, nullptr},
        {nullptr, expected, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set ? c.set : "unset");
        if (c.set)
            setenv("LP_NUM_THREADS", c.set, 1);
        else
            unsetenv("LP_NUM_THREADS");
        EXPECT_EQ(chooseRasteriserThreads(), c.threads);
        const std::string after = std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "";
        EXPECT_EQ(after, c.after ? std::string(c.after) : std::to_string(expected));
    }
    // Puts the environment back for tests that run later in this process, keeping unset distinct
    // from empty.
    if (before)
        setenv("LP_NUM_THREADS", saved.c_str(), 1);
    else
        unsetenv("LP_NUM_THREADS");
}

}  // namespace
}  // namespace prasket
