// MIDI learn in the running program: the application launched in-process talks to a JACK server
// of the test's own, where a second JACK MIDI client plugs in a controller. Mapping mode goes on
// with the main window's "MIDI" button, the MIDI window opens from "MIDI Settings...", a click on
// one of its shift buttons opens the learn pop-up, the controller's message is learned and shown
// in the editor, the next message switches the button and the modifier bits of every received
// event, and quitting keeps the mapping in _AUTOSAVE.xml.
//
// The test talks to a JACK server, so CTest runs it as the test AppMIDILearnJack, which takes
// turns with the other JACK tests (test discovery leaves it out).
#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QScreen>
#include <QToolButton>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include <pugixml.hpp>

#include "app/AppController.h"
#include "app/ControlInputServices.h"
#include "app/DeckManager.h"
#include "control/MappingSetFolder.h"
#include "control/MIDIControl.h"
#include "effects/EdgeEffects.h"
#include "midi/MIDIPeer.h"
#include "panels/control/MIDIMessagesWindowController.h"
#include "panels/control/MapControlMapper.h"
#include "panels/control/MappingViewObject.h"
#include "platform/HotKeyCenter.h"
#include "platform/StandardPaths.h"
#include "render/TransitionUtils.h"
#include "shell/ShellWindows.h"
#include "support/JackServer.h"
#include "support/WidgetClick.h"
#include "support/WidgetTestApp.h"
#include "support/PrivateXServer.h"
#include "support/PlatraSimulator.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomPopUpButton.h"

namespace prasket {
namespace {

using namespace std::chrono_literals;

// The program's poll and the JACK client run meanwhile; generous for a busy machine.
bool pumpUntil(const std::function<bool()>& done)
{
    return test::waitForEvents(done, 10s);
}

// The control elements of a mapping-set file for a key.
int mappingsInFile(const std::string& path, const char* key)
{
    pugi::xml_document document;
    if (!document.load_file(path.c_str())) return -1;
    int count = 0;
    for (const pugi::xpath_node& control : document.select_nodes("/mapping/midi/control"))
        if (std::string(control.node().attribute("id").value()) == key) ++count;
    return count;
}

class AppMIDILearnJack : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        ASSERT_TRUE(server.start()) << "jackd did not start";
        AppController::initialize();
        TransitionUtils::cleanTransitionUtils();
        EdgeEffectUtils::cleanEdgeEffectUtils();
        test::PlatraSimulator::useLinkEnvironment();
        controller = std::make_unique<AppController>();
        controller->awakeFromNib();
        ASSERT_TRUE(controller->applicationDidFinishLaunching());
    }
    void TearDown() override
    {
        if (controller) controller->applicationWillTerminate();
        controller.reset();
    }

    test::JackServer server;
    std::unique_ptr<AppController> controller;
};

