// The FX sequencer panel on a real sequencer: step groups by mouse and controller, the timing
// controls from the mouse and from the control table, what a reload shows for values a file can
// hold, the step strip, and the row editor's pop-up.
#include <QMouseEvent>

#include "fxautoPanelFixture.h"
#include "panels/fxauto/FXSequencerView.h"
#include "panels/fxauto/SequencerRowEditor.h"
#include "support/WidgetClick.h"
#include "ui/CustomLabel.h"
#include "ui/NSCustomKnob.h"
#include "ui/TitledValueReporter.h"

namespace prasket {
namespace {

// Joins a real FXSequencer and a real FXSequencerView. Control values reach the view when a test
// calls poll, and values written straight into the sequence data need a reload. The sequencer
// holds a plain pointer to the view, so TearDown takes it back before the members are destroyed.
class SequencerPanelTest : public test::FXAutomationPanelFixture {
protected:
    void SetUp() override
    {
        FXAutomationPanelFixture::SetUp();
        // A skip in the base class's SetUp ends only that function, so it has to be asked for here
        // before the view is built.
        if (IsSkipped()) return;
        view = std::make_unique<FXSequencerView>(QRect(QPoint(0, 0), FXSequencerView::panelSize()));
        sequencer.setFXSequencerView(view.get());
        reload();
    }
    void TearDown() override
    {
        sequencer.setFXSequencerView(nullptr);
        FXAutomationPanelFixture::TearDown();
    }
    // The sequencer's lock is held for the whole reload. It is taken by hand, so an early return
    // between the two calls would leave it held.
    void reload()
    {
        sequencer.lockSequencer();
        view->reload();
        sequencer.unlockSequencer();
    }
    FXSequenceData& sequence() { return *sequencer.fxSequenceData(); }
    // Reads the sequence data and not the buttons: the columns that are on, in rising order, or
    // nothing for an empty row.
    std::vector<int> rowSteps(int row)
    {
        std::vector<int> on;
        for (int c = 0; c < 16; ++c)
            if (fxSequenceStep(&sequence(), row, c)) on.push_back(c);
        return on;
    }

