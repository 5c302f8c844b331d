// What the launched-program tests share: the titles of the program's windows, where the widgets
// more than one test uses sit in them, a wait for a condition, a pop-up's item chosen, and a
// fixture that gives a test an X server of its own, the performer's desk on it and the DJ
// simulator with the link environment the program reads. Main thread of the test only.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ShowDesk.h"
#include "ShowStage.h"
#include "support/PlatraSimulator.h"
#include "support/PrivateXServer.h"

#include <X11/keysym.h>

namespace prasket::test {

inline constexpr const char* kMain = "Prasket";
inline constexpr const char* kControl = "Control";
inline constexpr const char* kOutput = "Master Output";
inline constexpr const char* kSamples = "Samples";

// A point inside a window, where its fixed layout places a widget.
struct Spot {
    int x, y;
};
// The main window's Window menu title (Float Panels is its last item).
inline constexpr Spot kWindowMenu{205, 8};
// The control window's deck A effect tab, its effect pop-up and mix knob, the transition pop-up
// and the crossfader at its middle (a click there puts it half way).
inline constexpr Spot kDeckAEffectTab{26, 30}, kDeckAEffectMenu{139, 40}, kDeckAMixKnob{77, 105};
inline constexpr Spot kTransitionMenu{439, 40}, kCrossfader{509, 74};
// Items of those pop-ups, counted from 0.
inline constexpr int kInvertEffect = 1, kHorizontalWipe = 8;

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

// Chooses the menu's item of that index (from 0) in a pop-up button's menu: the menu opens
// with no item active, so the first Down reaches the first item.
inline void choose(ShowDesk& desk, const char* title, Spot button, int index)
{
    using namespace std::chrono_literals;
    ASSERT_TRUE(desk.click(title, button.x, button.y));
    std::vector<unsigned long> keys(size_t(index + 1), XK_Down);
    keys.push_back(XK_Return);
    std::this_thread::sleep_for(300ms);
    desk.typeKeys(keys);
    ASSERT_TRUE(desk.settle(title));
}

// Launches the program on the desk and waits until its main, control and output windows show and
// the main window settles.
void launchProgram(ShowDesk& desk, std::unique_ptr<ShowProgram>& program);
// The DJ simulator, started before the program, which finds it by the names and the key folder
// this puts into the environment.
std::unique_ptr<PlatraSimulator> startDJSimulator();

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
