// The effect variable store and its preset files: the whole store and a single effect written
// and read back, a file laid out byte by byte as other writers lay it out, the reading rules
// (version, order, unknown titles, odd bytes, capacity), and damaged files that load nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "EffectsTestSupport.h"
#include "core/DebugLogger.h"

namespace prasket::test {
namespace {

constexpr uint8_t kAllIDs[] = {kFXValue,         kFXValueControl,     kFXOutputRangeTop, kFXOutputRangeBottom,
                               kFXInputRangeTop, kFXInputRangeBottom, kFXOutputScale,    kFXBassORTop,
                               kFXBassORBottom,  kFXBassIRTop,        kFXBassIRBottom,   kFXGridORTop,
                               kFXGridORBottom,  kFXGridIRTop,        kFXGridIRBottom};

uint32_t pattern(uint32_t tag, uint32_t index, uint8_t id)
{
    return (tag * 7 + index * 31 + id * 13) & 0xFF;
}

uint32_t blendPattern(uint32_t tag)
{
    return tag % 3 == 0 ? 6 : (tag % 3 == 1 ? 16 : 0);
}

void fillPattern(FXVariableManager& store, uint32_t tags)
{
    for (uint32_t tag = 0; tag < tags; ++tag) {
        store.SAFESetFXBlendMode(tag, blendPattern(tag));
        for (uint32_t index = 0; index < 2; ++index)
            for (uint8_t id : kAllIDs)
                store.SAFESetFX(FXVariableID(id), tag, index, pattern(tag, index, id));
    }
}

using EffectPresetFileTest = EffectsFixture;

TEST_F(EffectPresetFileTest, WholeStoreRoundTrip)
{
    FXVariableManager written(30);
    fillPattern(written, 30);
    written.SAFESetGlobal(130, 200);
    written.SAFESetGlobal(129, 12);
    const auto path = TempHome::path() / "FXA1Presets";
    ASSERT_TRUE(written.writeToFile(path.string(), 12));

    FXVariableManager read(30);
    std::optional<uint32_t> selected;
    ASSERT_EQ(read.readFromFile(path.string(), &selected), PresetFileStatus::Loaded);
    EXPECT_EQ(selected, std::optional<uint32_t>(12));
    EXPECT_EQ(read.getGlobal(130), 200);
    EXPECT_EQ(read.getGlobal(129), 12);
    const FXVariableManager& defaults = *FXVariableManager::defaultManager();
    // "None" is written too, but a reader never applies settings to it.
    for (uint32_t tag = 1; tag < 30; ++tag) {
        EXPECT_EQ(read.getFXBlendMode(tag), blendPattern(tag)) << tag;
        for (uint32_t index = 0; index < 2; ++index) {
            for (uint8_t id : kAllIDs)
                EXPECT_EQ(read.getFX(FXVariableID(id), tag, index), pattern(tag, index, id)) << tag << "/" << int(id);
            EXPECT_EQ(read.getFXValueEnabled(tag, index), defaults.getFXValueEnabled(tag, index)) << tag;
            EXPECT_EQ(read.getFXHasCenter(tag, index), defaults.getFXHasCenter(tag, index)) << tag;
        }
    }
}

// A single-effect file as the per-media settings use it: the globals, then one effect object
// with its title, blend mode and the two parameter blocks, in this byte order.
TEST_F(EffectPresetFileTest, SingleEffectFileLayoutAndReadBack)
{
    FXVariableManager written(30);
    fillPattern(written, 30);
    written.SAFESetGlobal(129, 19);
    written.SAFESetGlobal(130, 77);
    const auto path = TempHome::path() / "media-settings";
    ASSERT_TRUE(written.writeEffect(19, path.string()));
    EXPECT_FALSE(written.writeEffect(30, (TempHome::path() / "beyond").string()));
    EXPECT_FALSE(std::filesystem::exists(TempHome::path() / "beyond"));

    std::string parameterBlocks;
    for (uint32_t index = 0; index < 2; ++index) {
        std::string block(1, char(index));
        for (uint8_t id : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15, 16, 7}) {
            block.push_back(char(id));
            block.push_back(char(pattern(19, index, id)));
        }
        ASSERT_EQ(block.size(), 31u);
        parameterBlocks += chunk("fxbd", block);
    }
    const std::string expectedTail =
        chunk("glbd", bytes({128, 0, 129, 19, 130, 77})) +
        chunk("fxob", chunk("fxid", "RGB Offset") + chunk("bmid", "Difference") + parameterBlocks);
    const std::string file = readFile(path);
    EXPECT_EQ(file.substr(0, 4), "vrsn");
    EXPECT_EQ(file.substr(8, 31), "100/Prasket Effect Preset File ");
    EXPECT_EQ(file.substr(file.size() - expectedTail.size()), expectedTail);

