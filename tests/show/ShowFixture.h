// What the launched-program tests share: the titles of the program's windows, a wait for a
// condition, and a fixture that gives a test an X server of its own, the performer's desk on it
// and the DJ simulator with the link environment the program reads. Main thread of the test only.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "ShowDesk.h"
#include "ShowStage.h"
#include "support/PlatraSimulator.h"
#include "support/PrivateXServer.h"

namespace prasket::test {

inline constexpr const char* kMain = "Prasket";
inline constexpr const char* kControl = "Control";
inline constexpr const char* kOutput = "Master Output";
inline constexpr const char* kSamples = "Samples";

// Whether the condition held within the limit, looked at every 50 ms.
template <class Condition>
bool waitUntil(Condition condition, std::chrono::seconds limit)
{
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

class DJShowTest : public ::testing::Test {
protected:
    // The X server at `screen` ("1920x1080x24"), the desk on it and the DJ simulator; the test is
    // skipped when the server does not start.
    void startStage(const std::string& screen);
    void TearDown() override;
    void tell(const std::string& command) { EXPECT_EQ(dj->send(command), "ok") << command; }
    // The DJ application loads a song whose video is the clip, on the deck, and plays it.
    void loadSong(int deck, const std::string& clip)
    {
        const std::string d = std::to_string(deck);
        tell("song " + d + " video " + clip);
        tell("velocity " + d + " 1");
        tell("load " + d);
    }

    PrivateXServer xServer;
    std::unique_ptr<ShowDesk> desk;
    std::unique_ptr<ShowProgram> program;
    std::unique_ptr<PlatraSimulator> dj;
};

}  // namespace prasket::test
