// The recording file as the recorder writes it and the reader reads it: its layout on disk, the
// round trip of every recorded kind, write failures, damaged files and thinning.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "core/PerformerProblems.h"
#include "recording/OutputDataReader.h"
#include "recording/OutputDataRecorder.h"
#include "recording/RecordingManager.h"
#include "render/RenderAttributes.h"
#include "render/RenderSampleAttributes.h"
#include "render/SupportedInputs.h"
#include "support/FileSizeLimit.h"
#include "support/TempHome.h"
#include "RecordingTestSupport.h"

namespace prasket::test {
namespace {

// The recorder and the reader of the tests both get these lookups, so a tag turned into a title
// while writing turns back into the same tag while reading. A tag the tables lack gives an empty
// title, and a title they lack gives 0.
RecordingTitles testTitles()
{
    // The functions handed out keep references to these tables and are called long after this
    // function has returned, so the tables have to be static.
    static const std::map<uint32_t, std::string> effects{{3, "Blur"}, {7, "Kaleidoscope"}};
    static const std::map<uint32_t, std::string> transitions{{2, "Dissolve"}, {5, "Wipe"}};
    auto title = [](const std::map<uint32_t, std::string>& map) {
        // The capture refers to the table itself and not to the parameter, so the returned
        // function stays valid once title() has returned.
        return [&map](uint32_t tag) { return map.contains(tag) ? map.at(tag) : std::string(); };
    };
    auto tag = [](const std::map<uint32_t, std::string>& map) {
        return [&map](const std::string& title) {
            // A search by value, in the order of the tags: "Wipe" passes 2 and returns 5. Both
            // returns must have the same type for the lambda to compile, hence 0u below and not 0.
            for (const auto& [key, value] : map)
                if (value == title) return key;
            return 0u;
        };
    };
    RecordingTitles titles;
    titles.effectTitle = title(effects);
    titles.effectTag = tag(effects);
    titles.transitionTitle = title(transitions);
    titles.transitionTag = tag(transitions);
    return titles;
}

// A new session on each call, with the deck and sampler counts that most of the hand-made files
// below also use. A recording needs one before its frames: the reader refuses a file without it.
std::shared_ptr<RecordingSessionGlobalData> session(uint32_t decks = 2, uint32_t samplers = 8)
{
    auto data = std::make_shared<RecordingSessionGlobalData>();
    data->numChannels = decks;
    data->numSampleChannels = samplers;
    data->width = 640;
    data->height = 360;
    return data;
}

// The default state of two decks, at the given frame time.
std::shared_ptr<RenderAttributes> frame(double time)
{
    // A copy on the stack is enough, as it is needed for building the default state and its deck
    // count.
    RecordingSessionGlobalData data = *session();
    std::shared_ptr<RenderAttributes> state = defaultRenderAttributes(&data);
    state->transitionAttributes()->renderTime = time;
    return state;
}

// A separate object with the same number of decks. What is queued belongs to the recorder's writer
// thread from then on, so a test that goes on using or changing a state queues a copy of it.
std::shared_ptr<RenderAttributes> copyOf(const RenderAttributes& source)
{
    auto copy = std::make_shared<RenderAttributes>(int32_t(source.numChannels()));
    copy->copyAttributesFrom(&source);
    return copy;
}

// Tags and blend modes must match exactly, while the mix and the two values may differ by the
// rounding of the file. The last argument says in the failure message which effect of which frame
// was compared.
void expectSameEffect(const RenderEffectAttributes& a, const RenderEffectAttributes& b, const std::string& where)
{
    EXPECT_EQ(a.effectTag, b.effectTag) << where;
    EXPECT_EQ(a.blendMode, b.blendMode) << where;
    EXPECT_NEAR(a.mix, b.mix, 1e-4) << where;
    EXPECT_NEAR(a.value1, b.value1, 1e-4) << where;
    EXPECT_NEAR(a.value2, b.value2, 1e-4) << where;
}

// Equal in every field the file carries (fixed point: 1e-4 is well above its resolution).
void expectSameState(const RenderAttributes& a, const RenderAttributes& b, const std::string& where = {})
{
    // Must stop here when the counts differ, since the loop below uses the deck count of the first
    // state to index both. The assertion leaves this function only; the calling test goes on.
    ASSERT_EQ(a.numChannels(), b.numChannels());
    const RenderTransitionAttributes& ta = *a.transitionAttributes();
    const RenderTransitionAttributes& tb = *b.transitionAttributes();
    // Times get a tighter tolerance than the mixes and values: an error of 1e-4 would pass for a
    // mix but fail here.
    EXPECT_NEAR(ta.renderTime, tb.renderTime, 1e-6) << where;
    EXPECT_NEAR(ta.mix, tb.mix, 1e-4) << where;
    EXPECT_EQ(ta.transitionTag, tb.transitionTag) << where;
    EXPECT_NEAR(ta.value1, tb.value1, 1e-4) << where;
    EXPECT_EQ(ta.holdIndex, tb.holdIndex) << where;
    EXPECT_EQ(ta.cutIndex, tb.cutIndex) << where;
    EXPECT_EQ(ta.stayIndex, tb.stayIndex) << where;
    EXPECT_NEAR(ta.sequencerMix, tb.sequencerMix, 1e-4) << where;
    expectSameEffect(ta.transitionEffect, tb.transitionEffect, where + " transition effect");
    for (int slot = 0; slot < 8; ++slot)
        expectSameEffect(ta.sequencerEffects[slot], tb.sequencerEffects[slot], where + " sequencer");
    for (uint32_t index = 0; index < a.numChannels(); ++index) {
        const RenderChannelAttributes& ca = *a.channelAttributes(index);
        const RenderChannelAttributes& cb = *b.channelAttributes(index);
        EXPECT_NEAR(ca.mediaTime, cb.mediaTime, 1e-6) << where;
        EXPECT_NEAR(ca.mediaRenderTime, cb.mediaRenderTime, 1e-6) << where;
        EXPECT_NEAR(ca.mix, cb.mix, 1e-4) << where;
        EXPECT_NEAR(ca.brightness, cb.brightness, 1e-4) << where;
        EXPECT_NEAR(ca.velocity, cb.velocity, 1e-4) << where;
        EXPECT_NEAR(ca.beat, cb.beat, 1e-4) << where;
        expectSameEffect(ca.channelEffect, cb.channelEffect, where + " channel effect");
        for (int slot = 0; slot < 10; ++slot)
            expectSameEffect(ca.mixerFXEffects[slot], cb.mixerFXEffects[slot], where + " mixer FX");
    }
}

// Gives the tests one path with a way to write it through the real recorder and a way to read it
// back. Tests of broken or unusual files save hand-made chunks to the same path instead.
class RecordingFileTest : public ::testing::Test {
protected:
    std::filesystem::path path = TempHome::path() / "set.PrasketPerformance";

