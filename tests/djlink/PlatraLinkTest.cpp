// The link to the DJ software with the simulator as the peer in a child process: finding the
// DJ application, choosing the layout by application and version, attaching the real System V
// segment, following the decks and faders, and letting go when the application quits.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "djlink/PlatraExternalControl.h"
#include "platform/UserDefaults.h"
#include "support/PlatraSimulator.h"
#include "support/TempHome.h"

namespace prasket::djlink {
namespace {

using test::PlatraSimulator;

class PlatraLinkTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder = PlatraSimulator::keyFolder();
        settings = PlatraSimulator::linkSettings();
        settings.clock = [this] { return clock; };
    }

    // A peer dressed as Platra Live or Platra DJ of `version`, publishing `older` or newer.
    std::unique_ptr<PlatraSimulator> startPeer(bool dj, const std::string& version, bool older)
    {
        const std::string identifier = dj ? settings.platraDJIdentifier : settings.platraLiveIdentifier;
        const auto keyFile = older ? folder / "pll_sharing" : folder / ("pllv_shar" + std::to_string(++peers));
        auto peer = std::make_unique<PlatraSimulator>(older, identifier, version, keyFile);
        peer->start();
        return peer;
    }

    std::filesystem::path folder;
    PlatraLinkSettings settings;
    double clock = 1000.0;
    int peers = 0;
};

TEST_F(PlatraLinkTest, LayoutFollowsTheApplicationAndItsVersion)
{
    struct Case {
        bool dj;
        const char* version;
        bool older;
        int32_t controlType;
    };
    const Case cases[] = {
        {false, "2.3.5", true, 0},  // Platra Live before 2.4
        {false, "", true, 0},       // no readable version: the older layout
        {false, "2.4", false, 1},  {false, "3.1.2", false, 1},
        {true, "1.0", false, 2},  // Platra DJ always publishes the newer layout
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dj ? "DJ " : "Live ") + c.version);
        auto peer = startPeer(c.dj, c.version, c.older);
        PlatraExternalControl link(settings);
        // A DJ application running when the link is made is attached at once.
        ASSERT_TRUE(link.connect());
        EXPECT_EQ(link.controlType(), c.controlType);
        EXPECT_EQ(link.connectionLevel(), c.older ? 1.0 : 1.0);  // the simulator's MXR 57PL counts
        EXPECT_EQ(link.controllerDescription(), c.older ? "MXR 57PL" : "Interface Disconnected");
        ASSERT_EQ(peer->send("position 1 42.5"), "ok");
        ASSERT_EQ(peer->send("velocity 1 -0.5"), "ok");
        ASSERT_EQ(peer->send("bpm 0 128"), "ok");
        ASSERT_EQ(peer->send("level 1 0.75"), "ok");
        ASSERT_EQ(peer->send("spectrum 0 0 1 2 3 4 5 6 7"), "ok");
        EXPECT_EQ(link.songPosition(1), 42.5);
        EXPECT_EQ(link.songVelocity(1), -0.5);
        EXPECT_EQ(link.BPM(0), 128.0);
        EXPECT_EQ(link.outputLevel(1), 0.75);
        EXPECT_EQ(link.FFTBin(6, 0), 6.0);
        EXPECT_EQ(link.FFTBin(8, 0), 0.0);
        EXPECT_EQ(link.songPosition(2), 0.0);
        EXPECT_EQ(link.songLength(0), c.older ? 240.0 : ExternalControlInterface::kDefaultSongLength);
    }
}

TEST_F(PlatraLinkTest, NewerFadersPassTheDeadZoneCurve)
{
    auto peer = startPeer(true, "1.2", false);
    PlatraExternalControl link(settings);
    ASSERT_TRUE(link.connect());
    EXPECT_EQ(link.numberOfSupportedControlInputs(ExternalControlInterface::kCrossfader), 1u);
    EXPECT_EQ(link.numberOfSupportedControlInputs(ExternalControlInterface::kUpfader), 2u);
    EXPECT_EQ(link.numberOfSupportedControlInputs(ExternalControlInterface::kCueFader), 0u);
    EXPECT_EQ(link.numberOfSupportedControlInputs(ExternalControlInterface::kLowEQ), 2u);
    EXPECT_FALSE(link.supportsControl(ExternalControlInterface::kCrossfaderContour));
    struct Case {
        double fader, expected;
    };
    const Case cases[] = {{0.02, 0.0}, {0.5, (0.5 - 0.035) / 0.93}, {0.97, 1.0}, {0.035, 0.0}};
    for (const Case& c : cases) {
        ASSERT_EQ(peer->send("crossfader " + std::to_string(c.fader)), "ok");
        ASSERT_EQ(peer->send("upfader 1 " + std::to_string(c.fader)), "ok");
        EXPECT_DOUBLE_EQ(link.faderValue(0, ExternalControlInterface::kCrossfader), c.expected) << c.fader;
        EXPECT_DOUBLE_EQ(link.faderValue(1, ExternalControlInterface::kUpfader), c.expected) << c.fader;
    }
    ASSERT_EQ(peer->send("eq 0 0.9 0.4 0.1"), "ok");
    EXPECT_EQ(link.faderValue(0, ExternalControlInterface::kHighEQ), 0.9);
    EXPECT_EQ(link.faderValue(0, ExternalControlInterface::kLowEQ), 0.1);
    EXPECT_EQ(link.faderValue(2, ExternalControlInterface::kLowEQ), 0.0);
}

