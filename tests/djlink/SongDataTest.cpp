// Song texts and media paths: the cut after a known media extension, the path repair against
// a deck's previous path, and which of them each DJ-software kind and version gets.
#include <gtest/gtest.h>

#include <filesystem>

#include "djlink/MediaPathText.h"
#include "djlink/PlatraExternalControl.h"
#include "support/PlatraSimulator.h"
#include "support/TempHome.h"

namespace prasket::djlink {
namespace {

using test::PlatraSimulator;

// Each expected length is a count of UTF-16 units, not bytes, from the start of the text to the
// end of the cut. In "/v/a.mpeg.old" the match ends after 9 units and ".old" falls away. A text
// with no match keeps its full length, as "clip.dv" does with 7.
TEST(MediaPathText, TextsAreCutAfterTheFirstKnownExtension)
{
    struct Case {
        std::u16string text;
        size_t length;
    };
    const Case cases[] = {
        {u"Intro.mp3 Remix", 9},
        {u"/v/clip.MOVab", 11},  // upper case counts
        {u"/v/a.mpeg.old", 9},
        {u"clip.dv", 7},  // two-character extensions are not known
        {u"/music/song.flac", 16},
        {u"a.mp3", 5},  // index 5 is too short to be tested, so the end
        {u"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mediaPathLength(c.text), c.length) << toUtf8(c.text);
}

TEST(MediaPathText, PathRepairCutsWhatTheDJSoftwareLeftBehind)
{
    // `previous` goes through the cache first and `text` second; `answer` and `logLine` belong to
    // the second call alone.
    struct Case {
        const char* what;
        std::u16string previous, text, answer;
        const char* logLine;  // null: nothing logged
    };
    // The number in a log line is the cut position, which may lie past the end. In
    // "/x/clip.mp4.ab" the last full stop is at index 11, so the cut would be at 11 + 4 = 15, but
    // the text has 14 units and comes back whole. In "/a.b/cdYf.mkv" the first difference is at
    // index 7, five after the full stop at index 2, so 7 units stay.
    const Case cases[] = {
        {"another length: three characters after the last full stop", u"/x/long/previous.mov", u"/video/a.mkvx",
         u"/video/a.mkv", "Adjusted Path (video . case) (12): /video/a.mkvx"},
        {"the same length, differing just after a 4-character extension", u"/v/clip.mpegX", u"/v/clip.mpegY",
         u"/v/clip.mpeg", "Adjusted Path (video == case) (12): /v/clip.mpeg"},
        {"the same length, differing five after a full stop inside the path", u"/a.b/cdXf.mkv", u"/a.b/cdYf.mkv",
         u"/a.b/cd", "Adjusted Path (video == case) (7): /a.b/cdYf.mkv"},
        {"a full stop just after the cut: never more than the text", u"/previous.mov", u"/x/clip.mp4.ab",
         u"/x/clip.mp4.ab", "Adjusted Path (video . case) (15): /x/clip.mp4"},
        {"the same path again", u"/v/clip.mov", u"/v/clip.mov", u"/v/clip.mov", nullptr},
        {"another length with the extension at the end", u"/v/x.mov", u"/v/longer.mov", u"/v/longer.mov", nullptr},
    };
    for (const Case& c : cases) {
        // A fresh cache for each case keeps one case's path from becoming the next one's previous
        // path.
        PathCache cache{};
        // Called only to fill the cache, so its result is dropped.
        cachedWorkaroundString(c.previous, &cache, "video");
        const RepairedPath repaired = cachedWorkaroundString(c.text, &cache, "video");
        EXPECT_EQ(toUtf8(repaired.path), toUtf8(c.answer)) << c.what;
        EXPECT_EQ(repaired.logLine.value_or(""), c.logLine ? c.logLine : "") << c.what;
    }
    // Without a cache there is nothing to compare: only the cut.
    EXPECT_EQ(toUtf8(cachedWorkaroundString(u"Intro.mp3 x", nullptr, "audio").path), "Intro.mp3");
}

// The text is one repeated letter without a full stop, so no cut can apply. The second call
// compares it with whatever the cache kept of the first and must still return all 9000 units.
TEST(MediaPathText, TheCacheStaysTerminatedWhateverTheLength)
{
    PathCache cache{};
    const std::u16string longest(9000, u'p');
    cachedWorkaroundString(longest, &cache, "audio");
    EXPECT_EQ(cache.back(), u'\0');
    EXPECT_EQ(cachedWorkaroundString(longest, &cache, "audio").path.size(), longest.size());
}

TEST(SongData, EachLayoutAnswersItsOwnPaths)
{
    const auto folder = PlatraSimulator::keyFolder();
    const PlatraLinkSettings settings = PlatraSimulator::linkSettings();
    struct Case {
        bool dj;
        const char* version;
        bool older;
        const char *video, *audio;
    };
    // All cases send the same two paths, each with a stray "ab" after its extension, so an
    // expected path that still ends in "ab" is one passed on unrepaired.
    const Case cases[] = {
        {false, "2.3", true, "/v/clip.mov", ""},  // the older layout has no audio path
        {false, "2.4", false, "/v/clip.mov", "/m/song.mp3"},
        {false, "2.5", false, "/v/clip.movab", "/m/song.mp3"},
        {true, "1.7", false, "/v/clip.movab", "/m/song.mp3ab"},
        {true, "1.2", false, "/v/clip.movab", "/m/song.mp3"},  // before 1.7 the audio path is repaired
    };
    // Gives each newer-layout peer a key file name of its own; the older layout has one fixed
    // name.
    int keys = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dj ? "DJ " : "Live ") + c.version);
        PlatraSimulator peer(c.older, c.dj ? settings.platraDJIdentifier : settings.platraLiveIdentifier, c.version,
                             c.older ? folder / "pll_sharing" : folder / ("pllv_shar" + std::to_string(++keys)));
        peer.start();
        ASSERT_EQ(peer.send("song 1 name Intro.mp3 Remix"), "ok");
        ASSERT_EQ(peer.send("song 1 artist Ann Ärtist"), "ok");
        ASSERT_EQ(peer.send("song 1 video /v/clip.movab"), "ok");
        ASSERT_EQ(peer.send("song 1 audio /m/song.mp3ab"), "ok");
        ASSERT_EQ(peer.send("load 1"), "ok");
        // Made after the song is loaded, so the link reads what the peer had already published.
        // Declared after the peer, it is also destroyed before it.
        PlatraExternalControl link(settings);
        ASSERT_TRUE(link.connect());
        EXPECT_EQ(link.numberOfSongsLoaded(1), 1);
        // Unlike the paths, the name is cut in every case, whatever the application or version.
        EXPECT_EQ(link.getSongName(1), "Intro.mp3");
        EXPECT_EQ(link.getSongArtist(1), "Ann Ärtist");
        EXPECT_EQ(link.getVideoPath(1), c.video);
        EXPECT_EQ(link.getAudioPath(1), c.audio);
        // Indexes without a song, even a negative one, answer with empty text.
        EXPECT_EQ(link.getSongName(2), "");
        EXPECT_EQ(link.getVideoPath(-1), "");
    }
}

}  // namespace
}  // namespace prasket::djlink
