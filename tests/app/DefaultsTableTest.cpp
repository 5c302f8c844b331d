/*
 * Pins down the application's registered default settings by comparing them with a hand-kept table
 * of keys, texts and numbers. Each test builds a UserDefaults on the settings file under the
 * temporary home, registers the defaults, and then reads or writes through it. The first test
 * walks the whole table, the second fixes the spelling of one key and what reaches the file, and
 * the third rebuilds the object to play a second launch. The tests share the same path, so they
 * count on starting without a settings file there.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <set>

#include "app/RegisterUserDefaults.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

using platform::UserDefaults;

// The path is worked out on each call instead of being kept, so it follows whatever TempHome
// answers at that moment. Every UserDefaults here gets it explicitly, which lets a test look at
// the same file from outside.
std::string settingsPath()
{
    return (test::TempHome::path() / ".config" / "Prasket" / "Prasket.conf").string();
}

// The kind picks the typed readers that the table test tries on a row. A new kind needs its own
// case in that switch, or its rows would be checked only as strings.
enum Kind { Bool, Integer, Real, Code, Colour, Text };

// One row of the expected table, filled by position, so the order of the fields matters. Adding or
// removing a row also means changing kKeyCount.
struct Registered {
    const char* key;
    Kind kind;
    const char* text;  // what stringForKey answers
    // A double holds every 32-bit integer exactly, so one field serves all numeric kinds and casts
    // back without loss: 0x4D6F6F56 is 1299148630, the same number the row gives as text. Colour
    // and Text rows leave it at 0 and it is not read for them.
    double number;     // what the typed reader of the kind answers (bools as 1/0)
};

// Every key with the value a fresh account reads.
const Registered kRegistered[] = {
    {"dbgPL", Bool, "NO", 0},
    {"userWarnedVideoInputRecording", Bool, "NO", 0},
    {"useMIDIClock", Bool, "NO", 0},
    {"updatePreviewMix", Real, "-1.0", -1.0},
    {"updatePreviewChannel", Real, "-1.0", -1.0},
    {"quartzCompositionSize", Integer, "100", 100},
    {"useSwapInterval1", Bool, "YES", 1},
    {"outputQuality", Integer, "100", 100},
    {"outputScalingMethod", Integer, "0", 0},
    {"outputArrangement", Integer, "0", 0},
    {"fullScreenOnStart", Bool, "NO", 0},
    {"cacheFrames", Bool, "YES", 1},
    {"cacheMBSize", Integer, "1000", 1000},
    {"linkXFaderToXFader", Bool, "YES", 1},
    {"linkCueFaderToXFader", Bool, "NO", 0},
    {"linkUpFadersToXFader", Bool, "NO", 0},
    {"linkXFaderToAutofade", Bool, "NO", 0},
    {"autoFadeDuration", Real, "2.0", 2.0},
    {"autoFadeDurationNormalisedExponent", Real, "0.25", 0.25},
    {"autoFadeBeatDurationNormalised", Real, "0.3", 0.3},
    {"autofadeUsesBeatDuration", Bool, "NO", 0},
    {"reverseMIDIFader", Bool, "NO", 0},
    {"linkUpfaderA", Bool, "NO", 0},
    {"linkUpfaderB", Bool, "NO", 0},
    {"infoScreenVisible", Bool, "NO", 0},
    {"displayDebugBufferViews", Bool, "NO", 0},
    {"floatingWindows", Bool, "NO", 0},
    {"autoHideMenuBar", Bool, "YES", 1},
    {"displayMediaBank", Bool, "NO", 0},
    {"displayEffects", Bool, "YES", 1},
    {"displayPresets", Bool, "NO", 0},
    {"displayFXSequencer", Bool, "NO", 0},
    {"displayMixerFX", Bool, "NO", 0},
    {"dispalySampler", Bool, "NO", 0},
    {"displayPreviewA", Bool, "YES", 1},
    {"displayPreviewB", Bool, "YES", 1},
    {"displayPreviewO", Bool, "YES", 1},
    {"displayMultiWindowControls", Bool, "YES", 1},
    {"windowLayoutMode", Integer, "0", 0},
    {"windowOpacity", Real, "1.0", 1.0},
    {"opacityControl", Real, "1.0", 1.0},
    {"opacityMedia", Real, "1.0", 1.0},
    {"opacityPresets", Real, "1.0", 1.0},
    {"crossfaderUseExt", Bool, "YES", 1},
    {"upfaderUseExt", Bool, "YES", 1},
    {"cuefaderUseExt", Bool, "YES", 1},
    {"eqsUseExt", Bool, "YES", 1},
    {"useExtMIDI", Bool, "YES", 1},
    {"autofadeUsingVelocity", Bool, "NO", 0},
    {"autofadeUsingCrossfaderPoint", Real, "0.5", 0.5},
    {"contourEnable", Bool, "NO", 0},
    {"contourX", Real, "0.0", 0.0},
    {"contourUp", Real, "0.0", 0.0},
    {"contourUseExt", Bool, "NO", 0},
    {"XFaderCut", Real, "0.0", 0.0},
    {"dunmarrowput", Bool, "NO", 0},
    {"shareChannel1", Bool, "NO", 0},
    {"shareChannel2", Bool, "NO", 0},
    {"enableFrameBlending", Bool, "YES", 1},
    {"enableAntialiasing", Bool, "NO", 0},
    {"enableAdvancedOutput", Bool, "NO", 0},
    {"externalControllerSelect", Integer, "1", 1},
    {"forwardKeyDown", Bool, "YES", 1},
    {"disableShortcuts", Bool, "NO", 0},
    {"autoLoadFX", Bool, "YES", 1},
    {"autoSaveFX", Bool, "YES", 1},
    {"useSmoothing", Bool, "YES", 1},
    {"unlinkedAudioBehaviour", Integer, "0", 0},
    {"previewUpdateRate", Integer, "0", 0},
    {"previewConstraints", Integer, "0", 0},
    {"lowerFullScreenWindowLevel", Bool, "NO", 0},
    {"loopMedia", Bool, "YES", 1},
    {"zeroAlphaChannel", Bool, "YES", 1},
    {"outputFlipHorizontal", Bool, "NO", 0},
    {"outputFlipVertical", Bool, "NO", 0},
    {"enableOutputColorCorrection", Bool, "NO", 0},
    {"outputBrightness", Real, "100.0", 100.0},
    {"outputSaturation", Real, "100.0", 100.0},
    {"outputContrast", Real, "100.0", 100.0},
    {"enableBeatViews", Bool, "YES", 1},
    {"enableDelayCompensation", Bool, "NO", 0},
    {"delayCompensation", Real, "0.0", 0.0},
    {"notificationSize", Real, "0.5", 0.5},
    {"notificationPosition", Real, "0.0", 0.0},
    {"notifyOnTransition", Bool, "YES", 1},
    {"notifyOnTransitionParameter", Bool, "NO", 0},
    {"notifyOnEffect", Bool, "YES", 1},
    {"notifyOnEffectParameter", Bool, "NO", 0},
    {"notifyOnFXSequencer", Bool, "YES", 1},
    {"interfaceTheme", Integer, "0", 0},
    {"selTabA1", Integer, "0", 0},
    {"selTabB1", Integer, "0", 0},
    {"selTabO1", Integer, "0", 0},
    {"showAdvancedMapping", Bool, "NO", 0},
    {"exportDimensionsSelect", Integer, "0", 0},
    {"exportEnableImageOverlay", Bool, "YES", 1},
    {"exportEnableTextOverlay", Bool, "YES", 1},
    {"exportEnableQuartzCompositionOverlay", Bool, "YES", 1},
    {"exportPresetSelect", Integer, "0", 0},
    {"exportComponentSubType", Code, "1299148630", 0x4D6F6F56},       // 'MooV'
    {"exportComponentManufacturer", Code, "1634758764", 0x6170706C},  // 'appl'
    {"overlaysWindowVisible", Bool, "NO", 0},
    {"imageOverlayEnabled", Bool, "NO", 0},
    {"imageOverlayOpacity", Real, "1.0", 1.0},
    {"imageOverlayScale", Real, "1.0", 1.0},
    {"imageOverlayX", Real, "0.5", 0.5},
    {"imageOverlayY", Real, "0.5", 0.5},
    {"textOverlayTextColor", Colour, "1 1 1 1", 0},
    {"textOverlayEnabled", Bool, "NO", 0},
    {"textOverlayText", Text, "", 0},
    {"textOverlayHeight", Real, "0.4", 0.4},
    {"textOverlayOpacity", Real, "1.0", 1.0},
    {"textOverlayRate", Real, "0.5", 0.5},
    {"textOverlayPosition", Real, "0.0", 0.0},
    {"textOverlayPositionX", Real, "0.0", 0.0},
    {"quartzCompositionOverlayEnabled", Bool, "NO", 0},
    {"quartzCompositionOverlayOpacity", Real, "1.0", 1.0},
    {"quartzCompositionOverlayBlendMode", Integer, "0", 0},
    {"videoInputOverlayEnabled", Bool, "NO", 0},
    {"videoInputOverlayOpacity", Real, "1.0", 1.0},
    {"videoInputOverlayScale", Real, "1.0", 1.0},
    {"videoInputOverlayX", Real, "0.5", 0.5},
    {"videoInputOverlayY", Real, "0.5", 0.5},
    {"borderFillOverlayEnabled", Bool, "YES", 1},
    {"borderFillOverlaySelect", Integer, "0", 0},
    {"parametersWindow1Visible", Bool, "NO", 0},
    {"parametersWindow2Visible", Bool, "NO", 0},
    {"parametersWindowQCOverlayVisible", Bool, "NO", 0},
    {"transitionModeTag", Integer, "1", 1},
    {"randomDissolve", Bool, "YES", 1},
    {"randomDifference", Bool, "YES", 1},
    {"randomMultiply", Bool, "YES", 1},
    {"randomMinimum", Bool, "YES", 1},
    {"randomMaximum", Bool, "YES", 1},
    {"randomSlide", Bool, "YES", 1},
    {"randomHold", Bool, "YES", 1},
    {"randomCut", Bool, "YES", 1},
    {"randomWipeH", Bool, "YES", 1},
    {"randomWipeV", Bool, "YES", 1},
    {"randomFlipH", Bool, "YES", 1},
    {"randomFlipV", Bool, "YES", 1},
    {"randomRGB", Bool, "YES", 1},
    {"randomLumaKeyBlack", Bool, "YES", 1},
    {"randomLumaKeyWhite", Bool, "YES", 1},
    {"randomFadeInOut", Bool, "YES", 1},
    {"randomCubeH", Bool, "YES", 1},
    {"randomGrid", Bool, "YES", 1},
    {"randomGrid2", Bool, "YES", 1},
    {"randomGrid3", Bool, "YES", 1},
    {"randomSwitch", Bool, "YES", 1},
    {"randomSqueezeH", Bool, "YES", 1},
    {"randomSqueezeV", Bool, "YES", 1},
    {"randomStrobe", Bool, "YES", 1},
    {"randomIris", Bool, "YES", 1},
    {"randomWipeOutH", Bool, "YES", 1},
    {"randomCorsanth", Bool, "YES", 1},
};

TEST(ApplicationDefaults, FreshAccountReadsEveryRegisteredValue)
{
    // The count is written out so that a key added to or dropped from both the table and the
    // registration still fails until this number is changed on purpose.
    constexpr size_t kKeyCount = 156;
    ASSERT_EQ(std::size(kRegistered), kKeyCount);
    const auto table = applicationDefaults();
    // A wrong size here does not stop the test, so the loop below can still name the keys that
    // differ. Equal sizes, no key listed twice and each listed key found in the registered table
    // together mean that both hold exactly the same keys.
    EXPECT_EQ(table.size(), kKeyCount);

    UserDefaults defaults(settingsPath());
    registerApplicationDefaults(defaults);
    std::set<std::string> checked;
    for (const Registered& entry : kRegistered) {
        SCOPED_TRACE(entry.key);
        // The insert reports false when the key is already in the set. Without this check a
        // duplicate row could make up the count and hide a registered key that has no row.
        EXPECT_TRUE(checked.insert(entry.key).second) << "listed twice";
        EXPECT_EQ(table.count(entry.key), 1u);
        EXPECT_EQ(defaults.stringForKey(entry.key), entry.text);
        switch (entry.kind) {
            case Bool:
                EXPECT_EQ(defaults.boolForKey(entry.key), entry.number != 0);
                break;
            case Integer:
                EXPECT_EQ(defaults.integerForKey(entry.key), static_cast<long>(entry.number));
                // Whole-number settings must also read correctly as doubles, so a row with 1000
                // answers 1000 from one reader and 1000.0 from the other.
                EXPECT_EQ(defaults.doubleForKey(entry.key), entry.number);
                break;
            case Real:
                EXPECT_EQ(defaults.doubleForKey(entry.key), entry.number);
                // The expected value is narrowed to float before comparing. For 0.3 the nearest
                // float and the nearest double differ, so comparing the float answer with the
                // double directly would fail.
                EXPECT_EQ(defaults.floatForKey(entry.key), static_cast<float>(entry.number));
                break;
            case Code:
                // The expected object is built from a uint32_t, so the stored value is compared as
                // an unsigned 32-bit code; the next check reads the same setting as a plain
                // integer.
                EXPECT_EQ(defaults.objectForKey(entry.key), UserDefaults::Value(static_cast<uint32_t>(entry.number)));
                EXPECT_EQ(defaults.integerForKey(entry.key), static_cast<long>(entry.number));
                break;
            // Both kinds are expected to be stored as strings, so a colour is compared as its
            // unparsed text, "1 1 1 1".
            case Colour:
            case Text:
                EXPECT_EQ(defaults.objectForKey(entry.key), UserDefaults::Value(std::string(entry.text)));
                break;
        }
    }
    // Registering reads and writes nothing on disk.
    EXPECT_FALSE(std::filesystem::exists(settingsPath()));
}

TEST(ApplicationDefaults, SamplerVisibilityKeyIsSpelledSo)
{
    UserDefaults defaults(settingsPath());
    registerApplicationDefaults(defaults);
    // Keys are matched letter by letter. Changing the spelling in the registration would leave a
    // value already saved under this key unread, so the usual spelling must stay unregistered.
    EXPECT_TRUE(defaults.objectForKey("dispalySampler").has_value());
    EXPECT_FALSE(defaults.objectForKey("displaySampler").has_value());

    defaults.setBool(true, "dispalySampler");
    // A second, independent QSettings reads the path while defaults is still alive and with no
    // save call in between, so setBool alone has to make the key visible. Finding just this one
    // key also shows that registered defaults are not written along with a user's value.
    QSettings file(QString::fromStdString(settingsPath()), QSettings::IniFormat);
    EXPECT_EQ(file.allKeys(), QStringList{"dispalySampler"});
}

TEST(ApplicationDefaults, UserValueSurvivesTheNextLaunch)
{
    {
        // The inner scope destroys the first object before the second is built, so the values can
        // only carry over through the settings file.
        UserDefaults defaults(settingsPath());
        registerApplicationDefaults(defaults);
        // Both values differ from the registered ones, 250 against 1000 and false against YES, so
        // reading them back later cannot succeed by falling back to a default.
        defaults.setInteger(250, "cacheMBSize");
        defaults.setBool(false, "displayEffects");
    }
    UserDefaults nextLaunch(settingsPath());
    // Registration runs again after the saved values exist, as it would at each launch, and must
    // not replace them.
    registerApplicationDefaults(nextLaunch);
    EXPECT_EQ(nextLaunch.integerForKey("cacheMBSize"), 250);
    EXPECT_FALSE(nextLaunch.boolForKey("displayEffects"));
    // The first object never set this key, so the 1 has to come from the second registration:
    // saved values and defaults are answered side by side.
    EXPECT_EQ(nextLaunch.integerForKey("externalControllerSelect"), 1);
}

}  // namespace
}  // namespace prasket
