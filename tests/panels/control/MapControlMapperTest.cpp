// The MIDI learn pop-up against the real control manager and control table: a themed widget in
// mapping mode is clicked, MIDI bytes go through MIDIControl's own parser (as its read threads
// hand them over), and the poll runs the learn step and then the interpreter, as the program's
// poll does. The JACK end-to-end run is in tests/midi.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "control/ControlDefinition.h"
#include "control/ControlKeyUtils.h"
#include "control/ControlManager.h"
#include "control/MIDIControl.h"
#include "control/MapControlMapping.h"
#include "core/Clock.h"
#include "panels/control/LearnSetUp.h"
#include "panels/control/MapControlMapper.h"
#include "panels/control/MappingViewObject.h"
#include "platform/UserDefaults.h"
#include "support/WidgetClick.h"
#include "support/WidgetTestApp.h"
#include "ui/AttachedPopUpWindow.h"
#include "ui/CustomLabel.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomPopUpButton.h"

namespace prasket {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kArrowDistance = 8;  // the learn pop-up's arrow tip lies 8 points from the widget

// Holds one window with a row of mappable buttons, and the manager whose mappings the pop-up
// edits. The pop-up and the widget registry are shared by the whole process, so SetUp() installs
// them and TearDown() removes them for each test. Calls on the manager's mapping go between
// lockObject() and unlockObject(), while control values are read under the separate table lock.
// The helpers below take these locks themselves and must not be called with them held.
class MapControlMapperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        createControlDefinitions();
        // The advanced view is a stored preference, and one test switches it on. Without this
        // line, later tests would open with the taller rows.
        platform::UserDefaults::standardUserDefaults().setBool(false, "showAdvancedMapping");
        midi = std::make_shared<MIDIControl>(MIDIControl::Backend::None);
        manager.lockObject();
        manager.setMIDIControl(midi);
        manager.unlockObject();
        test::installLearn(manager);
        host = std::make_unique<QWidget>();
        host->resize(500, 400);
        // Placed away from the left edge and kept narrow, so that the placement test finds room
        // for the pop-up on the window's right.
        host->move(200, 200);
        host->show();
    }

    void TearDown() override
    {
        // A missing host means that SetUp() ended before it had installed everything.
        if (!host) return;
        // The pop-up goes while the widget it belongs to and the manager still exist.
        test::removeLearn();
        // The buttons are children of the host but are owned by this list. Destroying the host
        // first would delete them, and the list would then delete them a second time.
        widgets.clear();
        host.reset();
        manager.lockObject();
        manager.setMIDIControl(nullptr);
        manager.unlockObject();
        freeControlDefinitions();
    }

    NSCustomButton* widget(const std::string& key)
    {
        // Each button stands 60 to the right of the one before and is 50 wide: the first starts at
        // 20, the second at 80. Six of them still fit into the host's 500.
        auto button = std::make_unique<NSCustomButton>(QRect(20 + 60 * int(widgets.size()), 40, 50, 18), host.get());
        button->setCBType(35);
        button->setControlKey(key);
        // A child added to a window already on screen stays hidden until it is shown, and a hidden
        // button could not be clicked.
        button->show();
        widgets.push_back(std::move(button));
        // The pointer stays valid as the list grows, because growing moves the owning pointers and
        // not the buttons.
        return widgets.back().get();
    }

    // Asked for on every call and not kept, since removeLearn() cleans up the shared object at the
    // end of each test.
    MapControlMapper& mapper() { return MapControlMapper::sharedMapControlMapper(); }

    // Mapping mode on and a click on the widget, as a performer opens learn.
    void open(QWidget& target)
    {
        ControlMapHelperManager::setControlMappingEnabled(true);
        test::clickWidget(target);
    }

    void send(const Bytes& bytes)
    {
        // Both time arguments get the same moment. Everything in one call counts as one delivery,
        // which matters for 14-bit pairs.
        const double now = secondsNow();
        midi->parseMIDIPacket(bytes.data(), bytes.size(), now, now);
    }

    // One main-thread poll: learn first, then the interpreter.
    void poll()
    {
        // The learn step runs first, so a mapping it creates is already in force when the
        // interpreter runs below. It is called before the manager's lock is taken.
        mapper().pollControl();
        manager.lockObject();
        manager.updateControlDefinitions();
        manager.unlockObject();
        // Lets the window work queued by the learn step happen before a test looks at the pop-up.
        QApplication::processEvents();
    }

    MIDIMappingList inputs(const std::string& key)
    {
        manager.lockObject();
        // The list is copied under the lock, but its entries are shared with the manager. A test
        // that keeps an entry sees later edits made through the pop-up. An unmapped control gives
        // an empty list.
        MIDIMappingList list = manager.currentControlMapping()->mappingsForKey(key);
        manager.unlockObject();
        return list;
    }
    MIDIOutputMappingList outputs(const std::string& key)
    {
        manager.lockObject();
        MIDIOutputMappingList list = manager.currentControlMapping()->outputMappingsForKey(key);
        manager.unlockObject();
        return list;
    }

    void addInput(const std::string& key, uint32_t eventType, uint32_t number, uint32_t mode)
    {
        // Puts a mapping in place without learning, on channel 0. A second call for the same key
        // adds another mapping beside the first, and with it another row in the pop-up.
        auto mapping = std::make_shared<MapControlDataMIDI>();
        mapping->setControlMIDIEventType(eventType);
        mapping->setControlMIDIID(number);
        mapping->setControlChannel(0);
        mapping->setControlInterpretationMode(mode);
        manager.lockObject();
        manager.currentControlMapping()->addMapping(mapping, key);
        manager.unlockObject();
    }

    double value(const std::string& key)
    {
        manager.lockControlDefinitions();
        // The number is read out while the table is locked; the definition itself is not used
        // after the unlock.
        const double v =
            manager.controlDefinition(ControlKeyUtils::sharedControlKeyUtils().getEnumForKey(key))->_doubleValue;
        manager.unlockControlDefinitions();
        return v;
    }

    ControlManager manager;
    std::shared_ptr<MIDIControl> midi;
    std::unique_ptr<QWidget> host;
    std::vector<std::unique_ptr<NSCustomButton>> widgets;
};

