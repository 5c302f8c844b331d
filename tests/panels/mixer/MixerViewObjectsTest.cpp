// The mixer's three panels with the real effect slot and transition choice behind them: what a
// new panel shows, what the user's choices do to the engine, what the engine's changes do to the
// panel, and the small widgets of their own (rate reporter, link bindings, mapping graph).
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <filesystem>

#include "control/ControlDefinition.h"
#include "effects/EffectUtils.h"
#include "effects/FXManager.h"
#include "effects/FXVariableManager.h"
#include "effects/TransitionManager.h"
#include "effects/TransitionVariableManager.h"
#include "panels/mixer/FXViewObject.h"
#include "panels/fxauto/MappingGraph.h"
#include "panels/mixer/TransitionViewObject.h"
#include "panels/mixer/TransportViewObject.h"
#include "platform/UserDefaults.h"
#include "render/TransitionUtils.h"
#include "support/TempHome.h"
#include "support/WidgetClick.h"
#include "support/WidgetTestApp.h"
#include "ui/BeatView.h"
#include "ui/CustomLabel.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomKnob.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/PanelWindow.h"
#include "ui/TitledValueReporter.h"

namespace prasket {
namespace {

// The built-in effect titles and default stores as the application registers them, and the
// control table the widgets write into.
class MixerPanelFixture : public ::testing::Test {
protected:
    // The titles, both default stores and the control table are shared by the whole process, so
    // each test builds them anew and TearDown releases them, the control table first and the
    // titles last. Titles left by an earlier test are cleaned out before the built-in ones are
    // added.
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        EffectUtils::cleanEffectUtils();
        for (const char* title : EffectUtils::builtInTitles())
            EffectUtils::sharedEffectUtils().addTitle(title, nullptr);
        // The capacities match those the tests give their managers: 30 for an FXManager, 31 for a
        // TransitionManager.
        FXVariableManager::createDefaultManagerWithCapacity(30);
        TransitionVariableManager::createDefaultManagerWithCapacity(31);
        createControlDefinitions();
    }
    void TearDown() override
    {
        freeControlDefinitions();
        FXVariableManager::releaseDefaultManager();
        TransitionVariableManager::releaseDefaultManager();
        EffectUtils::cleanEffectUtils();
    }
    // Builds the engine side for one panel. Index 0 goes with the FXA controls, 1 with FXB and 2
    // with FXO. The defaults are loaded last, once the deck and the tags are set.
    static std::unique_ptr<FXManager> makeSlot(unsigned deck)
    {
        auto slot = std::make_unique<FXManager>(30);
        slot->setDeckIndex(deck);
        slot->setEffectTags(EffectUtils::sharedEffectUtils().allTags());
        slot->loadVariablesFromVariableManager();
        return slot;
    }
    // Goes from key to enum to table entry. The entry is not checked for null, so the key has to
    // be one the table holds.
    static double controlValue(const char* key)
    {
        return controlDefinitionAt(ControlKeyUtils::sharedControlKeyUtils().getEnumForKey(key))->_doubleValue;
    }
    // The first effect with (or without) a first parameter.
    static uint32_t effectWithValue1(bool enabled)
    {
        // Parameters 0 and 1 both have to match, so an effect with just one of them is passed over
        // either way; KnobsAndPopUpsSetTheSlot needs the second knob as well. Tag 0 is not tried
        // and is the answer when no effect fits.
        const FXVariableManager* defaults = FXVariableManager::defaultManager();
        for (uint32_t tag = 1; tag < 30; ++tag)
            if (defaults->getFXValueEnabled(tag, 0) == enabled && defaults->getFXValueEnabled(tag, 1) == enabled)
                return tag;
        return 0;
    }
    // Tags and menu positions differ, and chooseItemAtIndex wants the position. The first match
    // wins, and -1 means that the menu lacks the tag.
    static int indexOfTag(const NSCustomPopUpButton& popUp, uint32_t tag)
    {
        for (size_t index = 0; index < popUp.items().size(); ++index)
            if (uint32_t(popUp.items()[index].tag) == tag) return int(index);
        return -1;
    }
};

using FXViewObjectTest = MixerPanelFixture;

TEST_F(FXViewObjectTest, ANewPanelShowsItsCaptionsWithItsParameterControlsOff)
{
    auto panel = FXViewObject::fxViewObject(0, EffectUtils::sharedEffectUtils().allTags());
    EXPECT_EQ(panel->fxMixLabel()->string(), "Mix");
    EXPECT_EQ(panel->fxValue1Label()->string(), "P 1");
    EXPECT_EQ(panel->fxValue2Label()->string(), "P 2");
    EXPECT_FALSE(panel->fxControlSelect1()->isEnabled());
    EXPECT_FALSE(panel->fxControlSelect2()->isEnabled());
    EXPECT_FALSE(panel->fxValue1()->isEnabled());
    EXPECT_FALSE(panel->fxValue2()->isEnabled());
    EXPECT_FALSE(panel->fxMappingGraph1()->isEnabled());
    EXPECT_FALSE(panel->fxMappingGraph2()->isEnabled());
    EXPECT_EQ(panel->view()->size(), QSize(FXViewObject::kWidth, FXViewObject::kHeight));
}

TEST_F(FXViewObjectTest, EachSlotOffersItsOwnDecksControlSourcesAndControls)
{
    // Source 0 heads every list, and the other four differ from slot to slot, so no slot offers a
    // source of another's deck.
    const struct {
        unsigned slot;
        std::vector<uint32_t> sources;
        const char* mixKey;
    } cases[] = {
        {0, {0, 1, 2, 9, 13}, "FXA1Mix"}, {1, {0, 5, 6, 10, 14}, "FXB1Mix"}, {2, {0, 32, 33, 34, 35}, "FXO1Mix"}};
    for (const auto& c : cases) {
        auto panel = FXViewObject::fxViewObject(c.slot, {0});
        EXPECT_EQ(panel->popUpTags(FXPanel::PopUp::Control1), c.sources) << c.slot;
        EXPECT_EQ(panel->popUpTags(FXPanel::PopUp::Control2), c.sources) << c.slot;
        EXPECT_EQ(panel->fxMix()->controlMapHelper()->controlKey(), c.mixKey);
        EXPECT_EQ(panel->popUpTags(FXPanel::PopUp::BlendMode).size(), 22u);
    }
}

TEST_F(FXViewObjectTest, ChoosingAnEffectSelectsItInTheSlotAndShowsItsParameters)
{
    const uint32_t withValues = effectWithValue1(true), withoutValues = effectWithValue1(false);
    ASSERT_NE(withValues, 0u);
    auto slot = makeSlot(0);
    auto panel = FXViewObject::fxViewObject(0, EffectUtils::sharedEffectUtils().allTags());
    // Joins the two sides: from here on the panel's choices go to this slot, and the slot's
    // updateGUI can move the panel.
    panel->attach(*slot);

    panel->fxSelect()->chooseItemAtIndex(indexOfTag(*panel->fxSelect(), withValues));
    EXPECT_EQ(slot->SAFESelectTag(), withValues);
    EXPECT_TRUE(panel->fxValue1()->isEnabled());
    EXPECT_TRUE(panel->fxControlSelect1()->isEnabled());
    // The choice went into the slot's control as the pop-up's portion.
    const double portion =
        double(indexOfTag(*panel->fxSelect(), withValues)) / (panel->fxSelect()->numberOfItems() - 1);
    // The portion is the index over the last index, so the first item gives 0 and the last 1. With
    // 31 items, index 3 would give 3 / 30 = 0.1.
    EXPECT_DOUBLE_EQ(controlValue("FXA1Select"), portion);

    panel->fxSelect()->chooseItemAtIndex(indexOfTag(*panel->fxSelect(), withoutValues));
    EXPECT_EQ(slot->SAFESelectTag(), withoutValues);
    EXPECT_FALSE(panel->fxValue1()->isEnabled());
    EXPECT_FALSE(panel->fxControlSelect1()->isEnabled());
}

TEST_F(FXViewObjectTest, KnobsAndPopUpsSetTheSlot)
{
    auto slot = makeSlot(1);
    auto panel = FXViewObject::fxViewObject(1, EffectUtils::sharedEffectUtils().allTags());
    panel->attach(*slot);
    panel->fxSelect()->chooseItemAtIndex(indexOfTag(*panel->fxSelect(), effectWithValue1(true)));

    panel->fxMix()->setDoubleValue(0.75);
    panel->fxMix()->sendAction();
    // The control keeps the exact 0.75, while the slot may be off by one step of 1/255: 0.75 * 255
    // = 191.25, and 191 / 255 is about 0.749.
    EXPECT_NEAR(slot->SAFEMix(), 0.75, 1.0 / 255);
    EXPECT_DOUBLE_EQ(controlValue("FXB1Mix"), 0.75);

    panel->fxValue2()->setDoubleValue(0.25);
    panel->fxValue2()->sendAction();
    EXPECT_NEAR(slot->SAFEValue(1), 0.25, 1.0 / 255);

    panel->fxBlendModeSelect()->chooseItemAtIndex(3);
    EXPECT_EQ(slot->SAFEBlendMode(), 3u);

    // A mapped source shows its graph instead of the knob; Ctrl-dragging the graph maps the range.
    panel->fxControlSelect1()->chooseItemAtIndex(3);  // bass of deck B
    // Index 3 in deck B's source list {0, 5, 6, 10, 14} is tag 10.
    EXPECT_EQ(slot->SAFEControl(0), 10u);
    EXPECT_TRUE(panel->fxValue1()->isHidden());
    EXPECT_FALSE(panel->fxMappingGraph1()->isHidden());
    MappingGraph& graph = *panel->fxMappingGraph1();
    // The target is the middle of the square's right edge. Widget coordinates grow downward and
    // the graph's y grows upward, but at one half both give the same point.
    const QRectF square = graph.usableRect();
    const QPointF target(square.right(), square.y() + 0.5 * square.height());  // x 1, y 0.5 (y up)
    // Handle 1 is the right end, and true stands for the Ctrl key held down. The drag to y 0.5
    // sets the output top to 0.5 * 255 = 127.5, which arrives as 128.
    graph.mouseDownAt(graph.handlePoint(1), true);
    graph.mouseDraggedTo(target);
    graph.mouseUpAt(target);
    EXPECT_EQ(slot->SAFEMapping(0)[0], 128u);  // output top, where the right end was dragged
}

TEST_F(FXViewObjectTest, TheSlotsOwnChangesMoveThePanelAndNotify)
{
    auto slot = makeSlot(2);
    auto panel = FXViewObject::fxViewObject(2, EffectUtils::sharedEffectUtils().allTags());
    panel->attach(*slot);
    const uint32_t tag = effectWithValue1(true);

    slot->SAFEUpdateSelect(tag);  // as a control or a preset would
    slot->SAFEUpdateMix(0.5);
    // Nothing has touched the panel's widgets yet; this call moves them to the slot's new values
    // and returns what has changed. Both bits are asked for and both come back, as 3. It also uses
    // the changes up, which is why the same call at the end returns an empty result.
    const auto notification = slot->updateGUI(1 | 2);
    ASSERT_TRUE(notification);
    EXPECT_EQ(notification->flags, 3u);
    EXPECT_EQ(notification->title, EffectUtils::sharedEffectUtils().getTitleForTag(tag).value());
    EXPECT_EQ(panel->fxSelect()->selectedTag().value_or(-1), int32_t(tag));
    EXPECT_NEAR(panel->fxMix()->doubleValue(), 0.5, 1.0 / 255);
    EXPECT_TRUE(panel->fxValue1()->isEnabled());
    // Nothing new: nothing to notify.
    EXPECT_FALSE(slot->updateGUI(1 | 2));
}

TEST_F(FXViewObjectTest, APanelWhoseWindowWentAnswersNothing)
{
    auto slot = makeSlot(0);
    auto panel = FXViewObject::fxViewObject(0, {0, 1});
    panel->attach(*slot);
    auto* window = new QWidget;
    // A Qt parent deletes its children, so deleting the window destroys the view while the panel
    // object lives on. The accessors then have to return null, and the slot, still attached, has
    // to get by without a view.
    panel->view()->setParent(window);
    delete window;
    EXPECT_EQ(panel->view(), nullptr);
    EXPECT_EQ(panel->fxSelect(), nullptr);
    slot->SAFEUpdateSelect(1);
    EXPECT_FALSE(slot->updateGUI(3));  // no crash, nothing shown
}

using TransitionViewObjectTest = MixerPanelFixture;

TEST_F(TransitionViewObjectTest, LinkButtonsShowAndWriteTheirDefaults)
{
    platform::UserDefaults defaults((test::TempHome::path() / "links.conf").string());
    auto panel = TransitionViewObject::transitionViewObject({1, 2}, &defaults);
    const struct {
        NSCustomButton* button;
        const char* key;
    } bindings[] = {{panel->linkXFaderButton(), "linkXFaderToXFader"},
                    {panel->linkCueFaderButton(), "linkCueFaderToXFader"},
                    {panel->linkUpFadersButton(), "linkUpFadersToXFader"}};
    // Both directions are tried on each button: writing the default has to switch the button on at
    // once, without events being run, and the click then has to write false back.
    for (const auto& binding : bindings) {
        defaults.setBool(true, binding.key);  // as the preferences would
        EXPECT_EQ(binding.button->state(), 1) << binding.key;
        test::clickWidget(*binding.button);  // the user switches it off
        EXPECT_EQ(binding.button->state(), 0) << binding.key;
        EXPECT_FALSE(defaults.boolForKey(binding.key)) << binding.key;
    }
    // The auto-fade link is the application's to keep, not a binding.
    defaults.setBool(true, "linkXFaderToAutofade");
    EXPECT_EQ(panel->linkAutoFadeToXFaderButton()->state(), 0);
}

TEST_F(TransitionViewObjectTest, ThePopUpChoosesTheTransitionAndRandomShowsItsPick)
{
    auto transition = std::make_unique<TransitionManager>(31);
    // Random comes last, at index 3, and index 1 is tag 6. The manager and the panel get the same
    // list.
    const std::vector<uint32_t> tags = {1, 6, 18, TransitionManager::kRandomTag};
    transition->setTransitionTags(tags);
    auto panel = TransitionViewObject::transitionViewObject(tags);
    panel->attach(*transition);
    EXPECT_EQ(panel->popUpTags(), tags);

    panel->transitionSelect()->chooseItemAtIndex(1);
    EXPECT_EQ(transition->SAFESelectTag(), 6u);
    EXPECT_FALSE(panel->transitionValue1()->isHidden());
    EXPECT_TRUE(panel->transitionRefresh()->isHidden());

    panel->transitionSelect()->chooseItemAtIndex(3);
    EXPECT_EQ(transition->SAFESelectTag(), TransitionManager::kRandomTag);
    EXPECT_TRUE(panel->transitionValue1()->isHidden());
    EXPECT_FALSE(panel->transitionRefresh()->isHidden());
    panel->setRandomTransitionTitle(18);
    EXPECT_EQ(panel->transitionSelect()->displayTitle(),
              QString::fromStdString("Rndm:" + *TransitionUtils::sharedTransitionUtils().getTitleForTag(18)));

    // Cleared first, so that the flag seen below can only come from the click.
    transition->setUpdateRandomTransition(false);
    test::clickWidget(*panel->transitionRefresh());
    EXPECT_TRUE(transition->SAFEShouldUpdateRandomTransition());
}

TEST_F(TransitionViewObjectTest, AChoiceTheMenuDoesNotOfferNeverLeavesPanelAndEngineApart)
{
    // A first start stores None, which the menu leaves out: the menu's first takes its place.
    auto transition = std::make_unique<TransitionManager>(31);
    transition->setTransitionTags({1, 6});
    auto panel = TransitionViewObject::transitionViewObject({1, 6});
    // Settles the mismatch itself by selecting tag 1 in the manager too. Both sides then agree, so
    // the updateGUI below has nothing to report.
    panel->attach(*transition);
    EXPECT_EQ(transition->SAFESelectTag(), 1u);
    EXPECT_EQ(panel->transitionSelect()->selectedTag().value_or(-1), 1);
    EXPECT_FALSE(transition->updateGUI(3, 0)) << "nothing changed, nothing to announce";

    // A preset naming a transition the menu lacks is shown (as nothing) once, not every tick.
    transition->SAFEUpdateSelect(18);
    // Tag 18 is not in the menu of 1 and 6, so the pop-up ends with no selection, index -1. The
    // first call uses the change up, so the second returns nothing although the menu still cannot
    // show the engine's choice.
    EXPECT_TRUE(transition->updateGUI(3, 0));
    EXPECT_FALSE(transition->updateGUI(3, 0));
    EXPECT_EQ(panel->transitionSelect()->indexOfSelectedItem(), -1);
}

TEST(TransportViewObjectTest, TheRateReporterShowsTwoToTheKnobInPerCent)
{
    // The rate is 2 to the power of the knob: 2^0.5 is about 1.4142, shown as 141.4%. One unit up
    // doubles the rate and one unit down halves it.
    const struct {
        double knob;
        const char* text;
    } cases[] = {{-1.0, "50.0%"}, {0.0, "100.0%"}, {0.5, "141.4%"}, {1.0, "200.0%"}};
    for (const auto& c : cases)
        EXPECT_EQ(TransportViewObject::rateText(c.knob), QString(c.text)) << c.knob;
}

TEST(TransportViewObjectTest, TheRateKnobShowsItsRateOnItsCaptionWhileItTurns)
{
    PRASKET_REQUIRE_WIDGETS();
    auto panel = TransportViewObject::transportViewObject(1);
    NSCustomKnob* knob = panel->transportRateKnob();
    EXPECT_EQ(knob->minValue(), -1.0);
    EXPECT_EQ(knob->maxValue(), 1.0);
    EXPECT_EQ(knob->knobStyle(), 7);
    EXPECT_EQ(knob->numMarks(), 3);
    EXPECT_EQ(knob->controlMapHelper()->controlKey(), "PlayRateB");
    EXPECT_EQ(panel->transportRateKnobLabel()->string(), "Rate");
    // This scheduler drops its callback, so whatever the reporter puts off until later never
    // happens and the caption still shows the rate when it is checked.
    panel->transportRateValueReporter()->setDelayScheduler([](double, std::function<void()>) {});
    knob->setDoubleValue(1.0);
    panel->transportRateValueReporter()->updateValue();
    EXPECT_EQ(panel->transportRateKnobLabel()->string(), "200.0%");
    // Another reporter is not this panel's: nothing is shown through it.
    TitledValueReporter stranger;
    // The panel fills in only its own reporter, so a foreign one keeps its empty text.
    panel->updateValueReporter(&stranger);
    EXPECT_TRUE(stranger.value().isEmpty());
}

// Counts the key presses that reach a widget.
class KeyCounter : public QObject {
public:
    int presses = 0;

protected:
    // Returning false lets each event go on to the watched object; true would keep the key from
    // the window.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) ++presses;
        return false;
    }
};

