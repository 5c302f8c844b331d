// Packing a rendered RGBA frame into 2vuy on the GPU and reading it back, through Mesa.
#include <gtest/gtest.h>

#include "recording/FramePacking.h"
#include "render/OpenGLFBOKit.h"
#include "render/OpenGLInfo.h"
#include "support/GLTestUtils.h"

namespace prasket {
namespace {

// Two RGBA pixels share one packed four-byte texel, so the packed width is half the input width,
// rounded to an even number of columns, while the display width only drops the fraction. For 650
// pixels half is 325: the display width stays 325, the packed width becomes 326 and a row takes
// 326 * 4 = 1304 bytes. A width of 1 leaves no column at all, so all three are 0.
TEST(FramePackingGeometryTest, PackedRectanglesAreHalfWidthRoundedToEvenColumns)
{
    const struct {
        double width;
        double packed, display;
        uint32_t rowBytes;
    } cases[] = {{1920, 960, 960, 3840}, {1280, 640, 640, 2560}, {650, 326, 325, 1304}, {1, 0, 0, 0}};
    for (const auto& c : cases) {
        // The origin is off zero so that an x that was halved or reset along with the width would
        // show.
        const Rect input{3, 4, c.width, 1080};
        const Rect packed = RGBATo2yuvFilter::outputRectForInputRect(input);
        EXPECT_EQ(packed.width, c.packed) << c.width;
        EXPECT_EQ(packed.height, 1080) << c.width;
        EXPECT_EQ(packed.x, 3) << c.width;
        EXPECT_EQ(RGBATo2yuvFilter::outputDisplayRectForInputRect(input).width, c.display) << c.width;
        EXPECT_EQ(RGBATo2yuvFilter::rowBytesForInputRect(input), c.rowBytes) << c.width;
    }
}

class FramePackingTest : public test::GLTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since OpenGL calls need a current context. What
        // InitOpenGLInfo prints to stderr is captured and dropped to keep it out of the test log.
        GLTest::SetUp();
        ::testing::internal::CaptureStderr();
        InitOpenGLInfo();
        ::testing::internal::GetCapturedStderr();
    }
};

TEST_F(FramePackingTest, PairsOfPixelsPackIntoCbYCrYBytes)
{
    // One row of pixel pairs: white, black, red, and blue beside red, whose chroma is their mean.
    const std::vector<test::RGBA> pixels = {{255, 255, 255, 255}, {255, 255, 255, 255}, {0, 0, 0, 255},
                                            {0, 0, 0, 255},       {255, 0, 0, 255},     {255, 0, 0, 255},
                                            {0, 0, 255, 255},     {255, 0, 0, 255}};
    const int width = int(pixels.size()), height = 2;
    std::vector<uint8_t> rgba;
    for (int row = 0; row < height; ++row)
        for (const test::RGBA& pixel : pixels)
            rgba.insert(rgba.end(), pixel.begin(), pixel.end());

    auto kit = OpenGLFBOKit::initFBOWithSize({double(width), double(height)});
    ASSERT_NE(kit, nullptr);
    kit->beginUpdate(kProjectionOrthographic, GL_COLOR_BUFFER_BIT);
    const GLuint picture = test::makeRectTexture(width, height, rgba);
    glEnable(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, picture);
    test::drawTexturedQuad(float(width), float(height), float(width), float(height));
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glDisable(GL_TEXTURE_RECTANGLE);
    kit->endUpdate();

    RGBATo2yuvFilter filter;
    ASSERT_TRUE(filter.hasProgram());
    // Each texel of this target holds one pixel pair, so 8 pixels become 4 texels. It stays bound
    // through both the filter pass and the read that follows.
    test::RectFramebuffer packed(width / 2, height);
    packed.bind();
    glEnable(GL_TEXTURE_RECTANGLE);
    filter.filterFrameBufferObject(kit.get());
    glDisable(GL_TEXTURE_RECTANGLE);

    auto reader = FrameReader::create(uint32_t(width / 2), uint32_t(height));
    ASSERT_NE(reader, nullptr);
    // A row has 4 * 4 = 16 bytes of picture and 8 of padding, 24 in all. The 0xEE fill makes a
    // write beyond the picture visible.
    const uint32_t rowBytes = uint32_t(width / 2) * 4 + 8;  // a padded destination
    std::vector<uint8_t> frame(size_t(rowBytes) * height, 0xEE);
    ASSERT_TRUE(reader->readFrameIntoBuffer(frame.data(), rowBytes));
    test::RectFramebuffer::unbind();

    auto byte = [](double value) { return int(value * 255.0 + 0.5); };
    const double redY = 0.257 + 0.0625, blueY = 0.098 + 0.0625;
    // Each group of four is Cb, the left pixel's Y, Cr, the right pixel's Y. In the last pair Cb
    // is (-0.148 + 0.439) / 2 + 0.5 = 0.6455, byte 165, while each pixel keeps its own luma: 41
    // for blue, 81 for red.
    const std::vector<int> expected = {128,
                                       235,
                                       128,
                                       235,  // white
                                       128,
                                       16,
                                       128,
                                       16,  // black
                                       byte(-0.148 + 0.5),
                                       byte(redY),
                                       byte(0.439 + 0.5),
                                       byte(redY),
                                       byte((-0.148 + 0.439) / 2 + 0.5),
                                       byte(blueY),
                                       byte((0.439 - 0.071) / 2 + 0.5),
                                       byte(redY)};
    for (int row = 0; row < height; ++row) {
        for (size_t index = 0; index < expected.size(); ++index)
            EXPECT_NEAR(frame[size_t(row) * rowBytes + index], expected[index], 1)
                << "row " << row << " byte " << index;
        EXPECT_EQ(frame[size_t(row) * rowBytes + expected.size()], 0xEE);  // the padding is left alone
    }

    // Rows one byte short of the frame: refused, nothing written.
    std::vector<uint8_t> untouched(frame.size(), 0x11);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(reader->readFrameIntoBuffer(untouched.data(), uint32_t(width / 2) * 4 - 1));
    // The row length is valid here, so the refusal can only come from the null destination.
    EXPECT_FALSE(reader->readFrameIntoBuffer(nullptr, rowBytes));
    ::testing::internal::GetCapturedStderr();
    // Comparing the whole buffer also catches a row written before the refusal.
    EXPECT_EQ(untouched, std::vector<uint8_t>(frame.size(), 0x11));
    glDeleteTextures(1, &picture);
    EXPECT_EQ(FrameReader::create(0, 10), nullptr);
}

}  // namespace
}  // namespace prasket