TEST_F(MapControlMapperTest, AnUnmappedControlOpensRedListeningAndLearnsTheNextKnob)
{
    NSCustomButton* fader = widget("XFader");
    open(*fader);
    ASSERT_TRUE(mapper().isShown());
    // Red is the look of a control without an input mapping. Such a control starts to listen as
    // soon as the pop-up opens, so the learn button is already down.
    EXPECT_EQ(mapper().window()->look().background, QColor::fromRgbF(0.5, 0, 0));
    EXPECT_EQ(mapper().learnButton()->state(), 1);
    EXPECT_EQ(mapper().learn14BitButton()->state(), 0);
    EXPECT_EQ(fader->state(), 0) << "the learn click does not operate the widget";

    poll();  // MIDIControl starts keeping control changes for learning
    EXPECT_TRUE(midi->isLearning());
    // A control change on channel 0, controller 7, value 64. The checks below find the first two
    // in the mapping and the value in the control, as 64 / 127, or about 0.504.
    send({0xB0, 0x07, 0x40});
    poll();

    const MIDIMappingList learnt = inputs("XFader");
    ASSERT_EQ(learnt.size(), 1u);
    EXPECT_EQ(learnt[0]->controlMIDIEventType(), MIDIMappingControlChange);
    EXPECT_EQ(learnt[0]->controlMIDIID(), 7u);
    EXPECT_EQ(learnt[0]->controlChannel(), 0u);
    EXPECT_EQ(learnt[0]->controlInterpretationMode(), uint32_t(ModeRangeCCAnalog));
    EXPECT_FALSE(mapper().isShown()) << "a learnt mapping closes the pop-up";
    EXPECT_EQ(fader->controlMapHelper()->controlState() & ControlMapHelper::kHasInputMapping,
              ControlMapHelper::kHasInputMapping);
    EXPECT_NEAR(value("XFader"), 64.0 / 127.0, 1e-6) << "the same poll's interpreter already follows it";
    // The pop-up has closed, but MIDIControl keeps learning until the next poll tells it
    // otherwise.
    poll();
    EXPECT_FALSE(midi->isLearning());
}

