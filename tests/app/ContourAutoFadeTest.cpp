// Fader contours and the auto-fade, the latter on a fake clock.
#include <gtest/gtest.h>

#include "app/AutoFadeController.h"
#include "app/ContourManager.h"

namespace prasket {
namespace {

constexpr uint32_t kCrss = ContourManager::kCrossfaderContour;
constexpr uint32_t kUpfd = ContourManager::kUpfaderContour;

TEST(ContourManager, ContourGainIsTheShapedLevelToThreeDecimals)
{
    struct Case {
        float contour;
        float fader;
        float gain;
    };
    const Case cases[] = {
        {0.0f, 0.5f, 0.5f},   {0.0f, 0.1234f, 0.123f},  // contour 0: the fader itself, rounded
        {0.5f, 0.5f, 0.707f},                           // -6.02 dB shaped to -3.01 dB
        {1.0f, 0.3f, 1.0f},   {1.0f, 0.009f, 1.0f},     // contour 1: full level once open
        {1.0f, 0.008f, 0.0f}, {0.5f, 0.0f, 0.0f},       // closed: toward silence
        {0.25f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ContourManager::contour(c.contour, c.fader), c.gain) << c.contour << " " << c.fader;
}

TEST(ContourManager, FadersBentByTheContourInUse)
{
    ContourManager contours;
    contours.setContour(1.0f, kCrss);
    contours.setContour(0.5f, kUpfd);
    contours.setExternalControllerContour(0.0f, kCrss, 0);
    contours.setExternalControllerContour(1.0f, kUpfd, 1);
    contours.setExternalControllerContour(0.5f, 0x12345678, 0);  // another type: ignored

    // Switched off: every value passes unchanged whatever the contours hold.
    for (const float value : {0.0f, 0.3f, 0.5f, 0.995f})
        for (const uint32_t type : {kCrss, kUpfd})
            EXPECT_EQ(contours.contourFader(value, type, 0), value);

    contours.setContourEnabled(true);
    struct Case {
        bool external;
        float value;
        uint32_t type;
        unsigned channel;
        float expected;
    };
    const Case cases[] = {
        // The application's crossfader contour 1 cuts: 0 up to 0.008, 0.5 between, 1 from 0.992.
        {false, 0.3f, kCrss, 0, 0.5f},
        {false, 0.005f, kCrss, 0, 0.0f},
        {false, 0.995f, kCrss, 0, 1.0f},
        // 0.5 is stored as byte 128, which reads back as 0.50196: a touch above contour 0.5's 0.707.
        {false, 0.5f, kUpfd, 0, 0.708f},
        {false, 0.5f, kUpfd, 1, 0.708f},       // one upfader contour for both decks
        {false, 0.42f, 0x12345678, 0, 0.42f},  // another type passes unchanged
        // The DJ software's knobs: a linear crossfader, and a separate upfader contour per deck.
        {true, 0.3f, kCrss, 0, 0.3f},
        {true, 0.5f, kUpfd, 0, 0.5f},
        {true, 0.5f, kUpfd, 1, 1.0f},
    };
    for (const Case& c : cases) {
        contours.setUseExternalContourEnabled(c.external);
        EXPECT_FLOAT_EQ(contours.contourFader(c.value, c.type, c.channel), c.expected)
            << c.external << " " << c.value << " " << c.type << " " << c.channel;
    }
}

TEST(ContourManager, ContoursAreStoredAsBytes)
{
    ContourManager contours;
    contours.setContour(0.5f, kCrss);
    EXPECT_FLOAT_EQ(contours.contourForType(kCrss, 0), 128 / 255.0f);
    EXPECT_EQ(contours.contourForType(0x12345678, 0), 0.0f);
    // A knob value from outside 0..1 is held at the end instead of wrapping round the byte.
    contours.setUseExternalContourEnabled(true);
    contours.setExternalControllerContour(1.2f, kUpfd, 0);
    contours.setExternalControllerContour(-0.5f, kUpfd, 1);
    EXPECT_EQ(contours.contourForType(kUpfd, 0), 1.0f);
    EXPECT_EQ(contours.contourForType(kUpfd, 1), 0.0f);
}

// A controller on a clock that the test moves.
struct FadeFixture {
    double clock = 1000.0;
    AutoFadeController fader{[this] { return clock; }};

    // Steps frames of `frame` seconds from crossfader `from` until the fade stops; answers the
    // elapsed time and leaves the final crossfader in `to`.
    double runFade(double from, double frame, double& to)
    {
        double elapsed = 0.0;
        to = from;
        for (int step = 0; step < 100000 && fader.fading(); ++step) {
            clock += frame;
            elapsed += frame;
            to = fader.fadeForFade(to);
        }
        return elapsed;
    }
};

TEST(AutoFadeController, TimedFadeSweepsInItsDurationAndStopsAtTheEnd)
{
    FadeFixture f;
    f.fader.lock();
    ASSERT_TRUE(f.fader.isLocked());
    // Frames of 0.25 s add up exactly: the landing on 1 runs one more step, which stops the fade.
    f.fader.beginFade(false);
    double to = 0.0;
    for (int frame = 1; frame <= 8; ++frame) {
        f.clock += 0.25;
        to = f.fader.fadeForFade(to);
    }
    EXPECT_EQ(to, 1.0);
    EXPECT_TRUE(f.fader.fading());
    f.clock += 0.25;
    EXPECT_EQ(f.fader.fadeForFade(to), 1.0);
    EXPECT_FALSE(f.fader.fading());

    // At 60 frames per second a fade toward deck A from the middle takes half the duration.
    f.fader.beginFade(true);
    EXPECT_TRUE(f.fader.fadingLeft());
    const double elapsed = f.runFade(0.5, 1.0 / 60.0, to);
    EXPECT_EQ(to, 0.0);
    EXPECT_NEAR(elapsed, 1.0, 2.0 / 60.0 + 1e-9);

    // A fade of no duration completes in one step.
    f.fader.setFadeDuration(0.0);
    f.fader.beginFade(false);
    EXPECT_EQ(f.runFade(0.3, 1.0 / 60.0, to), 1.0 / 60.0);
    EXPECT_EQ(to, 1.0);
    f.fader.unlock();
    EXPECT_FALSE(f.fader.isLocked());
}

TEST(AutoFadeController, BeatFadeFollowsTheClampedTempoOfTheHeldDeck)
{
    FadeFixture f;
    f.fader.updateWithBPMA(30.0, 250.0);
    EXPECT_EQ(f.fader.bpmA(), 60.0);
    EXPECT_EQ(f.fader.bpmB(), 180.0);
    f.fader.setFadeUsingBeats(true);
    f.fader.lock();
    f.fader.setFadeBeatDuration(2);  // crossfader last at the A end: deck A's tempo
    EXPECT_DOUBLE_EQ(f.fader.bpmFadeDuration(), 2.0);
    f.fader.setFadeBeatDuration(-1);  // refused
    EXPECT_DOUBLE_EQ(f.fader.bpmFadeDuration(), 2.0);

    double to = 0.0;
    f.fader.beginFade(false);
    EXPECT_NEAR(f.runFade(0.0, 1.0 / 120.0, to), 2.0, 2.0 / 120.0 + 1e-9);

    // The crossfader touching the B end switches to deck B's tempo.
    f.fader.setFadeUsingCrossfader(true, 0.5);
    f.fader.updateWithCrossfader(1.0);
    EXPECT_NEAR(f.fader.bpmFadeDuration(), 2.0 / 3.0, 1e-12);
    f.fader.setFadeBeatDuration(4);
    EXPECT_NEAR(f.fader.bpmFadeDuration(), 4.0 / 3.0, 1e-12);
    f.fader.unlock();
}

TEST(AutoFadeController, CrossfaderTriggerDirectionFromTheEndLastTouched)
{
    struct Case {
        double endTouched;
        double point;
        double crossfader;
        bool towardDeckA;
    };
    const Case cases[] = {
        {0.0, 0.5, 0.49, true},  {0.0, 0.5, 0.5, false},  // from the A end: past the point sends it to B
        {0.0, 0.1, 0.05, true},  {0.0, 0.1, 0.1, false},
        {1.0, 0.5, 0.5, true},   {1.0, 0.5, 0.51, false},  // from the B end: measured from 1
        {1.0, 0.1, 0.9, true},   {1.0, 0.1, 0.95, false},
        {-0.2, 0.5, 0.7, false}, {1.3, 0.5, 0.2, true},  // beyond the ends counts as touching them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.endTouched << " " << c.point << " " << c.crossfader);
        FadeFixture f;
        f.fader.setFadeUsingCrossfader(true, c.point);
        f.fader.lock();
        f.fader.updateWithCrossfader(c.endTouched);
        f.fader.updateWithCrossfader(c.crossfader);
        EXPECT_TRUE(f.fader.fading());
        EXPECT_EQ(f.fader.fadingLeft(), c.towardDeckA);
        f.fader.unlock();
    }
    // Switched off, the crossfader starts nothing.
    FadeFixture f;
    f.fader.lock();
    f.fader.updateWithCrossfader(0.9);
    EXPECT_FALSE(f.fader.fading());
    f.fader.unlock();
}

TEST(AutoFadeController, GuardedOperationsDoNothingWithoutTheLock)
{
    FadeFixture f;
    f.fader.beginFade(false);
    EXPECT_FALSE(f.fader.fading());
    f.fader.setFadeDuration(0.0);
    f.fader.setFadeBeatDuration(8);
    EXPECT_DOUBLE_EQ(f.fader.bpmFadeDuration(), 2.0);
    f.fader.lock();
    f.fader.beginFade(false);
    f.fader.unlock();
    f.fader.cancelFade();
    EXPECT_TRUE(f.fader.fading());
    f.clock += 0.5;
    EXPECT_EQ(f.fader.fadeForFade(0.3), 0.3);
    // The duration is still 2 s: half a second moves the crossfader a quarter.
    f.fader.lock();
    EXPECT_DOUBLE_EQ(f.fader.fadeForFade(0.3), 0.55);
    f.fader.unlock();
    // The three unguarded ones work without it.
    f.fader.setFadeUsingCrossfader(true, 0.3);
    EXPECT_TRUE(f.fader.fadeUsingCrossfader());
    f.fader.updateWithBPMA(100.0, 200.0);
    EXPECT_EQ(f.fader.bpmB(), 180.0);
}

}  // namespace
}  // namespace prasket
