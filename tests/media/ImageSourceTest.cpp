// Image sources on pictures made by ImageMagick: still pictures of every sample layout read back
// from the texture the renderer binds, animated GIF timing from the files' own delays, the delay
// scan on hand-made byte streams, and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "media/BoundFrame.h"
#include "media/GIFParser.h"
#include "media/ImageSource.h"
#include "render/OpenGLInfo.h"
#include "render/PixelBuffer.h"
#include "support/GLTestUtils.h"
#include "support/MediaFixtures.h"

namespace prasket {
namespace {

// The centre texel of the texture the source binds; all 0 when it binds none.
test::RGBA boundCentre(MediaSource& source)
{
    // A failed bind can't pass for a picture: the expected colours in this file have alpha 128 or
    // 255, and the alpha of 0 left here is outside every tolerance used.
    test::RGBA texel{0, 0, 0, 0};
    test::boundFrameTexel(source, &texel);
    return texel;
}

// Each channel is checked on its own and without stopping the test, so one wrong picture reports
// all of its bad channels.
void expectColourNear(const test::RGBA& actual, const test::RGBA& expected, int tolerance, const std::string& what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " channel " << i;
}

// For tests that open pictures through the media classes. The GIFParser test needs no GL context,
// so it uses plain TEST.
class ImageSourceTest : public test::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        InitOpenGLInfo();
        ImageSource::load();
    }
};

TEST_F(ImageSourceTest, StillPicturesOfEverySampleLayoutAreShownAsEightBitRGBA)
{
    // The tolerance follows the path of the samples: 0 for lossless 8-bit files, 1 where 16-bit
    // samples are reduced or an alpha of 0.5 (127.5) has to be rounded, 6 for lossy JPEG. The
    // half-transparent cases still expect 200, 40, 10, so the colour must not be multiplied by
    // alpha, which would give about 100, 20, 5.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool alpha;
        test::RGBA colour;
        int tolerance;
    } cases[] = {
        {"still-rgb.png",
         {"-size", "8x6", "xc:rgb(200,40,10)", "-define", "png:color-type=2"},
         false,
         {200, 40, 10, 255},
         0},
        {"still-rgb.jpg", {"-size", "8x6", "xc:rgb(200,40,10)", "-quality", "95"}, false, {200, 40, 10, 255}, 6},
        {"still-rgb16.png",
         {"-size", "8x6", "xc:rgb(200,40,10)", "-define", "png:bit-depth=16", "-define", "png:color-type=2"},
         false,
         {200, 40, 10, 255},
         1},
        {"still-grey.png",
         {"-size", "8x6", "xc:rgb(128,128,128)", "-define", "png:color-type=0"},
         false,
         {128, 128, 128, 255},
         0},
        {"still-rgba.png",
         {"-size", "8x6", "xc:rgba(200,40,10,0.5)", "-define", "png:color-type=6"},
         true,
         {200, 40, 10, 128},
         1},
        {"still-rgba16.png",
         {"-size", "8x6", "xc:rgba(200,40,10,0.5)", "-define", "png:bit-depth=16", "-define", "png:color-type=6"},
         true,
         {200, 40, 10, 128},
         1},
    };
    for (const auto& c : cases) {
        const auto path = test::imageFixture(c.name, c.arguments);
        ASSERT_FALSE(path.empty()) << c.name;
        ASSERT_TRUE(MediaSource::canCreateMediaSourceWithFile(path.string())) << c.name;
        auto source = MediaSource::mediaSourceWithFile(path.string(), nullptr, {320, 240}, 20);
        ASSERT_TRUE(source) << c.name;
        // Width and height differ so that swapping them would show.
        EXPECT_EQ(source->size().width, 8) << c.name;
        EXPECT_EQ(source->size().height, 6) << c.name;
        EXPECT_EQ(source->hasAlpha(), c.alpha) << c.name;
        EXPECT_TRUE(source->areImagesAvailableNow());
        // The order of calls is what is tested here: binding fails until prepareFrames has run,
        // works after it, and fails again once openGLDealloc has released the GL side.
        EXPECT_FALSE(source->bindFrame(0)) << "nothing to bind before the first preparation";
        EXPECT_EQ(source->prepareFrames(1), 1u) << c.name;
        expectColourNear(boundCentre(*source), c.colour, c.tolerance, c.name);
        EXPECT_FALSE(source->bindFrame(1)) << "a picture has no second frame";
        source->openGLDealloc();
        EXPECT_FALSE(source->bindFrame(0)) << c.name;
    }
}

