/*
 * Pins the two-way lookup between control keys and their numbers against a committed list, along
 * with the type names and the key families of the parameter panels. Numbers are positions in that
 * list, so inserting or reordering keys shifts the others and fails here. Lookups go through one
 * shared instance, which can be dropped and is made again on the next use.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "control/ControlKeyUtils.h"

using namespace prasket;

namespace {

// The committed list of the 1378 keys, one "number key" line each.
std::vector<std::string> committedKeys()
{
    std::ifstream file(std::string(PRASKET_SOURCE_DIR) + "/tests/control/data/control-keys.txt");
    std::vector<std::string> keys;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        size_t number = 0;
        std::string key;
        fields >> number >> key;
        // Each number must equal the count of keys read so far, so the list has to run from 0
        // without gaps or repeats.
        EXPECT_EQ(number, keys.size()) << line;
        keys.push_back(key);
    }
    return keys;
}

}  // namespace

TEST(ControlKeyUtils, EveryKeyRoundTripsInItsFixedPlace)
{
    const std::vector<std::string> expected = committedKeys();
    // Fatal, because the loop below indexes the list up to kControlCount; a file that cannot be
    // opened gives an empty list and stops here.
    ASSERT_EQ(expected.size(), kControlCount);
    const ControlKeyUtils& keys = ControlKeyUtils::sharedControlKeyUtils();
    for (ControlEnum number = 0; number < kControlCount; ++number) {
        EXPECT_EQ(keys.getControlKey(number), expected[number]) << number;
        EXPECT_EQ(keys.getEnumForKey(expected[number]), number) << expected[number];
    }
}

TEST(ControlKeyUtils, UnknownKeysAndNumbersMeanNoControl)
{
    const ControlKeyUtils& keys = ControlKeyUtils::sharedControlKeyUtils();
    // Matching is exact: case and a trailing space matter, and the text returned for unknown
    // numbers is not itself a key.
    for (const char* key : {"Undefined Control", "", "xfader", "XFader ", "Load17"})
        EXPECT_EQ(keys.getEnumForKey(key), kNoControl) << key;
    EXPECT_EQ(keys.getControlKey(kNoControl), "Undefined Control");
    EXPECT_EQ(keys.getControlKey(99999), "Undefined Control");
}

TEST(ControlKeyUtils, PanelTogglesOfSequencerAndMixerFXHaveKeysOfTheirOwn)
{
    const ControlKeyUtils& keys = ControlKeyUtils::sharedControlKeyUtils();
    EXPECT_EQ(keys.getEnumForKey("FXSequencerWindowDisplay"), 102u);
    EXPECT_EQ(keys.getEnumForKey("MixerFXWindowDisplay"), 103u);
    EXPECT_NE(keys.getControlKey(102), keys.getControlKey(103));
}

TEST(ControlKeyUtils, TypeNamesAreExact)
{
    const ControlKeyUtils& keys = ControlKeyUtils::sharedControlKeyUtils();
    // Unrecognised names, including the empty one and a lower-case "range", all give 4, one past
    // the last real type.
    const std::pair<const char*, int32_t> cases[] = {{"None", 0},  {"Signal", 1}, {"Switch", 2}, {"Range", 3},
                                                     {"range", 4}, {"", 4},       {"Knob", 4}};
    for (const auto& [name, type] : cases)
        EXPECT_EQ(keys.getEnumForTypeKey(name), type) << name;
}

TEST(ControlKeyUtils, ParameterKeyFamiliesFollowThePanelIndex)
{
    const ControlKeyUtils& keys = ControlKeyUtils::sharedControlKeyUtils();
    const auto sliders = ControlKeyUtils::parameterSliderKeys(1);
    ASSERT_TRUE(sliders);
    ASSERT_EQ(sliders->size(), 32u);
    EXPECT_EQ(sliders->front(), "PBS1");
    EXPECT_EQ(sliders->back(), "PBS32");
    const auto buttons = ControlKeyUtils::parameterButtonKeys(2);
    ASSERT_TRUE(buttons);
    EXPECT_EQ(keys.getEnumForKey(buttons->front()), 1246u);
    // The indexes just outside the range answer an empty optional, so callers must test the result
    // before using it.
    for (int bad : {-1, 3}) {
        EXPECT_FALSE(ControlKeyUtils::parameterSliderKeys(bad));
        EXPECT_FALSE(ControlKeyUtils::parameterButtonKeys(bad));
    }
}

TEST(ControlKeyUtils, CleaningUpMakesAFreshInstanceOnNextUse)
{
    ControlKeyUtils::cleanSharedControlKeyUtils();
    // 1377 is the last number of the 1378, so the new instance has been filled to its end.
    EXPECT_EQ(ControlKeyUtils::sharedControlKeyUtils().getEnumForKey("ShiftButton4"), 1377u);
}
