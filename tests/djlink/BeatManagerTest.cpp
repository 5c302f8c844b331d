#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/BeatPayload.h"
#include "djlink/BeatDetector.h"
#include "djlink/BeatManager.h"
#include "djlink/ExternalControlInterface.h"
#include "support/BeatPayloadBytes.h"
#include "support/TempHome.h"

namespace prasket::djlink {
namespace {

namespace fs = std::filesystem;
using test::atom;
using test::putFloat;
using test::putWord;

// An MP3 that is nothing but an ID3v2.3 tag with one beat-grid frame: a single marker at
// `first` seconds, then `bpm`.
fs::path mp3WithGrid(const std::string& name, float first, float bpm)
{
    std::vector<uint8_t> content = {0};
    for (const std::string text : {"application/octet-stream", "", "Platra BeatGrid"}) {
        content.insert(content.end(), text.begin(), text.end());
        content.push_back(0);
    }
    content.insert(content.end(), {1, 0});
    uint32_t word;
    putWord(content, 1);
    std::memcpy(&word, &first, 4);
    putWord(content, word);
    std::memcpy(&word, &bpm, 4);
    putWord(content, word);
    std::vector<uint8_t> tag = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, static_cast<uint8_t>(content.size() + 10)};
    tag.insert(tag.end(), {'G', 'E', 'O', 'B'});
    putWord(tag, static_cast<uint32_t>(content.size()));
    tag.insert(tag.end(), {0, 0});
    tag.insert(tag.end(), content.begin(), content.end());
    const fs::path file = test::TempHome::path() / name;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(tag.data()), long(tag.size()));
    return file;
}

fs::path plainFile(const std::string& name)
{
    const fs::path file = test::TempHome::path() / name;
    std::ofstream(file) << "no beat information";
    return file;
}

TEST(BeatManager, EachDeckFollowsItsLatestRequest)
{
    BeatManager manager;
    EXPECT_FALSE(manager.supportsBeat(0));
    const fs::path a = mp3WithGrid("a.mp3", 10.0f, 120.0f);
    const fs::path b = mp3WithGrid("b.mp3", 2.0f, 60.0f);
    manager.loadFile(a.string(), 0);
    manager.loadFile(a.string(), 1);
    manager.waitForLoads();
    EXPECT_TRUE(manager.supportsBeat(0));
    EXPECT_FLOAT_EQ(manager.beatForTime(12.0f, 90.0f, 0), 4.0f);
    EXPECT_FLOAT_EQ(manager.beatForTime(12.0f, 90.0f, 1), 4.0f);

    manager.loadFile(b.string(), 0);
    manager.waitForLoads();
    EXPECT_FLOAT_EQ(manager.beatForTime(4.0f, 90.0f, 0), 2.0f);
    EXPECT_FLOAT_EQ(manager.beatForTime(12.0f, 90.0f, 1), 4.0f);  // deck B keeps its own

    // A result that arrives after a later request for the deck is dropped.
    manager.loadFile(a.string(), 0);
    manager.loadFile(b.string(), 0);
    manager.waitForLoads();
    BeatObject stale;
    auto grid = std::make_shared<BeatGrid>();
    grid->addPosition(0.0f, 0, 0);
    grid->finish();
    stale.setBeatGrid(grid);
    manager.setBeatObject(stale, 1);
    EXPECT_FLOAT_EQ(manager.beatForTime(4.0f, 90.0f, 0), 2.0f);
}

TEST(BeatManager, ASongWithoutBeatInformationLeavesTheDeckWithoutBeats)
{
    BeatManager manager;
    manager.loadFile(mp3WithGrid("a.mp3", 10.0f, 120.0f).string(), 0);
    manager.waitForLoads();
    ASSERT_TRUE(manager.supportsBeat(0));
    for (const std::string name : {"plain.m4a", "plain.mp3", "plain.wav", "song.flac"}) {
        manager.loadFile(mp3WithGrid("a.mp3", 10.0f, 120.0f).string(), 0);
        manager.waitForLoads();
        manager.loadFile(plainFile(name).string(), 0);
        manager.waitForLoads();
        EXPECT_FALSE(manager.supportsBeat(0)) << name;
        // The frame then counts at the DJ software's tempo.
        EXPECT_FLOAT_EQ(manager.beatForTime(4.0f, 90.0f, 0), 6.0f) << name;
    }
}

