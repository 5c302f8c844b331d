// Numeric preferences as the program uses them: a hand-edited or foreign value is limited to the
// range the program can handle, and text that is no number gives the registered default.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "app/CrossfaderLinks.h"
#include "app/OutputMathController.h"
#include "app/PreferenceRanges.h"
#include "app/RegisterUserDefaults.h"
#include "core/DebugLogger.h"
#include "platform/UserDefaults.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

struct PreferencesFixture : testing::Test {
    platform::UserDefaults defaults{(test::TempHome::path() / "Prasket.conf").string()};
    void SetUp() override { registerApplicationDefaults(defaults); }
};

TEST_F(PreferencesFixture, EveryNumericPreferenceIsReadWithinItsRange)
{
    struct Stored {
        std::string text;
        double (*expected)(const NumericPreferenceRange&);
        bool wholeNumber;  // an exponent is no part of a whole number: "1e400" reads as 1 there
    };
    const Stored stored[] = {
        {"-100000", [](const NumericPreferenceRange& r) { return std::max(r.minimum, -100000.0); }, true},
        {"100000000", [](const NumericPreferenceRange& r) { return std::min(r.maximum, 100000000.0); }, true},
        {"1e400", [](const NumericPreferenceRange& r) { return r.maximum; }, false},  // a real reads infinity
        {"not a number", [](const NumericPreferenceRange& r) { return r.fallback; }, true},
        {"", [](const NumericPreferenceRange& r) { return r.fallback; }, true},
    };
    for (const NumericPreferenceRange& range : numericPreferenceRanges()) {
        // The fallback is what the program registers, and lies in the range.
        EXPECT_EQ(realPreference(defaults, range.key), range.fallback) << range.key;
        EXPECT_GE(range.fallback, range.minimum) << range.key;
        EXPECT_LE(range.fallback, range.maximum) << range.key;
        for (const Stored& value : stored) {
            defaults.setString(value.text, range.key);
            const double expected = value.expected(range);
            EXPECT_EQ(realPreference(defaults, range.key), expected) << range.key << " = " << value.text;
            const long whole = integerPreference(defaults, range.key);
            if (value.wholeNumber) {
                EXPECT_EQ(whole, std::lround(expected)) << range.key << " = " << value.text;
            }
            EXPECT_GE(whole, std::floor(range.minimum)) << range.key << " = " << value.text;
            EXPECT_LE(whole, std::ceil(range.maximum)) << range.key << " = " << value.text;
        }
        defaults.removeObjectForKey(range.key);
    }
    // A value inside the range is read as stored.
    defaults.setString("75", "outputQuality");
    EXPECT_EQ(integerPreference(defaults, "outputQuality"), 75);
    defaults.setString("0.3", "XFaderCut");
    EXPECT_DOUBLE_EQ(realPreference(defaults, "XFaderCut"), 0.3);
}

TEST_F(PreferencesFixture, StoredValuesOutOfRangeAreLoggedOnceAndStoredAsUsed)
{
    DebugLogger::cleanUpDebugLogger();  // the next message makes the log in this test's home
    defaults.setString("0", "outputQuality");
    defaults.setString("lots", "cacheMBSize");
    defaults.setString("1.5", "XFaderCut");
    defaults.setString("75", "outputBrightness");  // in range: kept as it is
    // Checked for its type only: text gives the DJ application, any number is kept.
    defaults.setString("Platra", "externalControllerSelect");
    const std::vector<std::string> corrected = correctStoredPreferences(defaults);
    EXPECT_EQ(corrected,
              (std::vector<std::string>{"outputQuality", "cacheMBSize", "XFaderCut", "externalControllerSelect"}));
    EXPECT_EQ(defaults.stringForKey("outputQuality"), "10");
    EXPECT_EQ(defaults.stringForKey("cacheMBSize"), "1000");
    EXPECT_EQ(defaults.stringForKey("XFaderCut"), "1");
    EXPECT_EQ(defaults.stringForKey("outputBrightness"), "75");
    EXPECT_EQ(defaults.integerForKey("externalControllerSelect"), 1);
    defaults.setString("7", "externalControllerSelect");
    EXPECT_TRUE(correctStoredPreferences(defaults).empty());  // once: the file now agrees

    std::ifstream logFile(DebugLogger::sharedDebugLogger()->logPath());
    const std::string log(std::istreambuf_iterator<char>(logFile), {});
    EXPECT_NE(log.find("The preference outputQuality = \"0\" is not a number from 10 to 100; 10 is used"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("The preference externalControllerSelect = \"Platra\" is not a number; 1 is used and stored "
                       "instead."),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("outputBrightness"), std::string::npos) << log;
    EXPECT_EQ(log.find("externalControllerSelect = \"7\""), std::string::npos) << log;
}

// The output quality that made every launch fail: the pipeline keeps a size the GL can make.
TEST_F(PreferencesFixture, BadOutputQualityStillGivesAUsablePipeline)
{
    OutputMathController math(defaults);
    for (const char* quality : {"0", "-5", "100000", "abc"}) {
        defaults.setString(quality, "outputQuality");
        math.lock();
        math.updateOutputScale();
        const Size pipeline = math.calculateOutputDimensions({1920, 1080});
        math.unlock();
        EXPECT_GE(pipeline.width, 192) << quality;
        EXPECT_LE(pipeline.width, 1920) << quality;
        EXPECT_GE(pipeline.height, 108) << quality;
        EXPECT_LE(pipeline.height, 1080) << quality;
    }
}

// At most one crossfader link is on at launch; the crossfader link decides first.
TEST_F(PreferencesFixture, CrossfaderLinksAtLaunch)
{
    struct Case {
        bool xfader, cueFader, upFaders, autofade;
        CrossfaderLinks expected;
    };
    const Case cases[] = {
        {true, false, false, true, {true, false, false, false}},
        {false, false, false, true, {false, false, false, true}},
        {false, true, false, false, {false, true, false, false}},
        {true, true, true, true, {true, false, false, false}},
        {false, false, false, false, {}},
    };
    for (const Case& c : cases) {
        defaults.setBool(c.xfader, "linkXFaderToXFader");
        defaults.setBool(c.cueFader, "linkCueFaderToXFader");
        defaults.setBool(c.upFaders, "linkUpFadersToXFader");
        defaults.setBool(c.autofade, "linkXFaderToAutofade");
        const CrossfaderLinks links = resolveCrossfaderLinks(defaults);
        EXPECT_EQ(links.xfader, c.expected.xfader);
        EXPECT_EQ(links.cueFader, c.expected.cueFader);
        EXPECT_EQ(links.upFaders, c.expected.upFaders);
        EXPECT_EQ(links.autofade, c.expected.autofade);
        // The preferences agree with what launch applied.
        EXPECT_EQ(defaults.boolForKey("linkXFaderToAutofade"), c.expected.autofade);
        EXPECT_EQ(defaults.boolForKey("linkCueFaderToXFader"), c.expected.cueFader);
    }
}

}  // namespace
}  // namespace prasket