TEST_F(ImageSourceTest, PreviewIsTheFirstFrameInBGRA)
{
    const auto path =
        test::imageFixture("still-rgb.png", {"-size", "8x6", "xc:rgb(200,40,10)", "-define", "png:color-type=2"});
    const auto preview = MediaSource::previewImageForFile(path.string());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->pixelFormat(), PixelFormat::BGRA32);
    EXPECT_EQ(preview->width(), 8);
    // Row 3, column 4 is the centre of the 8 x 6 picture, at 4 bytes a pixel. Rows are stepped by
    // rowBytes, as a row may be longer than width * 4. The expected bytes 10, 40, 200 are the
    // colour 200, 40, 10 with blue first.
    const uint8_t* pixel = preview->data() + 3 * preview->rowBytes() + 4 * 4;
    EXPECT_EQ((std::array<uint8_t, 4>{pixel[0], pixel[1], pixel[2], pixel[3]}),
              (std::array<uint8_t, 4>{10, 40, 200, 255}));
}

// Three frames red, lime, blue.
std::filesystem::path threeFrameGIF(const std::string& name, std::vector<std::string> delays)
{
    std::vector<std::string> arguments;
    const char* colours[] = {"xc:red", "xc:lime", "xc:blue"};
    for (size_t i = 0; i < 3; ++i) {
        // ImageMagick applies a setting to the images that follow it, so -delay must precede its
        // colour, and a single entry in delays holds for all three frames. The same rule puts
        // -size before the first xc: picture.
        if (i < delays.size()) arguments.insert(arguments.end(), {"-delay", delays[i]});
        if (i == 0) arguments.insert(arguments.end(), {"-size", "4x4"});
        arguments.push_back(colours[i]);
    }
    arguments.insert(arguments.end(), {"-loop", "3"});
    return test::imageFixture(name, arguments);
}

TEST_F(ImageSourceTest, AnimatedGIFsPlayEveryFrameForTheDelayBeforeTheFirstImage)
{
    // GIF delays count hundredths of a second, so "10" gives 0.1 s a frame. In the last case the
    // duration is therefore 3 * 0.1 = 0.3 s, not the 0.67 s that the separate delays add up to.
    const struct {
        const char* name;
        std::vector<std::string> delays;
        float frameTime;
    } cases[] = {
        {"anim-10.gif", {"10"}, 0.1f},
        {"anim-0.gif", {"0"}, 1.0f / 60.0f},  // a delay of 0 plays at 60 frames a second
        // Later frames' own delays do not count: the scan stops at the first image.
        {"anim-10-50.gif", {"10", "50", "7"}, 0.1f},
    };
    for (const auto& c : cases) {
        const auto path = threeFrameGIF(c.name, c.delays);
        auto source = ImageSource::sourceWithFile(path.string());
        ASSERT_TRUE(source) << c.name;
        ASSERT_EQ(source->numFrames(), 3) << c.name;
        for (float time : source->frameTimes())
            EXPECT_FLOAT_EQ(time, c.frameTime) << c.name;
        EXPECT_NEAR(source->timeSource()->duration(), 3 * c.frameTime, 1e-6) << c.name;
    }
}

TEST_F(ImageSourceTest, AnimatedGIFShowsTheFrameWhoseSpanHoldsTheRenderTime)
{
    auto source = ImageSource::sourceWithFile(threeFrameGIF("anim-10.gif", {"10"}).string());
    ASSERT_TRUE(source);
    const test::RGBA colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    // Standing still at 0, the first frame is there from the first preparation on.
    source->setMediaTime(0.0, kTimeLogicAbsolute, 0.0, kTimeLogicAbsolute, 0.0);
    ASSERT_EQ(source->prepareFrames(1), 1u);
    expectColourNear(boundCentre(*source), colours[0], 0, "time 0");
    // With 0.1 s a frame the spans are 0 to 0.1, 0.1 to 0.2 and 0.2 to 0.3. The times keep clear
    // of the borders, where rounding could pick either neighbour, and the step from 0.25 to 0.12
    // goes backwards.
    const struct {
        double time;
        int frame;
    } steps[] = {{0.05, 0}, {0.15, 1}, {0.25, 2}, {0.12, 1}, {0.31, 0}};  // 0.31 wraps to 0.01
    for (const auto& step : steps) {
        source->setMediaTime(step.time, kTimeLogicAbsolute, 0.0, kTimeLogicAbsolute, 1.0);
        EXPECT_EQ(source->prepareFrames(1), 1u);
        EXPECT_EQ(source->currentFrame(), step.frame) << step.time;
        expectColourNear(boundCentre(*source), colours[step.frame], 0, std::to_string(step.time));
    }
    // A clock that neither loops nor clips past the end shows the first frame there.
    source->timeSource()->setLoopingEnabled(false);
    source->timeSource()->setLoopingPassthroughEnabled(false);
    // Standing in the last frame's span first makes the move to 0.5 a real run past the 0.3 s end.
    // Clipping to the end would leave the last frame, and looping would wrap to about 0.2, so
    // frame 0 tells this case from both.
    source->setMediaTime(0.25, kTimeLogicAbsolute, 0.0, kTimeLogicAbsolute, 1.0);
    source->setMediaTime(0.5, kTimeLogicAbsolute, 0.0, kTimeLogicAbsolute, 1.0);
    EXPECT_EQ(source->frameForTime(), 0) << source->timeSource()->mediaRenderTime();
}

