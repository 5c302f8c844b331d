// The whole program shares its output through the output plug-in while a receiver we did not write
// (GStreamer's pipewiresrc) watches it; full screen on and off changes the output's size, and the
// receiver is offered each new size without being restarted.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QScreen>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/LaunchedController.h"
#include "platform/UserDefaults.h"
#include "support/FileText.h"
#include "support/PipeWireDaemon.h"
#include "support/TempHome.h"
#include "ui/OutputWindow.h"
#include "support/PrivateXServer.h"

namespace prasket::test {
namespace {

using namespace std::chrono_literals;

// The byte counts of the buffers the receiver's sink was handed, in order, from the messages
// gst-launch -v prints for each one. The pipewiresrc of this system takes a new format without
// passing new caps downstream, so the buffers' sizes, not the caps, show the format it took.
std::vector<long> receivedBufferBytes(const std::string& log)
{
    std::vector<long> sizes;
    std::istringstream lines(fileText(log));
    for (std::string line; std::getline(lines, line);) {
        const size_t chain = line.find("last-message = chain");
        const size_t bytes = line.find(" bytes,", chain);
        if (chain == std::string::npos || bytes == std::string::npos) continue;
        const size_t open = line.rfind('(', bytes);
        if (open != std::string::npos) sizes.push_back(std::stol(line.substr(open + 1, bytes - open - 1)));
    }
    return sizes;
}

long lastBufferBytes(const std::string& log)
{
    const std::vector<long> sizes = receivedBufferBytes(log);
    return sizes.empty() ? 0 : sizes.back();
}

class OutputFullScreenTest : public OwnXServer<LaunchedController> {  // full screen: its own server
protected:
    void SetUp() override
    {
        LaunchedController::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(daemon.start()) << "PipeWire, WirePlumber or the session bus did not start";
        defaults().removeObjectForKey("WindowFrame Output");
        launch();
    }
    void TearDown() override
    {
        stopProcess(receiver);
        LaunchedController::TearDown();
        defaults().removeObjectForKey("dunmarrowput");
        daemon.stop();
    }
    static platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }
    // The output's size in pixels as the renderer draws it.
    QSize outputPixels() const
    {
        const OutputWindow& window = *controller->outputWindow();
        return window.size() * window.devicePixelRatioF();
    }

    PipeWireDaemon daemon;
    pid_t receiver = -1;
};

TEST_F(OutputFullScreenTest, AReceiverIsOfferedEachNewOutputSizeAcrossFullScreen)
{
    defaults().setBool(true, "dunmarrowput");
    long serial = -1;
    ASSERT_TRUE(pumpUntil([&] { return (serial = daemon.nodeSerial("Prasket Output")) >= 0; }, 30s))
        << "the output plug-in offered no node";

    const std::string log = (TempHome::path() / "receiver.txt").string();
    receiver = spawnProcess(
        {"gst-launch-1.0", "-v", "pipewiresrc", "always-copy=true", "target-object=" + std::to_string(serial), "!",
         "videoconvert", "!", "video/x-raw,format=BGRx", "!", "fakesink", "sync=false", "silent=false"},
        log);
    ASSERT_GT(receiver, 0);
    ASSERT_TRUE(pumpUntil([&] { return lastBufferBytes(log) > 0; }, 60s)) << fileText(log);
    const long windowed = lastBufferBytes(log);
    const QSize windowPixels = outputPixels();
    // The output is drawn at a fixed fraction of the window's pixels (BGRx: four bytes a pixel).
    const double bytesPerWindowPixel = double(windowed) / (windowPixels.width() * windowPixels.height());

    // Full screen: frames of the screen's size reach the receiver.
    controller->doFullscreen();
    ASSERT_TRUE(controller->isFullScreen());
    ASSERT_TRUE(pumpUntil([&] { return outputPixels() != windowPixels; }, 10s)) << "full screen kept the window's size";
    const QSize screenPixels = outputPixels();
    ASSERT_TRUE(pumpUntil([&] { return lastBufferBytes(log) > windowed; }, 60s)) << "no larger frame came";
    EXPECT_NEAR(double(lastBufferBytes(log)), bytesPerWindowPixel * screenPixels.width() * screenPixels.height(),
                0.02 * double(lastBufferBytes(log)));

    // Back in the window, frames of the window's size come again.
    controller->doFullscreen();
    ASSERT_FALSE(controller->isFullScreen());
    EXPECT_TRUE(pumpUntil([&] { return lastBufferBytes(log) == windowed; }, 60s))
        << "the window's size did not come back";
    // The receiver is still running: it took every change without failing.
    EXPECT_EQ(waitpid(receiver, nullptr, WNOHANG), 0);
}

}  // namespace
}  // namespace prasket::test
