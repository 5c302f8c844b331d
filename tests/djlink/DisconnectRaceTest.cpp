// Connecting and disconnecting on the main thread while the frame thread and the beat
// detector's thread read through the link: a reader sees either the segment's value or the
// "not connected" default, never unmapped memory. Run under ThreadSanitizer once per change.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "SegmentBuilder.h"
#include "djlink/PlatraExternalControl.h"
#include "support/PlatraSimulator.h"
#include "support/TempHome.h"

namespace prasket::djlink {
namespace {

using namespace platra_sim;
using test::PlatraSimulator;

TEST(DisconnectRace, ReadersNeverSeeADetachedSegment)
{
    const auto folder = PlatraSimulator::keyFolder();
    const PlatraLinkSettings settings = PlatraSimulator::linkSettings();
    PlatraSimulator application(false, settings.platraDJIdentifier, "1.0", folder / "pllv_shar1");
    application.start();
    ASSERT_EQ(application.send("position 0 5"), "ok");
    ASSERT_EQ(application.send("spectrum 0 3 3 3 3 3 3 3 3"), "ok");
    ASSERT_EQ(application.send("crossfader 0.5"), "ok");

    PlatraExternalControl link(settings);
    ASSERT_TRUE(link.connect());
    std::atomic<bool> running{true};
    std::atomic<int> wrong{0}, connectedReads{0};
    std::thread frame([&] {
        while (running.load()) {
            if (!link.isConnected(false)) continue;
            const double position = link.songPosition(0);
            const double fader = link.faderValue(0, ExternalControlInterface::kCrossfader);
            link.numberOfSupportedControlInputs(ExternalControlInterface::kUpfader);
            if (position != 5.0 && position != 0.0) ++wrong;
            if (fader != PlatraExternalControl::faderDeadZoneCurve(0.5) && fader != 0.0) ++wrong;
            ++connectedReads;
        }
    });
    std::thread detector([&] {
        while (running.load()) {
            const double band = link.FFTBin(0, 0);
            if (band != 3.0 && band != 0.0) ++wrong;
        }
    });
    for (int round = 0; round < 300; ++round) {
        link.disconnect();
        link.connect();
    }
    running = false;
    frame.join();
    detector.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(connectedReads.load(), 0);
}

}  // namespace
}  // namespace prasket::djlink