    // Records the session and the given objects through a real recorder and its writer thread.
    void record(const std::vector<std::function<void(OutputDataRecorder&)>>& steps)
    {
        // The session is queued ahead of the steps, so it precedes every frame in the file.
        // Callers read the file as soon as this returns, and so count on finishRecording() having
        // written all that was queued; the error count is looked at after it for the same reason.
        OutputDataRecorder recorder(testTitles());
        recorder.setAudioExtension("wav");
        recorder.beginRecordingToFile(path.string());
        recorder.addObjectToQueue(session());
        for (const auto& step : steps)
            step(recorder);
        recorder.finishRecording();
        EXPECT_EQ(recorder.numWriteErrors(), 0u);
    }

    // The copies are made while the list of steps is built, before the recorder exists, so each
    // step owns its state and the caller's objects are never shared with the writer thread.
    void recordStates(const std::vector<std::shared_ptr<RenderAttributes>>& states)
    {
        std::vector<std::function<void(OutputDataRecorder&)>> steps;
        for (const auto& state : states)
            steps.push_back([copy = copyOf(*state)](OutputDataRecorder& recorder) { recorder.addObjectToQueue(copy); });
        record(steps);
    }

    // No error text means the file was read. The check is an EXPECT because a function that
    // returns a value cannot use ASSERT; after a failed read the caller still gets a reader, never
    // a null pointer.
    std::unique_ptr<OutputDataReader> read()
    {
        auto reader = std::make_unique<OutputDataReader>(testTitles());
        EXPECT_EQ(reader->readFile(path.string()), std::nullopt);
        return reader;
    }
};

// Walks through the raw chunks instead of using the reader, which could hide a field written
// without need. The first frame is compared with the default state and the second with the first,
// so four chunks are expected: version, session and one record per frame.
TEST_F(RecordingFileTest, RecordsHoldOnlyWhatChangedSinceTheLastWrittenState)
{
    auto first = frame(100.0);
    // The one value of the first frame that differs from the default state, apart from its time.
    first->channelAttributes(0)->mediaTime = 1.0;
    auto second = copyOf(*first);
    second->transitionAttributes()->renderTime = 100.04;
    second->channelAttributes(0)->channelEffect.mix = 0.25f;
    recordStates({first, second});

    const std::vector<Chunk> chunks = fileChunks(path);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].tag, "sVSN");
    EXPECT_EQ(chunks[0].text().substr(0, 4), "104/");
    EXPECT_EQ(chunks[1].tag, "oSGD");
    EXPECT_EQ(chunks[1].childTags(),
              (std::vector<std::string>{"rNCH", "rSCH", "rWTH", "rHHT", "rAOF", "rSCA", "rAEX"}));
    // Child 6 is rAEX, the last tag in the list above, and holds the extension that record() set.
    EXPECT_EQ(chunks[1].children()[6].text(), "wav");

