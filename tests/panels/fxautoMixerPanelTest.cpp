// The mixer FX panel on a real mixer FX model: knobs, enables and FX selects from the mouse and
// from controllers, a preset load, the open editor's curve markers, and the binding editor's
// value generators.
#include "fxautoPanelFixture.h"
#include "panels/fxauto/MixerFXMappingEditor.h"
#include "panels/fxauto/MixerFXView.h"

namespace prasket {
namespace {

// Binding buttons in table order: hi CCW A, hi CCW B, hi CW A, hi CW B, mid ..., then fx.
constexpr int kHiCWA = 2;
constexpr int kFXMapping3A = 16 + 2 * 3;

class MixerPanelTest : public test::FXAutomationPanelFixture {
protected:
    void SetUp() override
    {
        FXAutomationPanelFixture::SetUp();
        if (IsSkipped()) return;
        mixerFX.setIsSmoothed(false);
        view = std::make_unique<MixerFXView>(QRect(QPoint(0, 0), MixerFXView::panelSize()));
        mixerFX.setMixerFXView(view.get());
        mixerFX.lockMixerFX();
        view->reload();
        mixerFX.unlockMixerFX();
    }
    void TearDown() override
    {
        mixerFX.setMixerFXView(nullptr);
        FXAutomationPanelFixture::TearDown();
    }
    MixerFXSection& hi(int deck) { return *mixerFX.section(0, deck); }