TEST(MixerPanelKeysTest, AKeyOverAPanelTravelsToItsWindowForTheDJSoftware)
{
    PRASKET_REQUIRE_WIDGETS();
    HUDWindowHorizontal window(QRect(0, 0, 320, 240));
    window.setExternalControlInterface([] { return std::string("no-such-dj-software"); });
    KeyCounter counter;
    // The filter sits on the window itself, so a press counts once it has come all the way up from
    // the panel.
    window.installEventFilter(&counter);
    auto transport = TransportViewObject::transportViewObject(0);
    auto effect = FXViewObject::fxViewObject(0, {0});
    // Qt passes a key press that a widget ignores on to its parent, so the panels have to hang
    // below the window's content view. They are declared after the window and are therefore
    // destroyed before it.
    transport->view()->setParent(window.contentView());
    effect->view()->setParent(window.contentView());
    for (QWidget* over : std::initializer_list<QWidget*>{transport->transportRateKnob(), transport->ejectButton(),
                                                         effect->fxSelect(), effect->view()}) {
        // Checked as a difference of exactly one, so a key that arrives twice fails as well as one
        // that is lost.
        const int before = counter.presses;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        EXPECT_TRUE(QApplication::sendEvent(over, &key));
        EXPECT_EQ(counter.presses, before + 1) << "no panel control keeps the key from the window";
    }
}