TEST_F(AppMIDILearnJack, AControllerLearntInMappingModeDrivesTheProgramAndIsSavedAtQuit)
{
    ControlInputServices* input = controller->controlInput();
    ShellWindows* shell = controller->shellWindows();
    ASSERT_NE(input, nullptr);
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(shell->showMIDISettings()) << "the shell's \"MIDI Settings...\" reaches the MIDI window";
    shell->showMIDISettings()();
    MIDIMessagesWindowController& window = *input->midiWindow();
    ASSERT_TRUE(window.window()->isVisible());

    // The controller shows up in the window's input menu, enabled, as a new device does.
    test::Peer peer;
    peer.plugIn("Knobs");
    const auto knobsItem = [&]() -> QAction* {
        for (QAction* item : window.inputPopUpButton()->menu()->actions())
            if (item->text().endsWith("Knobs")) return item;
        return nullptr;
    };
    ASSERT_TRUE(pumpUntil([&] { return knobsItem() != nullptr; }));
    EXPECT_TRUE(knobsItem()->isChecked());
    test::Peer::settled(true);

    test::clickWidget(*shell->midiMappingButton());
    NSCustomButton& shift2 = *window.shiftButton(1);
    test::clickWidget(shift2);
    MapControlMapper& mapper = MapControlMapper::sharedMapControlMapper();
    ASSERT_TRUE(mapper.isShown());
    // A button's release is learned and changes nothing; sent again until the connection carries it.
    QElapsedTimer resend;
    resend.start();
    peer.send({0xB2, 20, 0});
    ASSERT_TRUE(pumpUntil([&] {
        if (resend.elapsed() > 100) {
            peer.send({0xB2, 20, 0});
            resend.restart();
        }
        return !mapper.isShown();
    }));
    test::clickWidget(shift2);
    ASSERT_EQ(mapper.mappingViewObjects().size(), 1u) << "the editor shows the learnt mapping";
    MappingViewObject& row = *mapper.mappingViewObjects()[0];
    EXPECT_EQ(row.mappingEventTypePopUpButton()->titleOfSelectedItem(), "CC");
    EXPECT_EQ(row.mappingEventValuePopUpButton()->titleOfSelectedItem(), "20");
    EXPECT_EQ(row.mappingEventChannelPopUpButton()->titleOfSelectedItem(), "3");
    if (const char* keep = std::getenv("PRASKET_KEEP_PICTURES")) {
        QApplication::processEvents();
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString(keep) + "/midi-learn-in-program.png");
    }
    test::clickWidget(*shell->midiMappingButton());  // mapping mode off closes the editor
    ASSERT_TRUE(pumpUntil([&] { return !mapper.isShown(); }));

    peer.send({0xB2, 20, 127});
    ASSERT_TRUE(pumpUntil([&] { return shift2.state() == 1; }));
    EXPECT_EQ(window.modifierMask(), uint32_t(ModifierButton2)) << "every received event now carries bit 64";

    controller->applicationWillTerminate();
    controller.reset();
    EXPECT_EQ(mappingsInFile(mappingsAutoSaveFile(), "ShiftButton2"), 1);
}

// The auto-fade hot key in the running program: pressed by another X client while the program
// does not have the keyboard, it starts the crossfade, which the frame loop then runs.
class AppHotKey : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::useOwnXServerForKeys(QCoreApplication::instance() != nullptr);
        PRASKET_REQUIRE_WIDGETS();
        if (!platform::HotKeyCenter::unavailableReason().empty()) GTEST_SKIP() << "no X11 hot keys";
        AppController::initialize();
        TransitionUtils::cleanTransitionUtils();
        EdgeEffectUtils::cleanEdgeEffectUtils();
    }
    void TearDown() override
    {
        if (controller) controller->applicationWillTerminate();
        controller.reset();
    }
    std::unique_ptr<AppController> controller;
};

TEST_F(AppHotKey, TheAutofadeKeyStartsTheCrossfadeWhileAnotherProgramIsInFront)
{
    const std::string semicolon = test::processOutput({PRASKET_HOTKEYPRESS, "code", "semicolon"});
    platform::ensureFolder(platform::settingsFolder());
    std::ofstream(platform::settingsFolder() + "/HotKeys.xml")
        << "<HotKeys><HotKey code=\"" << std::stoi(semicolon)
        << "\" flags=\"1572864\" id=\"hotKeyAutofade\"/></HotKeys>";
    test::PlatraSimulator::useLinkEnvironment();
    controller = std::make_unique<AppController>();
    controller->awakeFromNib();
    ASSERT_TRUE(controller->applicationDidFinishLaunching());
    ASSERT_EQ(controller->deckManager()->getMix(), 0.0);
    test::processOutput({PRASKET_HOTKEYPRESS, "press", "semicolon", "Super_L", "Alt_L"});
    EXPECT_TRUE(pumpUntil([&] { return controller->deckManager()->getMix() > 0.1; }))
        << "the crossfader goes toward deck B";
}

}  // namespace
}  // namespace prasket