TEST_F(PlatraLinkTest, OlderFadersAreBytesReversibleAndNeedTheMixer)
{
    auto peer = startPeer(false, "2.3", true);
    PlatraExternalControl link(settings);
    ASSERT_TRUE(link.connect());
    ASSERT_EQ(peer->send("crossfader " + std::to_string(64 / 255.0)), "ok");
    ASSERT_EQ(peer->send("crossfader-reverse 1"), "ok");
    ASSERT_EQ(peer->send("cuefader 1"), "ok");
    EXPECT_DOUBLE_EQ(link.faderValue(0, ExternalControlInterface::kCrossfader), 191 / 255.0);
    EXPECT_DOUBLE_EQ(link.faderValue(0, ExternalControlInterface::kCueFader), 1.0);
    for (unsigned fader = 0; fader <= 7; ++fader)
        EXPECT_EQ(link.numberOfSupportedControlInputs(fader), fader == 0 || fader == 1 || fader == 3 ? 1u : 2u)
            << fader;
    EXPECT_EQ(link.numberOfSupportedControlInputs(8), 0u);

    // Without the MXR 57PL mixer only the (MIDI) values that exist without it are supplied.
    ASSERT_EQ(peer->send("hardware mxr57pl 0"), "ok");
    EXPECT_EQ(link.connectionLevel(), 0.5);
    EXPECT_EQ(link.numberOfSupportedControlInputs(ExternalControlInterface::kCueFader), 0u);
    EXPECT_EQ(link.numberOfSupportedControlInputs(ExternalControlInterface::kLowEQ), 0u);
}

TEST_F(PlatraLinkTest, MIDIUpfadersCountOnceTheyHaveMoved)
{
    platform::UserDefaults::standardUserDefaults().setBool(true, "useExtMIDI");
    auto peer = startPeer(false, "2.3", true);
    ASSERT_EQ(peer->send("hardware mxr57pl 0"), "ok");
    ASSERT_EQ(peer->send("upfader-midi 0 40"), "ok");
    ASSERT_EQ(peer->send("upfader-midi 1 90"), "ok");
    PlatraExternalControl link(settings);
    ASSERT_TRUE(link.connect());
    EXPECT_EQ(link.numberOfSupportedControlInputs(ExternalControlInterface::kUpfader), 0u);
    ASSERT_EQ(peer->send("upfader-midi 0 51"), "ok");
    EXPECT_EQ(link.numberOfSupportedControlInputs(ExternalControlInterface::kUpfader), 2u);
    ASSERT_EQ(peer->send("upfader-midi 0 40"), "ok");  // back where it was: it still counts
    EXPECT_EQ(link.numberOfSupportedControlInputs(ExternalControlInterface::kUpfader), 2u);
    EXPECT_DOUBLE_EQ(link.faderValue(0, ExternalControlInterface::kUpfader), 40 / 255.0);
    EXPECT_EQ(link.faderValue(1, ExternalControlInterface::kUpfader), 1.0);  // deck B has not moved

    // Choosing the DJ software again connects anew: the upfaders have not moved since.
    ASSERT_TRUE(link.connect());
    EXPECT_EQ(link.numberOfSupportedControlInputs(ExternalControlInterface::kUpfader), 0u);
    EXPECT_EQ(link.faderValue(0, ExternalControlInterface::kUpfader), 1.0);
    ASSERT_EQ(peer->send("upfader-midi 1 91"), "ok");
    EXPECT_EQ(link.numberOfSupportedControlInputs(ExternalControlInterface::kUpfader), 2u);
    EXPECT_DOUBLE_EQ(link.faderValue(1, ExternalControlInterface::kUpfader), 91 / 255.0);

    struct Case {
        int32_t midi;
        double expected;
    };
    for (const Case& c : {Case{300, 1.0}, Case{-5, 0.0}, Case{51, 51 / 255.0}}) {
        ASSERT_EQ(peer->send("crossfader-midi " + std::to_string(c.midi)), "ok");
        EXPECT_DOUBLE_EQ(link.faderValue(0, ExternalControlInterface::kCrossfader), c.expected) << c.midi;
    }
}