TEST_F(MapControlMapperTest, ALearntMappingTakesTheControlsDefaultMode)
{
    struct Case {
        const char* key;
        Bytes message;
        uint32_t eventType;
        uint32_t mode;
    };
    // Three kinds of control, each taught once by a control change and once by a note. The low
    // four bits of 0xB1 and 0x91 are the channel, hence the channel 1 expected of each case.
    const Case cases[] = {
        {"XFader", {0xB1, 0x10, 0x7F}, MIDIMappingControlChange, ModeRangeCCAnalog},
        {"XFader", {0x91, 0x3C, 0x7F}, MIDIMappingNote, ModeRangeNoteToggle},
        {"ShiftButton1", {0xB1, 0x10, 0x7F}, MIDIMappingControlChange, ModeSwitchCCToggle},
        {"ShiftButton1", {0x91, 0x3C, 0x7F}, MIDIMappingNote, ModeSwitchNoteToggle},
        {"AutoFade", {0xB1, 0x10, 0x7F}, MIDIMappingControlChange, ModeSignalCCOn},
        {"AutoFade", {0x91, 0x3C, 0x7F}, MIDIMappingNote, ModeSignalNoteOn},
    };
    for (const Case& c : cases) {
        // The learn window looks back a quarter second: the previous case's message is let go by.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SCOPED_TRACE(std::string(c.key) + (c.eventType == MIDIMappingNote ? " note" : " CC"));
        // Pairs of cases share a key, and a control that is already mapped would not listen by
        // itself. The reset makes each case start unmapped.
        manager.resetMapping();
        NSCustomButton* target = widget(c.key);
        open(*target);
        poll();
        send(c.message);
        // A note becomes learnable once the interpreter has drained it: one poll later.
        for (int i = 0; i < 2 && inputs(c.key).empty(); ++i)
            poll();
        const MIDIMappingList learnt = inputs(c.key);
        ASSERT_EQ(learnt.size(), 1u);
        EXPECT_EQ(learnt[0]->controlMIDIEventType(), c.eventType);
        EXPECT_EQ(learnt[0]->controlChannel(), 1u);
        EXPECT_EQ(learnt[0]->controlInterpretationMode(), c.mode);
    }
}

TEST_F(MapControlMapperTest, AControlChangeWinsOverANoteOfTheSameMoment)
{
    NSCustomButton* fader = widget("XFader");
    open(*fader);
    poll();
    // Both messages arrive between the same two polls. The note is sent first, so the order of
    // arrival cannot be what makes the control change win.
    send({0x90, 0x3C, 0x7F});
    send({0xB0, 0x07, 0x40});
    poll();
    const MIDIMappingList learnt = inputs("XFader");
    ASSERT_EQ(learnt.size(), 1u);
    EXPECT_EQ(learnt[0]->controlMIDIEventType(), MIDIMappingControlChange);
}

TEST_F(MapControlMapperTest, FourteenBitLearningWaitsForAPairAndIsRememberedForTheNextControl)
{
    NSCustomButton* fader = widget("XFader");
    open(*fader);
    // The pop-up has opened listening for a plain message; this click moves it to waiting for a
    // pair.
    test::clickWidget(*mapper().learn14BitButton());
    EXPECT_EQ(mapper().learnButton()->state(), 0) << "the two learn buttons exclude each other";
    poll();
    send({0xB0, 0x07, 0x40});  // one controller alone is not a pair
    poll();
    EXPECT_TRUE(inputs("XFader").empty());
    EXPECT_TRUE(mapper().isShown());

    // MIDI pairs a coarse controller with the one 32 above it: 7 and 39, which is 0x27. The
    // mapping keeps the coarse number as its main one and the fine number beside it.
    send({0xB0, 0x07, 0x40, 0xB0, 0x27, 0x10});  // coarse and fine in one delivery
    poll();
    const MIDIMappingList learnt = inputs("XFader");
    ASSERT_EQ(learnt.size(), 1u);
    EXPECT_TRUE(learnt[0]->controlIs14Bit());
    EXPECT_EQ(learnt[0]->controlMIDIID(), 7u);
    EXPECT_EQ(learnt[0]->control14BitMIDIID(), 0x27u);

    // Learning has closed the pop-up. Opened again on another unmapped control, it listens for
    // pairs straight away.
    NSCustomButton* other = widget("UpFaderA");
    open(*other);
    EXPECT_EQ(mapper().learn14BitButton()->state(), 1);
    EXPECT_EQ(mapper().learnButton()->state(), 0);
}

