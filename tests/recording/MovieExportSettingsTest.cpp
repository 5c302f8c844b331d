// The movie time base of each frame rate and the sibling sound file the export reads.
#include <gtest/gtest.h>

#include "recording/MovieExporter.h"

namespace prasket {
namespace {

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

TEST(MovieExportSettings, PresetsDescribeTheirEncodes)
{
    EXPECT_EQ(exportPresets().size(), 10u);
    const ExportPreset* slow = exportPreset(8);
    ASSERT_NE(slow, nullptr);
    EXPECT_STREQ(slow->resourceName, "H264_HQ_MP_2997");
    EXPECT_EQ(slow->settings.passes, 2);
    EXPECT_DOUBLE_EQ(slow->settings.framesPerSecond, 29.97);
    EXPECT_EQ(exportPresetDescription(0), "Video: Custom\nAudio: Custom");
    EXPECT_EQ(exportPresetDescription(11), "Video: Custom\nAudio: Custom");
}

}  // namespace
}  // namespace prasket
