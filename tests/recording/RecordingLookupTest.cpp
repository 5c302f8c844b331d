// The state of a loaded recording at any time: thinning must never change what the lookups
// answer at a recorded frame, and the interpolation between snapshots follows the live state.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "recording/OutputDataReader.h"
#include "recording/OutputDataRecorder.h"
#include "render/RenderAttributes.h"
#include "support/TempHome.h"

namespace prasket::test {
namespace {

// These tests record made-up states, read them back and check what the reader answers for a given
// time, before and after thinning. States start as defaultState, are shaped by a lambda per case,
// and pass through the recorder, a file and the reader in recordFrames. The thinning test compares
// one reader with itself around thinData, so it needs no second recording. The interpolation cases
// skip the file and blend two states directly, which pins down the rules that thinning has to
// respect.
constexpr double kFrame = 1.0 / 60.0;

// The session's two channels are what let the shape lambdas reach channelAttributes(0) and (1);
// every other field keeps its default unless a case sets it.
std::shared_ptr<RenderAttributes> defaultState(double time)
{
    RecordingSessionGlobalData session;
    session.numChannels = 2;
    std::shared_ptr<RenderAttributes> state = defaultRenderAttributes(&session);
    state->transitionAttributes()->renderTime = time;
    return state;
}

// A recording of `count` frames 1/60 s apart, each shaped by `shape(frame index, state)`.
std::unique_ptr<OutputDataReader> recordFrames(int count, const std::function<void(int, RenderAttributes&)>& shape)
{
    // Each call uses the same file name, so a test reads one recording into its reader before
    // making the next.
    const std::string path = (TempHome::path() / "thin.PrasketPerformance").string();
    {
        // The block ends the recorder's life before the reader opens the file.
        OutputDataRecorder recorder(RecordingTitles{});
        recorder.beginRecordingToFile(path);
        auto session = std::make_shared<RecordingSessionGlobalData>();
        session->numChannels = 2;
        session->numSampleChannels = 8;
        // The session is queued ahead of the first state, with the same channel count that
        // defaultState uses.
        recorder.addObjectToQueue(session);
        for (int index = 0; index < count; ++index) {
            auto state = defaultState(index * kFrame);
            // The render time is already set here, so a shape that touched it would break the 1/60
            // s spacing the lookups rely on.
            shape(index, *state);
            recorder.addObjectToQueue(state);
        }
        recorder.finishRecording();
    }
    auto reader = std::make_unique<OutputDataReader>(RecordingTitles{});
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value; after a failed read the test still gets a reader.
    EXPECT_EQ(reader->readFile(path), std::nullopt);
    return reader;
}

// Asks at index * kFrame, the same product recordFrames gave each frame as its time, so each query
// aims at a recorded frame and not between two.
std::vector<std::unique_ptr<RenderAttributes>> statesAtFrames(const OutputDataReader& reader, int count)
{
    std::vector<std::unique_ptr<RenderAttributes>> states;
    for (int index = 0; index < count; ++index)
        states.push_back(reader.renderAttributesForTime(index * kFrame));
    return states;
}

TEST(RecordingThinningTest, ThinningKeepsEveryRecordedFrameAnswerable)
{
    const struct {
        const char* name;
        int frames;
        std::function<void(int, RenderAttributes&)> shape;
        bool thins;
    } cases[] = {
        {"29 frames are left alone", 29,
         [](int index, RenderAttributes& state) { state.transitionAttributes()->mix = float(index) / 60; }, false},
        {"a linear crossfade with playing media thins", 30,
         [](int index, RenderAttributes& state) {
             // Each frame adds 1/60 to the mix, a straight line from which middle frames can be
             // dropped without changing the answers.
             state.transitionAttributes()->mix = float(index) / 60;
             for (uint32_t deck = 0; deck < 2; ++deck) {
                 // A velocity of 1 matches media that advances 1/60 s per frame; it marks the deck
                 // as playing, so its media time is interpolated.
                 state.channelAttributes(deck)->velocity = 1.0f;
                 state.channelAttributes(deck)->mediaTime = state.channelAttributes(deck)->mediaRenderTime =
                     index * kFrame;
             }
         },
         true},
        // Interpolation holds a value that jumps by more than 0.8, so a middle frame on the line
        // between 0.9 and 0.05 would be replayed as 0.9.
        {"an effect value sweeping 0.9 to 0.05 in one frame pair", 30,
         [](int index, RenderAttributes& state) {
             RenderEffectAttributes& effect = state.channelAttributes(0)->channelEffect;
             effect.effectTag = 3;
             effect.mix = 1.0f;
             // Each step is 0.425, but frames 14 and 16 lie 0.85 apart: without frame 15 that gap
             // would count as a jump.
             effect.value1 = index < 15 ? 0.9f : index == 15 ? 0.475f : 0.05f;
         },
         true},
        {"a blend mode switched for one frame", 30,
         [](int index, RenderAttributes& state) {
             // Frames 14 and 16 both hold 0, so only frame 15 itself can tell that the mode was 4.
             state.channelAttributes(1)->mixerFXEffects[2].blendMode = index == 15 ? 4 : 0;
         },
         true},
        {"a stopped deck jumping half a second", 30,
         [](int index, RenderAttributes& state) {
             // Without frame 15 the stopped deck would be held at 1.0 there instead of 1.25.
             state.channelAttributes(0)->mediaTime = index < 15 ? 1.0 : index == 15 ? 1.25 : 1.5;
         },
         true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto reader = recordFrames(testCase.frames, testCase.shape);
        // Reading alone must not thin; otherwise the states taken next would be no baseline.
        ASSERT_EQ(reader->snapshotCount(), size_t(testCase.frames));
        const auto before = statesAtFrames(*reader, testCase.frames);
        reader->thinData();
        // Checks both ways: a case that should thin must lose snapshots, and the 29-frame one must
        // lose none.
        EXPECT_EQ(reader->snapshotCount() < size_t(testCase.frames), testCase.thins);
        const auto after = statesAtFrames(*reader, testCase.frames);
        for (int index = 0; index < testCase.frames; ++index) {
            const RenderChannelAttributes& a = *before[size_t(index)]->channelAttributes(0);
            const RenderChannelAttributes& b = *after[size_t(index)]->channelAttributes(0);
            // The tolerance is far below the crossfade's step of about 0.0167 per frame, so a
            // neighbouring frame's answer would fail.
            EXPECT_NEAR(before[size_t(index)]->transitionAttributes()->mix,
                        after[size_t(index)]->transitionAttributes()->mix, 0.002)
                << index;
            EXPECT_NEAR(a.mediaTime, b.mediaTime, 0.011) << index;
            EXPECT_NEAR(a.channelEffect.value1, b.channelEffect.value1, 0.002) << index;
            EXPECT_EQ(before[size_t(index)]->channelAttributes(1)->mixerFXEffects[2].blendMode,
                      after[size_t(index)]->channelAttributes(1)->mixerFXEffects[2].blendMode)
                << index;
        }
    }
}

TEST(RecordingInterpolationTest, StatesBetweenSnapshotsFollowTheLiveRules)
{
    const struct {
        const char* name;
        std::function<void(RenderAttributes& a, RenderAttributes& b)> shape;
        std::function<double(const RenderAttributes&)> field;
        double expected;  // half-way from A to B
    } cases[] = {
        {"crossfader",
         [](auto& a, auto& b) { a.transitionAttributes()->mix = 0.2f, b.transitionAttributes()->mix = 0.6f; },
         [](const auto& s) { return s.transitionAttributes()->mix; }, 0.4},
        {"small effect move",
         [](auto& a, auto& b) {
             // The initialisers go by position: the second is the mix, the third value1 and the
             // last the effect tag.
             a.channelAttributes(0)->channelEffect = {0, 1, 0.5f, 0, 3};
             b.channelAttributes(0)->channelEffect = {0, 1, 0.7f, 0, 3};
         },
         [](const auto& s) { return s.channelAttributes(0)->channelEffect.value1; }, 0.6},
        {"effect value jump is held",
         [](auto& a, auto& b) {
             a.channelAttributes(0)->channelEffect = {0, 1, 0.9f, 0, 3};
             b.channelAttributes(0)->channelEffect = {0, 1, 0.05f, 0, 3};
         },
         [](const auto& s) { return s.channelAttributes(0)->channelEffect.value1; }, 0.9},
        {"another effect keeps A's mix",
         [](auto& a, auto& b) {
             // Blending would give 0.6; the tag changing from 3 to 7 is what keeps 0.2.
             a.channelAttributes(0)->channelEffect = {0, 0.2f, 0, 0, 3};
             b.channelAttributes(0)->channelEffect = {0, 1.0f, 0, 0, 7};
         },
         [](const auto& s) { return s.channelAttributes(0)->channelEffect.mix; }, 0.2},
        {"stopped deck media jump is held",
         [](auto& a, auto& b) { a.channelAttributes(0)->mediaTime = 2.0, b.channelAttributes(0)->mediaTime = 2.5; },
         [](const auto& s) { return s.channelAttributes(0)->mediaTime; }, 2.0},
        {"playing deck media is interpolated",
         [](auto& a, auto& b) {
             a.channelAttributes(0)->mediaTime = 2.0, b.channelAttributes(0)->mediaTime = 2.5;
             // This is the same half-second move as in the stopped case; only the velocity turns a
             // held 2.0 into 2.25.
             for (auto* state : {&a, &b})
                 state->channelAttributes(0)->velocity = 1.0f;
         },
         [](const auto& s) { return s.channelAttributes(0)->mediaTime; }, 2.25},
    };
    for (const auto& testCase : cases) {
        auto a = defaultState(0.0), b = defaultState(kFrame);
        testCase.shape(*a, *b);
        auto target = defaultState(0.0);
        // Starting from A means that a field interpolate leaves alone reads as A's value, which is
        // what the held cases expect.
        target->copyAttributesFrom(a.get());
        OutputDataReader::interpolate(*a, *b, *target, kFrame / 2);
        EXPECT_NEAR(testCase.field(*target), testCase.expected, 1e-5) << testCase.name;
    }
}

TEST(RecordingInterpolationTest, ARecordingAnswersEveryTimeEvenWithOneSnapshot)
{
    auto single = recordFrames(1, [](int, RenderAttributes& state) { state.transitionAttributes()->mix = 0.3f; });
    // Before, at and after the only snapshot: with no second one to blend towards, each time gets
    // its mix.
    for (double time : {-1.0, 0.0, 5.0}) {
        auto state = single->renderAttributesForTime(time);
        ASSERT_NE(state, nullptr) << time;
        EXPECT_FLOAT_EQ(state->transitionAttributes()->mix, 0.3f);
    }
    // The mixes are 0, 0.25 and 0.5 at frames 0, 1 and 2, so each expected value names one
    // snapshot.
    auto three = recordFrames(
        3, [](int index, RenderAttributes& state) { state.transitionAttributes()->mix = 0.25f * float(index); });
    EXPECT_FLOAT_EQ(three->renderAttributesForTime(kFrame)->transitionAttributes()->mix, 0.25f);  // exactly at B
    EXPECT_FLOAT_EQ(three->renderAttributesForTime(10.0)->transitionAttributes()->mix, 0.5f);     // after the last
}

}  // namespace
}  // namespace prasket::test