TEST_F(MapControlMapperTest, RelearnReplacesTheMessageAndKeepsTheModeOfTheSameKind)
{
    addInput("XFader", MIDIMappingNote, 60, ModeRangeNoteHoldIncrement);
    NSCustomButton* fader = widget("XFader");
    open(*fader);
    ASSERT_EQ(mapper().mappingViewObjects().size(), 1u);
    EXPECT_EQ(mapper().window()->look().background, QColor::fromRgbF(0, 0.5, 0));
    EXPECT_EQ(mapper().learnButton()->state(), 0) << "a mapped control does not learn by itself";
    // The reference is used to the end of the test, which works because relearning updates this
    // row in place and does not rebuild the list.
    MappingViewObject& row = *mapper().mappingViewObjects()[0];
    EXPECT_EQ(row.mappingEventValuePopUpButton()->titleOfSelectedItem(), "C3");

    test::clickWidget(*row.mappingLearnButton());
    poll();
    // Note 62, two semitones above the mapped 60, so C3 becomes D3. The second poll is needed
    // because a note can be learnt one poll after it arrives.
    send({0x90, 0x3E, 0x7F});
    poll();
    poll();
    ASSERT_EQ(inputs("XFader").size(), 1u);
    EXPECT_EQ(inputs("XFader")[0]->controlMIDIID(), 62u);
    // This mode is not the default for a learnt note, so finding it again shows that it was kept
    // and not chosen anew.
    EXPECT_EQ(inputs("XFader")[0]->controlInterpretationMode(), uint32_t(ModeRangeNoteHoldIncrement));
    EXPECT_TRUE(mapper().isShown()) << "a relearning row stays on";
    EXPECT_EQ(row.mappingEventValuePopUpButton()->titleOfSelectedItem(), "D3") << "the row shows its new message";

    // The row is still listening, so no further click is needed. A note mode cannot serve a
    // control change, and the mapping therefore falls back to the default mode of its new kind.
    send({0xB0, 0x07, 0x40});
    poll();
    EXPECT_EQ(inputs("XFader")[0]->controlMIDIEventType(), MIDIMappingControlChange);
    EXPECT_EQ(inputs("XFader")[0]->controlInterpretationMode(), uint32_t(ModeRangeCCAnalog));
    EXPECT_EQ(row.mappingEventTypePopUpButton()->titleOfSelectedItem(), "CC");
}

TEST_F(MapControlMapperTest, RowControlsEditTheMappingInTheAdvancedView)
{
    addInput("XFader", MIDIMappingControlChange, 7, ModeRangeCCAnalog);
    NSCustomButton* fader = widget("XFader");
    open(*fader);
    test::clickWidget(*mapper().showAdvancedButton());
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().boolForKey("showAdvancedMapping"));
    ASSERT_EQ(mapper().mappingViewObjects().size(), 1u);
    // The row is taken after the switch to the advanced view, so the checks see the rows as they
    // stand now.
    MappingViewObject& row = *mapper().mappingViewObjects()[0];
    EXPECT_EQ(row.view()->height(), MappingViewObject::kAdvancedHeight);
    EXPECT_FALSE(row.mappingReverseButton()->isHidden()) << "Invert shows in the advanced view";
    EXPECT_TRUE(row.mapping14BitButton()->isEnabled());
    EXPECT_FALSE(row.mapping14BitFinePopUpButton()->isEnabled());

    // The channel items stand in channel order from 0, so the item's index is the channel stored.
    // Choosing an item this way also carries out its action.
    row.mappingEventChannelPopUpButton()->chooseItemAtIndex(4);
    row.mappingModifierPopUpButton()->selectItemWithTag(ModifierButton2);
    // Selecting by tag just changes what the menu shows. The mapping changes when the action is
    // sent.
    row.mappingModifierPopUpButton()->sendAction();
    test::clickWidget(*row.mappingReverseButton());
    test::clickWidget(*row.mapping14BitButton());
    EXPECT_TRUE(row.mapping14BitFinePopUpButton()->isEnabled());
    // This is the mapping object itself and not a snapshot, so the checks after the change to Note
    // can go on using it.
    const auto mapping = inputs("XFader")[0];
    EXPECT_EQ(mapping->controlChannel(), 4u);
    EXPECT_EQ(mapping->controlModifierMask(), uint32_t(ModifierButton2));
    EXPECT_TRUE(mapping->controlReversed());
    EXPECT_TRUE(mapping->controlIs14Bit());

    // From CC to Note: note names, no 14-bit, and a mode of the note kind.
    row.mappingEventTypePopUpButton()->selectItemWithTag(MIDIMappingNote);
    row.mappingEventTypePopUpButton()->sendAction();
    // Item n is note n, and the octave shown is n / 12 - 2: note 60 gives 3 and note 0 gives -2.
    EXPECT_EQ(row.mappingEventValuePopUpButton()->items()[60].title, "C3");
    EXPECT_EQ(row.mappingEventValuePopUpButton()->items()[0].title, "C-2");
    EXPECT_FALSE(row.mapping14BitButton()->isEnabled());
    EXPECT_EQ(mapping->controlMIDIEventType(), MIDIMappingNote);
    EXPECT_EQ(mapping->controlInterpretationMode(), uint32_t(ModeRangeNoteToggle));
    // The mode menu is refilled as well, with the seven modes that a range control offers for
    // notes.
    EXPECT_EQ(row.mappingInterpretationPopUpButton()->numberOfItems(), 7);
}