    // The first frame: deck A's media time, and the time of the frame relative to itself (0,
    // equal to the default) leaves the transition out.
    const std::vector<Chunk> firstRecord = chunks[2].children();
    // Two children, one per deck, and no oTRA. Deck B has nothing to tell but still gets a record
    // with its cIDN alone.
    ASSERT_EQ(firstRecord.size(), 2u);
    EXPECT_EQ(firstRecord[0].childTags(), (std::vector<std::string>{"cIDN", "cTME"}));
    EXPECT_EQ(firstRecord[1].childTags(), (std::vector<std::string>{"cIDN"}));

    const std::vector<Chunk> secondRecord = chunks[3].children();
    ASSERT_EQ(secondRecord.size(), 3u);
    // The media time is still 1.0, as in the first frame, so cTME is gone and the changed effect
    // mix is all that deck A carries besides its cIDN.
    EXPECT_EQ(secondRecord[0].childTags(), (std::vector<std::string>{"cIDN", "coFX"}));
    EXPECT_EQ(secondRecord[0].children()[1].childTags(), (std::vector<std::string>{"fxID", "fxMX"}));
    // The transition follows the decks, here at index 2. Only its time is in it, because the
    // crossfader and the rest stayed as they were.
    EXPECT_EQ(secondRecord[2].tag, "oTRA");
    EXPECT_EQ(secondRecord[2].childTags(), (std::vector<std::string>{"tRTM"}));
    // 100.04 less the 100.0 of the first frame. The subtraction is not exact in binary, hence a
    // tolerance.
    EXPECT_NEAR(secondRecord[2].children()[0].f64(), 0.04, 1e-9);
}

