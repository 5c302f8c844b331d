// Uploads through the texture-range kit, read back from the texture it binds. Frames are made
// by ffmpeg at test time and checked against ffmpeg's own RGB conversion of the same frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "render/ColourConversionPass.h"
#include "render/ColourConversionShaders.h"
#include "render/OpenGLFBOKit.h"
#include "render/OpenGLInfo.h"
#include "render/GLSLHapToRGBA.h"
#include "render/OpenGLTextureRangeKit.h"
#include "render/PixelBuffer.h"
#include "support/GLTestUtils.h"
#include "support/MediaFixtures.h"

namespace prasket::test {
namespace {

constexpr int kWidth = 64, kHeight = 48;

std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One testsrc2 frame in an ffmpeg pixel format, as raw bytes (first row at the top).
std::vector<uint8_t> testFrame(const std::string& pixelFormat)
{
    const auto path = mediaFixture(
        "testsrc2-64x48." + pixelFormat,
        {"-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1", "-pix_fmt", pixelFormat, "-f", "rawvideo"});
    return readFile(path);
}

// ffmpeg's conversion of that frame to another raw format.
std::vector<uint8_t> ffmpegConversion(const std::string& from, const std::string& to)
{
    const auto source = mediaFixture("testsrc2-64x48." + from, {"-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v",
                                                                "1", "-pix_fmt", from, "-f", "rawvideo"});
    const auto path = mediaFixture(
        "testsrc2-64x48-" + from + "." + to,
        {"-f", "rawvideo", "-pix_fmt", from, "-s", "64x48", "-i", source.string(), "-pix_fmt", to, "-f", "rawvideo"});
    return readFile(path);
}

// All texels of a rectangle texture as RGBA bytes, bottom row first.
std::vector<uint8_t> textureTexels(GLuint name, int width, int height)
{
    std::vector<uint8_t> texels(static_cast<size_t>(width) * height * 4);
    glBindTexture(GL_TEXTURE_RECTANGLE, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return texels;
}

int textureWidth(GLuint name)
{
    GLint width = 0;
    glBindTexture(GL_TEXTURE_RECTANGLE, name);
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_WIDTH, &width);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return width;
}

// Compares texture texels (bottom row first) with a picture whose first row is the top.
// channels: bytes per pixel of the expected picture (3 = opaque).
void expectPictureUpsideDown(const std::vector<uint8_t>& texels, const std::vector<uint8_t>& topDown, int channels,
                             int tolerance)
{
    ASSERT_EQ(topDown.size(), static_cast<size_t>(kWidth) * kHeight * channels);
    int worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* got = &texels[(static_cast<size_t>(y) * kWidth + x) * 4];
            const uint8_t* want = &topDown[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * channels];
            const RGBA expected = {want[0], want[1], want[2], uint8_t(channels == 4 ? want[3] : 255)};
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int(got[c]) - int(expected[c])));
            ASSERT_TRUE(colourNear({got[0], got[1], got[2], got[3]}, expected, tolerance)) << "at " << x << "," << y;
        }
    ::testing::Test::RecordProperty("worstDifference", worst);
}

// The unpack state that the kit changes for its uploads, set to unusual values beforehand.
struct UnpackState {
    GLint alignment = 0, rowLength = 0;
    static UnpackState current()
    {
        UnpackState state;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &state.alignment);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &state.rowLength);
        return state;
    }
    static void disturb()
    {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
    }
    bool isDisturbed() const { return alignment == 8 && rowLength == 7; }
};

std::shared_ptr<PixelBuffer> pixelBufferWith(uint32_t pixelFormat, const std::vector<uint8_t>& topDown,
                                             int bytesPerPixel)
{
    auto buffer = PixelBuffer::create(pixelFormat, kWidth, kHeight);
    if (!buffer) return nullptr;
    const size_t row = static_cast<size_t>(kWidth) * bytesPerPixel;
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(buffer->data() + y * buffer->rowBytes(), &topDown[y * row], row);
    return buffer;
}

// The capability record is filled at start-up before any kit is made; the kits' textures take
// their wrap mode from it.
class OpenGLTextureRangeKitTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        InitOpenGLInfo();
    }
};

// The shader's matrix (three-decimal BT.601 coefficients, offsets from 16/256 and 128/256) and
// swscale's fixed-point tables round differently: on testsrc2's saturated bars the two differ
// by up to 4 levels (measured), so 5 levels leave one for the GPU's own rounding. Chroma is
// shared by the two pixels of a pair in both.
constexpr int kYUVTolerance = 5;