TEST(MappingGraphTest, EndsAreClippedAndNeverCross)
{
    PRASKET_REQUIRE_WIDGETS();
    MappingGraph graph(QRect(0, 0, 100, 60));
    graph.setLeftX(0.4);
    graph.setRightX(0.6);
    const struct {
        void (MappingGraph::*set)(double);
        double value;
        double (MappingGraph::*get)() const;
        double expected;
    } cases[] = {
        {&MappingGraph::setLeftX, 0.7, &MappingGraph::doubleLeftX, 0.4},    // above the right end: refused
        {&MappingGraph::setRightX, 0.3, &MappingGraph::doubleRightX, 0.6},  // below the left end: refused
        {&MappingGraph::setLeftX, -2.0, &MappingGraph::doubleLeftX, 0.0},   // clipped
        {&MappingGraph::setRightX, 5.0, &MappingGraph::doubleRightX, 1.0},
        {&MappingGraph::setLeftY, 1.5, &MappingGraph::doubleLeftY, 1.0},
        {&MappingGraph::setRightY, -1.0, &MappingGraph::doubleRightY, 0.0},
    };
    // The cases run on one graph, each starting from what the last left. A value that would cross
    // the other end is refused and the old one stays, so 0.7 leaves the left end at 0.4, while a
    // value outside 0 to 1 is clipped, so -2.0 becomes 0.0. The y values have no such order: the
    // left one ends at 1.0, above the right one at 0.0.
    for (const auto& c : cases) {
        (graph.*c.set)(c.value);
        EXPECT_EQ((graph.*c.get)(), c.expected) << c.value;
    }
}

}  // namespace
}  // namespace prasket