// Six frames half a second apart, from 50.0 to 52.5, are mixed with sampler, input and path events
// and read back. Everything is recorded with absolute times and comes back relative to the first
// frame, so 50.5 is asked for as 0.5.
TEST_F(RecordingFileTest, EveryRecordedKindReadsBackAsRecorded)
{
    std::vector<std::shared_ptr<RenderAttributes>> states;
    for (int index = 0; index < 6; ++index) {
        auto state = frame(50.0 + index * 0.5);
        RenderTransitionAttributes& transition = *state->transitionAttributes();
        transition.mix = 0.1f * float(index);
        // Tags 2 and 5 are the two transitions testTitles() knows, so the change at the fourth
        // frame survives a trip through the titles.
        transition.transitionTag = index < 3 ? 2 : 5;
        transition.value1 = 0.3f;
        transition.holdIndex = uint8_t(index % 2);
        transition.transitionEffect = {4, 0.5f, 0.2f, 0.1f, 7};
        transition.sequencerMix = index >= 4 ? 1.0f : 0.0f;
        // The last of the eight sequencer slots, as slot 9 below is the last of the ten mixer FX
        // slots: a loop that ended one slot early would lose them.
        transition.sequencerEffects[7] = {2, 1.0f, float(index) / 10, 0.0f, 3};
        for (uint32_t deck = 0; deck < 2; ++deck) {
            RenderChannelAttributes& channel = *state->channelAttributes(deck);
            channel.mediaTime = channel.mediaRenderTime = 10.0 * deck + index * 0.5;
            channel.mix = deck == 0 ? 1.0f - transition.mix : transition.mix;
            channel.brightness = 0.8f;
            // Different on the two decks, so that the check of deck A's oppositeVelocity below can
            // only pass with deck B's value, -0.5.
            channel.velocity = deck == 0 ? 1.0f : -0.5f;
            channel.beat = 0.25f * float(index);
            channel.channelEffect = {0, 0.9f, 0.4f, 0.6f, uint16_t(index < 2 ? 0 : 3)};
            channel.mixerFXEffects[9] = {21, 0.5f, 0.5f, 0.5f, 7};
        }
        states.push_back(state);
    }
    // Scale and composition mode are set in this first state only. The later one is a copy that
    // differs in time, media time and display, so reading at 2.0 shows whether unchanged fields
    // are carried over from the earlier record.
    auto samplers = std::make_shared<RenderSampleChannelsAttributes>(8);
    samplers->_renderTime = 50.0;
    samplers->sampleChannelAttributes(3)->_scale = 0.5f;
    samplers->sampleChannelAttributes(3)->_compositionMode = 6;
    auto samplersLater = std::make_shared<RenderSampleChannelsAttributes>(8);
    samplersLater->copySampleChannelsAttributesFrom(samplers.get());
    samplersLater->_renderTime = 51.0;
    samplersLater->sampleChannelAttributes(3)->_mediaTime = 2.0;
    samplersLater->sampleChannelAttributes(3)->_display = 1;
    auto inputs = std::make_shared<SupportedInputs>(2);
    inputs->_renderTime = 50.5;
    inputs->channelInputs(1)->_audioLevel = 0.75f;
    inputs->channelInputs(1)->_audioSpectrum[7] = 0.5f;
    inputs->channelInputs(1)->setTitle(std::make_shared<const std::string>("Song"));
    auto mix = std::make_shared<RenderSampleAttributes>();
    mix->_renderTime = 50.0;
    mix->_mix = 0.6f;
    mix->_outputChannel = 2;

    std::vector<std::function<void(OutputDataRecorder&)>> steps;
    for (size_t index = 0; index < states.size(); ++index) {
        const double time = states[index]->transitionAttributes()->renderTime;
        steps.push_back(
            [state = copyOf(*states[index])](OutputDataRecorder& recorder) { recorder.addObjectToQueue(state); });
        if (index == 0) {
            // The captures copy the shared pointers, so the objects live as long as the steps do.
            steps.push_back([=](OutputDataRecorder& recorder) {
                recorder.addObjectToQueue(std::shared_ptr<TimedEvent>(samplers));
                recorder.addObjectToQueue(std::shared_ptr<TimedEvent>(mix));
            });
        }
        if (index == 1) steps.push_back([=](OutputDataRecorder& recorder) { recorder.addObjectToQueue(inputs); });
        // The third frame is at 51.0, the time the later sampler state carries, just as the inputs
        // at 50.5 go in with the second frame. Events are thus queued in the order of their times.
        if (index == 2)
            steps.push_back([=](OutputDataRecorder& recorder) { recorder.addObjectToQueue(samplersLater); });
        // Deck A loads a clip at the second frame and is ejected at the fifth.
        const std::optional<std::string> path =
            index >= 1 && index < 4 ? std::optional<std::string>("/media/a.mov") : std::nullopt;
        // The paths are passed with every frame, as a running program would, though deck A's
        // changes only at 50.5 and 52.0. The empty start at 50.0 must not count as a change, or
        // the path at 0.0 below would be empty.
        steps.push_back([=](OutputDataRecorder& recorder) {
            recorder.setMediaPath(path, 0, time);
            recorder.setSamplePath(std::string("/media/hit.wav"), 5, time);
        });
    }
    record(steps);

    auto reader = read();
    // Has to stop the test on a mismatch, because the loop indexes the snapshots by the number of
    // recorded states.
    ASSERT_EQ(reader->snapshotCount(), states.size());
    for (size_t index = 0; index < states.size(); ++index) {
        auto expected = copyOf(*states[index]);
        expected->transitionAttributes()->renderTime -= 50.0;
        expectSameState(*reader->snapshot(index), *expected, "frame " + std::to_string(index));
        // The other deck's velocity is restored from the recorded velocities.
        EXPECT_FLOAT_EQ(reader->snapshot(index)->channelAttributes(0)->oppositeVelocity, -0.5f);
    }
    EXPECT_NEAR(reader->duration(), 2.5, 1e-6);
    ASSERT_NE(reader->session(), nullptr);
    EXPECT_EQ(reader->session()->width, 640u);
    EXPECT_EQ(reader->audioExtension(), "wav");

    // Path changes carry the same relative times as the frames they belong to.
    EXPECT_EQ(reader->mediaPathForTime(0.0, 0), "/media/a.mov");  // before the first change: the first
    EXPECT_EQ(reader->mediaPathForTime(0.6, 0), "/media/a.mov");
    // The ejection at 52.0 counts from its own time on: exactly at 2.0 the path is already empty.
    EXPECT_EQ(reader->mediaPathForTime(2.0, 0), "");
    double start = -1, end = -1;
    // The cut around 1.0 runs from the loading at 0.5 to the ejection at 2.0. Starting from -1
    // makes a value that was left untouched fail the checks.
    ASSERT_TRUE(reader->mediaCutPoints(1.0, 0, &start, &end));
    EXPECT_NEAR(start, 0.5, 1e-9);
    EXPECT_NEAR(end, 2.0, 1e-9);
    EXPECT_EQ(reader->samplePathForTime(0.0, 5), "/media/hit.wav");
    // A deck the session does not have gives an empty path, not an error.
    EXPECT_EQ(reader->mediaPathForTime(1.0, 7), "");

    // The answer is the last inputs recorded up to the time asked for: 1.0 finds those of 0.5.
    const SupportedInputs* readInputs = reader->supportedInputsForTime(1.0);
    ASSERT_NE(readInputs, nullptr);
    EXPECT_NEAR(readInputs->_renderTime, 0.5, 1e-9);
    EXPECT_NEAR(readInputs->channelInputs(1)->_audioLevel, 0.75f, 1e-4);
    EXPECT_NEAR(readInputs->channelInputs(1)->_audioSpectrum[7], 0.5f, 1e-4);
    ASSERT_TRUE(readInputs->channelInputs(1)->_mediaTitle);
    EXPECT_EQ(*readInputs->channelInputs(1)->_mediaTitle, "Song");

    const RenderSampleAttributes* readMix = reader->renderSampleAttributesForTime(2.0);
    ASSERT_NE(readMix, nullptr);
    EXPECT_NEAR(readMix->_mix, 0.6f, 1e-4);
    EXPECT_EQ(readMix->_outputChannel, 2);
    // Put together from both sampler records: media time and display come from the one at 1.0,
    // composition mode and scale from the one at 0.0.
    auto sampler = reader->renderSampleChannelsAttributesForTime(2.0);
    const RenderSampleChannelAttributes& channel = *sampler->sampleChannelAttributes(3);
    EXPECT_NEAR(channel._mediaTime, 2.0, 1e-6);
    EXPECT_EQ(channel._display, 1);
    EXPECT_EQ(channel._compositionMode, 6);
    EXPECT_NEAR(channel._scale, 0.5f, 1e-4);
}

