// The MIDI window against the real control table and MIDIControl (without ports; MIDI bytes go
// through its own parser): shift buttons and their controls, the monitor, the clock switch,
// the mapping-set buttons and the device menus. Device switching through a real JACK
// client is in tests/midi; the mapping-set files in tests/app.
#include <gtest/gtest.h>

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "control/ControlDefinition.h"
#include "control/ControlKeyUtils.h"
#include "control/ControlManager.h"
#include "control/MIDIControl.h"
#include "core/Clock.h"
#include "panels/control/MIDIMessagesWindowController.h"
#include "platform/UserDefaults.h"
#include "support/TempHome.h"
#include "support/WidgetClick.h"
#include "support/WidgetTestApp.h"
#include "ui/ControlMapHelper.h"
#include "ui/NSCustomButton.h"

namespace prasket {
namespace {

// Runs the MIDI window on a MIDIControl without ports and a control table created for each test.
// Input takes two routes: clicks on the window's buttons, and bytes that send() puts through the
// parser. Neither route is complete without poll(), which carries shift states between the table,
// the buttons and MIDIControl and moves waiting monitor text into the views. The registry of
// mappable widgets is shared by the whole process and points at this fixture's manager, so
// TearDown() has to detach it before the manager is destroyed.
class MIDIMessagesWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        // The control table comes first, because the window's shift buttons write to its entries.
        createControlDefinitions();
        midi = std::make_shared<MIDIControl>(MIDIControl::Backend::None);
        ControlMapHelperManager::sharedControlMapHelperManager().setControlManager(&manager);
        window = std::make_unique<MIDIMessagesWindowController>(midi);
    }
    void TearDown() override
    {
        // A missing window means that SetUp() ended early, before the steps undone below were all
        // done. Otherwise the order is the reverse of the set-up: the window, then the registry,
        // and the table last.
        if (!window) return;
        window.reset();
        ControlMapHelperManager::sharedControlMapHelperManager().setControlManager(nullptr);
        ControlMapHelperManager::cleanUpSharedControlMapHelperManager();
        freeControlDefinitions();
    }

    void send(const std::vector<uint8_t>& bytes)
    {
        // The parser runs on the calling thread, so the packet has been taken in when this
        // returns. The tests need no waiting.
        midi->parseMIDIPacket(bytes.data(), bytes.size(), secondsNow(), secondsNow());
    }
    // The window's part of the poll: shift controls under the table lock, then the rest.
    void poll()
    {
        manager.lockControlDefinitions();
        window->updateControlDefinitions(manager);
        manager.unlockControlDefinitions();
        window->poll();
    }
    ControlDefinition* shiftControl(int index)
    {
        // Counts on the shift buttons having consecutive values in the enum: index 0 is
        // ShiftButton1 and index 3 is ShiftButton4.
        return controlDefinitionAt(control::ShiftButton1 + ControlEnum(index));
    }

    ControlManager manager;
    std::shared_ptr<MIDIControl> midi;
    std::unique_ptr<MIDIMessagesWindowController> window;
};

TEST_F(MIDIMessagesWindowTest, ShiftButtonsBecomeModifierBitsOfReceivedEventsBothWays)
{
    test::clickWidget(*window->shiftButton(1));
    // The window's mask and the control change with the click itself, before a poll. The poll
    // below comes before the packet, so that the event is parsed with the new mask in place.
    EXPECT_EQ(window->modifierMask(), uint32_t(ModifierButton2));
    EXPECT_TRUE(shiftControl(1)->_boolValue) << "the button writes its control, so feedback reports it";
    poll();
    send({0xB0, 0x07, 0x40});
    std::optional<MIDIEvent> event = midi->getNextEvent();
    // A fatal check, since the optional is dereferenced on the next line.
    ASSERT_TRUE(event);
    EXPECT_EQ(event->modifierMask, uint32_t(ModifierButton2));

    // A mapping on ShiftButton4 (or any writer but the button) switches the button and the bit.
    manager.lockControlDefinitions();
    // The value is set and the control touched under one hold of the table lock, so a reader that
    // takes the lock sees both or neither.
    setControlDefinitionOn(shiftControl(3), true);
    touchControlDefinition(shiftControl(3));
    manager.unlockControlDefinitions();
    poll();
    EXPECT_EQ(window->shiftButton(3)->state(), 1);
    // The mask is the union of the pressed buttons: the second button's bit from the click above
    // stays when the fourth joins it.
    EXPECT_EQ(window->modifierMask(), uint32_t(ModifierButton2 | ModifierButton4));
    EXPECT_EQ(midi->modifierMask(), uint32_t(ModifierButton2 | ModifierButton4));

    manager.lockControlDefinitions();
    // Switching a control off clears its own bit and leaves the other button's bit standing.
    setControlDefinitionOn(shiftControl(1), false);
    touchControlDefinition(shiftControl(1));
    manager.unlockControlDefinitions();
    poll();
    EXPECT_EQ(window->shiftButton(1)->state(), 0);
    EXPECT_EQ(midi->modifierMask(), uint32_t(ModifierButton4));
}