    MixerFX mixerFX;
    std::unique_ptr<MixerFXView> view;
};

// A view closed first (the shell's window goes at quit) lets go of the engine itself, so the
// engine never calls into a view being torn down (the sanitizer trees catch the old way).
TEST_F(MixerPanelTest, AViewGoingFirstLetsGoOfTheEngine)
{
    view.reset();
    mixerFX.setMixerFXView(nullptr);  // would reach the freed view's editors without the mend
    auto other = std::make_unique<MixerFXView>(QRect(QPoint(0, 0), MixerFXView::panelSize()));
    mixerFX.setMixerFXView(other.get());
    mixerFX.lockMixerFX();
    other->reload();
    mixerFX.unlockMixerFX();
    other.reset();
    mixerFX.setMixerFXView(nullptr);
}

TEST_F(MixerPanelTest, ControllersMoveTheWidgetsAndTheModelOnce)
{
    write(1148, 0.9);       // deck A High
    write(1148 + 14, 0.1);  // deck B High
    write(1155, 0.0);       // deck A Mid CCW enable
    write(1181, 1.0);       // FX mapping 6 selected
    poll(*view);
    EXPECT_DOUBLE_EQ(view->channelView(0).knob(0)->doubleValue(), 0.9);
    EXPECT_DOUBLE_EQ(hi(0)._knobPosition, 0.9);
    EXPECT_DOUBLE_EQ(hi(1)._knobPosition, 0.1);
    EXPECT_FALSE(mixerFX.isEnableButtonOn(2, 0));
    EXPECT_EQ(view->channelView(0).enableButton(2)->state(), 0);
    EXPECT_EQ(mixerFX.selectedFXMapping(), 5);
    // The mouse moves the knob afterwards; the same control value is not applied again.
    view->channelView(0).knob(0)->setDoubleValue(0.3);
    view->channelView(0).knob(0)->sendAction();
    poll(*view);
    EXPECT_DOUBLE_EQ(hi(0)._knobPosition, 0.3);
}

TEST_F(MixerPanelTest, FXSelectButtonsAreARadioGroupThatMayBeAllOff)
{
    NSCustomButton& five = *view->fxSelectButton(4);
    NSCustomButton& two = *view->fxSelectButton(1);
    five.setState(1);
    five.sendAction();
    two.setState(1);
    two.sendAction();
    EXPECT_EQ(five.state(), 0);
    EXPECT_EQ(mixerFX.selectedFXMapping(), 1);
    two.setState(0);
    two.sendAction();
    EXPECT_EQ(mixerFX.selectedFXMapping(), -1);
}

TEST_F(MixerPanelTest, APresetChangesOnlyTheBindings)
{
    view->channelView(0).knob(0)->setDoubleValue(0.8);
    view->channelView(0).knob(0)->sendAction();
    view->channelView(1).enableButton(8)->setState(0);
    view->channelView(1).enableButton(8)->sendAction();
    PresetMixerFX preset;
    preset.mixerFXMappings()->_hi[1][0]._title = "Flash";
    preset.mixerFXMappings()->_hi[1][0]._fxID = "Invert";
    mixerFX.lockMixerFX();
    mixerFX.loadPreset(&preset);
    mixerFX.unlockMixerFX();
    EXPECT_EQ(view->bindingButton(kHiCWA)->title(), QStringLiteral("Flash"));
    EXPECT_TRUE(view->bindingButton(kHiCWA)->hasActiveMapping());
    EXPECT_DOUBLE_EQ(view->channelView(0).knob(0)->doubleValue(), 0.8);
    EXPECT_EQ(view->channelView(1).enableButton(8)->state(), 0);
}

TEST_F(MixerPanelTest, TheOpenEditorShowsWhereEachDeckDrivesIt)
{
    MixerFXMappingEditor& editor = *view->bindingButton(kHiCWA);
    editor.clickAt(10);
    ASSERT_TRUE(editor.isOpen());
    const auto markerOn = [&](int deck) { return editor.mappingGraph(0)->indicatorIsOn(deck); };
    view->channelView(0).knob(0)->setDoubleValue(1.0);  // deck A clockwise: drives hi CW
    view->channelView(0).knob(0)->sendAction();
    view->updateBeats();
    EXPECT_TRUE(markerOn(0));
    EXPECT_FALSE(markerOn(1));
    EXPECT_DOUBLE_EQ(editor.mappingGraph(0)->indicatorPoint(0).x(), 1.0);
    for (const double position : {0.0, 63.0 / 127}) {  // counter-clockwise, then the rest zone
        view->channelView(0).knob(0)->setDoubleValue(position);
        view->channelView(0).knob(0)->sendAction();
        view->updateBeats();
        EXPECT_FALSE(markerOn(0)) << position;
    }
    view->channelView(1).knob(0)->setDoubleValue(1.0);
    view->channelView(1).knob(0)->sendAction();
    view->updateBeats();
    EXPECT_TRUE(markerOn(1));
    editor.clickAt(20);
    EXPECT_FALSE(editor.isOpen());

    // Another editor switches the markers to its binding (an FX binding, never clockwise).
    MixerFXMappingEditor& fx = *view->bindingButton(kFXMapping3A);
    fx.clickAt(30);
    EXPECT_EQ(view->openMiniFX(), &fx);
    view->updateBeats();
    EXPECT_FALSE(fx.mappingGraph(0)->indicatorIsOn(1));
    fx.clickAt(40);
}

TEST_F(MixerPanelTest, TheEditorShowsAndWritesTheValueGenerators)
{
    MixerFXMapping& binding = *mixerFX.mappingIndex(1, 0, 0);  // hi CW A
    binding._mix._type = MixerFXMappingGraphData::kBeats;
    binding._mix._beatLength = 3;
    binding._parameters[0]._beatLength = 32;
    MixerFXMappingEditor& editor = *view->bindingButton(kHiCWA);
    editor.clickAt(10);
    ASSERT_TRUE(editor.isOpen());
    EXPECT_EQ(editor.mappingGraph(0)->numMappingGraphData(), 3);
    EXPECT_TRUE(editor.beatButtonGroup(0)->enabled());
    EXPECT_EQ(editor.beatButtonGroup(0)->primarySelection(), 2u);  // 3 shows "4"
    EXPECT_EQ(editor.beatButtonGroup(1)->primarySelection(), 2u);  // 32 shows "4" too
    EXPECT_EQ(binding._mix._beatLength, 3u);                       // until a button is pressed
    EXPECT_FALSE(editor.beatButtonGroup(1)->enabled());

    editor.graphTypePopUpButton(0)->chooseItemAtIndex(0);  // Direct
    EXPECT_EQ(binding._mix._type, MixerFXMappingGraphData::kDirect);
    EXPECT_EQ(editor.mappingGraph(0)->numMappingGraphData(), 1);
    EXPECT_FALSE(editor.beatButtonGroup(0)->enabled());

    editor.fxSelect()->selectItemWithTag(tagOf("Invert"));
    editor.fxSelect()->sendAction();
    EXPECT_EQ(binding._fxID, "Invert");
    EXPECT_TRUE(editor.hasActiveMapping());

    // A curve edit reaches the model's binding, which both decks share.
    editor.mappingGraph(1)->addNewMappingPoint(QPointF(0.2, 0.9));
    EXPECT_EQ(binding._parameters[0]._graphs[0]._numPoints, 2u);

    editor.onReset();  // while open: the defaults show at once
    EXPECT_EQ(binding._fxID, "None");
    EXPECT_FALSE(editor.hasActiveMapping());
    ASSERT_TRUE(editor.isOpen());
    EXPECT_EQ(editor.box()->title(), QStringLiteral("FX"));
    EXPECT_EQ(editor.fxSelect()->selectedTag(), tagOf("None"));
    EXPECT_EQ(editor.graphTypePopUpButton(0)->selectedTag(), MixerFXMappingGraphData::kDirect);
    editor.clickAt(20);
}

}  // namespace
}  // namespace prasket
