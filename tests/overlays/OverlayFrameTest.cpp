// Overlays in whole frames: the state model edited as the overlays window or a preset edits it,
// the frame loop handing its snapshots to the overlay renderer, and the real renderer drawing
// the text through the overlay effect units onto the mix or a deck.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/OverlayServices.h"
#include "overlays/OverlayEffectUnits.h"
#include "overlays/OverlayRenderer.h"
#include "overlays/OverlayTestSupport.h"
#include "render/UnitStages.h"
#include "support/FrameLoopFixture.h"

namespace prasket {
namespace {

class OverlayFrameTest : public test::FrameLoopFixture {
protected:
    void SetUp() override
    {
        test::ensureTextApplication();
        FrameLoopFixture::SetUp();
        UnitSources sources;
        sources.overlayEffectUnits = [] { return std::make_unique<OverlayEffectUnitsController>(); };
        renderer->setStages(std::make_unique<UnitStages>(std::move(sources)));
        parts.mixer.services.overlays = &overlays;
        loop.setParts(parts);
    }

    // Pixels of the view that only the white text can make (the decks are red and blue).
    int whitePixels()
    {
        step();
        view->makeCurrent();
        const std::vector<uint8_t> pixels = view->view.read();
        view->doneCurrent();
        int count = 0;
        for (size_t index = 0; index < pixels.size(); index += 4)
            if (pixels[index] > 160 && pixels[index + 1] > 160 && pixels[index + 2] > 160) ++count;
        return count;
    }

    // Large white text without an effect, off until switched on.
    OverlayStateModel& plainText()
    {
        OverlayStateModel& state = overlays.state();
        state.setText("HH");
        state.setTextHeight(1.0);
        state.setTextEffect(OverlayEffectUnitsController::kNone, 0.0);
        return state;
    }

    OverlayServices overlays;
};

TEST_F(OverlayFrameTest, TextFromTheStateModelIsDrawnOverTheMixAndFollowsEdits)
{
    ASSERT_TRUE(loadBothDecks());
    ASSERT_TRUE(stepUntilBothPrepared());
    OverlayStateModel& state = plainText();
    EXPECT_EQ(whitePixels(), 0);  // still off

    state.setTextEnabled(true);
    const int shown = whitePixels();
    EXPECT_GT(shown, 10);

    state.setText("HHHH");
    EXPECT_GT(whitePixels(), shown * 3 / 2);
    state.setTextOpacity(0.0);
    EXPECT_EQ(whitePixels(), 0);
    state.setTextOpacity(1.0);
    state.setTextEnabled(false);
    EXPECT_EQ(whitePixels(), 0);
}

TEST_F(OverlayFrameTest, TextRoutedToADeckIsDrawnOnlyWhenThatDeckIsShown)
{
    ASSERT_TRUE(loadBothDecks());
    ASSERT_TRUE(stepUntilBothPrepared());
    OverlayStateModel& state = plainText();
    state.setTextEnabled(true);
    state.setTextOutputChannel(1);     // deck B
    deckManager.setSmoothedMix(0.0f);  // only deck A on air
    EXPECT_EQ(whitePixels(), 0);
    deckManager.setSmoothedMix(1.0f);
    step();
    EXPECT_GT(whitePixels(), 10);
}

// A preset writes the model on the frame thread while the main thread edits it: every frame
// sees whole values (a colour is never half of one edit and half of another).
TEST(OverlayStateModelTest, EditsFromTwoThreadsNeverTearASnapshot)
{
    OverlayStateModel state;
    std::atomic<bool> done{false};
    std::thread presets([&] {
        for (int index = 0; index < 20000; ++index) {
            const double value = (index % 100) / 100.0;
            state.setTextColour(value, value, value);
            state.setText(index % 2 ? "odd" : "even");
        }
        done = true;
    });
    OverlayStateModel::TextSnapshot snapshot;
    uint32_t lastCount = 0;
    while (!done) {
        state.setTextPosition(0.1, 0.1);
        state.textSnapshot(snapshot);
        ASSERT_EQ(snapshot.attributes._colorRed, snapshot.attributes._colorGreen);
        ASSERT_EQ(snapshot.attributes._colorGreen, snapshot.attributes._colorBlue);
        ASSERT_GE(snapshot.textCount, lastCount);
        lastCount = snapshot.textCount;
        const std::string text = state.text();
        ASSERT_TRUE(text == "odd" || text == "even" || text.empty());
    }
    presets.join();
    state.textSnapshot(snapshot);
    EXPECT_EQ(snapshot.textCount, 20000u);
}

}  // namespace
}  // namespace prasket