TEST_F(MIDIMessagesWindowTest, TheMonitorShowsPacketsOnlyWhileSwitchedOn)
{
    // The message is added with MIDIControl's lock held by the caller. It reaches the view at the
    // next poll.
    midi->lock();
    midi->addMIDIStatusMessage("Created MIDI client\n");
    midi->unlock();
    poll();
    send({0x90, 0x3C, 0x7F});
    poll();
    // The leading newline in the expected text shows that the message starts a line of its own
    // after earlier text. Its own trailing newline leaves no empty line at the end.
    EXPECT_TRUE(window->statusMessageView()->toPlainText().endsWith("\nCreated MIDI client"))
        << window->statusMessageView()->toPlainText().toStdString();
    // The note sent above was parsed and polled with the monitor off, and left nothing in the data
    // view.
    EXPECT_TRUE(window->dataMessageView()->toPlainText().isEmpty());

    test::clickWidget(*window->logMIDIMessagesButton());
    poll();  // the read threads see the switch from here on
    // A note-on with velocity 0 counts as a note-off in MIDI, which is why the monitor labels it
    // as both.
    send({0x90, 0x3C, 0x00});
    poll();
    EXPECT_TRUE(window->dataMessageView()->toPlainText().endsWith("0x90 0x3C 0x00 (Note On (Off))"))
        << window->dataMessageView()->toPlainText().toStdString();

    // A monitor left on all night keeps its newest lines only.
    for (int line = 0; line < MIDIMessagesWindowController::kMaximumViewLines + 10; ++line)
        window->addDataMessage(QString("line %1\n").arg(line));
    EXPECT_EQ(window->dataMessageView()->blockCount(), MIDIMessagesWindowController::kMaximumViewLines);
    EXPECT_TRUE(window->dataMessageView()->toPlainText().endsWith(
        QString("line %1").arg(MIDIMessagesWindowController::kMaximumViewLines + 9)));
}

TEST_F(MIDIMessagesWindowTest, TheClockSwitchKeepsItsPreferenceAndTellsTheApplication)
{
    // The preference is stored and may be left on by an earlier run, so it is put into a known
    // state before the click.
    platform::UserDefaults::standardUserDefaults().setBool(false, "useMIDIClock");
    int told = 0;
    window->setUseMIDIClockAction([&] { ++told; });
    test::clickWidget(*window->useMIDIClockButton());
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().boolForKey("useMIDIClock"));
    EXPECT_EQ(told, 1);
}

TEST_F(MIDIMessagesWindowTest, MappingSetButtonsActOnTheSelectedNameAndResetAsksFirst)
{
    // The actions write to this list by reference, so its order is the order in which the window
    // called them.
    std::vector<std::string> calls;
    MIDIMessagesWindowController::MappingSetActions actions;
    actions.load = [&](const std::string& name) { calls.push_back("load " + name); };
    actions.save = [&](const std::string& name) { calls.push_back("save " + name); };
    actions.remove = [&](const std::string& name) { calls.push_back("delete " + name); };
    actions.reset = [&] { calls.push_back("reset"); };
    window->setMappingSetActions(actions);
    window->setMappingArray({"Club", "Festival"});

    // Both act on the selected row, and no row is selected after the names are set. They return
    // without calling their action.
    window->onMappingLoad();
    window->onMappingDelete();
    EXPECT_TRUE(calls.empty()) << "nothing selected, nothing loaded or deleted";

    window->mappingTableView()->setCurrentRow(1);
    EXPECT_EQ(window->mappingName()->text(), "Festival");
    test::clickWidget(*window->mappingButton(0));
    // Saving takes the typed name, trimmed, while deleting goes by the selected row. The field now
    // says Late Set, yet the delete that follows names Festival.
    window->mappingName()->setText("  Late Set ");
    test::clickWidget(*window->mappingButton(1));
    test::clickWidget(*window->mappingButton(2));
    window->mappingTableView()->clearSelection();
    EXPECT_TRUE(window->mappingName()->text().isEmpty());

    // The alert answers with the button named: only "Reset" resets.
    for (const char* answer : {"Cancel", "Reset"}) {
        // The alert runs its own event loop inside onMappingReset(), which does not return until
        // it is answered. The answer is therefore queued beforehand and runs inside that loop.
        QTimer::singleShot(0, [answer] {
            auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->text(), "Are you sure you want to reset your mappings?");
            for (QAbstractButton* button : alert->buttons())
                if (button->text() == answer) button->click();
        });
        window->onMappingReset();
    }
    // The refused load and delete and the cancelled reset leave no entry, so a single "reset"
    // stands at the end.
    EXPECT_EQ(calls, (std::vector<std::string>{"load Festival", "save Late Set", "delete Festival", "reset"}));
}

TEST_F(MIDIMessagesWindowTest, DeviceMenusListAvailablePointsWithTheirChecks)
{
    // Saved points, one of them bound as a present device would be.
    const std::string settings = (test::TempHome::path() / "MIDIDeviceSettings.xml").string();
    FILE* file = std::fopen(settings.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(
        "<devices><source><name>Pads</name><model>Nanopad</model><enabled>0</enabled></source>"
        "<source><name>Gone</name><enabled>1</enabled></source></devices>",
        file);
    // Closing the file flushes the buffered text to disk, which has to happen before the settings
    // are read back.
    std::fclose(file);
    midi->loadDeviceSettings(settings);
    // Gives the first saved source an endpoint, which makes it count as present. The second has
    // none and stays out of the menu, although it is enabled.
    midi->sources()[0]->setEndpoint("Nanopad:Pads");
    midi->updateLists();
    poll();
    const QList<QAction*> items = window->inputPopUpButton()->menu()->actions();
    ASSERT_EQ(items.size(), 2) << "the title and the one present device";
    EXPECT_EQ(items[0]->text(), "Select MIDI Inputs");
    EXPECT_EQ(items[1]->text(), "Nanopad - Pads");
    EXPECT_FALSE(items[1]->isChecked());
    // Triggering the item selects the source at once, without a poll, and the same action object
    // then shows the check.
    items[1]->trigger();
    EXPECT_TRUE(midi->sources()[0]->selected());
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_TRUE(midi->sources()[1]->selected()) << "an absent device keeps its flag";
}

}  // namespace
}  // namespace prasket
