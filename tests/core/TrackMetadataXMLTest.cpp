/*
 * Covers the way from a media file to its beat data: mount table text tells which volume a path
 * lies on, the volume decides where the metadata XML belongs, and the XML fills a BeatGrid and a
 * BPMGrid. The path tests use literal mount lines and so do not depend on the machine's disks,
 * while the reading tests write their documents beneath TempHome. The parameterized cases also
 * state what the grids hold when reading fails or stops early.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/BeatGrid.h"
#include "core/MountTable.h"
#include "core/TrackMetadataXML.h"
#include "support/CommaDecimalLocale.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

namespace fs = std::filesystem;

TEST(MountTable, ParsesTheKernelsLinesAndFindsTheVolumeOfAPath)
{
    // The number of optional fields before the lone dash varies (one, none and two in the first
    // three lines), so type and source have to be found from the dash. The kernel writes a space
    // in a mount point as \040. The broken line is dropped without ending the parse, which leaves
    // four entries.
    const auto table = parseMountInfo(
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "23 22 0:5 / /proc rw - proc proc rw\n"
        "41 22 8:17 / /media/My\\040Gig rw shared:7 master:2 - vfat /dev/sdb1 rw\n"
        "broken line\n"
        "42 22 8:18 / /media/My rw - vfat /dev/sdc1 rw\n");
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[2].mountPoint, "/media/My Gig");
    EXPECT_EQ(table[2].source, "/dev/sdb1");
    EXPECT_TRUE(isLocalVolume(table[0]));
    EXPECT_FALSE(isLocalVolume(table[1]));
    // The longest mount point that ends at a path separator wins. "/media/Mystery" starts with the
    // letters of "/media/My" but does not lie beneath it, so it falls back to the root.
    EXPECT_EQ(mountPointForPath(table, "/media/My Gig/Video/clip.mov"), "/media/My Gig");
    EXPECT_EQ(mountPointForPath(table, "/media/My/clip.mov"), "/media/My");
    EXPECT_EQ(mountPointForPath(table, "/media/Mystery/clip.mov"), "/");
    // With no entries there is no root to fall back to, so the answer is none and not "/".
    EXPECT_EQ(mountPointForPath({}, "/a"), std::nullopt);
}

TEST(TrackMetadataXML, TheSameMovieOnTheRootAndOnAnotherVolume)
{
    const auto table = parseMountInfo(
        "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "41 22 8:17 / /media/Gig rw - vfat /dev/sdb1 rw\n");
    // On the root volume the whole media path is repeated beneath the home's Music folder. On
    // another volume the file stays on that volume and the mount point is cut from the repeated
    // path: "/media/Gig/Video" becomes "Video".
    EXPECT_EQ(metadataXMLPathForMediaPath("/home/a/Movies/clip.mov", table, "/home/a"),
              "/home/a/Music/_Platra_/Metadata/home/a/Movies/clip.mov.xml");
    EXPECT_EQ(metadataXMLPathForMediaPath("/media/Gig/Video/clip.mov", table, "/home/a"),
              "/media/Gig/_Platra_/Metadata/Video/clip.mov.xml");
    EXPECT_EQ(metadataXMLPathForMediaPath("clip.mov", table, "/home/a"), std::nullopt);
}

TEST(TrackMetadataXML, DecimalsReadTheSameUnderACommaDecimalLocale)
{
    test::CommaDecimalLocale locale;
    ASSERT_TRUE(locale.active());
    // strtod stopping at the point proves that the locale is in force; without this the test could
    // pass under a locale that changes nothing.
    ASSERT_EQ(std::strtod("16.5", nullptr), 16.0) << "the locale did not change how numbers read";
    const fs::path file = test::TempHome::path() / "comma.mov.xml";
    std::ofstream(file) << "<PLLMetadata><BPM>123.5</BPM><BeatGrid><BeatGridMarker><Position>0.5</Position>"
                           "<BeatsTillNextMarker>32</BeatsTillNextMarker></BeatGridMarker><BeatGridMarker>"
                           "<Position>16.5</Position><BPM>120</BPM></BeatGridMarker></BeatGrid></PLLMetadata>";
    BeatGrid grid;
    BPMGrid tempo;
    ASSERT_TRUE(readBeatGridMetadataXML(file.string(), grid, tempo));
    // A reader that followed the locale would stop at each point and give 0, 16 and 123.
    EXPECT_FLOAT_EQ(grid.position(0), 0.5f);
    EXPECT_FLOAT_EQ(grid.position(1), 16.5f);
    EXPECT_FLOAT_EQ(tempo.bpm(), 123.5f);
}

// Each marker pairs its position in seconds with the beats since the marker before it, so the
// first has 0 and a BeatsTillNextMarker of 32 appears at the second. A null document means that
// the file does not exist.
struct XMLCase {
    const char* name;
    const char* document;
    bool gridValid;
    std::vector<std::pair<float, uint32_t>> markers;
    bool tempoValid;
    float tempo;
    float firstBeat;
};

class TrackMetadataXMLRead : public ::testing::TestWithParam<XMLCase> {};

TEST_P(TrackMetadataXMLRead, FillsTheGridsAsTheDocumentSays)
{
    const XMLCase& c = GetParam();
    const fs::path file = test::TempHome::path() / "clip.mov.xml";
    if (c.document) std::ofstream(file) << c.document;
    BeatGrid grid;
    BPMGrid tempo;
    // The return value follows the beat grid alone: a document with only cues returns false
    // although its tempo grid is valid.
    EXPECT_EQ(readBeatGridMetadataXML(c.document ? file.string() : (test::TempHome::path() / "none.xml").string(), grid,
                                      tempo),
              c.gridValid);
    EXPECT_EQ(grid.isValid(), c.gridValid);
    // This must end the test on a mismatch, because the loop below indexes the grid by the
    // expected count.
    ASSERT_EQ(grid.count(), c.markers.size());
    for (unsigned i = 0; i < c.markers.size(); ++i) {
        EXPECT_FLOAT_EQ(grid.position(i), c.markers[i].first);
        EXPECT_EQ(grid.beats(i), c.markers[i].second);
    }
    EXPECT_EQ(tempo.isValid(), c.tempoValid);
    EXPECT_FLOAT_EQ(tempo.bpm(), c.tempo);
    EXPECT_FLOAT_EQ(tempo.firstBeat(), c.firstBeat);
}

// Cue positions are milliseconds, unlike those of the grid: of 5000, 1200 and 3000 the earliest
// makes the first beat 1.2 s. A marker without a time ends the reading, so the 98 BPM after it is
// not taken, yet the marker before it stays in the invalid grid.
INSTANTIATE_TEST_SUITE_P(
    Documents, TrackMetadataXMLRead,
    ::testing::Values(
        XMLCase{"grid, tempo and cues",
                "<PLLMetadata><BPM>120</BPM><Markers><Marker><Position>5000</Position></Marker>"
                "<Marker><Position>1200</Position></Marker><Marker><Position>3000</Position></Marker></Markers>"
                "<BeatGrid><BeatGridMarker><Position>0.5</Position><BeatsTillNextMarker>32</BeatsTillNextMarker>"
                "</BeatGridMarker><BeatGridMarker><Position>16.5</Position><BPM>120</BPM></BeatGridMarker></BeatGrid>"
                "</PLLMetadata>",
                true,
                {{0.5f, 0}, {16.5f, 32}},
                true,
                120.0f,
                1.2f},
        XMLCase{"a cue at zero is no first beat",
                "<PLLMetadata><Markers><Marker><Position>0</Position></Marker></Markers></PLLMetadata>",
                false,
                {},
                true,
                120.0f,
                0.0f},
        XMLCase{"a marker without a time stops the reading",
                "<PLLMetadata><BeatGrid><BeatGridMarker><Position>1</Position><BeatsTillNextMarker>4"
                "</BeatsTillNextMarker></BeatGridMarker><BeatGridMarker><BPM>120</BPM></BeatGridMarker></BeatGrid>"
                "<BPM>98</BPM></PLLMetadata>",
                false,
                {{1.0f, 0}},
                false,
                120.0f,
                0.0f},
        XMLCase{"another root element", "<Other><BPM>98</BPM></Other>", false, {}, true, 120.0f, 0.0f},
        XMLCase{"malformed", "<PLLMetadata><BPM>98</BP", false, {}, true, 120.0f, 0.0f},
        XMLCase{"missing file", nullptr, false, {}, true, 120.0f, 0.0f}),
    [](const auto& info) {
        // GoogleTest refuses spaces and commas in these names, so "missing file" becomes
        // "missing_file". Two cases must not become equal this way, since the names have to be
        // unique.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

}  // namespace
}  // namespace prasket