    FXVariableManager read(30);
    std::optional<uint32_t> selected;
    EXPECT_EQ(read.readEffectFromFileAt(path.string(), &selected), 19u);
    EXPECT_EQ(selected, std::optional<uint32_t>(19));
    EXPECT_EQ(read.getGlobal(129), 19);  // the owner's selection and mix come back with it
    EXPECT_EQ(read.getGlobal(130), 77);
    EXPECT_EQ(read.getFXBlendMode(19), 16u);
    for (uint8_t id : kAllIDs)
        EXPECT_EQ(read.getFX(FXVariableID(id), 19, 1), pattern(19, 1, id));
    EXPECT_EQ(read.getFX(kFXValue, 18, 0), FXVariableManager::defaultManager()->getFX(kFXValue, 18, 0));
}

// Written byte by byte the way the format's other writers lay it out, with the cases a reader
// must pass over: chunks before the version, blocks before any effect or after "None", an
// unknown title, id 12 and ids out of range, a block with an odd last byte.
TEST_F(EffectPresetFileTest, HandMadeFileAppliesOnlyWhatTheRulesAllow)
{
    const std::string file = chunk("glbd", bytes({130, 11})) +  // before the version: ignored
                             chunk("vrsn", "100/Some Other Writer http://example.invalid") +
                             chunk("fxbd", bytes({0, 1, 99})) +  // before any effect: ignored
                             chunk("fxid", "None") + chunk("fxbd", bytes({0, 1, 98})) +
                             chunk("fxid", "No Such Effect") + chunk("fxbd", bytes({0, 1, 97})) +
                             chunk("glbd", bytes({128, 5, 131, 6, 129, 2, 130})) +  // 131 ignored, odd byte skipped
                             chunk("zzzz", "unknown chunk") + chunk("fxid", "Hue") + chunk("bmid", "Screen") +
                             // index 1, then 14 pairs and an odd byte; id 12 and id 40 change nothing
                             chunk("fxbd", bytes({1, 1,  200, 2,  13, 3,  10, 4,  20, 5, 30, 6, 40, 7,   50,
                                                  8, 60, 9,   70, 10, 80, 11, 90, 12, 1, 40, 2, 16, 250, 13})) +
                             chunk("fxbd", bytes({2, 1, 1}));  // index 2: ignored
    const auto path = writeFile("handmade", file);
    FXVariableManager store(30);
    ASSERT_EQ(store.readFromFile(path.string()), PresetFileStatus::Loaded);

    const FXVariableManager& defaults = *FXVariableManager::defaultManager();
    EXPECT_EQ(store.getGlobal(128), 5);
    EXPECT_EQ(store.getGlobal(129), 2);
    EXPECT_EQ(store.getGlobal(130), 0);
    EXPECT_EQ(store.getGlobal(131), 0);
    EXPECT_EQ(store.getFX(kFXValue, 0, 0), defaults.getFX(kFXValue, 0, 0));
    EXPECT_EQ(store.getFXBlendMode(2), 6u);
    const std::pair<FXVariableID, uint32_t> applied[] = {
        {kFXValue, 200},        {kFXValueControl, 13},     {kFXOutputRangeTop, 10}, {kFXOutputRangeBottom, 20},
        {kFXInputRangeTop, 30}, {kFXInputRangeBottom, 40}, {kFXOutputScale, 50},    {kFXBassORTop, 60},
        {kFXBassORBottom, 70},  {kFXBassIRTop, 80},        {kFXBassIRBottom, 90},   {kFXGridIRBottom, 250},
    };
    for (const auto& [id, value] : applied)
        EXPECT_EQ(store.getFX(id, 2, 1), value) << int(id);
    EXPECT_EQ(store.getFX(kFXGridORTop, 2, 1), defaults.getFX(kFXGridORTop, 2, 1));
    EXPECT_EQ(store.getFX(kFXValue, 2, 0), defaults.getFX(kFXValue, 2, 0));
}

TEST_F(EffectPresetFileTest, OtherVersionsAndForeignFilesChangeNothing)
{
    const std::string body = chunk("glbd", bytes({130, 42})) + chunk("fxid", "Hue") + chunk("fxbd", bytes({0, 1, 9}));
    struct Case {
        const char* what;
        std::string file;
        PresetFileStatus status;
    };
    const Case cases[] = {
        {"version 101", chunk("vrsn", "101/Prasket Effect Preset File ") + body, PresetFileStatus::OtherVersion},
        {"no version chunk", body, PresetFileStatus::OtherVersion},
        {"version text without digits", chunk("vrsn", "abc/") + body, PresetFileStatus::OtherVersion},
        {"empty file", "", PresetFileStatus::OtherVersion},
    };
    for (const Case& c : cases) {
        FXVariableManager store(30);
        EXPECT_EQ(store.readFromFile(writeFile("foreign", c.file).string()), c.status) << c.what;
        EXPECT_EQ(store.getGlobal(130), 0) << c.what;
        EXPECT_EQ(store.getFX(kFXValue, 2, 0), 127u) << c.what;
    }
    FXVariableManager store(30);
    EXPECT_EQ(store.readFromFile((TempHome::path() / "missing").string()), PresetFileStatus::Missing);
}

// A file cut short, or whose sizes point past its end, is refused as a whole: nothing of its
// sound beginning is applied either.
TEST_F(EffectPresetFileTest, DamagedAndTruncatedFilesLoadNothing)
{
    FXVariableManager written(30);
    fillPattern(written, 30);
    written.SAFESetGlobal(130, 99);
    const auto whole = TempHome::path() / "whole";
    ASSERT_TRUE(written.writeToFile(whole.string(), 3));
    const std::string good = readFile(whole);
    ASSERT_TRUE(written.writeEffect(3, (TempHome::path() / "single").string()));
    const std::string single = readFile(TempHome::path() / "single");

    std::string hugeSize = good;
    hugeSize.replace(hugeSize.size() - 35, 4, u32(0x7FFFFFF0));  // the last "fxbd" claims 2 GB
    std::string badChild = single;
    const size_t fxob = badChild.find("fxob");
    badChild.replace(fxob + 8 + 4, 4, u32(4000));  // the title inside the object runs past it
    struct Case {
        const char* what;
        std::string file;
        bool singleEffect;
    };
    const Case cases[] = {
        {"cut inside the last chunk", good.substr(0, good.size() - 10), false},
        {"cut inside a chunk header", good.substr(0, good.size() - 31 - 4), false},
        {"a size past the end", hugeSize, false},
        {"cut inside the effect object", single.substr(0, single.size() - 3), true},
        {"a child past its object", badChild, true},
    };
    for (const Case& c : cases) {
        FXVariableManager store(30);
        const auto path = writeFile("damaged", c.file).string();
        if (c.singleEffect) {
            EXPECT_EQ(store.readEffectFromFileAt(path), 0u) << c.what;
        } else {
            EXPECT_EQ(store.readFromFile(path), PresetFileStatus::Damaged) << c.what;
        }
        EXPECT_EQ(store.getGlobal(130), 0) << c.what;
        for (uint32_t tag = 1; tag < 30; ++tag)
            EXPECT_EQ(store.getFX(kFXValueControl, tag, 0), 0u) << c.what << " tag " << tag;
    }
    const std::string log = readFile(std::filesystem::path(DebugLogger::sharedDebugLogger()->logPath()));
    EXPECT_NE(log.find("Damaged preset file"), std::string::npos);
}

TEST_F(EffectPresetFileTest, AFileThatCannotBeWrittenIsReported)
{
    DebugLogger::cleanUpDebugLogger();  // the next message makes the log in this test's home
    const auto blocker = writeFile("not-a-folder", "a file where the folder should be");
    FXVariableManager store(30);
    const std::string path = (blocker / "FXA1Presets").string();
    EXPECT_FALSE(store.writeToFile(path, 3));
    EXPECT_FALSE(store.writeEffect(3, path));
    const std::string log = readFile(std::filesystem::path(DebugLogger::sharedDebugLogger()->logPath()));
    EXPECT_NE(log.find("Could not save " + path + ": Not a directory"), std::string::npos) << log;
}

TEST_F(EffectPresetFileTest, CapacityBoundsAndGlobals)
{
    FXVariableManager small(30);
    fillPattern(small, 30);
    const auto path = TempHome::path() / "small";
    ASSERT_TRUE(small.writeToFile(path.string(), 0));
    // Effects registered after the first 30 are outside the small store and its file.
    for (uint32_t tag = 30; tag < 40; ++tag)
        EffectUtils::sharedEffectUtils().addTitle("Plug-in " + std::to_string(tag), nullptr);
    FXVariableManager large(40);
    large.SAFESetFX(kFXValue, 35, 0, 123);
    ASSERT_EQ(large.readFromFile(path.string()), PresetFileStatus::Loaded);
    EXPECT_EQ(large.getFX(kFXValue, 29, 0), pattern(29, 0, kFXValue));
    EXPECT_EQ(large.getFX(kFXValue, 35, 0), 123u);
    EXPECT_EQ(large.getFX(kFXOutputRangeTop, 35, 0), 255u);  // zero defaults beyond the default store
    EXPECT_EQ(large.getFX(kFXBassORBottom, 35, 1), 255u);

    EXPECT_EQ(small.getFX(kFXValue, 30, 0), 0u);  // beyond the capacity: 0, and setting does nothing
    small.SAFESetFX(kFXValue, 30, 0, 5);
    small.SAFESetFX(kFXValue, 2, 2, 5);
    EXPECT_EQ(small.getFX(kFXValue, 2, 2), 0u);
    small.SAFESetGlobal(127, 1);
    small.SAFESetGlobal(131, 1);
    EXPECT_EQ(small.getGlobal(127), 0);
    EXPECT_EQ(small.getGlobal(131), 0);
}

// The selected effect is named by title as well, so a plug-in whose tag moved (or whose tag does
// not fit the global byte) is still the one selected after reading.
TEST_F(EffectPresetFileTest, SelectionIsReadByTitleWhenTheTagMoved)
{
    for (uint32_t tag = 30; tag <= 300; ++tag)
        EffectUtils::sharedEffectUtils().addTitle("Plug-in " + std::to_string(tag), nullptr);
    FXVariableManager written(301);
    written.SAFESetGlobal(129, uint8_t(300 & 0xFF));
    const auto path = TempHome::path() / "moved";
    ASSERT_TRUE(written.writeToFile(path.string(), 300));

    // The next launch loads one plug-in less before it: the same title now has tag 299.
    EffectUtils::cleanEffectUtils();
    for (const char* title : EffectUtils::builtInTitles())
        EffectUtils::sharedEffectUtils().addTitle(title, nullptr);
    for (uint32_t tag = 31; tag <= 300; ++tag)
        EffectUtils::sharedEffectUtils().addTitle("Plug-in " + std::to_string(tag), nullptr);
    FXVariableManager read(300);
    std::optional<uint32_t> selected;
    ASSERT_EQ(read.readFromFile(path.string(), &selected), PresetFileStatus::Loaded);
    EXPECT_EQ(selected, std::optional<uint32_t>(299));
    EXPECT_EQ(read.getGlobal(129), 300 & 0xFF);  // the byte itself is read as written
}

}  // namespace
}  // namespace prasket::test