TEST_F(OpenGLTextureRangeKitTest, PackedYUVFramesConvertAsFfmpegDoes)
{
    const struct {
        const char* ffmpegFormat;
        uint32_t pixelFormat;
    } cases[] = {{"uyvy422", PixelFormat::UYVY422}, {"yuyv422", PixelFormat::YUYV422}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ffmpegFormat);
        auto frame = pixelBufferWith(c.pixelFormat, testFrame(c.ffmpegFormat), 2);
        ASSERT_NE(frame, nullptr);
        const auto expected = ffmpegConversion(c.ffmpegFormat, "rgba");

        UnpackState::disturb();
        OpenGLTextureRangeKit kit(*frame);
        kit.update(*frame);
        EXPECT_TRUE(UnpackState::current().isDisturbed());
        frame.reset();  // the kit must not need the frame any more

        ASSERT_NE(kit.attributes(), nullptr);
        EXPECT_EQ(kit.attributes()->sourceBuffer.data, nullptr);
        EXPECT_EQ(textureWidth(kit.attributes()->name), kWidth / 2) << "two pixels per packed texel";
        EXPECT_NE(kit.name(), kit.attributes()->name) << "the kit answers the converted picture";
        EXPECT_EQ(textureWidth(kit.name()), kWidth);
        expectPictureUpsideDown(textureTexels(kit.name(), kWidth, kHeight), expected, 4, kYUVTolerance);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// The frame goes up as it lies and the conversion turns it the right way up; the picture must
// be the one that copying the rows upside down into the texture and converting it straight
// gave, to the byte. Random bytes make every row and every pixel pair different.
TEST_F(OpenGLTextureRangeKitTest, PackedYUVUploadedAsItLiesGivesThePictureOfAReversedCopy)
{
    auto frame = PixelBuffer::create(PixelFormat::UYVY422, kWidth, kHeight);
    ASSERT_NE(frame, nullptr);
    uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth * 2; ++x) {
            seed = seed * 1664525u + 1013904223u;
            frame->data()[size_t(y) * frame->rowBytes() + size_t(x)] = uint8_t(seed >> 24);
        }
    OpenGLTextureRangeKit kit(*frame);
    kit.update(*frame);
    const auto picture = textureTexels(kit.name(), kWidth, kHeight);

    // The packed texels copied upside down, as a memory picture of half the width, converted
    // by the same program without the flip.
    OpenGLTextureRangeKit reversed({double(kWidth / 2), double(kHeight)}, long(frame->rowBytes()),
                                   OpenGLTextureRangeKit::PixelOrder::RGBA);
    reversed.updateWithData(frame->data());
    GLSLAttributes program{};
    buildConversionProgram(program, kUYVYToRGBFragmentShader, "reference", "tex");
    auto target = OpenGLFBOKit::initFBOWithSize({double(kWidth), double(kHeight)});
    ASSERT_TRUE(target);
    drawThroughProgram(program, reversed, *target);
    DeleteProgramObject(program);
    EXPECT_EQ(picture, textureTexels(target->textureName(), kWidth, kHeight));
}

// Chooses how the planar kits made while it lives hold their pictures, and gives the choice
// back to the renderer's own afterwards.
struct PlanarLayoutChoice {
    explicit PlanarLayoutChoice(OpenGLTextureRangeKit::PlanarLayout layout)
    {
        OpenGLTextureRangeKit::setPlanarLayout(layout);
    }
    ~PlanarLayoutChoice() { OpenGLTextureRangeKit::setPlanarLayout(OpenGLTextureRangeKit::PlanarLayout::Automatic); }
};