    FXSequencer sequencer;
    std::unique_ptr<FXSequencerView> view;
};

TEST_F(SequencerPanelTest, ClicksAndControllersSwitchWholeStepGroups)
{
    // The length goes into the row's data past the view, so the reload has to follow. With length
    // 4 the groups start at 0, 4, 8 and 12, and a click on step 6 switches 4 to 7.
    sequencer.mappingEffectData(2)->_beatLength = 4;
    reload();
    test::clickWidget(*view->grid()->button(2, 6));
    EXPECT_EQ(rowSteps(2), (std::vector<int>{4, 5, 6, 7}));
    for (int c = 4; c < 8; ++c)
        EXPECT_EQ(view->grid()->button(2, c)->state(), 1) << c;
    // Length 1: only the clicked step.
    test::clickWidget(*view->grid()->button(3, 6));
    EXPECT_EQ(rowSteps(3), std::vector<int>{6});

    test::clickWidget(*view->grid()->button(2, 5));  // the group goes off again
    EXPECT_TRUE(rowSteps(2).empty());
    // Step controls run row by row from 1020, 16 to a row: 1020 + 32 + 6 = 1058 is row 2, step 6.
    // The controller switches the whole group just as the click did.
    write(ControlEnum(1020 + 16 * 2 + 6), 1.0);
    poll(*view);
    EXPECT_EQ(rowSteps(2), (std::vector<int>{4, 5, 6, 7}));
}

TEST_F(SequencerPanelTest, TheTypeEnablesItsControls)
{
    struct Case {
        int item;  // menu order: Loop (synced), One-shot, One-shot (synced)
        int type;
        bool trigger, tempo;
    };
    // The two flags go from on/on to off/off to on/off, so each case after the first has to change
    // something on the panel. Only the unsynced One-shot uses the tempo controls.
    for (const Case& c : {Case{1, kFXSequenceOneShot, true, true}, Case{0, kFXSequenceLoopSynced, false, false},
                          Case{2, kFXSequenceOneShotSynced, true, false}}) {
        view->typePopUp()->chooseItemAtIndex(c.item);
        EXPECT_EQ(sequence()._type, c.type);
        EXPECT_EQ(view->triggerButton()->isEnabled(), c.trigger) << c.item;
        EXPECT_EQ(view->triggerOnLoadButton()->isEnabled(), c.trigger) << c.item;
        EXPECT_EQ(view->bpmKnob()->isEnabled(), c.tempo) << c.item;
        EXPECT_EQ(view->bpmLabel()->isEnabled(), c.tempo) << c.item;
        EXPECT_EQ(view->bpmReadout()->isEnabled(), c.tempo) << c.item;
    }
}

TEST_F(SequencerPanelTest, ControllersDriveTheTimingControls)
{
    struct Case {
        ControlEnum control;
        double value;
        std::function<bool()> holds;
        const char* what;
    };
    // The cases share one sequencer and build on each other. Type 1.0 leaves One-shot (synced)
    // selected when the tempo case runs: the tempo knob is off for that type, yet a controller
    // still sets the tempo. The trigger comes last so that it is still armed after the loop.
    const std::vector<Case> cases = {
        {1006, 1.0, [&] { return sequence()._beats == 16; }, "length 1.0 selects 16"},
        {1006, 0.2, [&] { return sequence()._beats == 1; }, "length 0.2 selects 1"},
        {1006, 0.21, [&] { return sequence()._beats == 2; }, "length 0.21 selects 2"},
        {1007, 0.0, [&] { return sequence()._beatMultiplier == 0.25; }, "rate 0 selects a quarter"},
        {1008, 0.5, [&] { return sequence()._type == kFXSequenceOneShot; }, "type 0.5 selects One-shot"},
        {1008, 1.0, [&] { return sequence()._type == kFXSequenceOneShotSynced; }, "type 1.0: One-shot (synced)"},
        {1009, 1.0, [&] { return sequence()._triggerOnLoad; }, "trigger on load"},
        {1010, 0.25, [&] { return sequence()._oneShotBPM == 100.0; }, "tempo knob at 0.25 is 100 BPM"},
        {1005, 0.3, [&] { return std::abs(sequencer.sequencerMix() - 0.3) < 1e-9; }, "sequencer mix"},
        {1012 + 3, 0.0, [&] { return !sequence()._sequenceEnabled[3]; }, "row switch 4 off"},
        {1011, 0.0, [&] { return sequencer.isTriggerArmed(); }, "any change of the trigger control triggers"},
    };
    for (const Case& c : cases) {
        write(c.control, c.value);
        poll(*view);
        EXPECT_TRUE(c.holds()) << c.what;
    }
    EXPECT_EQ(view->bpmReadout()->string(), QStringLiteral("100.0"));
    // A change is applied once: the latched trigger is not armed again by the next poll.
    sequencer.updateWithBeat(1.0, 1.0);
    poll(*view);
    EXPECT_FALSE(sequencer.isTriggerArmed());
}

TEST_F(SequencerPanelTest, ReloadShowsWhatAFileCanHold)
{
    struct Case {
        int beats;
        double multiplier;
        double bpm;
        uint32_t lengthButton, rateButton;
        double knob;
        const char* readout;
    };
    // Values that no button stands for still pick one: 6 beats shows button 3, while 17 beats,
    // past the longest choice of 16, shows button 2. The tempo is shown within 80 to 160, so 60
    // reads 80.0 with the knob at 0, and 140 puts the knob at (140 - 80) / 80 = 0.75.
    for (const Case& c : {Case{6, 3.0, 60.0, 3, 4, 0.0, "80.0"}, Case{17, 8.0, 200.0, 2, 2, 1.0, "160.0"},
                          Case{0, 0.1, 140.0, 0, 0, 0.75, "140.0"}}) {
        sequence()._beats = c.beats;
        sequence()._beatMultiplier = c.multiplier;
        sequence()._oneShotBPM = c.bpm;
        reload();
        EXPECT_EQ(view->lengthGroup()->primarySelection(), c.lengthButton) << c.beats;
        EXPECT_EQ(view->rateGroup()->primarySelection(), c.rateButton) << c.multiplier;
        EXPECT_DOUBLE_EQ(view->bpmKnob()->doubleValue(), c.knob) << c.bpm;
        EXPECT_EQ(view->bpmReadout()->string(), QString::fromLatin1(c.readout));
        EXPECT_EQ(sequence()._beats, c.beats);  // shown, not changed
    }
    // Moving the knob and sending its action are separate steps; the action carries the value to
    // the sequence, 80 + 0.5 * 80 = 120 BPM.
    view->bpmKnob()->setDoubleValue(0.5);
    view->bpmKnob()->sendAction();
    EXPECT_DOUBLE_EQ(sequence()._oneShotBPM, 120.0);
}

TEST_F(SequencerPanelTest, TheStripAndTheGridFollowTheSequence)
{
    // The arguments are the current step and the length. Length 4 puts columns 0 to 3 inside and
    // the rest outside, so the two buttons checked sit on either side of that edge.
    view->updateBeat(2, 4);
    EXPECT_EQ(view->beatIndicator()->numBeats(), 4);
    EXPECT_EQ(view->beatIndicator()->beat(), 2);
    EXPECT_EQ(view->grid()->button(0, 3)->CBType(), SequencerGrid::kInsideStepType);
    EXPECT_EQ(view->grid()->button(7, 4)->CBType(), SequencerGrid::kOutsideStepType);
    view->updateBeat(-1, 4);  // a finished one-shot
    EXPECT_EQ(view->beatIndicator()->beat(), -1);
    view->updateBeat(0, 0);  // no playable length: no current step
    EXPECT_EQ(view->beatIndicator()->beat(), -1);

    view->mixKnob()->setDoubleValue(0.5);
    view->mixKnob()->valueReporter()->updateValue();
    EXPECT_EQ(view->mixLabel()->string(), QStringLiteral("50%"));
}

TEST_F(SequencerPanelTest, TheRowEditorPopUpEditsTheRow)
{
    SequencerRowEditor& editor = *view->rowEditor(2);
    // The number is the click's time stamp, by which the editor recognises the click that has just
    // closed its pop-up.
    editor.clickAt(10);
    ASSERT_TRUE(editor.isEditing());
    ASSERT_NE(editor.beatButtonGroup(), nullptr);
    // Length "4": the panel regroups the row at once.
    editor.beatButtonGroup()->setPrimarySelection(2);
    editor.beatButtonGroup()->sendAction();
    EXPECT_EQ(sequencer.mappingEffectData(2)->_beatLength, 4u);
    // No reload comes in between, so the group of four shows that the editor's choice took effect
    // by itself.
    test::clickWidget(*view->grid()->button(2, 6));
    EXPECT_EQ(rowSteps(2), (std::vector<int>{4, 5, 6, 7}));

    editor.fxSelect()->selectItemWithTag(tagOf("Invert"));
    editor.fxSelect()->sendAction();
    EXPECT_EQ(sequencer.mappingEffectData(2)->_fxID, "Invert");
    EXPECT_TRUE(editor.hasActiveMapping());
    EXPECT_FALSE(editor.parameterMappingGraph(0)->isEnabled());  // Invert takes no values
    // An effect that takes value 1 only: the value 2 curve is off; its human-readable
    // parameter title names the value 1 curve.
    editor.fxSelect()->selectItemWithTag(tagOf("Zoom"));
    editor.fxSelect()->sendAction();
    const FXVariableManager& store = *FXVariableManager::defaultManager();
    // These two assertions check the premise, so that a changed Zoom definition stops the test
    // here and is not taken for a failure of the graphs.
    ASSERT_TRUE(store.getFXValueEnabled(uint32_t(tagOf("Zoom")), 0));
    ASSERT_FALSE(store.getFXValueEnabled(uint32_t(tagOf("Zoom")), 1));
    EXPECT_TRUE(editor.parameterMappingGraph(0)->isEnabled());
    EXPECT_FALSE(editor.parameterMappingGraph(1)->isEnabled());
    EXPECT_EQ(editor.parameterMappingGraph(0)->title(), QStringLiteral("Amnt."));
    EXPECT_EQ(editor.parameterMappingGraph(1)->title(), QStringLiteral("P 2"));
    editor.fxSelect()->selectItemWithTag(tagOf("None"));
    editor.fxSelect()->sendAction();
    EXPECT_FALSE(editor.hasActiveMapping());

    editor.box()->setTitle(QStringLiteral("Strobe"));
    editor.box()->doAction();
    EXPECT_EQ(sequencer.mappingEffectData(2)->_title, "Strobe");
    EXPECT_EQ(editor.title(), QStringLiteral("Strobe"));

    // A second click on the editor closes the pop-up.
    editor.clickAt(20);
    EXPECT_FALSE(editor.isEditing());
    EXPECT_EQ(editor.popupWindow(), nullptr);
}

TEST_F(SequencerPanelTest, TheClickThatClosedThePopUpDoesNotReopenIt)
{
    SequencerRowEditor& editor = *view->rowEditor(0);
    editor.clickAt(100);
    ASSERT_NE(editor.popupWindow(), nullptr);
    // A press outside the pop-up (as the window system delivers it to an open pop-up).
    AttachedPopUpWindow* window = editor.popupWindow();
    // The point lies above and to the left of the window. Time stamp 200 ties this press to the
    // clickAt(200) below, which has to be ignored, while 300 counts as a new click and opens the
    // pop-up again.
    QMouseEvent outside(QEvent::MouseButtonPress, QPointF(-50, -50), QPointF(-50, -50), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
    outside.setTimestamp(200);
    QApplication::sendEvent(window, &outside);
    // The closing may finish only in the event loop, so the pointer is waited for and not read at
    // once.
    ASSERT_TRUE(test::waitForEvents([&] { return editor.popupWindow() == nullptr; }));
    EXPECT_FALSE(editor.isEditing());
    editor.clickAt(200);  // the same click reaching the editor
    EXPECT_FALSE(editor.isEditing());
    editor.clickAt(300);
    EXPECT_TRUE(editor.isEditing());
    // Closes the pop-up again, so that none is left open when the fixture is taken down.
    editor.clickAt(400);
}

}  // namespace
}  // namespace prasket

namespace prasket {
namespace {

// Tries the pop-up without a row editor: a press within its rectangle but off its shape has to
// hide it and hand the press's time stamp to the resign action.
TEST(AttachedPopUp, AClickBesideTheArrowIsOutsideThePopUp)
{
    PRASKET_REQUIRE_WIDGETS();
    QWidget anchor;
    anchor.setGeometry(40, 200, 64, 18);
    anchor.show();
    auto* content = new QWidget;
    content->resize(100, 80);
    AttachedPopUpWindow::Look look;
    look.background = Qt::darkGray;
    AttachedPopUpWindow window(content, &anchor, anchor.rect().center(), look);
    unsigned long resignedAt = 0;
    window.setResignAction([&](unsigned long time) { resignedAt = time; });
    window.show();
    // The point (2, 2) lies beside the arrow only when the pop-up opens to the right and has its
    // arrow on the left edge; otherwise the press below would test something else.
    ASSERT_TRUE(window.opensToTheRight());
    // Inside the window's rectangle, in the free strip above the arrow: not the pop-up.
    QMouseEvent beside(QEvent::MouseButtonPress, QPointF(2, 2), window.mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    beside.setTimestamp(77);
    QApplication::sendEvent(&window, &beside);
    EXPECT_EQ(resignedAt, 77u);
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace prasket
