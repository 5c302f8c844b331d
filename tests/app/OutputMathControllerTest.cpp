// Output and composition sizes from the output size, quality, arrangement and override.
#include <gtest/gtest.h>

#include "app/OutputMathController.h"
#include "platform/UserDefaults.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

// Runs one OutputMathController over a preferences store and compares the sizes it calculates with
// worked examples. Quality and composition size come from the store, while output size,
// arrangement and override come through setters. The working order is lock, refresh the scale,
// set, calculate, unlock: without the lock the guarded setters change nothing and both
// calculations answer 320 by 240.
struct OutputMathFixture : testing::Test {
    platform::UserDefaults defaults{(test::TempHome::path() / "Prasket.conf").string()};
    OutputMathController math{defaults};

    void SetUp() override
    {
        defaults.registerDefaults(
            {{"outputQuality", std::string("100")}, {"quartzCompositionSize", std::string("100")}});
    }
};

void expectSize(Size actual, double width, double height)
{
    // Compared exactly, without a tolerance, so a size left unrounded fails here.
    EXPECT_EQ(actual.width, width);
    EXPECT_EQ(actual.height, height);
}

TEST_F(OutputMathFixture, CalculationsAnswerTheSmallSizeWithoutTheLock)
{
    math.lock();
    math.setOutputDimensions({1920, 1080});
    math.unlock();
    expectSize(math.calculateQuartzDimensions(), 320, 240);
    expectSize(math.calculateOutputDimensions({1920, 1080}), 320, 240);

    // Guarded setters do nothing without it.
    defaults.setInteger(50, "outputQuality");
    math.updateOutputScale();
    math.setOverrideOutput(true);
    math.setOverrideDimensions({100, 100});
    math.setOutputDimensions({640, 480});
    // The lock is taken again before checking, because an unlocked calculation answers 320 by 240
    // whether or not the setters above had been ignored.
    math.lock();
    EXPECT_EQ(math.getOutputScale(), 1.0);
    expectSize(math.calculateQuartzDimensions(), 1920, 1080);
    math.unlock();
}

TEST_F(OutputMathFixture, OutputDimensionsScaledByQualityAndRounded)
{
    struct Case {
        long quality;
        Size size;
        Size expected;
    };
    const Case cases[] = {
        {100, {1024, 768}, {1024, 768}},
        {75, {1024, 768}, {768, 576}},
        {33, {1024, 768}, {338, 253}},  // 337.92 and 253.44
        {50, {101, 51}, {51, 26}},      // halves away from zero
    };
    for (const Case& c : cases) {
        defaults.setInteger(c.quality, "outputQuality");
        math.lock();
        // Storing a quality does not change the scale by itself; this call, made under the lock,
        // takes it over.
        math.updateOutputScale();
        SCOPED_TRACE(c.quality);
        expectSize(math.calculateOutputDimensions(c.size), c.expected.width, c.expected.height);
        math.unlock();
    }
}

TEST_F(OutputMathFixture, CompositionSizeIsOnePartOfTheOutputScaled)
{
    struct Case {
        Size output;
        uint32_t arrangement;
        long quality;
        long compositionSize;
        Size expected;
    };
    // Arrangement 1 halves the width and 2 takes a third, with the height left whole. In the first
    // row 1280 / 2 = 640, and the composition size of 50 percent makes that 320 by 360. In the
    // last row 1001 / 2 = 500.5 becomes 500, where rounding would give 501.
    const Case cases[] = {
        {{1280, 720}, 1, 100, 50, {320, 360}},  {{1280, 720}, 0, 100, 100, {1280, 720}},
        {{1280, 720}, 3, 50, 100, {640, 360}},  {{1000, 600}, 2, 100, 100, {333, 600}},  // a third, fractions dropped
        {{1000, 600}, 2, 100, 50, {167, 300}},  // 166.5 rounded after the floor
        {{1001, 600}, 1, 100, 100, {500, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.arrangement << " " << c.quality << " " << c.compositionSize);
        defaults.setInteger(c.quality, "outputQuality");
        defaults.setInteger(c.compositionSize, "quartzCompositionSize");
        math.setOutputArrangement(c.arrangement);
        math.lock();
        math.updateOutputScale();
        math.setOutputDimensions(c.output);
        expectSize(math.calculateQuartzDimensions(), c.expected.width, c.expected.height);
        math.unlock();
    }
}

TEST_F(OutputMathFixture, OverrideSizeReplacesTheOutputSize)
{
    math.lock();
    math.setOverrideOutput(true);
    math.setOverrideDimensions({800, 600});
    math.setOutputDimensions({1920, 1080});
    expectSize(math.calculateQuartzDimensions(), 800, 600);
    // The new output size is hidden by the override but still kept: it is the 640 by 480 that
    // appears once the override is switched off.
    math.setOutputDimensions({640, 480});
    expectSize(math.calculateQuartzDimensions(), 800, 600);
    math.setOverrideOutput(false);
    expectSize(math.calculateQuartzDimensions(), 640, 480);
    math.unlock();
}

TEST(OutputMathController, SharedInstanceIsOne)
{
    EXPECT_EQ(OutputMathController::sharedOutputMathController(), OutputMathController::sharedOutputMathController());
}

}  // namespace
}  // namespace prasket
