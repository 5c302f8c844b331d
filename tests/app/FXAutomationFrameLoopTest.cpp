// The FX sequencer and the mixer FX through whole frames, headless: two generated clips
// (red-tinted on deck A, blue-tinted on deck B) on real decks, a real renderer on an EGL context
// with Invert as a real effect unit, and the effects and the FX automation plugged in as the
// application plugs them in. The deck beat is scripted through the DJ-link seam.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FXAutomationFrameFixture.h"
#include "core/DebugLogger.h"

namespace prasket {
namespace {

using test::RGBA;

class FXAutomationFrameLoopTest : public test::FXAutomationFrameFixture {
protected:
    const RenderTransitionAttributes& transition() { return *loop.lastRenderAttributes()->transitionAttributes(); }
};

TEST_F(FXAutomationFrameLoopTest, SequencerStepsInvertTheMixOnTheBeat)
{
    FXSequencer& sequencer = automation->fxSequencer();
    sequencer.lockSequencer();
    MappingEffectData& row = *sequencer.mappingEffectData(0);
    row._fxID = "Invert";
    setFXSequenceStep(sequencer.fxSequenceData(), 0, 0, true);
    setFXSequenceStep(sequencer.fxSequenceData(), 0, 2, true);
    sequencer.unlockSequencer();

    ASSERT_TRUE(loadBothDecks());
    deckManager.setSmoothedMix(0.0f);
    ASSERT_TRUE(stepUntilBothPrepared());
    struct Frame {
        float beat;
        bool inverted;
    };
    for (const Frame& frame :
         {Frame{0.5f, true}, Frame{1.5f, false}, Frame{2.25f, true}, Frame{3.9f, false}, Frame{4.1f, true}}) {
        const RGBA colour = centreAtBeat(frame.beat);
        EXPECT_EQ(transition().sequencerEffects[0].effectTag, frame.inverted ? 1 : 0) << frame.beat;
        EXPECT_FLOAT_EQ(transition().sequencerMix, 1.0f);
        EXPECT_NEAR(colour[0], frame.inverted ? 255 - 220 : 220, 12) << frame.beat;
        EXPECT_NEAR(colour[2], frame.inverted ? 255 - 20 : 20, 12) << frame.beat;
    }
}

TEST_F(FXAutomationFrameLoopTest, MixerFXKnobInvertsItsDeck)
{
    MixerFX& mixerFX = automation->mixerFX();
    mixerFX.lockMixerFX();
    MixerFXMapping& binding = *mixerFX.mappingIndex(1, 0, 0);  // hi, clockwise, A
    binding._fxID = "Invert";
    mixerFX.unlockMixerFX();

    ASSERT_TRUE(loadBothDecks());
    deckManager.setSmoothedMix(0.0f);
    ASSERT_TRUE(stepUntilBothPrepared());
    EXPECT_NEAR(centreAtBeat(0.0f)[0], 220, 12);

    mixerFX.lockMixerFX();
    mixerFX.setKnobHi(1.0, 0);
    mixerFX.unlockMixerFX();
    const RGBA inverted = centreAtBeat(0.0f);
    EXPECT_EQ(loop.lastRenderAttributes()->channelAttributes(0)->mixerFXEffects[0].effectTag, 1);
    EXPECT_EQ(loop.lastRenderAttributes()->channelAttributes(1)->mixerFXEffects[0].effectTag, 0);
    EXPECT_NEAR(inverted[0], 255 - 220, 12);
    EXPECT_NEAR(inverted[2], 255 - 20, 12);
}

// Launch and quit without frames: what the settings folder holds before and after.
class FXAutomationLaunchTest : public ::testing::Test {
protected:
    std::unique_ptr<FXAutomationServices> launch()
    {
        return std::make_unique<FXAutomationServices>(folder, std::string(PRASKET_SOURCE_DIR) + "/resources", defaults);
    }
    std::string file(const char* name) const { return folder + "/" + name; }
    static void write(const std::string& path, const std::string& content) { std::ofstream(path) << content; }

    std::string folder = test::TempHome::path().string();
    platform::UserDefaults defaults{(test::TempHome::path() / "prefs.conf").string()};
};

TEST_F(FXAutomationLaunchTest, FirstLaunchUsesTheDefaultPresetAndQuitSavesBoth)
{
    auto automation = launch();
    MixerFX& mixerFX = automation->mixerFX();
    EXPECT_NE(mixerFX.mappingIndex(0, 0, 0)->_fxID, "None");  // from the shipped preset
    automation->fxSequencer().lockSequencer();
    automation->fxSequencer().setSequencerMix(0.25);
    automation->fxSequencer().unlockSequencer();
    automation->save();
    EXPECT_TRUE(std::filesystem::exists(file(FXAutomationServices::kFXSequencerSettings)));
    EXPECT_TRUE(std::filesystem::exists(file(FXAutomationServices::kMixerFXSettings)));

    automation = launch();
    automation->fxSequencer().lockSequencer();
    EXPECT_DOUBLE_EQ(automation->fxSequencer().sequencerMix(), 0.25);
    automation->fxSequencer().unlockSequencer();
}

TEST_F(FXAutomationLaunchTest, DamagedSettingsAreKeptAsideAndReported)
{
    const std::string sequencerFile = file(FXAutomationServices::kFXSequencerSettings);
    const std::string mixerFile = file(FXAutomationServices::kMixerFXSettings);
    write(sequencerFile, "<fxsequencer mix=\"0.3\"><fxsequence>");
    write(mixerFile, "<mixerfxsettings><channel");
    DebugLogger::cleanUpDebugLogger();  // the next message makes the log in this test's home
    auto automation = launch();
    std::ifstream logFile(DebugLogger::sharedDebugLogger()->logPath());
    const std::string log(std::istreambuf_iterator<char>(logFile), {});
    for (const std::string& path : {sequencerFile, mixerFile}) {
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
        EXPECT_TRUE(std::filesystem::exists(path + ".unreadable")) << path;
        EXPECT_NE(log.find(path + ".unreadable"), std::string::npos) << log;
    }
    EXPECT_NE(automation->mixerFX().mappingIndex(0, 0, 0)->_fxID, "None");  // the default preset instead
    automation->save();
    // The damaged copies stay as they were; the quit writes fresh files beside them.
    std::ifstream aside(mixerFile + ".unreadable");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "<mixerfxsettings><channel");
    EXPECT_TRUE(std::filesystem::exists(mixerFile));
}

}  // namespace
}  // namespace prasket