TEST_F(PlatraLinkTest, QuitDisconnectsAndALaterStartAttachesAfterTheWait)
{
    auto peer = startPeer(true, "1.0", false);
    PlatraExternalControl link(settings);
    ASSERT_TRUE(link.connect());
    ASSERT_EQ(peer->send("position 0 12"), "ok");
    EXPECT_EQ(link.songPosition(0), 12.0);
    clock += 0.5;
    EXPECT_TRUE(link.isConnected(true));  // this check finds it running

    peer->stop();
    clock += 1.0;
    EXPECT_TRUE(link.isConnected(true));  // checks run at most every 4 s
    clock += 4.0;
    EXPECT_FALSE(link.isConnected(true));
    EXPECT_EQ(link.songPosition(0), 0.0);
    EXPECT_EQ(link.BPM(0), 120.0);
    EXPECT_EQ(link.connectionLevel(), 0.0);
    EXPECT_EQ(link.controlType(), 2);  // kept until the next attach

    EXPECT_FALSE(link.connect());  // nothing running
    peer = startPeer(true, "1.0", false);
    EXPECT_FALSE(link.connect());  // first sighting
    clock += 3.9;
    EXPECT_FALSE(link.connect());
    clock += 0.2;
    ASSERT_TRUE(link.connect());
    ASSERT_EQ(peer->send("position 0 3"), "ok");
    EXPECT_EQ(link.songPosition(0), 3.0);
}

TEST_F(PlatraLinkTest, AnApplicationRestartedWithinOneCheckIsAttachedAgain)
{
    struct Case {
        const char* name;
        bool dj;
        const char* firstVersion;
        bool firstOlder;
        const char* secondVersion;
        bool secondOlder;
    };
    const Case cases[] = {
        {"same layout", true, "1.0", false, "1.0", false},
        {"older to newer", false, "2.3.5", true, "2.4", false},
        {"newer to older", false, "2.4", false, "2.3.5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto peer = startPeer(c.dj, c.firstVersion, c.firstOlder);
        PlatraExternalControl link(settings);
        ASSERT_TRUE(link.connect());
        ASSERT_EQ(peer->send("position 0 12"), "ok");
        EXPECT_EQ(link.songPosition(0), 12.0);

        // Quit and start again between two checks: the application never looks gone.
        peer.reset();
        peer = startPeer(c.dj, c.secondVersion, c.secondOlder);
        clock += 4.5;
        EXPECT_FALSE(link.isConnected(true));
        ASSERT_TRUE(link.connect());  // no first-sighting wait: it was running all along
        ASSERT_EQ(peer->send("position 0 3"), "ok");
        EXPECT_EQ(link.songPosition(0), 3.0);
        clock += 4.5;
        EXPECT_TRUE(link.isConnected(true));  // the new segment is kept
        peer.reset();
        clock += 4.5;
        EXPECT_FALSE(link.isConnected(true));
    }
}

TEST_F(PlatraLinkTest, TheLastOwnKeyFileIsAttached)
{
    auto first = startPeer(true, "1.0", false);   // pllv_shar1
    auto second = startPeer(true, "1.0", false);  // pllv_shar2
    std::ofstream(folder / "pllv_shar");          // the bare prefix is no candidate
    ASSERT_EQ(first->send("position 0 1"), "ok");
    ASSERT_EQ(second->send("position 0 2"), "ok");
    PlatraExternalControl link(settings);
    ASSERT_TRUE(link.connect());
    EXPECT_EQ(link.songPosition(0), 2.0);

    // A key file that is a link is refused, so the link does not follow it to another file.
    std::filesystem::create_symlink(folder / "pllv_shar1", folder / "pllv_shar9");
    PlatraExternalControl other(settings);
    ASSERT_TRUE(other.connect());
    EXPECT_EQ(other.songPosition(0), 2.0);
}

}  // namespace
}  // namespace prasket::djlink
