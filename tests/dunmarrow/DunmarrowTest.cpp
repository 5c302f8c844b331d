// The output plug-in against a real PipeWire graph that each test starts: its servers appear in
// and leave the graph as the host switches the slots, it does nothing while nobody receives, and
// GStreamer's pipewiresrc, a receiver we did not write, gets the slot's exact picture.
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "DunmarrowPlugin.h"
#include "effects/OutputPluginHost.h"
#include "effects/PluginLoader.h"
#include "platform/UserDefaults.h"
#include "support/GLTestUtils.h"
#include "support/PipeWireDaemon.h"
#include "support/TempHome.h"

namespace prasket::test {
namespace {

using dunmarrow::DunmarrowPlugin;
using dunmarrow::publishCounters;

class RenderData : public OutputPluginRenderData {
public:
    RenderData(uint32_t slot, GLuint texture, GLenum target, PluginRect rect)
        : _slot(slot), _texture(texture), _target(target), _rect(rect)
    {
    }
    uint32_t slot() const override { return _slot; }
    int32_t textureID(uint32_t index) const override { return index == 0 ? int32_t(_texture) : 0; }
    int32_t textureTarget(uint32_t index) const override { return index == 0 ? int32_t(_target) : 0; }
    PluginRect rect() const override { return _rect; }

private:
    uint32_t _slot;
    GLuint _texture;
    GLenum _target;
    PluginRect _rect;
};

class DunmarrowTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(daemon.start()) << "PipeWire, WirePlumber or the session bus did not start";
    }
    void TearDown() override
    {
        plugin.reset();
        daemon.stop();
        GLTest::TearDown();
    }

    void makePlugin()
    {
        InternalOutputPluginInitData init(&context(), nullptr, {0, 0, 320, 240}, 3);
        plugin = std::make_unique<DunmarrowPlugin>(&init);
    }

