// The movie time base of each frame rate and the sibling sound file the export reads.
#include <gtest/gtest.h>

#include "recording/ExportProgress.h"
#include "recording/MovieExporter.h"

namespace prasket {
namespace {

// Rates close to 29.97 snap to it and count in 1/2997 s, as 59.94 does; the others count in 1/600
// s, and 0 falls back to 30. Units per frame are rounded up to a whole number: 600 / 25 is exactly
// 24, but 600 / 29.95 is about 20.03 and becomes 21.
TEST(MovieExportSettings, FrameRatesMapOntoTheirMovieTimeBase)
{
    struct Case {
        double framesPerSecond;
        double exported;
        int32_t timeScale;
        int64_t unitsPerFrame;
    } cases[] = {
        {29.97, 29.97, 2997, 100}, {29.9695, 29.97, 2997, 100}, {59.94, 59.94, 2997, 50}, {25.0, 25.0, 600, 24},
        {30.0, 30.0, 600, 20},     {0.0, 30.0, 600, 20},        {24.0, 24.0, 600, 25},    {29.95, 29.95, 600, 21},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.framesPerSecond);
        const ExportTimeBase base = exportTimeBase(entry.framesPerSecond);
        EXPECT_DOUBLE_EQ(base.framesPerSecond, entry.exported);
        EXPECT_EQ(base.timeScale, entry.timeScale);
        EXPECT_EQ(base.unitsPerFrame, entry.unitsPerFrame);
    }
}

// With no recorded extension the version decides: 101 means m4a and 104 means wav. An unusable
// extension is treated just like an empty one, so the path stays beside the recording.
TEST(MovieExportSettings, TheSoundFileIsTheRecordingsOwnSibling)
{
    struct Case {
        const char* recorded;
        uint32_t version;
        const char* path;
    } cases[] = {
        {"wav", 104, "/shows/a.PrasketPerformance.wav"},
        {"m4a", 104, "/shows/a.PrasketPerformance.m4a"},
        {"", 101, "/shows/a.PrasketPerformance.m4a"},
        {"", 104, "/shows/a.PrasketPerformance.wav"},
        // Text from the file that would lead elsewhere is not used.
        {"wav/../../../../etc/passwd", 104, "/shows/a.PrasketPerformance.wav"},
        {"/../x.m4a", 101, "/shows/a.PrasketPerformance.m4a"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.recorded);
        EXPECT_EQ(exportAudioPath("/shows/a.PrasketPerformance", entry.recorded, entry.version), entry.path);
    }
}

// Presets are numbered from 1 to 10; the numbers just outside, 0 and 11, are described as custom.
TEST(MovieExportSettings, PresetsDescribeTheirEncodes)
{
    EXPECT_EQ(exportPresets().size(), 10u);
    const ExportPreset* slow = exportPreset(8);
    ASSERT_NE(slow, nullptr);
    EXPECT_STREQ(slow->resourceName, "H264_HQ_MP_2997");
    EXPECT_EQ(slow->settings.passes, 2);
    EXPECT_DOUBLE_EQ(slow->settings.framesPerSecond, 29.97);
    EXPECT_STREQ(exportPreset(1)->title, "Medium Quality, Fast encode, 25 FPS");
    EXPECT_EQ(exportPresetDescription(10),
              "Video: H.264, Best Quality, Multi-pass, 29.97 FPS, Keyframes every 30 "
              "frames\nAudio: AAC 320 kbps");
    EXPECT_EQ(exportPreset(3)->settings.audioBitRate, 256000);
    EXPECT_EQ(exportPresetDescription(0), "Video: Custom\nAudio: Custom");
    EXPECT_EQ(exportPresetDescription(11), "Video: Custom\nAudio: Custom");
}

TEST(MovieExportSettings, ElapsedTimeReadsAsHoursMinutesSeconds)
{
    // Fractions of a second are cut off, not rounded, so 59.99 still reads 59. The last case
    // carries through every field: 11045 = 3 * 3600 + 4 * 60 + 5.
    const std::pair<double, const char*> cases[] = {
        {0.0, "00:00:00"}, {59.99, "00:00:59"}, {61.5, "00:01:01"}, {3600.0, "01:00:00"}, {11045.0, "03:04:05"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(stringFromSeconds(seconds), text) << seconds;
}

TEST(MovieExportSettings, FrameRateCountsTheLastFramesOfTenSeconds)
{
    ExportFrameRate rate;
    // A rate needs an interval, so neither an empty ring nor a single mark gives anything but 0.
    EXPECT_EQ(rate.calculateFPS(), 0.0f);
    rate.markFPSTime(100.0);
    EXPECT_EQ(rate.calculateFPS(), 0.0f);
    for (int frame = 1; frame <= 100; ++frame)  // 25 frames a second, more than the ring holds
        rate.markFPSTime(100.0 + frame * 0.04);
    EXPECT_NEAR(rate.calculateFPS(), 25.0f, 0.01f);

    // One frame every 3 s: only the intervals that fit into 10 s count.
    rate.resetFPSTimes();
    // The marks fall at 0, 3, 6, 9, 12 and 15 s. Going back from 15, three intervals reach 6 and
    // span 9 s; a fourth would make 12 s, so the rate is 3 / 9. The reset before this matters
    // because the earlier marks lie past 100 s, later than these.
    for (int frame = 0; frame < 6; ++frame)
        rate.markFPSTime(frame * 3.0);
    EXPECT_NEAR(rate.calculateFPS(), 3.0f / 9.0f, 1e-4f);
}

}  // namespace
}  // namespace prasket