std::filesystem::path writeBytes(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const auto path = std::filesystem::temp_directory_path() / name;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // path is returned. Callers remove the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

TEST(GIFParserTest, DelayIsTheLastGraphicControlExtensionBeforeTheFirstImage)
{
    // Header and a logical screen with a two-entry global colour table.
    const std::vector<uint8_t> head = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
    // The delay is the little-endian pair after the size byte 4 and the flags byte: 25, 0 is 0.25
    // s.
    const std::vector<uint8_t> gce25 = {0x21, 0xF9, 4, 0, 25, 0, 0, 0};
    const std::vector<uint8_t> gce0 = {0x21, 0xF9, 4, 0, 0, 0, 0, 0};
    // 0x2C, 0x01 is 0x012C = 300, or 3 s. Its low byte equals the marker that starts an image, so
    // a scan that searched for that byte instead of stepping over whole blocks would stop here.
    const std::vector<uint8_t> gce300 = {0x21, 0xF9, 4, 0, 0x2C, 0x01, 0, 0};
    const std::vector<uint8_t> comment = {0x21, 0xFE, 3, 'a', 'b', 'c', 0};
    // A 1 x 1 image: the descriptor, the LZW code size 2, one data block of 2 bytes and the
    // closing 0.
    const std::vector<uint8_t> image = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0};
    auto gif = [&](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> bytes = head;
        for (const auto& part : parts)
            bytes.insert(bytes.end(), part.begin(), part.end());
        bytes.push_back(0x3B);
        return bytes;
    };
    // The parser reports a stated delay of 0 as found and as 0; the 60 frames a second seen in the
    // animation test are applied outside it. When nothing is found it returns false but still
    // writes 1/60.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool found;
        float delay;
    } cases[] = {
        {"quarter", gif({comment, gce25, image}), true, 0.25f},
        {"zero", gif({gce0, image}), true, 0.0f},
        {"last-before-image-wins", gif({gce25, comment, gce300, image, gce0, image}), true, 3.0f},
        {"none-before-image", gif({image, gce25, image}), false, 1.0f / 60.0f},
        {"not-a-gif", {'P', 'N', 'G', 0, 0, 0}, false, 1.0f / 60.0f},
        // Bytes past the end read as 0: a cut extension states a delay of 0.
        {"cut-in-the-extension", std::vector<uint8_t>(head.begin(), head.end()), true, 0.0f},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = c.bytes;
        // Appended here because gif() would add its 0x3B trailer just where the delay's low byte
        // is read, making the delay 59 hundredths instead of 0.
        if (std::string(c.name) == "cut-in-the-extension") bytes.insert(bytes.end(), {0x21, 0xF9, 4, 0});
        const auto path = writeBytes(std::string("gifparser-") + c.name + ".gif", bytes);
        // A value no parse yields, so a delay left unwritten fails the comparison even where false
        // is expected.
        float delay = -1.0f;
        EXPECT_EQ(GIFParser(path.string()).parseForFrameDelay(&delay), c.found) << c.name;
        EXPECT_FLOAT_EQ(delay, c.delay) << c.name;
        std::filesystem::remove(path);
    }
    float delay = -1.0f;
    // A file that can't be opened behaves like one without a delay: false, with the default
    // written.
    EXPECT_FALSE(GIFParser("/nonexistent/clip.gif").parseForFrameDelay(&delay));
    EXPECT_FLOAT_EQ(delay, 1.0f / 60.0f);
}

TEST_F(ImageSourceTest, DamagedPicturesAreRefused)
{
    const auto good =
        test::imageFixture("still-rgb.png", {"-size", "8x6", "xc:rgb(200,40,10)", "-define", "png:color-type=2"});
    std::ifstream in(good, std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The PNG signature and header chunk take 33 bytes, so 40 leaves a readable picture size but
    // no pixel data.
    const auto cut = writeBytes("image-cut.png", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40));
    // Plain text under a .jpg name: the extension fits, so the refusal has to come from the
    // content.
    const auto text = writeBytes("image-text.jpg", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
    for (const auto& path : {cut, text}) {
        EXPECT_FALSE(MediaSource::mediaSourceWithFile(path.string(), nullptr, {320, 240}, 20)) << path;
        EXPECT_FALSE(MediaSource::previewImageForFile(path.string())) << path;
        std::filesystem::remove(path);
    }
}

}  // namespace
}  // namespace prasket
