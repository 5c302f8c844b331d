// The mixer half of the frame following the DJ software through the real link, with the
// simulator publishing both layouts in a child process: the decks take the simulated positions
// and speeds, the DJ crossfader and upfaders drive the mix, the video panel changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "MixerFrameHelpers.h"
#include "TestMediaSources.h"
#include "app/AutoFadeController.h"
#include "app/ContourManager.h"
#include "app/DeckManager.h"
#include "app/ExternalControlFrameAdapter.h"
#include "app/FrameMixer.h"
#include "control/ControlDefinitionDefaults.h"
#include "control/ControlManager.h"
#include "djlink/ExternalControl.h"
#include "djlink/PlatraExternalControl.h"
#include "media/TimeSource.h"
#include "support/PlatraSimulator.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

using platform::DisplayLinkTimeStamp;
using test::ClockedSource;
using test::PlatraSimulator;
using test::stamp;

// bool: the older layout (Platra Live 2.3) or the newer one (Platra DJ).
class DJLinkMixerTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        createControlDefinitions();
        const auto folder = PlatraSimulator::keyFolder();
        const djlink::PlatraLinkSettings link = PlatraSimulator::linkSettings();
        // The link gets the same settings in both runs; only the peer's identifier, version and
        // key file tell it which layout it meets.
        peer = std::make_unique<PlatraSimulator>(older(), older() ? link.platraLiveIdentifier : link.platraDJIdentifier,
                                                 older() ? "2.3" : "1.0",
                                                 older() ? folder / "pll_sharing" : folder / "pllv_shar1");
        peer->start();
        front = std::make_unique<djlink::ExternalControl>(std::make_unique<djlink::PlatraExternalControl>(link));
        adapter = std::make_unique<ExternalControlFrameAdapter>(*front);
        // The peer has to be running by now: connect() is tried once and the fixture has no later
        // retry.
        ASSERT_TRUE(front->connect());

        // With smoothing off, setMix() moves the smoothed mix at once too, so a test can read the
        // result after a single frame.
        decks.setIsSmoothed(false);
        decks.setMix(0.0);
        MixerParts parts;
        parts.deckManager = &decks;
        parts.autoFadeController = &fade;
        parts.contourManager = &contours;
        parts.controlManager = &controls;
        parts.services.externalControl = adapter.get();
        mixer.setParts(parts);
        // Set after the mixer was built on these settings, as the fader switches are in a test
        // below: the tests count on the mixer seeing later changes.
        settings.useExternalControl = true;
    }
    // GoogleTest calls this even when an assertion in SetUp() failed, and destroys the fixture's
    // members only afterwards, so the mixer and the control manager still exist when the
    // definitions are freed.
    void TearDown() override { freeControlDefinitions(); }

    bool older() const { return GetParam(); }
    // A failed ASSERT leaves only this helper, not the test that called it, so after a refused
    // command the test goes on with the peer's former values.
    void send(const std::string& command) { ASSERT_EQ(peer->send(command), "ok") << command; }
    // Runs one frame at a clock that stands still at 100.0, with the output stamp ahead of it by
    // lookAhead seconds. Media times therefore change only through what the peer publishes and
    // through lookAhead. The returned reference is to last, which the next call overwrites.
    const MixerFrame& frame(double lookAhead = 1.0 / 60.0)
    {
        mixer.run(stamp(100.0 + lookAhead), stamp(100.0), 100.0, sources, last);
        return last;
    }

    // Members are destroyed in reverse order: the adapter goes before the link front it was made
    // from, and the front before the simulator it is connected to.
    std::unique_ptr<PlatraSimulator> peer;
    std::unique_ptr<djlink::ExternalControl> front;
    std::unique_ptr<ExternalControlFrameAdapter> adapter;
    // Has to stay above the mixer, which is initialised from it.
    FrameSettings settings;
    FrameMixer mixer{settings};
    DeckManager decks;
    AutoFadeController fade;
    ContourManager contours;
    ControlManager controls;
    std::array<std::shared_ptr<MediaSource>, 2> sources;
    MixerFrame last;
};

