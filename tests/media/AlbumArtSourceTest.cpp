// Album-art sources on audio files tagged by mutagen: the cover of an mp3's ID3v2 tag and of an
// m4a's iTunes item is shown at its own pixel size, files without one draw nothing.
#include <gtest/gtest.h>

#include "media/AlbumArtSource.h"
#include "media/VideoFixtures.h"
#include "render/OpenGLInfo.h"
#include "support/GLTestUtils.h"
#include "support/MediaFixtures.h"

namespace prasket {
namespace {

// A copy of an audio fixture with the cover put in its tag by mutagen (Debian's python3-mutagen,
// so the system interpreter).
std::filesystem::path taggedCopy(const std::filesystem::path& audio, const std::filesystem::path& cover,
                                 const std::string& name)
{
    // A finished copy is reused by name alone, without looking at its cover, so a different cover
    // needs a different name.
    const auto target = audio.parent_path() / name;
    if (std::filesystem::exists(target)) return target;
    // The process id keeps test processes running at the same time from writing to one file. The
    // name goes last to keep its suffix, for example .tmp-4242-tone-cover.mp3, because the script
    // chooses the tag format by it.
    const auto temporary = audio.parent_path() / (".tmp-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::copy_file(audio, temporary, std::filesystem::copy_options::overwrite_existing);
    // With -c, sys.argv[0] is "-c" itself, so the file to tag is argument 1 and the cover is
    // argument 2.
    const std::string script = R"(
import sys
from mutagen.id3 import ID3, APIC
from mutagen.mp4 import MP4, MP4Cover
target, cover = sys.argv[1], open(sys.argv[2], 'rb').read()
if target.endswith('.mp3'):
    tags = ID3()
    tags.add(APIC(encoding=3, mime='image/png', type=3, desc='Cover', data=cover))
    tags.save(target)
else:
    song = MP4(target)
    song['covr'] = [MP4Cover(cover, imageformat=MP4Cover.FORMAT_PNG)]
    song.save()
)";
    // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
    // here and the empty path tells the caller to stop.
    if (test::runProgram({"/usr/bin/python3", "-c", script, temporary.string(), cover.string()}) != 0) {
        ADD_FAILURE() << "mutagen could not tag " << name;
        return {};
    }
    // Renaming within one folder is atomic, so another process finds either no target or a fully
    // tagged one, never a half-written file.
    std::filesystem::rename(temporary, target);
    return target;
}

class AlbumArtSourceTest : public test::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        InitOpenGLInfo();
        // Both kinds are loaded before a test asks MediaSource for a source, as the tests give it
        // a path and name no class.
        AlbumArtMP3Source::load();
        AlbumArtM4ASource::load();
    }
    // Loads as a deck does: polls until almost ready, completes, checks ready.
    std::shared_ptr<MediaSource> loaded(const std::filesystem::path& path)
    {
        // Returns null when no source is made, when the wait runs out, or when completing the load
        // does not make it ready. The 320 by 240 passed here differs from the sizes the tests
        // expect, so a source that merely echoed it would fail.
        auto source = MediaSource::mediaSourceWithFile(path.string(), nullptr, {320, 240}, 20);
        if (!source || !test::waitUntil([&] { return source->isMediaAlmostReady(); })) return nullptr;
        source->completeLoad();
        return source->isMediaReady() ? source : nullptr;
    }
};

TEST_F(AlbumArtSourceTest, CoverOfTheTagIsShownAtItsPixelSize)
{
    // The three channels differ, so swapped red and blue would show up. Colour type 2 is RGB
    // without alpha, so the 255 expected in the texel is filled in on loading.
    const auto cover =
        test::imageFixture("cover-500.png", {"-size", "500x500", "xc:rgb(30,160,90)", "-define", "png:color-type=2"});
    const auto mp3 = test::mediaFixture("tone.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"});
    const auto m4a = test::mediaFixture("tone.m4a", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"});
    for (const auto& path : {taggedCopy(mp3, cover, "tone-cover.mp3"), taggedCopy(m4a, cover, "tone-cover.m4a")}) {
        ASSERT_FALSE(path.empty());
        EXPECT_TRUE(MediaSource::isAudioOnlyFile(path.string()));
        auto source = loaded(path);
        ASSERT_TRUE(source) << path;
        EXPECT_EQ(source->size().width, 500) << path;
        EXPECT_EQ(source->size().height, 500) << path;
        EXPECT_EQ(source->prepareFrames(1), 1u) << path;
        ASSERT_TRUE(source->bindFrame(0));
        // glGetTexImage writes the whole bound texture, so the buffer needs 4 bytes for each of
        // the 500 by 500 texels, and the read must stay between bindFrame and unbindFrame. The
        // cover is one flat colour, so checking the first texel is enough.
        std::vector<uint8_t> texels(500 * 500 * 4);
        glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        source->unbindFrame(0);
        EXPECT_EQ((std::vector<uint8_t>(texels.begin(), texels.begin() + 4)), (std::vector<uint8_t>{30, 160, 90, 255}));
        EXPECT_TRUE(MediaSource::previewImageForFile(path.string())) << path;
        source->openGLDealloc();
    }
}

TEST_F(AlbumArtSourceTest, AudioWithoutCoverIsReadyAndDrawsNothing)
{
    const auto mp3 = test::mediaFixture("tone.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"});
    const auto m4a = test::mediaFixture("tone.m4a", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"});
    // A file that does not exist is treated like one without a cover: the source still becomes
    // ready, at 128 by 128, but has no frame to prepare or bind.
    for (const auto& path : {mp3, m4a, std::filesystem::path("/nonexistent/song.mp3")}) {
        auto source = loaded(path);
        ASSERT_TRUE(source) << path;
        EXPECT_EQ(source->size().width, 128) << path;
        EXPECT_EQ(source->size().height, 128) << path;
        EXPECT_EQ(source->prepareFrames(1), 0u) << path;
        EXPECT_FALSE(source->bindFrame(0)) << path;
        EXPECT_FALSE(MediaSource::previewImageForFile(path.string())) << path;
    }
}

TEST_F(AlbumArtSourceTest, SourceLetGoWhileItsTagIsReadIsFreedSafely)
{
    const auto cover =
        test::imageFixture("cover-500.png", {"-size", "500x500", "xc:rgb(30,160,90)", "-define", "png:color-type=2"});
    const auto mp3 = taggedCopy(test::mediaFixture("tone.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"}),
                                cover, "tone-cover.mp3");
    // Nothing waits for the tag to be read, so each source may be dropped at a different point of
    // the reading, and fifty rounds vary that moment. There is no expectation to check: the test
    // passes if the process survives.
    for (int i = 0; i < 50; ++i) {
        auto source = MediaSource::mediaSourceWithFile(mp3.string(), nullptr, {320, 240}, 20);
        source->openGLDealloc();
        source->prepareForEject();
    }
}

}  // namespace
}  // namespace prasket