TEST_F(MapControlMapperTest, TrashAndOutputsRebuildThePopUp)
{
    addInput("XFader", MIDIMappingControlChange, 7, ModeRangeCCAnalog);
    NSCustomButton* fader = widget("XFader");
    open(*fader);
    test::clickWidget(*mapper().addOutputButton());
    // The pop-up is rebuilt for the new row, so the queued events are handled before the rows are
    // looked at.
    QApplication::processEvents();
    const MIDIOutputMappingList added = outputs("XFader");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->outputMIDIEventType(), MIDIMappingControlChange) << "copied from the input mapping";
    EXPECT_EQ(added[0]->outputMIDIID(), 7u);
    ASSERT_EQ(mapper().outputMappingViewObjects().size(), 1u);

    // Removes the input mapping alone. The output row stays and keeps the pop-up open, while the
    // background returns to the red of a control without an input.
    test::clickWidget(*mapper().mappingViewObjects()[0]->mappingTrashButton());
    QApplication::processEvents();
    EXPECT_TRUE(inputs("XFader").empty());
    ASSERT_TRUE(mapper().isShown());
    EXPECT_EQ(mapper().window()->look().background, QColor::fromRgbF(0.5, 0, 0));
    EXPECT_EQ(mapper().learnButton()->state(), 0) << "after a trash both learn buttons are off";
    EXPECT_EQ(mapper().learn14BitButton()->state(), 0);

    // An output row's kind refills its numbers.
    OutputMappingViewObject& output = *mapper().outputMappingViewObjects()[0];
    output.omEventTypePopUpButton()->selectItemWithTag(MIDIMappingNote);
    output.omEventTypePopUpButton()->sendAction();
    EXPECT_EQ(outputs("XFader")[0]->outputMIDIEventType(), MIDIMappingNote);
    EXPECT_EQ(output.omEventValuePopUpButton()->items()[60].title, "C3");

    test::clickWidget(*mapper().outputMappingViewObjects()[0]->omTrashButton());
    QApplication::processEvents();
    EXPECT_TRUE(outputs("XFader").empty());
    // With the output gone too, nothing is mapped, and the pop-up behaves as if freshly opened on
    // an unmapped control.
    EXPECT_EQ(mapper().learnButton()->state(), 1) << "an unmapped control listens again";

    NSCustomButton* trigger = widget("AutoFade");
    open(*trigger);
    EXPECT_FALSE(mapper().addOutputButton()->isEnabled()) << "a signal has no value to send back";
}

TEST_F(MapControlMapperTest, ThePopUpClosesOnTheSameWidgetOnModeChangesAndWhenTheWidgetGoes)
{
    NSCustomButton* fader = widget("XFader");
    NSCustomButton* other = widget("UpFaderA");
    open(*fader);
    // A plain click is enough here, since mapping mode is still on from open().
    test::clickWidget(*fader);
    EXPECT_FALSE(mapper().isShown()) << "the same widget's learn action closes it";

    open(*fader);
    test::clickWidget(*other);
    ASSERT_TRUE(mapper().isShown());
    EXPECT_EQ(mapper().controlKey(), "UpFaderA") << "another widget's learn action replaces it";

    ControlMapHelperManager::setControlMappingEnabled(false);
    // Leaving mapping mode closes the pop-up by the next poll, so the check comes after one.
    poll();
    EXPECT_FALSE(mapper().isShown()) << "switching mapping mode closes it";

    open(*fader);
    // Destroys the fader, the first widget created, while its pop-up is open. The list keeps an
    // empty entry, which TearDown() clears without harm.
    widgets.front().reset();
    poll();
    EXPECT_FALSE(mapper().isShown()) << "the widget went away";
}

