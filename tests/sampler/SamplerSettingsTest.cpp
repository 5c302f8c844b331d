/*
 * Follows sampler settings through XML at three levels: one settings record to and from a sample
 * element, the eight pads of a bank filled from a samplebank element, and a whole manager saved to
 * a file and loaded again. The record tests fix the element order and defaults that the later
 * tests lean on when they pick values that differ from them. The file tests share a fixture that
 * supplies a folder and a file path, and write either through a manager or as hand-made text. A
 * load is judged by the state left in the manager, the reload callback and, for files that cannot
 * be read, the reported reason.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/FrameLoop.h"
#include "app/SamplerServices.h"
#include "sampler/SamplerManager.h"
#include "sampler/SamplerSettings.h"
#include "support/WidgetTestApp.h"

namespace prasket {
namespace {

// A pugi node is only a handle into its document, so a caller has to keep the returned document
// alive for as long as it uses nodes from it. A text that does not parse marks the test failed but
// does not stop it.
pugi::xml_document parse(const std::string& text)
{
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(text.c_str()));
    return document;
}

// A file that is missing or empty gives an empty string, so a comparison with expected text fails
// instead of throwing.
std::string slurp(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(SamplerSettingsXML, NewSettingsWithAPathWriteEveryFieldInOrder)
{
    pugi::xml_document document;
    // The returned node lives in the document passed in, which is why the document is declared
    // first and outlives the loops below.
    const pugi::xml_node sample = spitSamplerSettingsXML(SamplerSettings(), "/clips/P.mov", document);
    // Collecting name and text as pairs in a vector makes one comparison cover order, repeated
    // names and surplus elements. The three curves show an empty text because they hold only
    // attributes and child elements.
    std::vector<std::pair<std::string, std::string>> children;
    for (pugi::xml_node child : sample.children())
        children.emplace_back(child.name(), child.child_value());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"path", "/clips/P.mov"},
        {"playmode", "PlayAll"},
        {"playfrom", "Start"},
        {"playfromtime", "0"},
        {"playratemode", "Pitch"},
        {"playrate", "1"},
        {"loop", "0"},
        {"usealpha", "1"},
        {"compositionmode", "Normal"},
        {"overridebpm", "0"},
        {"overridebpmvalue", "120"},
        {"overrideduration", "0"},
        {"overridedurationtime", "2"},
        {"mappinggraphdata", ""},
        {"mappinggraphdata", ""},
        {"mappinggraphdata", ""},
    };
    EXPECT_EQ(children, expected);
    const char* ids[] = {"scale", "x", "y"};
    int index = 0;
    for (pugi::xml_node curve : sample.children("mappinggraphdata")) {
        EXPECT_STREQ(curve.attribute("id").value(), ids[index++]);
        EXPECT_STREQ(curve.attribute("beats").value(), "1");
        EXPECT_STREQ(curve.attribute("mode").value(), "duration");
        // A missing child gives a null node whose attributes read as empty strings, so an absent
        // graph fails the checks below and does not crash. A new curve has a single point in the
        // middle, at 0.5, 0.5.
        const pugi::xml_node point = curve.child("mappinggraph").child("mappingpoint");
        EXPECT_STREQ(point.attribute("x").value(), "0.5");
        EXPECT_STREQ(point.attribute("y").value(), "0.5");
        EXPECT_FALSE(point.next_sibling());
    }
}

TEST(SamplerSettingsXML, APadWithoutMediaWritesNothingAndReadsBackUnchanged)
{
    SamplerSettings settings;
    settings._playMode = kSamplePlayStop;
    settings._loop = true;
    pugi::xml_document document;
    // Without a path the element is still created but has no children, and reading such an element
    // must leave the target alone. The two fields set above differ from the defaults PlayAll and
    // 0, so a reader that reset them would be caught.
    const pugi::xml_node sample = spitSamplerSettingsXML(settings, std::nullopt, document);
    EXPECT_FALSE(sample.first_child());
    SamplerSettings read = settings;
    eatSamplerSettingsXML(sample, read);
    EXPECT_EQ(read._playMode, kSamplePlayStop);
    EXPECT_TRUE(read._loop);
}

TEST(SamplerSettingsXML, EditedSettingsRoundTrip)
{
    // The values set here differ from the defaults listed in the first test. A field that the
    // writer or the reader skipped would come back as its default and fail its comparison.
    SamplerSettings settings;
    settings._playMode = kSamplePlayWhileHeld;
    settings._playFrom = kSamplePlayFromTime;
    settings._playFromTime = 1.25;
    settings._loop = true;
    settings._useAlpha = false;
    settings._playRateMode = kSamplePlayRateSyncToBPM;
    // 0.35 has no exact binary form, nor has the 0.1 used below, and the comparisons are exact.
    // The written text must therefore carry enough digits to give back the same number.
    settings._playRate = 0.35;
    settings._overrideBPM = true;
    settings._overrideBPMValue = 97.5;
    settings._overrideDuration = true;
    settings._overrideDurationTime = 0.1;
    settings._compositionMode = "Linear Dodge (Add)";
    settings._positionYMappingData._graphMode = kSampleGraphBeats;
    settings._positionYMappingData._beatLength = 16;
    const MappingVector points[] = {{0.0f, 0.25f}, {1.0f, 0.75f}};
    setMappingGraphPoints(&settings._positionYMappingData._graph, points, 2);

    pugi::xml_document document;
    SamplerSettings read;
    // The reading side starts from a fresh record, so what it ends up with can only come from the
    // XML.
    eatSamplerSettingsXML(spitSamplerSettingsXML(settings, "p", document), read);
    EXPECT_EQ(read._playMode, settings._playMode);
    EXPECT_EQ(read._playFrom, settings._playFrom);
    EXPECT_EQ(read._playFromTime, settings._playFromTime);
    EXPECT_EQ(read._loop, settings._loop);
    EXPECT_EQ(read._useAlpha, settings._useAlpha);
    EXPECT_EQ(read._playRateMode, settings._playRateMode);
    EXPECT_EQ(read._playRate, settings._playRate);
    EXPECT_EQ(read._overrideBPM, settings._overrideBPM);
    EXPECT_EQ(read._overrideBPMValue, settings._overrideBPMValue);
    EXPECT_EQ(read._overrideDuration, settings._overrideDuration);
    EXPECT_EQ(read._overrideDurationTime, settings._overrideDurationTime);
    EXPECT_EQ(read._compositionMode, settings._compositionMode);
    EXPECT_EQ(read._positionYMappingData._graphMode, kSampleGraphBeats);
    EXPECT_EQ(read._positionYMappingData._beatLength, 16u);
    EXPECT_TRUE(isEqualMappingGraphData(&read._positionYMappingData._graph, &settings._positionYMappingData._graph));
    // Only the y curve was changed. The scale curve still being in duration mode shows that curves
    // are matched to their elements and not mixed up.
    EXPECT_EQ(read._scaleMappingData._graphMode, kSampleGraphDuration);
}

TEST(SamplerSettingsXML, UnknownTextsFallBackOrKeepTheField)
{
    // The starting values are chosen to tell a reset from a field left alone: PlayStop has to
    // become PlayAll and 3.0 has to become 0, while the beats mode has to survive.
    SamplerSettings settings;
    settings._playMode = kSamplePlayStop;
    settings._scaleMappingData._graphMode = kSampleGraphBeats;
    settings._playRate = 3.0;
    const auto document = parse(R"(<sample><path>p</path><playmode>Sometimes</playmode><loop>yes</loop>
        <mappinggraphdata id="scale" mode="bars" beats="4"/><mappinggraphdata id="z" beats="8"/>
        <playrate>fast</playrate><unknown>1</unknown></sample>)");
    eatSamplerSettingsXML(document.child("sample"), settings);
    EXPECT_EQ(settings._playMode, kSamplePlayAll);                        // unknown name: PlayAll
    EXPECT_FALSE(settings._loop);                                         // not a number: no
    EXPECT_EQ(settings._scaleMappingData._graphMode, kSampleGraphBeats);  // unknown mode kept
    // The unknown mode does not spoil the rest of its element: beats="4" is still taken.
    EXPECT_EQ(settings._scaleMappingData._beatLength, 4u);
    EXPECT_EQ(settings._positionXMappingData._beatLength, 1u);  // id "z" skipped
    EXPECT_EQ(settings._playRate, 0.0);                         // not a number: 0
}

TEST(SamplerBankXML, SampleElementsFillPadsInOrder)
{
    struct Case {
        int samples;
        int filled;
    };
    // Ten samples overrun the eight pads, so the last two are dropped. Three samples fill pads 0
    // to 2 and leave 3 to 7 as they were. The leading element with another name must not use up a
    // pad.
    for (const Case& c : {Case{10, 8}, Case{3, 3}}) {
        std::string text = "<samplebank><other/>";
        for (int index = 0; index < c.samples; ++index)
            text += "<sample><path>new" + std::to_string(index) + "</path><playmode>PlayStop</playmode></sample>";
        text += "</samplebank>";
        SamplerBank bank;
        for (uint32_t pad = 0; pad < 8; ++pad)
            bank.setMediaPath("old" + std::to_string(pad), pad);
        // The temporary document lives until the end of this statement, which is long enough for
        // the bank to read the node.
        bank.eatXML(parse(text).child("samplebank"));
        for (uint32_t pad = 0; pad < 8; ++pad) {
            // With three samples, pad 2 expects new2 and PlayStop, and pad 3 expects old3 and the
            // default PlayAll.
            const bool filled = int(pad) < c.filled;
            EXPECT_EQ(bank.mediaPath(pad), (filled ? "new" : "old") + std::to_string(pad)) << c.samples;
            EXPECT_EQ(bank.samplerSettings(pad)->_playMode, filled ? kSamplePlayStop : kSamplePlayAll);
        }
    }
}

class SamplerSettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureEventLoop();
        // The folder carries the running test's name, so the tests of this fixture do not read one
        // another's file.
        folder =
            std::filesystem::temp_directory_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(folder);
        // SamplerServices is given only the folder and looks for this file name in it. The damaged
        // file test depends on the two agreeing.
        path = (folder / "MediaSamplePlayerSettings.xml").string();
    }

    std::filesystem::path folder;
    std::string path;
};

TEST_F(SamplerSettingsFile, RoundTripKeepsBanksSelectionOutputAndMix)
{
    SamplerManager written;
    // Media goes into the bank that is selected at the time, so each selection has to come before
    // its load. Bank 1 is selected last and is the one the file must remember.
    written.setCurrentSamplerBank(3);
    written.loadMedia("/nowhere/clip3.mov", 5);
    written.setCurrentSamplerBank(1);
    written.loadMedia("/nowhere/clip1.mov", 0);
    pugi::xml_document copy;
    SamplerSettings settings;
    settings._compositionMode = "Hard Mix";
    settings._playRate = 0.5;
    // The copy document plays the part of a clipboard: it receives a sample element, and pad 7
    // takes both path and settings from it.
    spitSamplerSettingsXML(settings, "/nowhere/pasted.mov", copy);
    written.pasteSample(7, copy.child("sample"));
    written.setSamplerOutputChannel(SamplerManager::kOutputDeckB);
    written.setMix(0.35);
    ASSERT_TRUE(written.saveSettings(path));
    EXPECT_NE(slurp(path).find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), std::string::npos);

    SamplerManager read;
    int reloads = 0;
    read.setReloadAction([&](SamplerManager&) { ++reloads; });
    EXPECT_TRUE(read.loadSettings(path));
    // At least one call is required, not an exact number, because a successful load may announce
    // more than one change.
    EXPECT_GE(reloads, 1);
    EXPECT_EQ(read.currentSamplerBankIndex(), 1u);
    EXPECT_EQ(read.samplerOutputChannel(), SamplerManager::kOutputDeckB);
    EXPECT_EQ(read.mix(), 0.35);
    EXPECT_EQ(read.samplerBankAtIndex(3)->mediaPath(5), "/nowhere/clip3.mov");
    EXPECT_EQ(read.mediaPath(0), "/nowhere/clip1.mov");
    EXPECT_EQ(read.mediaPath(7), "/nowhere/pasted.mov");
    EXPECT_EQ(read.currentSamplerBank().samplerSettings(7)->_compositionMode, "Hard Mix");
    EXPECT_EQ(read.currentSamplerBank().samplerSettings(7)->_playRate, 0.5);
    // The current bank's media is loaded into the channels.
    EXPECT_EQ(read.samplerChannel(0)->mediaPath(), "/nowhere/clip1.mov");
    // Writing what was read gives the same file.
    const std::string first = slurp(path);
    // This overwrites the file just read, so its text had to be taken beforehand.
    ASSERT_TRUE(read.saveSettings(path));
    EXPECT_EQ(slurp(path), first);
}

TEST_F(SamplerSettingsFile, BanksBeforeTheSelectionEndTheSame)
{
    // The temporary stream is closed at the end of the statement, so the text is on disk before it
    // is loaded. The selection stands after the banks here, and bank 1 must still reach the
    // channels.
    std::ofstream(path) << R"(<?xml version="1.0" encoding="UTF-8"?>
<mediasampleplayer>
  <samplebankpreset><displayname>Empty</displayname><samplebank/>
    <samplebank><sample><path>/nowhere/b1.mov</path></sample></samplebank></samplebankpreset>
  <selectedbank>1</selectedbank>
  <selectedoutput>Q</selectedoutput>
</mediasampleplayer>)";
    SamplerManager manager;
    // Starting from deck A shows that the unknown text really sets the mix and does not just leave
    // the output as it was.
    manager.setSamplerOutputChannel(SamplerManager::kOutputDeckA);
    EXPECT_TRUE(manager.loadSettings(path));
    EXPECT_EQ(manager.currentSamplerBankIndex(), 1u);
    EXPECT_EQ(manager.samplerChannel(0)->mediaPath(), "/nowhere/b1.mov");
    EXPECT_EQ(manager.samplerOutputChannel(), SamplerManager::kOutputMix);  // unknown text: the mix
}

TEST_F(SamplerSettingsFile, MissingAndUnreadableFilesLeaveTheDefaults)
{
    struct Case {
        const char* contents;  // none: no file
        bool reported;
    };
    // No file at all is an ordinary first start and gives no reason. Broken XML and a wrong root
    // element both give one. Both texts carry a mix of 0.2, so a mix of 1.0 afterwards shows that
    // nothing was taken from them.
    for (const Case& c : {Case{nullptr, false}, Case{"<mediasampleplayer><mix>0.2</mix", true},
                          Case{"<presets><mix>0.2</mix></presets>", true}}) {
        // The cases share one path, so the file of the case before has to go, or the first case
        // could find one from an earlier run.
        std::filesystem::remove(path);
        if (c.contents) std::ofstream(path) << c.contents;
        SamplerManager manager;
        int reloads = 0;
        manager.setReloadAction([&](SamplerManager&) { ++reloads; });
        std::string why;
        EXPECT_FALSE(manager.loadSettings(path, &why));
        EXPECT_EQ(!why.empty(), c.reported) << why;
        // The reload action runs once even though the load failed, so whoever listens still gets
        // to show the defaults.
        EXPECT_EQ(reloads, 1);
        EXPECT_EQ(manager.mix(), 1.0);
        EXPECT_EQ(manager.samplerOutputChannel(), SamplerManager::kOutputMix);
    }
}

TEST_F(SamplerSettingsFile, ApplicationKeepsADamagedFileAsideAndSavesAfresh)
{
    // The bank selection comes before the point where the text breaks off. Index 0 below shows
    // that it was not applied.
    const std::string damaged = "<mediasampleplayer><selectedbank>2</selectedbank><samplebankpreset>";
    std::ofstream(path) << damaged;
    FrameLoop loop;
    ::testing::internal::CaptureStderr();
    {
        // The inner scope ends the services object before the console text is collected and the
        // files are compared.
        SamplerServices sampler(loop, nullptr, folder.string());
        EXPECT_EQ(sampler.manager().currentSamplerBankIndex(), 0u);
        sampler.save();
    }
    const std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find("kept as " + path + ".unreadable"), std::string::npos) << console;
    EXPECT_EQ(slurp(path + ".unreadable"), damaged);
    // The original path now holds a newly written file that loads, while the damaged text survives
    // unchanged under the other name.
    SamplerManager reread;
    EXPECT_TRUE(reread.loadSettings(path));
}

}  // namespace
}  // namespace prasket
