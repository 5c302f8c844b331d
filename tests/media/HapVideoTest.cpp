// Hap video: frames unpacked from their sections (as they are, snappy-compressed or in chunks)
// and drawn by the GPU from S3TC textures, against FFmpeg's own decode of the same frames.
#include <gtest/gtest.h>

#include <snappy-c.h>

#include <fstream>

#include "media/HapFrame.h"
#include "media/MediaSourceBuffer.h"
#include "media/VideoFixtures.h"
#include "media/VideoSource.h"
#include "render/OpenGLInfo.h"
#include "render/PixelBuffer.h"
#include "support/GLTestUtils.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

using test::waitUntil;

std::vector<uint8_t> section(uint8_t type, const std::vector<uint8_t>& payload)
{
    const size_t n = payload.size();
    std::vector<uint8_t> bytes = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), type};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> bytes;
    for (const auto& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

std::vector<uint8_t> le32(std::initializer_list<uint32_t> values)
{
    std::vector<uint8_t> bytes;
    for (uint32_t v : values)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(uint8_t(v >> shift));
    return bytes;
}

std::vector<uint8_t> snappy(const std::vector<uint8_t>& data)
{
    size_t length = snappy_max_compressed_length(data.size());
    std::vector<uint8_t> out(length);
    snappy_compress(reinterpret_cast<const char*>(data.data()), data.size(), reinterpret_cast<char*>(out.data()),
                    &length);
    out.resize(length);
    return out;
}

TEST(HapFrameTest, SectionsUnpackToTheBlocksOfThePicture)
{
    // An 8 x 4 picture: two blocks.
    std::vector<uint8_t> dxt1(16), dxt5(32);
    for (size_t i = 0; i < dxt1.size(); ++i)
        dxt1[i] = uint8_t(i * 7 + 1);
    for (size_t i = 0; i < dxt5.size(); ++i)
        dxt5[i] = uint8_t(i * 5 + 3);
    const std::vector<uint8_t> firstHalf(dxt5.begin(), dxt5.begin() + 16), secondHalf(dxt5.begin() + 16, dxt5.end());
    // Two chunks, the second snappy-compressed, stored in reverse order behind an offset table.
    const auto packedSecond = snappy(secondHalf);
    const auto instructions =
        section(0x01, joined({section(0x02, {0x0A, 0x0B}), section(0x03, le32({16, uint32_t(packedSecond.size())})),
                              section(0x04, le32({uint32_t(packedSecond.size()), 0}))}));
    // The long header form: a zero 3-byte length and the length in the next 4 bytes.
    std::vector<uint8_t> longHeader = {0, 0, 0, 0xAB};
    const auto longLength = le32({uint32_t(dxt1.size())});
    longHeader.insert(longHeader.end(), longLength.begin(), longLength.end());
    longHeader.insert(longHeader.end(), dxt1.begin(), dxt1.end());
    const struct {
        const char* name;
        std::vector<uint8_t> frame;
        HapTextureFormat format;
        const std::vector<uint8_t>* blocks;
    } cases[] = {
        {"DXT1 as it is", section(0xAB, dxt1), HapTextureFormat::DXT1, &dxt1},
        {"DXT1, long header", longHeader, HapTextureFormat::DXT1, &dxt1},
        {"DXT5 snappy", section(0xBE, snappy(dxt5)), HapTextureFormat::DXT5, &dxt5},
        {"YCoCg in chunks", section(0xCF, joined({instructions, packedSecond, firstHalf})), HapTextureFormat::YCoCgDXT5,
         &dxt5},
        {"too few blocks", section(0xAB, {dxt1.begin(), dxt1.begin() + 8}), HapTextureFormat::None, nullptr},
        {"too many blocks", section(0xBB, snappy(dxt5)), HapTextureFormat::None, nullptr},
        {"section longer than the frame", {40, 0, 0, 0xAB, 1, 2, 3}, HapTextureFormat::None, nullptr},
        {"unknown texture format", section(0xAC, dxt5), HapTextureFormat::None, nullptr},
        {"unknown storage", section(0xDE, dxt5), HapTextureFormat::None, nullptr},
        {"damaged snappy data", section(0xBE, {0x20, 0xFF, 0xFF, 0xFF}), HapTextureFormat::None, nullptr},
        {"chunk beyond the frame",
         section(0xCE, joined({section(0x01, joined({section(0x02, {0x0A}), section(0x03, le32({64}))})), firstHalf})),
         HapTextureFormat::None, nullptr},
        {"chunk tables of different lengths",
         section(0xCE, joined({section(0x01, joined({section(0x02, {0x0A, 0x0A}), section(0x03, le32({32}))})), dxt5})),
         HapTextureFormat::None, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> blocks;
        EXPECT_EQ(unpackHapFrame(c.frame.data(), c.frame.size(), 8, 4, blocks), c.format);
        if (c.blocks) {
            EXPECT_EQ(blocks, *c.blocks);
        }
    }
}

// A track whose stated picture size does not fit its frames: told from the frame's headers,
// before the stated size is allocated (a damaged file may state any size).
TEST(HapFrameTest, AFrameOfAnotherPictureSizeIsRefusedBeforeAllocating)
{
    const std::vector<uint8_t> dxt1(16, 0x55);  // the blocks of an 8 x 4 picture
    const struct {
        const char* name;
        std::vector<uint8_t> frame;
        int width, height;
        bool contradicts;
    } cases[] = {
        {"fits", section(0xAB, dxt1), 8, 4, false},
        {"stated far larger", section(0xAB, dxt1), 16384, 16384, true},
        {"snappy, stated smaller", section(0xBB, snappy(dxt1)), 4, 4, true},
        {"chunks, stated larger",
         section(0xCB, joined({section(0x01, joined({section(0x02, {0x0A}), section(0x03, le32({16}))})), dxt1})), 8, 8,
         true},
        {"unreadable headers", section(0xBB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 16384, 16384, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hapFrameContradictsSize(c.frame.data(), c.frame.size(), c.width, c.height), c.contradicts);
        std::vector<uint8_t> blocks;
        const HapTextureFormat format = unpackHapFrame(c.frame.data(), c.frame.size(), c.width, c.height, blocks);
        EXPECT_EQ(format == HapTextureFormat::None, c.contradicts || c.width > 8);
        if (format == HapTextureFormat::None) {
            EXPECT_EQ(blocks.capacity(), 0u);
        }
    }
}

// A one-second clip whose frames carry their index, with blue (and, for the alpha variant,
// alpha) ramps that tell a picture from its mirror image.
std::filesystem::path hapClip(const std::string& name, const std::vector<std::string>& options)
{
    std::vector<std::string> arguments = {
        "-f",   "lavfi",
        "-i",   "nullsrc=s=64x48:r=25:d=1",
        "-vf",  "format=rgba,geq=r='30+20*mod(N\\,10)':g='30+20*floor(N/10)':b='X+2*Y':a='255-Y*5'",
        "-c:v", "hap"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return test::mediaFixture(name, arguments);
}

// FFmpeg's decode of every frame of the clip, RGBA, first row at the top.
std::vector<uint8_t> referenceFrames(const std::filesystem::path& clip)
{
    const auto raw = test::mediaFixture(clip.filename().string() + ".rgba",
                                        {"-i", clip.string(), "-f", "rawvideo", "-pix_fmt", "rgba"});
    std::ifstream in(raw, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class HapVideoTest : public test::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        InitOpenGLInfo();
    }
};

TEST_F(HapVideoTest, FramesDrawnOnTheGPUMatchFFmpegsDecode)
{
    // FFmpeg's decoder and the GPU unpack the same blocks: DXT1 and DXT5 differ at most by the
    // rounding of the two interpolated colours of a block (one level). Scaled YCoCg adds the
    // colour conversion, which FFmpeg does in integers and the shader in floating point: one
    // level more.
    const struct {
        const char* name;
        std::filesystem::path clip;
        int tolerance;
        bool alpha;
    } cases[] = {
        {"Hap", hapClip("hap.mov", {"-format", "hap"}), 1, false},
        {"Hap Alpha", hapClip("hap-alpha.mov", {"-format", "hap_alpha"}), 1, true},
        {"Hap Q", hapClip("hap-q.mov", {"-format", "hap_q"}), 2, false},
        {"Hap Q in chunks", hapClip("hap-q-chunks.mov", {"-format", "hap_q", "-chunks", "4"}), 2, false},
        {"Hap, uncompressed", hapClip("hap-raw.mov", {"-format", "hap", "-compressor", "none"}), 1, false},
    };
    constexpr int kWidth = 64, kHeight = 48;
    constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 4;
    VideoSource::load();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.clip.empty());
        const auto reference = referenceFrames(c.clip);
        ASSERT_EQ(reference.size(), 25 * kFrameBytes);
        auto source = std::dynamic_pointer_cast<VideoSource>(
            MediaSource::mediaSourceWithFile(c.clip.string(), nullptr, {320, 240}, 20));
        ASSERT_TRUE(source);
        ASSERT_TRUE(waitUntil([&] { return source->isMediaAlmostReady(); }, 20.0));
        source->completeLoad();
        ASSERT_TRUE(source->isMediaReady());
        EXPECT_FALSE(source->hasWarning()) << source->warningString();
        EXPECT_TRUE(source->isThreaded());
        EXPECT_FALSE(source->supportsFrameBlending());
        for (int frame : {0, 13, 7, 24}) {
            SCOPED_TRACE(frame);
            ASSERT_TRUE(waitUntil([&] {
                source->setMediaTime(frame * 0.04, kTimeLogicAbsolute, 0.0, kTimeLogicAbsolute, 1.0);
                return source->prepareFrames(1) == 1;
            }));
            source->frameRing()->lockObject();
            const auto held = source->frameRing()->getFrame(frame + 1);
            source->frameRing()->unlockObject();
            ASSERT_TRUE(held);
            EXPECT_TRUE(isBlockFormat(held->pixelFormat())) << "the frame was decoded on the CPU";
            ASSERT_TRUE(source->bindFrame(0));
            GLint name = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &name);
            ASSERT_NE(name, 0);
            std::vector<uint8_t> drawn(kFrameBytes);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_UNSIGNED_BYTE, drawn.data());
            source->unbindFrame(0);
            int worst = 0;
            for (int y = 0; y < kHeight; ++y) {
                // The framebuffer's first row is the picture's bottom.
                const uint8_t* ours = drawn.data() + size_t(kHeight - 1 - y) * kWidth * 4;
                const uint8_t* theirs = reference.data() + frame * kFrameBytes + size_t(y) * kWidth * 4;
                for (int i = 0; i < kWidth * 4; ++i)
                    if (c.alpha || i % 4 != 3) worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
            }
            EXPECT_LE(worst, c.tolerance);
            if (!c.alpha) {
                for (int i = 3; i < int(kFrameBytes); i += 4)
                    ASSERT_EQ(drawn[i], 255) << "opaque variants draw opaque pictures";
            }
        }
        source->openGLDealloc();
        source->prepareForEject();
        source->mainThreadDealloc();
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A file whose track states another picture size than its frames hold (here rewritten in the
// sample description) does not open, as a damaged file, instead of loading silently into black.
TEST_F(HapVideoTest, ATrackWhoseStatedSizeDoesNotFitItsFramesWarns)
{
    const auto clip = hapClip("hap.mov", {"-format", "hap"});
    ASSERT_FALSE(clip.empty());
    std::ifstream in(clip, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    const size_t entry = bytes.find("Hap1");
    ASSERT_NE(entry, std::string::npos);
    // The visual sample entry's width and height, big-endian, 24 bytes after its format.
    const size_t width = entry + 4 + 24;
    ASSERT_EQ(uint8_t(bytes[width]) << 8 | uint8_t(bytes[width + 1]), 64);
    bytes[width] = 0x01;  // 320 x 48
    bytes[width + 1] = 0x40;
    const auto damaged = test::TempHome::path() / "stated-size.mov";
    std::ofstream(damaged, std::ios::binary) << bytes;

    VideoSource::load();
    auto source = std::dynamic_pointer_cast<VideoSource>(
        MediaSource::mediaSourceWithFile(damaged.string(), nullptr, {320, 240}, 20));
    ASSERT_TRUE(source);
    ASSERT_TRUE(waitUntil([&] { return source->isMediaAlmostReady(); }, 20.0));
    EXPECT_EQ(source->openFailure(), "the file is truncated or damaged");
    EXPECT_TRUE(source->hasWarning());
    EXPECT_EQ(source->warningString().rfind("Error: ", 0), 0u) << source->warningString();
    source->openGLDealloc();
    source->prepareForEject();
    source->mainThreadDealloc();
}

}  // namespace
}  // namespace prasket