// A planar 4:2:0 frame must give, to the byte, the picture that packing it into 4:2:2 on the CPU
// gave through the packed pass, whether the kit keeps its planes for the shader or packs them
// itself (as it does under a software rasteriser); the packing is swscale's point conversion,
// which copies luma and gives each row the chroma of its pair of rows. A frame of another layout
// leaves the picture as it was.
TEST_F(OpenGLTextureRangeKitTest, PlanarYUVGivesThePictureOfItsPackedConversion)
{
    const auto planes = testFrame("yuv420p");
    ASSERT_EQ(planes.size(), size_t(kWidth * kHeight * 3 / 2));
    std::vector<uint8_t> packing(size_t(kWidth) * kHeight * 2);
    const uint8_t *luma = planes.data(), *u = luma + kWidth * kHeight, *v = u + kWidth * kHeight / 4;
    for (int y = 0; y < kHeight; ++y)
        for (int pair = 0; pair < kWidth / 2; ++pair) {
            uint8_t* texel = &packing[(size_t(y) * kWidth / 2 + pair) * 4];
            const size_t chroma = size_t(y / 2) * (kWidth / 2) + pair;
            texel[0] = u[chroma];
            texel[1] = luma[y * kWidth + 2 * pair];
            texel[2] = v[chroma];
            texel[3] = luma[y * kWidth + 2 * pair + 1];
        }
    auto packed = pixelBufferWith(PixelFormat::UYVY422, packing, 2);
    ASSERT_NE(packed, nullptr);
    OpenGLTextureRangeKit packedKit(*packed);
    packedKit.update(*packed);
    const auto expected = textureTexels(packedKit.name(), kWidth, kHeight);

    for (const auto layout :
         {OpenGLTextureRangeKit::PlanarLayout::Planes, OpenGLTextureRangeKit::PlanarLayout::Packed}) {
        const bool packs = layout == OpenGLTextureRangeKit::PlanarLayout::Packed;
        SCOPED_TRACE(packs ? "packed by the kit" : "planes");
        const PlanarLayoutChoice choice(layout);
        auto planar = PixelBuffer::create(PixelFormat::YUV420P, kWidth, kHeight);
        ASSERT_NE(planar, nullptr);
        const uint8_t* plane = planes.data();
        for (int p = 0; p < 3; ++p) {
            const int width = p == 0 ? kWidth : kWidth / 2, height = p == 0 ? kHeight : kHeight / 2;
            for (int y = 0; y < height; ++y)
                std::memcpy(planar->data(p) + size_t(y) * planar->rowBytes(p), plane + size_t(y) * width, width);
            plane += size_t(width) * height;
        }
        OpenGLTextureRangeKit kit(*planar);
        EXPECT_EQ(kit.packsPlanarFrames(), packs);
        UnpackState::disturb();
        kit.update(*planar);
        EXPECT_TRUE(UnpackState::current().isDisturbed());
        planar.reset();  // the kit must not need the frame any more
        EXPECT_EQ(textureTexels(kit.name(), kWidth, kHeight), expected);

        kit.update(*packed);
        EXPECT_EQ(textureTexels(kit.name(), kWidth, kHeight), expected) << "a packed frame is not read as planes";
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// The kit packs a frame in bands of rows, sixteen pixels at a time: pictures whose rows end
// part way through a step and whose height ends part way through a band must give the pictures
// their planes give, to the byte, also from the padded rows a decoder's frames have. An odd
// width keeps its planes.
TEST_F(OpenGLTextureRangeKitTest, PackedPlanarFramesGiveThePicturesOfTheirPlanes)
{
    const struct {
        int width, height;
        bool packs;
    } cases[] = {{34, 70, true}, {258, 33, true}, {64, 48, true}, {2, 1, true}, {33, 20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        auto planar = PixelBuffer::create(PixelFormat::YUV420P, c.width, c.height);
        ASSERT_NE(planar, nullptr);
        // Every byte of the picture its own value; the padding after each row bright, so that a
        // packing that read it would show.
        for (int p = 0; p < 3; ++p) {
            const int width = p == 0 ? c.width : (c.width + 1) / 2, rows = p == 0 ? c.height : (c.height + 1) / 2;
            for (int y = 0; y < rows; ++y) {
                uint8_t* row = planar->data(p) + size_t(y) * planar->rowBytes(p);
                std::memset(row, 255, planar->rowBytes(p));
                for (int x = 0; x < width; ++x)
                    row[x] = uint8_t((x * 37 + y * 11 + p * 101) % 251);
            }
        }
        std::vector<uint8_t> pictures[2];
        for (int packing = 0; packing < 2; ++packing) {
            const PlanarLayoutChoice choice(packing ? OpenGLTextureRangeKit::PlanarLayout::Packed
                                                    : OpenGLTextureRangeKit::PlanarLayout::Planes);
            OpenGLTextureRangeKit kit(*planar);
            EXPECT_EQ(kit.packsPlanarFrames(), packing && c.packs);
            kit.update(*planar);
            pictures[packing] = textureTexels(kit.name(), c.width, c.height);
        }
        EXPECT_EQ(pictures[1], pictures[0]);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(OpenGLTextureRangeKitTest, YUVConversionKeepsTheCallersViewportAndMatrices)
{
    auto frame = pixelBufferWith(PixelFormat::UYVY422, testFrame("uyvy422"), 2);
    ASSERT_NE(frame, nullptr);
    OpenGLTextureRangeKit kit(*frame);
    RectFramebuffer outer(8, 8);
    outer.bind();
    glViewport(1, 2, 3, 4);
    glMatrixMode(GL_PROJECTION);
    glTranslatef(5, 0, 0);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0, 6, 0);
    GLfloat projectionBefore[16], modelviewBefore[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projectionBefore);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelviewBefore);
    kit.update(*frame);

    GLint viewport[4], framebuffer = 0, matrixMode = 0;
    GLfloat projection[16], modelview[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    EXPECT_EQ((std::array<GLint, 4>{viewport[0], viewport[1], viewport[2], viewport[3]}),
              (std::array<GLint, 4>{1, 2, 3, 4}));
    EXPECT_NE(framebuffer, 0) << "the outer framebuffer is bound again";
    EXPECT_EQ(matrixMode, GL_MODELVIEW);
    EXPECT_EQ(0, std::memcmp(projection, projectionBefore, sizeof projection));
    EXPECT_EQ(0, std::memcmp(modelview, modelviewBefore, sizeof modelview));
    RectFramebuffer::unbind();
}

TEST_F(OpenGLTextureRangeKitTest, GreyBitmapsExpandToColourAsFfmpegDoes)
{
    // Grey (row bytes = width) and grey with alpha (row bytes = twice the width), bitmap order.
    const auto grey = testFrame("gray");
    OpenGLTextureRangeKit greyKit({kWidth, kHeight}, kWidth, OpenGLTextureRangeKit::PixelOrder::RGBA);
    UnpackState::disturb();
    greyKit.updateWithData(grey.data());
    EXPECT_TRUE(UnpackState::current().isDisturbed());
    EXPECT_EQ(greyKit.attributes()->format, static_cast<GLenum>(GL_RGB));
    expectPictureUpsideDown(textureTexels(greyKit.name(), kWidth, kHeight), ffmpegConversion("gray", "rgb24"), 3, 1);

    // testsrc2 is opaque: give the alpha bytes a ramp of our own so that they are seen to arrive.
    auto greyAlpha = testFrame("ya8");
    auto expected = ffmpegConversion("ya8", "rgba");
    for (size_t pixel = 0; pixel < greyAlpha.size() / 2; ++pixel) {
        greyAlpha[pixel * 2 + 1] = uint8_t(pixel * 4);
        expected[pixel * 4 + 3] = uint8_t(pixel * 4);
    }
    OpenGLTextureRangeKit greyAlphaKit({kWidth, kHeight}, 2 * kWidth, OpenGLTextureRangeKit::PixelOrder::RGBA);
    greyAlphaKit.updateWithData(greyAlpha.data());
    EXPECT_EQ(greyAlphaKit.attributes()->format, static_cast<GLenum>(GL_RGBA));
    expectPictureUpsideDown(textureTexels(greyAlphaKit.name(), kWidth, kHeight), expected, 4, 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OpenGLTextureRangeKitTest, ColourPicturesArriveRowReversedInTheirByteOrder)
{
    // The ramp as bitmap bytes R, G, B, A; rows padded by 40 bytes.
    const auto rgba = coordinateRamp(kWidth, kHeight);
    constexpr size_t kRowBytes = kWidth * 4 + 40;
    const struct {
        const char* what;
        OpenGLTextureRangeKit::PixelOrder order;
        bool swapRedBlue;
    } cases[] = {{"bitmap order", OpenGLTextureRangeKit::PixelOrder::RGBA, false},
                 {"reversed order", OpenGLTextureRangeKit::PixelOrder::BGRA, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> padded(kRowBytes * kHeight, 0xEE);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t* in = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
                uint8_t* out = &padded[y * kRowBytes + x * 4];
                out[0] = c.swapRedBlue ? in[2] : in[0];
                out[1] = in[1];
                out[2] = c.swapRedBlue ? in[0] : in[2];
                out[3] = in[3];
            }
        OpenGLTextureRangeKit kit({kWidth, kHeight}, kRowBytes, c.order);
        kit.updateWithData(padded.data());
        expectPictureUpsideDown(textureTexels(kit.name(), kWidth, kHeight), rgba, 4, 0);
    }
}

TEST_F(OpenGLTextureRangeKitTest, FramesThatDoNotFitLeaveThePreviousPicture)
{
    auto first = PixelBuffer::create(PixelFormat::BGRA32, kWidth, kHeight);
    ASSERT_NE(first, nullptr);
    std::memset(first->data(), 0x40, first->dataSize());
    OpenGLTextureRangeKit kit(*first);
    kit.update(*first);

    // Fewer rows, and rows too narrow for the kit's width: nothing is read from them.
    const std::shared_ptr<PixelBuffer> misfits[] = {PixelBuffer::create(PixelFormat::BGRA32, kWidth, kHeight / 2),
                                                    PixelBuffer::create(PixelFormat::BGRA32, kWidth / 4, kHeight)};
    for (const auto& misfit : misfits) {
        ASSERT_NE(misfit, nullptr);
        std::memset(misfit->data(), 0xFF, misfit->dataSize());
        kit.update(*misfit);
        const auto texels = textureTexels(kit.name(), kWidth, kHeight);
        EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](uint8_t v) { return v == 0x40; }));
    }

    // A memory picture whose row bytes cannot hold a row of 3-byte pixels is not copied either.
    OpenGLTextureRangeKit narrowRows({kWidth, kHeight}, kWidth + 4);
    std::vector<uint8_t> picture((kWidth + 4) * kHeight, 0xFF);
    narrowRows.updateWithData(picture.data());
    const auto texels = textureTexels(narrowRows.name(), kWidth, kHeight);
    EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](uint8_t v) { return v == 0 || v == 0xFF; }));
    EXPECT_EQ(texels[0], 0) << "nothing copied";
}

