// MIDI learn and the MIDI window through a real JACK server: a second JACK MIDI client plugs in a
// controller, the window's shift button is clicked in mapping mode, the controller's message is
// learned, kept in the autosaved mapping file, and from then on switches the button and the
// modifier bits of every received event; unchecking the device in the window's menu stops its
// input. The program's side is pumped as the main-thread poll runs it: learn first, then the
// interpreter, then the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolButton>

#include <chrono>
#include <functional>
#include <thread>

#include "control/ControlManager.h"
#include "control/MIDIControl.h"
#include "control/MapControlMapping.h"
#include "control/MappingSetFolder.h"
#include "midi/MIDIPeer.h"
#include "panels/control/LearnSetUp.h"
#include "panels/control/MIDIMessagesWindowController.h"
#include "panels/control/MapControlMapper.h"
#include "panels/control/MappingViewObject.h"
#include "support/WidgetClick.h"
#include "support/WidgetTestApp.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomPopUpButton.h"

using namespace prasket;
using namespace std::chrono_literals;

namespace {

class MIDIWindowsJack : public test::WithJackMIDI {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        WithJackMIDI::SetUp();
        if (HasFatalFailure()) return;
        test::installLearn(manager);
        window = std::make_unique<MIDIMessagesWindowController>(midi);
        window->showWindow();
        peer.plugIn("Knobs");
        ASSERT_TRUE(pollUntil([&] { return knobs() && knobs()->isAvailable(); }));
        test::Peer::settled(true);
    }

    void TearDown() override
    {
        if (!midi) return;
        test::removeLearn();
        window.reset();
        WithJackMIDI::TearDown();
    }

    MIDIPoint* knobs() const { return test::pointNamed(midi->sources(), "Knobs"); }

