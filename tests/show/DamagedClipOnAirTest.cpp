// A clip whose container opens but whose video cannot be decoded (an H.264 movie whose decoder
// set-up is damaged), dropped on the deck on air in the real program on an X server of its own:
// the output keeps showing the deck's clip, and the program says in words why the new one
// cannot be loaded (in the log, which the messages window shows line for line).
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "ShowFixture.h"
#include "support/MediaFixtures.h"
#include "support/ProgramLog.h"
#include "support/TempHome.h"

namespace prasket::test {
namespace {

using namespace std::chrono_literals;

// Deck A's preview in the main window.
constexpr Spot kDeckAPreview{160, 128};
constexpr long kRed = 0xDC1410;

class DamagedClipOnAir : public DJShowTest {
protected:
    void SetUp() override { startStage("1920x1080x24"); }

    // The colour at the middle of the output window as the screen shows it; -1 when not shown.
    long outputMiddle()
    {
        desk->raise(kOutput);
        const auto shown = desk->window(kOutput);
        if (!shown || !shown->mapped) return -1;
        return desk->pixel(kOutput, shown->width / 2, shown->height / 2);
    }
    static bool near(long seen, long colour)
    {
        if (seen < 0) return false;
        for (int shift : {16, 8, 0})
            if (std::abs(int((seen >> shift) & 0xff) - int((colour >> shift) & 0xff)) > 40) return false;
        return true;
    }
    static bool logged(const std::string& line)
    {
        const std::vector<std::string> log = programLogMessages();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
};

TEST_F(DamagedClipOnAir, TheDeckKeepsItsPictureOnTheOutputAndTheReasonIsSaidInWords)
{
    const auto folder = TempHome::path() / "Show Media";
    std::filesystem::create_directories(folder);
    const auto made = mediaFixture(
        "damaged-on-air-red-60s.mp4",
        {"-f", "lavfi", "-i", "color=c=0xDC1410:s=320x240:r=25:d=60", "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(made.empty());
    const auto red = folder / "red.mp4";
    std::filesystem::copy_file(made, red, std::filesystem::copy_options::overwrite_existing);
    const auto undecodable = damagedCodecSetUp(made, folder / "undecodable.mp4");
    ASSERT_FALSE(undecodable.empty());

    ASSERT_NO_FATAL_FAILURE(launchProgram(*desk, program));
    // Deck A is on air at launch.
    ASSERT_TRUE(desk->dropFiles(kMain, kDeckAPreview.x, kDeckAPreview.y, {red.string()}));
    ASSERT_TRUE(waitUntil([&] { return near(outputMiddle(), kRed); }, 60s))
        << "deck A's clip is not on the output: 0x" << std::hex << outputMiddle();

    ASSERT_TRUE(desk->dropFiles(kMain, kDeckAPreview.x, kDeckAPreview.y, {undecodable.string()}));
    const std::string said = "Cannot load " + undecodable.string() + ": the file is truncated or damaged";
    EXPECT_TRUE(waitUntil([&] { return logged(said); }, 60s)) << "not said: " << said;
    // A source that took the deck over with no picture blacked the output out within a few seconds.
    const auto until = std::chrono::steady_clock::now() + 6s;
    while (std::chrono::steady_clock::now() < until) {
        const long seen = outputMiddle();
        ASSERT_TRUE(near(seen, kRed)) << "the output lost deck A's picture: 0x" << std::hex << seen;
        std::this_thread::sleep_for(100ms);
    }
    for (const std::string& line : programLogMessages())
        EXPECT_EQ(line.find("Decompression"), std::string::npos) << "an error number, not a reason: " << line;

    ASSERT_EQ(kill(program->pid(), SIGTERM), 0);
    EXPECT_EQ(program->waitForExit(60s), 0) << "the program did not quit cleanly";
}

}  // namespace
}  // namespace prasket::test
