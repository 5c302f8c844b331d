// The picture-in-picture camera with a lavfi source standing in for the camera (64 x 48 at 30
// frames a second): opening and closing only through the main-thread poll, the quality levels,
// and the device choice.
#include <gtest/gtest.h>

#include "core/DebugLogger.h"
#include "core/PerformerProblems.h"
#include "media/PIPVideoInput.h"
#include "media/VideoCapture.h"
#include "media/VideoFixtures.h"
#include "render/OpenGLInfo.h"
#include "support/GLTestUtils.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

using test::waitUntil;

class PIPVideoInputTest : public test::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        InitOpenGLInfo();
        VideoCapture::setDefaultInput({"lavfi", "testsrc2=s=64x48:r=30,realtime", {}});
    }
    void TearDown() override
    {
        VideoCapture::setDefaultInput({"video4linux2", "/dev/video0", {}});
        GLTest::TearDown();
    }
};

TEST_F(PIPVideoInputTest, EnablingOpensThroughThePollAndQualityScalesTheFrames)
{
    PIPVideoInput pip;
    pip.setEnabled(true);
    pip.setEnabled(true);
    EXPECT_FALSE(pip.isReady()) << "the display thread only requests";
    EXPECT_EQ(pip.prepareFrames(1), 0u);
    pip.mainThreadPoll();
    EXPECT_EQ(pip.opensRequested(), 1) << "enabling twice opens once";
    EXPECT_TRUE(pip.isReady());
    ASSERT_TRUE(waitUntil([&] { return pip.prepareFrames(1) == 1; }));
    EXPECT_EQ(pip.mediaSize().width, 64);
    EXPECT_TRUE(pip.bindFrame(0));
    pip.unbindFrame(0);
    EXPECT_FALSE(pip.bindFrame(1));

    const struct {
        int level;
        double width, height;
    } levels[] = {{PIPVideoInput::kQualityLow, 16, 12},
                  {PIPVideoInput::kQualityMedium, 32, 24},
                  {PIPVideoInput::kQualityHigh, 64, 48}};
    for (const auto& level : levels) {
        pip.setQuality(level.level);
        pip.mainThreadPoll();
        ASSERT_TRUE(waitUntil([&] { return pip.prepareFrames(1) == 1 && pip.mediaSize().width == level.width; }))
            << PIPVideoInput::qualityName(level.level) << " " << pip.mediaSize().width;
        EXPECT_EQ(pip.mediaSize().height, level.height);
        EXPECT_EQ(pip.size().width, 64) << "the display size stays the camera's";
    }

    pip.setEnabled(false);
    pip.mainThreadPoll();
    EXPECT_FALSE(pip.isReady());
    EXPECT_EQ(pip.prepareFrames(1), 0u);
    pip.openGLDealloc();
}

// The overlay switched on with no camera there: the performer is told once which device could
// not be opened.
TEST_F(PIPVideoInputTest, NoCameraToOpenIsTold)
{
    const std::string missing = (test::TempHome::path() / "video9").string();
    VideoCapture::setDefaultInput({"video4linux2", missing, {}});
    DebugLogger::cleanUpDebugLogger();  // the log of this test's home
    takeReportedProblems();
    PIPVideoInput pip;
    pip.setEnabled(true);
    std::vector<std::string> told;
    ASSERT_TRUE(waitUntil([&] {
        pip.mainThreadPoll();
        for (std::string& message : takeReportedProblems())
            told.push_back(std::move(message));
        return !told.empty();
    }));
    EXPECT_EQ(told, std::vector<std::string>{"The camera overlay is on, but no camera could be opened (" + missing +
                                             "). Connect a camera, or choose another one for the overlay."});
    pip.mainThreadPoll();
    EXPECT_TRUE(takeReportedProblems().empty());
    pip.setEnabled(false);
    pip.mainThreadPoll();
    pip.openGLDealloc();
}

TEST_F(PIPVideoInputTest, DeviceChoiceByTitleAndQualityNames)
{
    PIPVideoInput pip;
    pip.refreshDeviceList();  // whatever cameras this machine has; none is chosen yet
    EXPECT_EQ(pip.selectedDevice(), -1);
    EXPECT_EQ(pip.selectedDeviceTitle(), "Default");
    pip.setDeviceByTitle("No Such Camera");
    EXPECT_EQ(pip.selectedDevice(), -1);
    pip.setEnabled(true);
    pip.mainThreadPoll();
    pip.setDevice(-1);  // already the default: nothing reopens
    pip.mainThreadPoll();
    EXPECT_EQ(pip.opensRequested(), 1);
    EXPECT_TRUE(PIPVideoInput::captureDevicesIn("/nonexistent").empty());
    for (int level = 0; level <= 2; ++level)
        EXPECT_EQ(PIPVideoInput::qualityLevelForName(PIPVideoInput::qualityName(level)), level);
    EXPECT_EQ(PIPVideoInput::qualityLevelForName("Ultra"), -1);
}

TEST_F(PIPVideoInputTest, UnpluggedCameraIsNoticedAndTheInputDisabled)
{
    VideoCapture::setDefaultInput({"lavfi", "testsrc2=s=64x48:r=30:d=0.2,realtime", {}});
    PIPVideoInput pip;
    pip.setEnabled(true);
    pip.mainThreadPoll();
    ASSERT_TRUE(waitUntil([&] {
        pip.deviceWasDisconnected();
        pip.mainThreadPoll();
        return !pip.isReady();
    }));
    // An overlay still enabled asks again on its next frame, as after a replug.
    pip.setEnabled(true);
    pip.mainThreadPoll();
    EXPECT_EQ(pip.opensRequested(), 2);
}

}  // namespace
}  // namespace prasket