TEST(BeatManager, OtherDecksCountAtTheGivenTempo)
{
    BeatManager manager;
    manager.loadFile("/nonexistent.mp3", 2);
    manager.loadFile("", 0);
    manager.waitForLoads();
    EXPECT_TRUE(manager.supportsBeat(2));
    EXPECT_FLOAT_EQ(manager.beatForTime(3.0f, 120.0f, 2), 6.0f);
    EXPECT_FLOAT_EQ(manager.beatForTime(3.0f, 0.0f, -1), 0.0f);
    EXPECT_FALSE(manager.supportsBeat(0));
}

// Feeds one band value per pass and answers the level after it.
std::vector<double> levelsFor(const std::vector<double>& values)
{
    BeatDetector::DeckAnalysis analysis;
    std::vector<double> levels;
    for (std::size_t pass = 0; pass < values.size(); ++pass)
        levels.push_back(analysis.pass(values[pass], static_cast<unsigned>(pass % BeatDetector::kWindow)));
    return levels;
}

TEST(BeatDetector, DecayTable)
{
    EXPECT_DOUBLE_EQ(BeatDetector::getDecayValueFor(0), 1.0);
    EXPECT_NEAR(BeatDetector::getDecayValueFor(15), 0.5, 1e-12);
    EXPECT_NEAR(BeatDetector::getDecayValueFor(29), 0.00274, 1e-4);
    EXPECT_EQ(BeatDetector::getDecayValueFor(30), 0.0);
    EXPECT_EQ(BeatDetector::getDecayValueFor(1000), 0.0);
}

TEST(BeatDetector, OnsetsAtTheWindowsThresholds)
{
    // A constant band gives no onsets once the window holds it (the rings start at zero, so the
    // first second sees the band rise).
    const std::vector<double> constant = levelsFor(std::vector<double>(300, 0.6));
    for (std::size_t pass = 200; pass < constant.size(); ++pass)
        EXPECT_EQ(constant[pass], 0.0) << pass;

    // 0.1 for 59 passes and 0.9 for one: after the first second every peak is an onset.
    std::vector<double> pulse;
    for (int second = 0; second < 4; ++second) {
        pulse.insert(pulse.end(), 59, 0.1);
        pulse.push_back(0.9);
    }
    const std::vector<double> levels = levelsFor(pulse);
    for (std::size_t peak = 119; peak < levels.size(); peak += 60) {
        EXPECT_EQ(levels[peak], 1.0) << peak;
        if (peak + 30 < levels.size()) {
            EXPECT_NEAR(levels[peak + 1], 0.99726, 1e-4);
            EXPECT_NEAR(levels[peak + 15], 0.5, 1e-9);
            EXPECT_EQ(levels[peak + 30], 0.0);
        }
    }

    // Two peaks five passes apart on a settled window: the second needs to rise above the
    // falling level (about 0.957 four passes after the first) or jump more than 0.4 over it.
    for (const auto& [second, onset] : {std::pair{0.9 * 0.8 + 0.1, false}, std::pair{0.99 * 0.8 + 0.1, true}}) {
        std::vector<double> values;
        for (int i = 0; i < 3; ++i) {
            values.insert(values.end(), 59, 0.1);
            values.push_back(0.9);
        }
        values.insert(values.end(), 4, 0.1);
        values.push_back(second);
        const std::vector<double> out = levelsFor(values);
        EXPECT_EQ(out.back() == 1.0, onset) << second;
    }
}

class SpectrumSource : public ExternalControlInterface {
public:
    bool isConnected(bool) override { return true; }
    double FFTBin(unsigned, int deck) override { return deck == 0 && ++_passes % 20 == 0 ? 1.0 : 0.0; }

private:
    std::atomic<int> _passes{0};
};

TEST(BeatDetector, TheThreadHandsLevelsToTheFrameAndStops)
{
    SpectrumSource source;
    BeatDetector detector(&source);
    bool sawPulse = false;
    for (int frame = 0; frame < 300 && !sawPulse; ++frame) {
        detector.updateBeatLevels();
        sawPulse = detector.bassLevel(0) > 0.0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(sawPulse);
    detector.stopDetectingBeat();

    BeatDetector idle(nullptr);
    idle.updateBeatLevels();
    EXPECT_EQ(idle.bassLevel(0), 0.0);
}

}  // namespace
}  // namespace prasket::djlink