TEST_F(OpenGLTextureRangeKitTest, ThirtyTwoBitFramesKeepTheirChannels)
{
    const struct {
        uint32_t pixelFormat;
        std::array<uint8_t, 4> bytes;  // in memory
    } cases[] = {{PixelFormat::ARGB32, {0x80, 0x10, 0x20, 0x30}}, {PixelFormat::BGRA32, {0x30, 0x20, 0x10, 0x80}}};
    for (const auto& c : cases) {
        auto frame = PixelBuffer::create(c.pixelFormat, kWidth, kHeight);
        ASSERT_NE(frame, nullptr);
        for (size_t at = 0; at + 4 <= frame->dataSize(); at += 4)
            std::memcpy(frame->data() + at, c.bytes.data(), 4);
        OpenGLTextureRangeKit kit(*frame);
        kit.update(*frame);
        const auto texels = textureTexels(kit.name(), kWidth, kHeight);
        EXPECT_TRUE(colourNear({texels[0], texels[1], texels[2], texels[3]}, {0x10, 0x20, 0x30, 0x80}, 0));
    }
}

TEST_F(OpenGLTextureRangeKitTest, ScaledYCoCgPassMatchesItsFormula)
{
    // Texels (Co, Cg, scale, Y) in bitmap order, one per column.
    const std::vector<std::array<uint8_t, 4>> texels = {
        {128, 128, 0, 200}, {160, 100, 0, 120}, {140, 120, 8, 90}, {96, 170, 16, 180}, {128, 128, 0, 0}};
    const int width = static_cast<int>(texels.size());
    std::vector<uint8_t> picture;
    for (const auto& t : texels)
        picture.insert(picture.end(), t.begin(), t.end());
    OpenGLTextureRangeKit kit({float(width), 1}, 0, OpenGLTextureRangeKit::PixelOrder::RGBA);
    kit.updateWithData(picture.data());
    const auto target = OpenGLFBOKit::initFBOWithSize({double(width), 1});
    ASSERT_NE(target, nullptr);
    GLSLHapToRGBA pass;
    ASSERT_NE(pass.programObject(), 0u);
    pass.convert(&kit, target.get());

    std::vector<uint8_t> converted(static_cast<size_t>(width) * 4);
    glBindTexture(GL_TEXTURE_RECTANGLE, target->textureName());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_UNSIGNED_BYTE, converted.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    for (int x = 0; x < width; ++x) {
        const auto& t = texels[x];
        const double scale = t[2] / 255.0 * (255.0 / 8.0) + 1.0;
        const double co = (t[0] / 255.0 - 0.50196078431373) / scale, cg = (t[1] / 255.0 - 0.50196078431373) / scale;
        const double y = t[3] / 255.0;
        auto level = [](double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
        EXPECT_TRUE(colourNear({converted[x * 4], converted[x * 4 + 1], converted[x * 4 + 2], converted[x * 4 + 3]},
                               {level(y + co - cg), level(y + cg), level(y - co - cg), 255}))
            << "texel " << x;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace prasket::test