// Shows that a record which failed does not become the base for the next comparison: what was lost
// has to turn up in the next record that reaches the file.
TEST_F(RecordingFileTest, AFailedWriteIsCarriedByTheNextRecordAndReachesTheStatus)
{
    RecordingManager manager(testTitles());
    manager.startRecording(path.string());
    // The recorder is reached only under the manager's lock, here and in the next test.
    auto queue = [&](const std::function<void(OutputDataRecorder&)>& step) {
        manager.lock();
        step(*manager.outputDataRecorder());
        manager.unlock();
    };
    // Writing happens on another thread, so the file is polled, for at least 2.5 seconds before
    // giving up. The count is returned so that a failed assertion shows how far the file got.
    auto waitForChunks = [&](size_t count) {
        for (int tries = 0; tries < 500 && fileChunks(path).size() < count; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return fileChunks(path).size();
    };
    auto first = frame(10.0);
    first->transitionAttributes()->mix = 0.2f;
    queue([&](OutputDataRecorder& recorder) {
        recorder.addObjectToQueue(session());
        recorder.addObjectToQueue(copyOf(*first));
    });
    // Version, session and first frame must be on disk before the size is taken below, or the
    // limit would cut off one of them instead of the second frame.
    ASSERT_EQ(waitForChunks(3), 3u);
    EXPECT_EQ(manager.status(), std::nullopt);

    // A full disk: the frame whose crossfader moved is lost.
    const auto full = std::filesystem::file_size(path);
    // With the limit at the present size not one more byte fits, and the next write fails with
    // EFBIG, the error the expected text is built from.
    withFileSizeLimit(full, [&] {
        auto second = frame(10.5);
        second->transitionAttributes()->mix = 0.7f;
        queue([&](OutputDataRecorder& recorder) { recorder.addObjectToQueue(second); });
        // The limit must stay until the failure shows in the status; lifted earlier, the writer
        // could still get the second frame into the file.
        for (int tries = 0; tries < 500 && !manager.status(); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 0;
    });
    // It names the file and the reason.
    const std::string told = "Recording write error: RenderAttributes could not be written to " + path.string() + ": " +
                             std::strerror(EFBIG);
    EXPECT_EQ(manager.status(), told);

    auto third = frame(11.0);
    // The same 0.7 as in the lost frame, but the file still ends at 0.2. Compared with the lost
    // frame the mix would look unchanged and be left out, and the last snapshot would read 0.2.
    third->transitionAttributes()->mix = 0.7f;
    queue([&](OutputDataRecorder& recorder) { recorder.addObjectToQueue(third); });
    manager.stopRecording();
    // Neither the later successful write nor the stop clears the message.
    EXPECT_EQ(manager.status(), told);

    auto reader = read();
    // The first and the third frame; the lost one leaves no snapshot.
    ASSERT_EQ(reader->snapshotCount(), 2u);
    EXPECT_FLOAT_EQ(reader->snapshot(1)->transitionAttributes()->mix, 0.7f);
}

// While the disk is full the recording says it is failing to be saved, and no longer once a
// record reaches the file again; at Stop the number of records lost is told to the performer
// (the Messages window), not only to the log.
TEST_F(RecordingFileTest, LostRecordsAreCountedToThePerformerAndWritingResumesWithRoom)
{
    // Takes away what earlier tests may have reported, since the whole list is compared at the
    // end.
    takeReportedProblems();
    RecordingManager manager(testTitles());
    manager.startRecording(path.string());
    const auto queue = [&](std::shared_ptr<RenderAttributes> state) {
        manager.lock();
        manager.outputDataRecorder()->addObjectToQueue(std::move(state));
        manager.unlock();
    };
    const auto errors = [&] {
        manager.lock();
        const uint32_t count = manager.outputDataRecorder()->numWriteErrors();
        manager.unlock();
        return count;
    };
    manager.lock();
    manager.outputDataRecorder()->addObjectToQueue(session());
    manager.unlock();
    queue(frame(10.0));
    for (int tries = 0; tries < 1000 && fileChunks(path).size() < 3; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(fileChunks(path).size(), 3u);
    EXPECT_FALSE(manager.isFailingToSave());

    withFileSizeLimit(std::filesystem::file_size(path), [&] {
        // Each state differs from the one before, and the next is queued only once the error count
        // has reached this one. That gives three separate failures, all within the limit.
        for (int lost = 1; lost <= 3; ++lost) {
            auto state = frame(10.0 + lost);
            state->transitionAttributes()->mix = 0.2f * float(lost);
            queue(state);
            for (int tries = 0; tries < 1000 && errors() < uint32_t(lost); ++tries)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return 0;
    });
    EXPECT_EQ(errors(), 3u);
    EXPECT_TRUE(manager.isFailingToSave());
    // (The size limit holds for every file of the process: the log may have been refused too.)
    for (const std::string& told : takeReportedProblems())
        EXPECT_EQ(told.find(path.string()), std::string::npos) << "the first failure is the poll's to tell: " << told;

    auto resumed = frame(14.0);
    resumed->transitionAttributes()->mix = 0.9f;
    queue(resumed);
    for (int tries = 0; tries < 1000 && manager.isFailingToSave(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(manager.isFailingToSave());
    manager.stopRecording();
    // One message with the total, 3, and not one per lost record. The problems were taken once
    // already above, so this one was reported after that.
    EXPECT_EQ(takeReportedProblems(),
              std::vector<std::string>{"Recording write error: 3 records could not be written to " + path.string()});
    auto reader = read();
    ASSERT_GE(reader->snapshotCount(), 2u);
    EXPECT_FLOAT_EQ(reader->snapshot(reader->snapshotCount() - 1)->transitionAttributes()->mix, 0.9f);
}

TEST_F(RecordingFileTest, UnreadableRecordingsFailWithTheImportError)
{
    // A complete session, used in the newer version case so that the number 105 is the only thing
    // to refuse there.
    const ChunkBytes sessionRecord = ChunkBytes().u64("rNCH", 2).u64("rSCH", 8);
    const struct {
        const char* name;
        std::optional<ChunkBytes> file;
    } cases[] = {
        {"missing", std::nullopt},
        {"empty", ChunkBytes()},
        {"newer version", ChunkBytes().text("sVSN", "105/x").chunk("oSGD", sessionRecord)},
        {"no session", ChunkBytes().text("sVSN", "104/x").chunk("oRAT", ChunkBytes().chunk("oTRA", ChunkBytes()))},
        {"not a recording", ChunkBytes().text("JUNK", "\x01\x02")},
        {"thousands of decks", ChunkBytes().text("sVSN", "104/x").chunk("oSGD", ChunkBytes().u64("rNCH", 100000))},
    };
    for (const auto& testCase : cases) {
        // Each case starts without a file, and "missing" keeps it so. "empty" saves a file without
        // any chunk, which is a different case.
        std::filesystem::remove(path);
        if (testCase.file) testCase.file->save(path);
        OutputDataReader reader(testTitles());
        EXPECT_EQ(reader.readFile(path.string()), std::optional<std::string>(OutputDataReader::kReadErrorText))
            << testCase.name;
        // A reader whose file was refused can still be asked for a state and gives null.
        EXPECT_EQ(reader.renderAttributesForTime(0.0), nullptr) << testCase.name;
    }
}

TEST_F(RecordingFileTest, HandMadeFilesReadAsTheFormatGivesThem)
{
    // A version-101 file: no audio extension means Apple Lossless. A session without decks gives
    // no render state; a cut-off last chunk is dropped.
    ChunkBytes file;
    // The frame record that follows is well formed; it is the deck count of 0 that leaves the
    // reader without snapshots.
    file.text("sVSN", "101/old").chunk("oSGD", ChunkBytes().u64("rNCH", 0).u64("rSCH", 8));
    file.chunk("oRAT", ChunkBytes().chunk("oTRA", ChunkBytes().f64("tRTM", 1.0)));
    // Announces 200 bytes of content but brings two. The read must still succeed with what came
    // before.
    file.bytes.insert(file.bytes.end(), {'o', 'R', 'A', 'T', 200, 0, 0, 0, 1, 2});
    file.save(path);
    auto reader = read();
    EXPECT_EQ(reader->version(), 101u);
    EXPECT_EQ(reader->audioExtension(), "m4a");
    EXPECT_EQ(reader->snapshotCount(), 0u);
    EXPECT_EQ(reader->renderAttributesForTime(0.0), nullptr);

    // A sampler path recorded again for channel 3: dropped when the last change of channel 3 is
    // among the nine before it, kept when it lies further back.
    for (int between : {8, 9}) {
        // With 8 changes in between, the first change of channel 3 is the ninth one back and still
        // counts; with 9 it is the tenth and no longer does.
        ChunkBytes changes;
        changes.text("sVSN", "104/x").chunk("oSGD", ChunkBytes().u64("rNCH", 2).u64("rSCH", 8));
        auto change = [&](uint8_t channel, const std::string& media) {
            changes.chunk("oSCE", ChunkBytes().byte("mCHN", channel).f64("mTIM", 0.0).text("mPTH", media));
        };
        change(3, "/a.wav");
        // The changes in between use channels 0 and 1 and a new path each time, so none of them
        // can be dropped as a repeat or be taken for a change of channel 3.
        for (int other = 0; other < between; ++other)
            change(uint8_t(other % 2), "/other" + std::to_string(other) + ".wav");
        change(3, "/a.wav");
        changes.save(path);
        auto sampleReader = read();
        // None of the paths exists, so the missing files count the changes that were kept: 1 + 8 =
        // 9 when the repeat is dropped, 1 + 9 + 1 = 11 when it is kept.
        EXPECT_EQ(sampleReader->missingFilesArray().size(), size_t(between + (between == 8 ? 1 : 2))) << between;
    }
}

TEST_F(RecordingFileTest, MissingMediaIsListedPerEventAndRelocated)
{
    const std::filesystem::path present = TempHome::path() / "present.mov";
    // The temporary stream closes at the end of the statement, so the clip is on disk before the
    // reader looks for it.
    std::ofstream(present) << "clip";
    ChunkBytes file;
    file.text("sVSN", "104/x").chunk("oSGD", ChunkBytes().u64("rNCH", 2).u64("rSCH", 8));
    file.chunk("oRAT", ChunkBytes().chunk("oTRA", ChunkBytes().f64("tRTM", 0.0)));
    for (const std::string& media :
         std::vector<std::string>{"/gone/a.mov", present.string(), "/gone/a.mov", "", "/gone/a.mov"})
        file.chunk("oMCE", ChunkBytes().byte("mCHN", 0).f64("mTIM", 0.0).text("mPTH", media));
    file.save(path);
    auto reader = read();
    // Of the five changes, the existing clip and the empty path are not missing. The other three
    // are listed one by one although they name the same file.
    EXPECT_EQ(reader->missingFilesArray(), std::vector<std::string>(3, "/gone/a.mov"));
    // Old and new paths are paired by position, so lists of different length change nothing, not
    // even for the first pair.
    reader->relocateMissingFiles({"/gone/a.mov", "/never/named.mov"}, {"/found/a.mov"});  // unequal: nothing
    EXPECT_EQ(reader->missingFilesArray().size(), 3u);
    // One pair is enough for all three events with that path. The list is then empty because the
    // new path exists.
    reader->relocateMissingFiles({"/gone/a.mov"}, {present.string()});
    EXPECT_TRUE(reader->missingFilesArray().empty());
    EXPECT_EQ(reader->mediaPathForTime(0.0, 0), present.string());
}

}  // namespace
}  // namespace prasket::test