TEST_P(DJLinkMixerTest, DecksFollowTheSimulatedPositionAndSpeed)
{
    auto deckA = std::make_shared<ClockedSource>(), deckB = std::make_shared<ClockedSource>();
    sources = {deckA, deckB};
    struct Case {
        double position, velocity, lookAhead, expected;
    };
    // The expected time is the position plus the look-ahead times the speed, with the speed held
    // between -2 and 2 and the result not below 0. For example 10 + 2 * 0.1 = 10.2 at speed 5, 10
    // - 2 * 0.1 = 9.8 at speed -5, and -1 + 0.1 = -0.9 becomes 0.
    const Case cases[] = {
        {10.0, 1.0, 0.1, 10.1}, {10.0, 5.0, 0.1, 10.2},   // speed held to 2 for the look-ahead
        {10.0, -5.0, 0.1, 9.8}, {30.0, -1.0, 0.0, 30.0},  // scratching back
        {-1.0, 1.0, 0.1, 0.0},                            // before the song's start
    };
    for (const Case& c : cases) {
        send("position 0 " + std::to_string(c.position));
        send("velocity 0 " + std::to_string(c.velocity));
        // Deck B gets a position of its own, so that a mix-up of the two decks would show.
        send("position 1 " + std::to_string(c.position + 1.0));
        send("bpm 1 131.5");
        frame(c.lookAhead);
        EXPECT_NEAR(deckA->mediaTime, c.expected, 1e-6) << c.position << " " << c.velocity;
        EXPECT_EQ(deckA->logic, kTimeLogicAbsolute);
        // The source and the frame are told the speed as published, 5 and not 2; the limit applies
        // to the look-ahead alone.
        EXPECT_EQ(deckA->externalVelocity, c.velocity);
        EXPECT_EQ(last.velocity[0], c.velocity);
        EXPECT_EQ(last.bpm[1], 131.5);
        EXPECT_NEAR(last.position[1], c.position + 1.0, 1e-9);
    }
    // The DJ software quits: the decks go back to their own clocks.
    front->disconnect();
    // useExternalControl is still set here, so it is the lost connection alone that sends the deck
    // back to relative time.
    frame(0.01);
    EXPECT_EQ(deckB->logic, kTimeLogicRelative);
}

TEST_P(DJLinkMixerTest, TheDJCrossfaderAndUpfadersDriveTheMix)
{
    settings.useExternalControlCrossfader = true;
    settings.useExternalControlUpfader = true;
    settings.linkXFader = true;
    settings.linkUpFaders = true;
    // Each layout's fader reading, through the frame's cut curve (no cut here).
    const double quarter =
        older() ? std::lround(0.25 * 255) / 255.0 : djlink::PlatraExternalControl::faderDeadZoneCurve(0.25);
    send("crossfader 0.25");
    send("upfader 0 1");
    send("upfader 1 1");
    frame();
    EXPECT_NEAR(mixer.externalXFaderPosition(), quarter, 1e-9);
    EXPECT_NEAR(decks.getMix(), quarter, 1e-6);
    send("upfader 1 0.5");
    frame();
    // The older layout gives faders in 255 steps: 0.5 * 255 = 127.5 rounds to 128, so the reading
    // is 128 / 255, about 0.50196. The newer one is compared with the link's own curve, so this
    // checks that the curve is applied and not its shape.
    const double half =
        older() ? std::lround(0.5 * 255) / 255.0 : djlink::PlatraExternalControl::faderDeadZoneCurve(0.5);
    EXPECT_NEAR(decks.getUpfader(1), half, 1e-9);
    // Deck B's upfader is still at half, yet the mix has to reach 1.0: an upfader does not scale
    // the crossfader's value.
    send("crossfader 1");
    frame();
    EXPECT_NEAR(decks.getMix(), 1.0, 1e-6);
}

TEST_P(DJLinkMixerTest, TheVideoPanelLeavesTheControlTableAlone)
{
    controls.lockControlDefinitions();
    ControlDefinition* mixMode = controls.controlDefinition(FrameMixer::kMixMode);
    // Taken before the first frame and compared exactly after the second, so a write in either
    // frame that changes the stamp is caught.
    const double stampBefore = mixMode->_updateFlag;
    controls.unlockControlDefinitions();
    frame();
    frame();
    EXPECT_EQ(mixMode->_updateFlag, stampBefore);
}

// Bool() runs each test with false and with true; the function names the runs Newer and Older in
// place of a bare index.
INSTANTIATE_TEST_SUITE_P(BothLayouts, DJLinkMixerTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Older" : "Newer"; });

}  // namespace
}  // namespace prasket
