// Malformed and foreign segments: whatever the peer publishes, the link reads only inside the
// segment and inside each record, cuts texts, and refuses segments and key files that are not
// the current user's. Run under AddressSanitizer, a read out of bounds fails the test.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <filesystem>

#include "SegmentBuilder.h"
#include "djlink/PlatraExternalControl.h"
#include "djlink/SegmentWalker.h"
#include "support/PlatraSimulator.h"
#include "support/TempHome.h"

namespace prasket::djlink {
namespace {

using namespace platra_sim;
using test::PlatraSimulator;

// Asks every query the program asks, for every deck, fader, bin and slot, in and out of range.
size_t askEverything(PlatraExternalControl& link)
{
    size_t longestText = 0;
    link.connectionLevel();
    link.controllerDescription();
    for (int deck = -1; deck <= 2; ++deck) {
        link.songPosition(deck), link.songLength(deck), link.songVelocity(deck), link.outputLevel(deck);
        link.BPM(deck), link.numberOfSongsLoaded(deck);
        for (unsigned bin = 0; bin <= 8; ++bin)
            link.FFTBin(bin, deck);
        for (unsigned fader = 0; fader <= 8; ++fader) {
            link.numberOfSupportedControlInputs(fader);
            link.faderValue(deck, fader);
        }
        for (const std::string& text : {link.getSongName(deck), link.getSongArtist(deck), link.getSongAlbum(deck),
                                        link.getSongGenre(deck), link.getVideoPath(deck), link.getAudioPath(deck)})
            longestText = std::max(longestText, text.size());
    }
    return longestText;
}

class HostilePeerTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder = PlatraSimulator::keyFolder();
        settings = PlatraSimulator::linkSettings();
    }

    // A running DJ application (older: Platra Live 2.3, else Platra DJ) whose own segment is
    // keyed elsewhere, so that the link attaches the segment the test publishes.
    void runApplication(bool older)
    {
        const std::string identifier = older ? settings.platraLiveIdentifier : settings.platraDJIdentifier;
        application = std::make_unique<PlatraSimulator>(false, identifier, older ? "2.3" : "1.0", folder / "elsewhere");
        application->start();
    }

    std::filesystem::path folder;
    PlatraLinkSettings settings;
    std::unique_ptr<PlatraSimulator> application;
};

TEST_F(HostilePeerTest, MalformedSegmentsAreReadSafely)
{
    const Words deckA = group(256, 0, {record(275, doubleValue(5.0)), record(304, textValue("Name", 8))});
    struct Case {
        const char* what;
        bool older;
        Words words;
        size_t bytes;  // 0: the words' own size
        bool expectPosition;
    };
    const Case cases[] = {
        {"newer: a deck group whose size runs far past the segment", false,
         segment(kPlatraMark, {recordWithSize(256, 1 << 30, {0, 275, 4, 0, 0})}), 0, false},
        {"newer: a name text without terminator at the segment's end", false,
         segment(kPlatraMark, {group(256, 0, {record(275, doubleValue(5.0)), recordWithSize(304, 1 << 20, {})}),
                               unterminatedText(u'a', 64)}),
         0, true},
        {"newer: a text far longer than any path", false,
         segment(kPlatraMark, {group(256, 0, {record(304, unterminatedText(u'b', 20000))})}), 0, false},
        {"newer: values shorter than their types", false,
         segment(kPlatraMark, {group(256, 0,
                                     {record(275, {1}), record(82, {}),
                                      group(512, 0, {record(528, {7}), record(531, {1, 2, 3})})})}),
         0, false},
        {"newer: a sub-group past its group and the segment", false,
         segment(kPlatraMark, {group(256, 0, {recordWithSize(512, 5000, {0, 528, 4})})}), 0, false},
        {"newer: negative and zero sizes", false, segment(kPlatraMark, {recordWithSize(256, -3, {0}), deckA}), 0,
         false},
        {"newer: a segment of one word", false, Words{0}, 4, false},
        {"newer: a well-formed deck after junk", false, segment(kPlatraMark, {record(7, {1, 2}), deckA}), 0, true},
        {"older: a length word far past the 4000 bytes", true,
         segment(kPlatraMark, {group(256, 1, {record(259, doubleValue(5.0)), recordWithSize(304, 100000, {})})},
                 1 << 28),
         kOlderSegmentBytes, true},
        {"older: a deck group without its number", true, segment(kPlatraMark, {recordWithSize(256, 2, {})}),
         kOlderSegmentBytes, false},
        {"older: a wrong layout mark", true, segment(1234, {group(256, 1, {record(259, doubleValue(5.0))})}),
         kOlderSegmentBytes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runApplication(c.older);
        const auto key = c.older ? folder / "pll_sharing" : folder / "pllv_shar_hostile";
        PublishedSegment published(key, c.bytes ? c.bytes : c.words.size() * 4);
        ASSERT_TRUE(published.valid());
        published.write(c.words);
        PlatraExternalControl link(settings);
        link.connect();
        EXPECT_LE(askEverything(link), kMaxTextUnits * 3);  // UTF-8 of at most 8191 units
        EXPECT_EQ(link.songPosition(0), c.expectPosition ? 5.0 : 0.0);
        application.reset();
        std::filesystem::remove(key);
    }
}

TEST_F(HostilePeerTest, SegmentsAndKeyFilesOfOtherUsersAreRefused)
{
    runApplication(false);
    const auto key = folder / "pllv_shar_foreign";
    PublishedSegment published(key, 64);
    ASSERT_TRUE(published.valid());
    published.write(segment(kPlatraMark, {group(256, 0, {record(275, doubleValue(5.0))})}));
    {
        PlatraExternalControl link(settings);
        ASSERT_TRUE(link.connect());  // the same segment while it is ours
    }
    // Handed to another user: the creator may give a segment away, and it is then not ours.
    shmid_ds status{};
    ASSERT_EQ(shmctl(published.segmentId(), IPC_STAT, &status), 0);
    const uid_t own = status.shm_perm.uid;
    status.shm_perm.uid = own + 1;
    ASSERT_EQ(shmctl(published.segmentId(), IPC_SET, &status), 0);
    {
        PlatraExternalControl link(settings);
        EXPECT_FALSE(link.connect());
    }
    status.shm_perm.uid = own;
    ASSERT_EQ(shmctl(published.segmentId(), IPC_SET, &status), 0);

    if (geteuid() != 0) GTEST_SKIP() << "giving a key file to another user needs root";
    ASSERT_EQ(chown(key.c_str(), 65534, 65534), 0);
    PlatraExternalControl link(settings);
    EXPECT_FALSE(link.connect());
}

}  // namespace
}  // namespace prasket::djlink