    // The main-thread poll, repeated until `done` or 3 s; `resend`, when given, every 100 ms.
    bool pollUntil(const std::function<bool()>& done, const std::function<void()>& resend = {})
    {
        const auto start = std::chrono::steady_clock::now();
        auto nextResend = start + 100ms;
        while (std::chrono::steady_clock::now() < start + 3s) {
            if (resend && std::chrono::steady_clock::now() >= nextResend) {
                resend();
                nextResend += 100ms;
            }
            poll();
            if (done()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    void poll()
    {
        MapControlMapper::sharedMapControlMapper().pollControl();
        midi->pollEndpoints();
        manager.lockObject();
        manager.updateControlDefinitions();
        manager.unlockObject();
        manager.lockControlDefinitions();
        window->updateControlDefinitions(manager);
        manager.unlockControlDefinitions();
        window->poll();
        QApplication::processEvents();
    }

    size_t mappingsOf(ControlManager& set, const std::string& key)
    {
        set.lockObject();
        const size_t count = set.currentControlMapping()->mappingsForKey(key).size();
        set.unlockObject();
        return count;
    }

    QAction* menuItem(const QString& title)
    {
        for (QAction* item : window->inputPopUpButton()->menu()->actions())
            if (item->text().endsWith(title)) return item;
        return nullptr;
    }

    std::unique_ptr<MIDIMessagesWindowController> window;
    test::Peer peer;
};

TEST_F(MIDIWindowsJack, AKnobLearntInMappingModeIsSavedAndDrivesTheButtonAndTheModifierBits)
{
    NSCustomButton& shift2 = *window->shiftButton(1);
    ControlMapHelperManager::setControlMappingEnabled(true);
    test::clickWidget(shift2);
    MapControlMapper& mapper = MapControlMapper::sharedMapControlMapper();
    ASSERT_TRUE(mapper.isShown());
    ASSERT_TRUE(pollUntil([&] { return midi->isLearning(); }));

    const auto release = [&] { peer.send({0xB2, 20, 0}); };  // a button's release: learnt, changes nothing
    release();
    ASSERT_TRUE(pollUntil([&] { return mappingsOf(manager, "ShiftButton2") == 1; }, release));
    EXPECT_FALSE(mapper.isShown());
    EXPECT_EQ(shift2.controlMapHelper()->controlState() & ControlMapHelper::kHasInputMapping,
              ControlMapHelper::kHasInputMapping);

    // The editor shows what was learnt.
    test::clickWidget(shift2);
    ASSERT_EQ(mapper.mappingViewObjects().size(), 1u);
    MappingViewObject& row = *mapper.mappingViewObjects()[0];
    EXPECT_EQ(row.mappingEventTypePopUpButton()->titleOfSelectedItem(), "CC");
    EXPECT_EQ(row.mappingEventValuePopUpButton()->titleOfSelectedItem(), "20");
    EXPECT_EQ(row.mappingEventChannelPopUpButton()->titleOfSelectedItem(), "3");
    test::clickWidget(shift2);
    EXPECT_FALSE(mapper.isShown());

    // Saved as the application saves the current set, and read back by a fresh manager.
    ASSERT_TRUE(manager.saveXML(mappingsAutoSaveFile()));
    ControlManager reread;
    reread.loadXML(mappingsAutoSaveFile());
    EXPECT_EQ(mappingsOf(reread, "ShiftButton2"), 1u);

    ControlMapHelperManager::setControlMappingEnabled(false);
    const auto press = [&] { peer.send({0xB2, 20, 127}); };
    press();
    ASSERT_TRUE(pollUntil([&] { return shift2.state() == 1; }, press));
    EXPECT_EQ(window->modifierMask(), uint32_t(ModifierButton2));
    EXPECT_EQ(midi->modifierMask(), uint32_t(ModifierButton2)) << "every received event now carries bit 64";
}

TEST_F(MIDIWindowsJack, UncheckingADeviceInTheMenuStopsItsInput)
{
    test::clickWidget(*window->logMIDIMessagesButton());
    poll();
    QAction* item = menuItem("Knobs");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isChecked()) << "a new device starts enabled";
    const auto play = [&] { peer.send({0xB0, 7, 1}); };
    play();
    ASSERT_TRUE(pollUntil([&] { return !window->dataMessageView()->toPlainText().isEmpty(); }, play));

    item->trigger();
    EXPECT_FALSE(knobs()->selected());
    window->dataMessageView()->clear();
    poll();
    // A second device stays enabled: once its message is in, one from the first would be too.
    test::Peer other;
    other.plugIn("Pads");
    ASSERT_TRUE(pollUntil([&] { return test::pointNamed(midi->sources(), "Pads") != nullptr; }));
    test::Peer::settled(true);
    peer.send({0xB0, 7, 2});
    const auto sentinel = [&] { other.send({0xB0, 8, 3}); };
    sentinel();
    ASSERT_TRUE(pollUntil([&] { return window->dataMessageView()->toPlainText().contains("0x08 0x03"); }, sentinel));
    for (int i = 0; i < 20; ++i)
        poll();
    EXPECT_FALSE(window->dataMessageView()->toPlainText().contains("0x07 0x02"))
        << window->dataMessageView()->toPlainText().toStdString();
}

// A device plugged in while the program runs is counted in the status, and the status and monitor
// show the start of each line, however long the lines are.
TEST_F(MIDIWindowsJack, TheStatusCountsAPluggedInDeviceAndShowsTheStartOfItsLines)
{
    poll();
    const auto lastSourceCount = [&] {
        const QString text = window->statusMessageView()->toPlainText();
        const qsizetype found = text.lastIndexOf("Found ");
        return found < 0 ? -1 : text.mid(found + 6).section(' ', 0, 0).toInt();
    };
    const int before = lastSourceCount();
    ASSERT_GE(before, 1) << window->statusMessageView()->toPlainText().toStdString();
    test::Peer other;
    other.plugIn("Pads");
    ASSERT_TRUE(pollUntil([&] { return lastSourceCount() == before + 1; }))
        << window->statusMessageView()->toPlainText().toStdString();

    // Lines that arrive before the window first opens, as at launch.
    MIDIMessagesWindowController fresh(midi);
    fresh.addStatusMessage(QString("A long status line ") + QString(400, 'x'));
    fresh.showWindow();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(fresh.statusMessageView()->horizontalScrollBar()->value(), 0);
}

}  // namespace
