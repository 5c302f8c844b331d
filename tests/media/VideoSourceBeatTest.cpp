// A movie's own beat: the DJ software's atoms inside it, or its per-track metadata file when
// that is newer than the movie, replace the constant tempo of the frame.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/BeatPayload.h"
#include "core/MountTable.h"
#include "core/TrackMetadataXML.h"
#include "media/VideoFixtures.h"
#include "media/VideoSource.h"
#include "support/GLTestUtils.h"
#include "support/BeatPayloadBytes.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

namespace fs = std::filesystem;
using test::atom;
using test::putFloat;
using test::putWord;

// A copy of an ffmpeg clip with a raw beat-grid atom: one marker at 0.5 s, then 150 BPM.
fs::path clipWithGrid(const std::string& name)
{
    const fs::path movie = test::TempHome::path() / name;
    fs::copy_file(test::shortGopH264(), movie);
    const auto& header = beatpayload::header(beatpayload::Kind::BeatGrid);
    std::vector<uint8_t> grid(header.begin(), header.end());
    putWord(grid, 1);
    putFloat(grid, 0.5f);
    putFloat(grid, 150.0f);
    const auto raw = atom("----", atom("data", atom("grid", grid)));
    std::ofstream(movie, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    return movie;
}

std::shared_ptr<VideoSource> loaded(const fs::path& path)
{
    VideoSource::load();
    auto source = std::dynamic_pointer_cast<VideoSource>(
        MediaSource::mediaSourceWithFile(path.string(), nullptr, {320, 240}, 20));
    if (!source || !test::waitUntil([&] { return source->isMediaAlmostReady(); }, 20.0)) return nullptr;
    source->completeLoad();
    return source;
}

TEST(VideoSourceBeat, TheMoviesAtomsGiveItsBeat)
{
    const auto source = loaded(clipWithGrid("grid.mp4"));
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->beatGrid()->isValid());
    EXPECT_DOUBLE_EQ(source->bpm(), 150.0);
    // Media time 0 lies half a second before the marker: -1.25 beats at 150 BPM, whatever the
    // frame's tempo.
    EXPECT_FLOAT_EQ(source->beat(90.0f), -1.25f);
    source->prepareForEject();
}

TEST(VideoSourceBeat, ANewerMetadataFileWinsOverTheAtoms)
{
    const fs::path movie = clipWithGrid("withxml.mp4");
    const char* home = std::getenv("HOME");
    const auto xml = metadataXMLPathForMediaPath(movie.string(), readMountTable(), home ? home : "");
    ASSERT_TRUE(xml);
    fs::create_directories(fs::path(*xml).parent_path());
    std::ofstream(*xml) << "<PLLMetadata><BeatGrid><BeatGridMarker><Position>1.0</Position><BPM>100</BPM>"
                           "</BeatGridMarker></BeatGrid></PLLMetadata>";
    fs::last_write_time(*xml, fs::last_write_time(movie) + std::chrono::seconds(5));
    const auto source = loaded(movie);
    fs::remove(*xml);
    ASSERT_TRUE(source);
    EXPECT_DOUBLE_EQ(source->bpm(), 100.0);
    EXPECT_NEAR(source->beat(90.0f), -100.0f / 60.0f, 1e-5);
    source->prepareForEject();
}

TEST(VideoSourceBeat, WithoutBeatInformationTheFramesTempoCounts)
{
    const fs::path movie = test::TempHome::path() / "plain.mp4";
    fs::copy_file(test::shortGopH264(), movie);
    const auto source = loaded(movie);
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->beatGrid()->isValid());
    EXPECT_FALSE(source->bpmGrid()->isValid());
    EXPECT_DOUBLE_EQ(source->bpm(), 120.0);
    EXPECT_FLOAT_EQ(source->beat(90.0f), 0.0f);  // media time 0 at any tempo
    source->prepareForEject();
}

}  // namespace
}  // namespace prasket