    // Waits until the node is in the graph (or gone); its serial, or -1.
    long waitForNode(const std::string& name, bool present)
    {
        for (int wait = 0; wait < 100; ++wait) {
            const long serial = daemon.nodeSerial(name);
            if ((serial >= 0) == present) return serial;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return present ? -1 : daemon.nodeSerial(name);
    }

    // Starts pipewiresrc on the node, writing the raw BGRx frames it receives to the file.
    pid_t startReceiver(long serial, int frames, const std::string& file, int width, int height)
    {
        return spawnProcess(
            {"gst-launch-1.0", "-q", "pipewiresrc", "target-object=" + std::to_string(serial),
             "num-buffers=" + std::to_string(frames), "!",
             "video/x-raw,format=BGRx,width=" + std::to_string(width) + ",height=" + std::to_string(height), "!",
             "filesink", "location=" + file});
    }

    // Publishes frames of the slot until the receiver exits (true) or 20 s pass (false).
    bool publishUntilExit(pid_t receiver, RenderData& data, int* exitStatus = nullptr)
    {
        for (int frame = 0; frame < 4000; ++frame) {
            plugin->renderOutput(&data);
            int status = 0;
            if (waitpid(receiver, &status, WNOHANG) == receiver) {
                if (exitStatus) *exitStatus = status;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        stopProcess(receiver);
        return false;
    }

    PipeWireDaemon daemon;
    std::unique_ptr<DunmarrowPlugin> plugin;
};

TEST_F(DunmarrowTest, TheBundleAnnouncesEachSwitchedOnSlotUnderItsTitleAndWithdrawsItWhenSwitchedOff)
{
    LoadedPluginClasses classes;
    OutputPluginHost host(PRASKET_DUNMARROW_BUNDLE, &classes);
    platform::UserDefaults defaults((TempHome::path() / "defaults.conf").string());
    const auto frame = [&] { host.renderOutputSlots([](uint32_t) { return nullptr; }, &context(), nullptr); };
    frame();
    ASSERT_TRUE(host.pluginLoaded());

    const std::vector<std::pair<const char*, std::string>> slots = {{"shareChannel2", "Prasket Channel 2"},
                                                                    {"shareChannel1", "Prasket Channel 1"},
                                                                    {"dunmarrowput", "Prasket Output"}};
    for (const auto& [key, node] : slots) {
        EXPECT_LT(daemon.nodeSerial(node), 0) << node;
        defaults.setBool(true, key);
        host.updateShareState(defaults);
        frame();
        EXPECT_GE(waitForNode(node, true), 0) << node;
        defaults.setBool(false, key);
        host.updateShareState(defaults);
        frame();
        EXPECT_LT(waitForNode(node, false), 0) << node;
    }

    // Quitting with a slot switched on withdraws its server too.
    defaults.setBool(true, "dunmarrowput");
    host.updateShareState(defaults);
    frame();
    EXPECT_GE(waitForNode("Prasket Output", true), 0);
    host.releasePlugin();
    EXPECT_LT(waitForNode("Prasket Output", false), 0);
}

TEST_F(DunmarrowTest, WithoutAReceiverNothingIsReadBackAndNoLockIsTaken)
{
    makePlugin();
    for (uint32_t code : {kQueryDepthBuffer, kQueryManipulatesView, kQueryUnblendedFrames}) {
        EXPECT_FALSE(plugin->respondsToQuery(code));
        EXPECT_TRUE(plugin->queryObject(code).isNil());
    }
    const GLuint texture = makeRectTexture(320, 240, coordinateRamp(320, 240));
    // Slots the plug-in was not given, slots not in use and missing render data are ignored.
    plugin->beginUsingSlot(3);
    plugin->endUsingSlot(7);
    plugin->renderOutput(nullptr);
    RenderData outOfRange(3, texture, GL_TEXTURE_RECTANGLE, {0, 0, 320, 240});
    plugin->renderOutput(&outOfRange);
    RenderData notInUse(1, texture, GL_TEXTURE_RECTANGLE, {0, 0, 320, 240});
    plugin->renderOutput(&notInUse);

    plugin->beginUsingSlot(2);
    ASSERT_NE(plugin->server(2), nullptr);
    EXPECT_GE(waitForNode("Prasket Output", true), 0);
    const uint64_t readBacks = publishCounters().readBacks;
    const uint64_t locks = publishCounters().locksTaken;
    RenderData data(2, texture, GL_TEXTURE_RECTANGLE, {0, 0, 320, 240});
    for (int frame = 0; frame < 50; ++frame) {
        plugin->renderOutput(&data);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(plugin->server(2)->hasClients());
    EXPECT_EQ(publishCounters().readBacks, readBacks);
    EXPECT_EQ(publishCounters().locksTaken, locks);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Released with the slot still in use: the server is stopped, not left announced.
    plugin.reset();
    EXPECT_LT(waitForNode("Prasket Output", false), 0);
    glDeleteTextures(1, &texture);
}

// Whether the last frame in a file of raw BGRx frames is the RGBA picture (first row at the
// bottom) shown upright; the file must end with a whole frame of that size.
::testing::AssertionResult endsWithPicture(const std::string& file, int width, int height,
                                           const std::vector<uint8_t>& picture)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> received((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t frameBytes = size_t(width) * height * 4;
    if (received.size() < frameBytes) return ::testing::AssertionFailure() << received.size() << " bytes received";
    const uint8_t* last = received.data() + received.size() - frameBytes;
    int wrong = 0;
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            const uint8_t* got = last + (size_t(row) * width + x) * 4;  // B G R x, top row first
            const uint8_t* want = picture.data() + (size_t(height - 1 - row) * width + x) * 4;  // R G B A
            if (got[0] != want[2] || got[1] != want[1] || got[2] != want[0]) ++wrong;
        }
    if (wrong) return ::testing::AssertionFailure() << wrong << " pixels differ";
    return ::testing::AssertionSuccess();
}

struct PictureCase {
    const char* name;
    GLenum target;
    PluginRect rect;
};

TEST_F(DunmarrowTest, AReceiverGetsTheWholeTextureUprightWhateverTheRectOriginOrTextureKind)
{
    const int width = 320, height = 240;
    const std::vector<uint8_t> picture = coordinateRamp(width, height);  // first row at the bottom
    const std::vector<PictureCase> cases = {
        {"rectangle texture", GL_TEXTURE_RECTANGLE, {0, 0, 320, 240}},
        {"rect with a non-zero origin", GL_TEXTURE_RECTANGLE, {40, 30, 320, 240}},
        {"2D texture", GL_TEXTURE_2D, {0, 0, 320, 240}},
    };
    makePlugin();
    plugin->beginUsingSlot(0);
    const long serial = waitForNode("Prasket Channel 1", true);
    ASSERT_GE(serial, 0);
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const GLuint texture = makeTexture(c.target, width, height, picture);
        RenderData data(0, texture, c.target, c.rect);
        const std::string file = (TempHome::path() / "received.bgrx").string();
        const uint64_t queued = publishCounters().framesQueued;
        int status = -1;
        ASSERT_TRUE(publishUntilExit(startReceiver(serial, 3, file, width, height), data, &status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_GE(publishCounters().framesQueued - queued, 3u);

        EXPECT_TRUE(endsWithPicture(file, width, height, picture));
        glDeleteTextures(1, &texture);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A receiver that does not stamp frames itself (no do-timestamp) gets every frame with its time:
// the times are there on each buffer and they rise.
TEST_F(DunmarrowTest, EveryFrameReachesTheReceiverWithItsTime)
{
    const std::vector<uint8_t> picture = coordinateRamp(320, 240);
    const GLuint texture = makeRectTexture(320, 240, picture);
    makePlugin();
    plugin->beginUsingSlot(2);
    const long serial = waitForNode("Prasket Output", true);
    ASSERT_GE(serial, 0);
    RenderData data(2, texture, GL_TEXTURE_RECTANGLE, {0, 0, 320, 240});
    const std::string messages = (TempHome::path() / "fakesink.txt").string();
    const pid_t receiver = spawnProcess(
        {"gst-launch-1.0", "-v", "pipewiresrc", "target-object=" + std::to_string(serial), "num-buffers=6", "!",
         "video/x-raw,format=BGRx,width=320,height=240", "!", "fakesink", "silent=false", "sync=false"},
        messages);
    int status = -1;
    const bool exited = publishUntilExit(receiver, data, &status);
    std::ifstream file(messages);
    ASSERT_TRUE(exited) << std::string(std::istreambuf_iterator<char>(file), {});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> times;
    for (std::string line; std::getline(file, line);) {
        const size_t at = line.find(" pts: ");
        if (line.find("chain") == std::string::npos || at == std::string::npos) continue;
        times.push_back(line.substr(at + 6, line.find(',', at) - at - 6));
    }
    ASSERT_EQ(times.size(), 6u);
    for (size_t i = 0; i < times.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(times[i], "none");
        if (i > 0) {
            EXPECT_GT(times[i], times[i - 1]);  // h:mm:ss.nnnnnnnnn compares as text
        }
    }
    plugin.reset();
    glDeleteTextures(1, &texture);
}

TEST_F(DunmarrowTest, AResizedSlotIsOfferedAtItsNewSizeToTheReceiverAlreadyAttached)
{
    const std::vector<uint8_t> small = coordinateRamp(320, 240), large = coordinateRamp(480, 270);
    const GLuint smallTexture = makeRectTexture(320, 240, small), largeTexture = makeRectTexture(480, 270, large);
    makePlugin();
    plugin->beginUsingSlot(2);
    const long serial = waitForNode("Prasket Output", true);
    ASSERT_GE(serial, 0);
    RenderData smallData(2, smallTexture, GL_TEXTURE_RECTANGLE, {0, 0, 320, 240});
    RenderData largeData(2, largeTexture, GL_TEXTURE_RECTANGLE, {0, 0, 480, 270});
    plugin->renderOutput(&smallData);

    // The receiver takes any size; it first gets small frames, then the large ones. It copies each
    // frame out of PipeWire's memory: without that, pipewiresrc hands the file sink memory that the
    // new format's buffer exchange has already unmapped, and the sink fails with "Bad address".
    const std::string file = (TempHome::path() / "resized.bgrx").string();
    const pid_t receiver = spawnProcess(
        {"gst-launch-1.0", "-q", "pipewiresrc", "always-copy=true", "target-object=" + std::to_string(serial),
         "num-buffers=12", "!", "videoconvert", "!", "video/x-raw,format=BGRx", "!", "filesink", "location=" + file});
    const uint64_t queued = publishCounters().framesQueued;
    for (int frame = 0; frame < 4000 && publishCounters().framesQueued < queued + 3; ++frame) {
        plugin->renderOutput(&smallData);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(publishCounters().framesQueued, queued + 3);
    int status = -1;
    ASSERT_TRUE(publishUntilExit(receiver, largeData, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(endsWithPicture(file, 480, 270, large));
    plugin.reset();
    glDeleteTextures(1, &smallTexture);
    glDeleteTextures(1, &largeTexture);
}

TEST_F(DunmarrowTest, ReceiversComingAndGoingWhileFramesRunNeverStopTheFrames)
{
    const int width = 640, height = 360;
    const std::vector<uint8_t> picture = coordinateRamp(width, height);
    const GLuint texture = makeRectTexture(width, height, picture);
    makePlugin();
    plugin->beginUsingSlot(2);
    const long serial = waitForNode("Prasket Output", true);
    ASSERT_GE(serial, 0);
    RenderData data(2, texture, GL_TEXTURE_RECTANGLE, {0, 0, float(width), float(height)});

    // Receivers start in overlapping waves; some finish on their own, some are killed mid-stream.
    std::vector<pid_t> receivers;
    const auto runFrames = [&](int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            plugin->renderOutput(&data);
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    };
    for (int wave = 0; wave < 3; ++wave) {
        for (int i = 0; i < 3; ++i)
            receivers.push_back(startReceiver(serial, 5 + 20 * i, "/dev/null", width, height));
        runFrames(60);
        stopProcess(receivers[receivers.size() - 1]);
        kill(receivers[receivers.size() - 2], SIGKILL);
        runFrames(30);
    }
    for (pid_t& receiver : receivers) {
        if (receiver <= 0) continue;
        // Whatever has not finished by now is stopped.
        runFrames(20);
        stopProcess(receiver);
    }
    runFrames(20);

    // Afterwards the server still serves a newcomer the right picture.
    const std::string file = (TempHome::path() / "after.bgrx").string();
    ASSERT_TRUE(publishUntilExit(startReceiver(serial, 2, file, width, height), data));
    EXPECT_TRUE(endsWithPicture(file, width, height, picture));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    plugin.reset();
    glDeleteTextures(1, &texture);
}

}  // namespace
}  // namespace prasket::test
