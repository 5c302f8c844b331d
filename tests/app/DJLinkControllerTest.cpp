// The application's upkeep of the DJ-software link with the simulator as the peer: the launch
// connects the chosen interface, and every 49th tick of the poll notices a DJ application that
// quit and attaches one that started again.
#include <gtest/gtest.h>

#include "app/DJLinkController.h"
#include "app/FrameMixer.h"
#include "djlink/PlatraExternalControl.h"
#include "platform/DisplayLock.h"
#include "platform/UserDefaults.h"
#include "support/PlatraSimulator.h"

namespace prasket {
namespace {

using test::PlatraSimulator;

TEST(DJLinkController, LaunchConnectsAndThePollFollowsQuitAndRestart)
{
    double clock = 100.0;
    djlink::PlatraLinkSettings settings = PlatraSimulator::linkSettings();
    settings.clock = [&] { return clock; };
    auto startPeer = [&] {
        auto peer = std::make_unique<PlatraSimulator>(false, settings.platraDJIdentifier, "1.0",
                                                      PlatraSimulator::keyFolder() / "pllv_shar1");
        peer->start();
        return peer;
    };
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setInteger(1, "externalControllerSelect");
    auto peer = startPeer();
    platform::DisplayLock displayLock;
    FrameSettings frame;
    DJLinkController link(
        &displayLock, frame, {},
        std::make_unique<djlink::ExternalControl>(std::make_unique<djlink::PlatraExternalControl>(settings)));
    link.launch();
    EXPECT_TRUE(frame.useExternalControl.load());

    auto ticks = [&](int count) {
        for (int tick = 0; tick < count; ++tick)
            link.pollTick();
    };
    peer.reset();  // the DJ application quits
    clock += 5.0;
    ticks(48);
    EXPECT_TRUE(frame.useExternalControl.load());  // not yet the 49th tick
    ticks(1);
    EXPECT_FALSE(frame.useExternalControl.load());

    peer = startPeer();
    clock += 5.0;
    ticks(49);  // first sighting: the link waits before it attaches
    EXPECT_FALSE(frame.useExternalControl.load());
    clock += 4.5;
    ticks(49);
    EXPECT_TRUE(frame.useExternalControl.load());
    EXPECT_TRUE(link.frameInterface()->isConnected(false));

    // No DJ software chosen: the launch leaves the decks on their own clocks.
    defaults.setInteger(0, "externalControllerSelect");
    FrameSettings none;
    PlatraSimulator::useLinkEnvironment();  // were it to look anyway, only at this test's peers
    DJLinkController unselected(&displayLock, none, {});
    unselected.launch();
    EXPECT_FALSE(none.useExternalControl.load());
    EXPECT_EQ(unselected.frameInterface()->BPM(0), 120.0);

    // Text in a damaged preferences file is the registered choice, the DJ application, not "none".
    defaults.setString("Platra", "externalControllerSelect");
    FrameSettings damaged;
    DJLinkController fallback(
        &displayLock, damaged, {},
        std::make_unique<djlink::ExternalControl>(std::make_unique<djlink::PlatraExternalControl>(settings)));
    fallback.launch();
    EXPECT_EQ(fallback.externalControl().selectedController(), 1u);
    defaults.setInteger(1, "externalControllerSelect");
}

// The program's own link reads the DJ application's names and key folder from the environment, so a
// program started by a test follows that test's peer and not one that happens to run on the machine.
TEST(DJLinkController, TheEnvironmentNamesTheDJApplicationAndItsKeyFolder)
{
    for (const auto& [name, value] : PlatraSimulator::linkEnvironment())
        setenv(name.c_str(), value.c_str(), 1);
    const djlink::PlatraLinkSettings settings = PlatraSimulator::linkSettings();
    PlatraSimulator peer(false, settings.platraDJIdentifier, "1.0", PlatraSimulator::keyFolder() / "pllv_shar1");
    peer.start();
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setInteger(1, "externalControllerSelect");
    platform::DisplayLock displayLock;
    FrameSettings frame;
    DJLinkController link(&displayLock, frame, {});
    link.launch();
    for (const auto& [name, value] : PlatraSimulator::linkEnvironment())
        unsetenv(name.c_str());
    EXPECT_TRUE(frame.useExternalControl.load());
    EXPECT_TRUE(link.frameInterface()->isConnected(false));
}

}  // namespace
}  // namespace prasket
