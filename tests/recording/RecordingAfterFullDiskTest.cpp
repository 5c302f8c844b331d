// Recordings made one after another in a run through the real frame loop, the first onto a disk
// that fills: every later one holds the overlays as they are, whether Record was pressed between
// two frames or while a frame was being drawn (after the frame had taken its overlays).
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <fstream>
#include <functional>
#include <map>
#include <utility>

#include "app/EffectsServices.h"
#include "app/OverlayServices.h"
#include "app/RecordingFrameAdapter.h"
#include "control/ControlManager.h"
#include "platform/UserDefaults.h"
#include "recording/OutputDataReader.h"
#include "recording/RecordingManager.h"
#include "render/OverlayAttributes.h"
#include "render/OverlayChangeEvents.h"
#include "support/FrameLoopFixture.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"
#include "RecordedFrameLoopFixture.h"
#include "RecordingTestSupport.h"
#include "SmallFolder.h"

namespace prasket {
namespace {

// The composition panels are updated in the middle of every frame, after its overlays were
// taken and before it is queued: the one place where the test can press Record inside a frame,
// as the performer's click on the main thread can land there.
class InTheMiddleOfAFrame : public CompositionParameterService {
public:
    void updateCompositions(const std::array<MediaSource*, 3>& /*sources*/) override
    {
        if (action) std::exchange(action, {})();
    }
    std::function<void()> action;
};

// The overlay records a recording holds, by tag.
std::map<std::string, int> overlayRecords(const std::string& path)
{
    std::map<std::string, int> counts;
    for (const test::Chunk& chunk : test::fileChunks(path))
        if (chunk.tag == "oGCE" || chunk.tag == "oGAT" || chunk.tag == "oTCE" || chunk.tag == "oTAT" ||
            chunk.tag == "oQCC")
            ++counts[chunk.tag];
    return counts;
}

const std::map<std::string, int> kOneOfEach{{"oGAT", 1}, {"oGCE", 1}, {"oQCC", 1}, {"oTAT", 1}, {"oTCE", 1}};

class RecordingAfterFullDiskTest : public test::RecordedFrameLoopFixture {
protected:
    RecordingAfterFullDiskTest() { compositionParameters = &middleOfFrame; }

    void steps(int count)
    {
        for (int index = 0; index < count; ++index)
            step();
    }

    InTheMiddleOfAFrame middleOfFrame;
};

TEST_F(RecordingAfterFullDiskTest, EveryRecordingAfterOneOntoAFullDiskHoldsTheOverlays)
{
    OverlayStateModel& state = overlays.state();
    state.setText("Encore");
    state.setTextEnabled(true);
    state.setImageEnabled(true);
    state.setImageOpacity(0.5);
    steps(2);  // the overlays as the run has them; nothing changes them from here on

    const std::filesystem::path small = test::TempHome::path() / "small";
    if (std::optional<std::string> why = test::mountSmallFolder(small, "256k")) GTEST_SKIP() << *why;
    struct Unmount {
        std::filesystem::path folder;
        ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
    } unmount{small};
    const std::string full = (small / "full.PrasketPerformance").string();
    manager.startRecording(full);
    steps(3);
    ASSERT_TRUE(test::waitForEvents([&] { return overlayRecords(full) == kOneOfEach; }))
        << "the first recording did not write its overlays";
    {  // the rest of the disk goes to another file
        std::ofstream filler(small / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        for (int index = 0; index < 1024 && filler.write(block.data(), std::streamsize(block.size())); ++index) {
        }
    }
    // The frames go on until the writer meets the full disk.
    ASSERT_TRUE(test::waitForEvents(
        [&] {
            step();
            return manager.status().has_value();
        },
        std::chrono::seconds(30)))
        << "the disk did not fill";
    EXPECT_NE(manager.status()->find("No space left on device"), std::string::npos) << *manager.status();
    manager.stopRecording();
    EXPECT_EQ(overlayRecords(full), kOneOfEach);

    const struct {
        const char* when;
        bool inAFrame;
    } cases[] = {{"Record pressed while a frame is drawn", true},
                 {"Record pressed between frames", false},
                 {"Record pressed while a frame is drawn, again", true}};
    int take = 0;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.when);
        const std::string path = (test::TempHome::path() / ("take" + std::to_string(++take) + ".PrasketPerformance"))
                                     .string();  // another folder
        if (entry.inAFrame)
            middleOfFrame.action = [&] { manager.startRecording(path); };
        else
            manager.startRecording(path);
        steps(10);
        ASSERT_TRUE(manager.isRecording());
        manager.stopRecording();
        ASSERT_EQ(manager.status(), std::nullopt);
        EXPECT_EQ(overlayRecords(path), kOneOfEach);

        // The export draws the text from the start of the recording.
        ASSERT_EQ(manager.readDataFromFile(path), std::nullopt);
        OutputDataReader& reader = *manager.reader();
        const TextChangeEvent* text = reader.textChangeEventForTime(0.0);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->textString(), "Encore");
        const TextOverlayAttributes* textAttributes = reader.textOverlayAttributesForTime(0.0);
        ASSERT_NE(textAttributes, nullptr);
        EXPECT_EQ(textAttributes->_textOverlayEnabled, 1u);
        const GraphicOverlayAttributes* image = reader.graphicOverlayAttributesForTime(0.0);
        ASSERT_NE(image, nullptr);
        EXPECT_DOUBLE_EQ(image->_imageOverlayOpacity, 0.5);
    }
}

}  // namespace
}  // namespace prasket