// The pop-up goes beside the window that holds the control, at the control's height, so that it
// covers none of the controls next to it; where neither side of that window has room, it points
// at the control itself.
TEST_F(MapControlMapperTest, ThePopUpGoesBesideTheControlsWindowAndSizesToItsRows)
{
    addInput("XFader", MIDIMappingControlChange, 7, ModeRangeCCAnalog);
    addInput("XFader", MIDIMappingNote, 60, ModeRangeNoteToggle);
    NSCustomButton* fader = widget("XFader");
    NSCustomButton* neighbour = widget("CutToA");
    open(*fader);
    AttachedPopUpWindow* window = mapper().window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(mapper().view()->width(), MapControlMapper::kContentWidth);
    // Each of the two rows takes its own height plus 4, and the rest of the pop-up takes 66.
    EXPECT_EQ(mapper().view()->height(), 2 * (MappingViewObject::kRegularHeight + 4) + 66);
    // Worked out afresh on each call, because the host window moves twice below.
    const auto spot = [&] { return fader->mapToGlobal(QRectF(fader->rect()).center().toPoint()); };
    QPoint tip = window->mapToGlobal(window->arrowTip());
    EXPECT_EQ(window->side(), AttachedPopUpWindow::Side::Right);
    EXPECT_EQ(tip.y(), spot().y());
    // A rectangle's right() is its last pixel inside, so 1 is added to measure from the window's
    // outer edge. The left side further down needs no such step.
    EXPECT_EQ(tip.x() - (host->frameGeometry().right() + 1), kArrowDistance);
    EXPECT_FALSE(window->geometry().intersects(host->frameGeometry())) << "the pop-up covers the host window";
    EXPECT_FALSE(window->geometry().contains(neighbour->mapToGlobal(neighbour->rect().center())));
    // Row 0 sits right above the learn buttons, the rows above it upward.
    const auto& rows = mapper().mappingViewObjects();
    EXPECT_LT(rows[1]->view()->y(), rows[0]->view()->y());
    EXPECT_LT(rows[0]->view()->geometry().bottom(), mapper().learnButton()->y());
    // Closes the pop-up, so that the next open() places it anew for the moved window.
    test::clickWidget(*fader);

    // At the right edge of the screen the pop-up goes to the window's left, still on screen.
    const QRect screen = host->screen()->availableGeometry();
    host->move(screen.right() - 100, screen.top() + 200);
    // The window system may carry out a move later, and possibly not to the exact pixel. The test
    // waits until the window is roughly there before it opens the pop-up.
    ASSERT_TRUE(test::waitForEvents([&] { return host->x() > screen.right() - 200; }));
    open(*fader);
    // Asked for again, since the earlier pointer belongs to a pop-up that has been closed.
    window = mapper().window();
    tip = window->mapToGlobal(window->arrowTip());
    EXPECT_EQ(window->side(), AttachedPopUpWindow::Side::Left);
    EXPECT_EQ(host->frameGeometry().left() - tip.x(), kArrowDistance);
    EXPECT_EQ(tip.y(), spot().y());
    EXPECT_TRUE(screen.contains(window->geometry()));
    test::clickWidget(*fader);

    // A window as wide as the screen leaves no side: the pop-up points at the control.
    host->setGeometry(screen.left(), screen.top() + 200, screen.width(), 400);
    ASSERT_TRUE(test::waitForEvents([&] { return host->width() == screen.width(); }));
    open(*fader);
    window = mapper().window();
    // The tip now lies 8 to the right of the fader's centre and at its height, measured from the
    // control and no longer from the window's edge.
    EXPECT_EQ(window->mapToGlobal(window->arrowTip()) - spot(), QPoint(kArrowDistance, 0));
}

}  // namespace
}  // namespace prasket
