// Sampler pads over a busy output: the real program on a 1920x1080 X server of its own, the DJ
// simulator playing a 1080p H.264 clip on each deck, the output full screen (a few frames a
// second here, fewer than the clips have). A 1080p H.264 clip dropped on pad 1 and a
// half-transparent GIF on pad 2, both clicked, must both reach the output (read from the
// screen), and stay there while the decks play on. A pad whose video is decoded no further
// ahead than the next clip frame never has the picture of the frame being drawn.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "ShowFixture.h"
#include "support/MediaFixtures.h"
#include "support/PlatraSimulator.h"
#include "support/PrivateXServer.h"
#include "support/TempHome.h"

#include <X11/keysym.h>

namespace prasket::test {
namespace {

using namespace std::chrono_literals;

// The Window menu's title in the main window and its Sample Player item, counted from the top.
constexpr int kWindowMenuX = 205, kWindowMenuY = 8, kSamplePlayerItem = 7;
// Pads sit 66 apart in the Samples window.
constexpr int kPad1X = 52, kPad2X = 118, kPadY = 24;

// A 1080p H.264 clip as a camera or a render gives it: moving test pictures, keyframes a second
// apart, B-frames; `box` is painted over part of it in a flat colour.
std::string hdClip(const std::string& name, const std::string& box, int seconds)
{
    const auto made =
        mediaFixture("sampler-show-" + std::to_string(seconds) + "s-" + name,
                     {"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=" + std::to_string(seconds), "-vf", box, "-c:v",
                      "libx264", "-preset", "veryfast", "-g", "30", "-pix_fmt", "yuv420p"});
    const auto path = TempHome::path() / "Show Media" / name;
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(made, path, std::filesystem::copy_options::overwrite_existing);
    return path.string();
}

class SamplerPadsOnOutput : public DJShowTest {
protected:
    void SetUp() override { startStage("1920x1080x24"); }

    void play()
    {
        tell("play 0 0.1");
        tell("play 1 0.1");
    }

    // The colour at a fraction of the output window as the screen shows it; -1 when not shown.
    long outputPixel(double fx, double fy)
    {
        const auto shown = desk->window(kOutput);
        if (!shown || !shown->mapped) return -1;
        return desk->pixel(kOutput, int(shown->width * fx), int(shown->height * fy));
    }
    static bool near(long seen, long colour, int tolerance)
    {
        if (seen < 0) return false;
        for (int shift : {16, 8, 0})
            if (std::abs(int((seen >> shift) & 0xff) - int((colour >> shift) & 0xff)) > tolerance) return false;
        return true;
    }
    // Waits, the decks moving on, until both points show their colours.
    bool outputShows(long left, long right, std::chrono::seconds limit)
    {
        return waitUntil(
            [&] {
                play();
                desk->raise(kOutput);
                return near(outputPixel(0.3, 0.5), left, 40) && near(outputPixel(0.7, 0.5), right, 40);
            },
            limit);
    }
    std::string seen()
    {
        std::ostringstream text;
        text << std::hex << "output at 0.3: 0x" << outputPixel(0.3, 0.5) << ", at 0.7: 0x" << outputPixel(0.7, 0.5);
        return text.str();
    }
    bool fullScreen()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            desk->typeControlKey(kMain, XK_f);
            if (waitUntil(
                    [&] {
                        const auto shown = desk->window(kOutput);
                        return shown && shown->mapped && shown->width >= 1920;
                    },
                    5s))
                return true;
        }
        return false;
    }
};

TEST_F(SamplerPadsOnOutput, AnH264ClipAndAGIFOnPadsShowOverTwoPlayingHDDecks)
{
    // The decks: red over the middle (where the pads are looked for), test pictures around it.
    const std::string deckA = hdClip("deck a.mp4", "drawbox=x=320:y=200:w=1280:h=680:color=0xDC1410:t=fill", 20);
    const std::string deckB = hdClip("deck b.mp4", "drawbox=x=320:y=200:w=1280:h=680:color=0x1414DC:t=fill", 20);
    // Pad 1: green over the left half. Pad 2: a GIF whose left half is transparent, yellow on the
    // right, two frames. Pads do not loop unless told: both play longer than the test looks.
    const std::string padClip = hdClip("pad green.mp4", "drawbox=x=0:y=0:w=960:h=1080:color=0x20E020:t=fill", 90);
    const auto gifMade = imageFixture("sampler-show-yellow-120s.gif",
                                      {"-delay", "6000", "-size", "1920x1080", "xc:none", "-fill", "rgb(230,220,30)",
                                       "-draw", "rectangle 960,0 1919,1079", "(", "-clone", "0", ")", "-loop", "0"});
    const auto gif = TempHome::path() / "Show Media" / "pad yellow.gif";
    std::filesystem::copy_file(gifMade, gif, std::filesystem::copy_options::overwrite_existing);

    ASSERT_NO_FATAL_FAILURE(launchProgram(*desk, program));
    loadSong(0, deckA);
    loadSong(1, deckB);
    ASSERT_TRUE(outputShows(0xDC1410, 0xDC1410, 60s)) << "deck A is not on the output; " << seen();

    ASSERT_TRUE(desk->openMenu(kMain, kWindowMenuX, kWindowMenuY));
    std::vector<unsigned long> keys(size_t(kSamplePlayerItem + 1), XK_Down);
    keys.push_back(XK_Return);
    desk->typeKeys(keys);
    ASSERT_TRUE(desk->waitFor(kSamples, true, 10s)) << "the Samples window did not open";
    ASSERT_TRUE(desk->dropFiles(kSamples, kPad1X, kPadY, {padClip})) << "pad 1 refused the clip";
    ASSERT_TRUE(desk->dropFiles(kSamples, kPad2X, kPadY, {gif.string()})) << "pad 2 refused the GIF";
    // Full screen covers the other windows; the Samples window is brought in front for the clicks.
    ASSERT_TRUE(fullScreen()) << "the output did not go full screen";
    ASSERT_TRUE(outputShows(0xDC1410, 0xDC1410, 60s)) << "deck A is not on the full-screen output; " << seen();
    ASSERT_TRUE(desk->raise(kSamples));
    ASSERT_TRUE(desk->click(kSamples, kPad1X, kPadY));
    ASSERT_TRUE(desk->click(kSamples, kPad2X, kPadY));

    EXPECT_TRUE(outputShows(0x20E020, 0xE6DC1E, 30s)) << "the pads are not both on the output; " << seen();
    // Still there a few seconds on, the decks playing: the pad's picture does not drop out.
    for (int second = 0; second < 5; ++second) {
        std::this_thread::sleep_for(1s);
        EXPECT_TRUE(outputShows(0x20E020, 0xE6DC1E, 10s)) << second << " s on; " << seen();
    }

    tell("velocity 0 0");
    tell("velocity 1 0");
    ASSERT_EQ(kill(program->pid(), SIGTERM), 0);
    EXPECT_EQ(program->waitForExit(60s), 0) << "the program did not quit cleanly";
}

}  // namespace
}  // namespace prasket::test
