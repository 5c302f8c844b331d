// The application side of the MIDI windows and the hot keys, with the real control manager and
// the real mapping-set files in the settings folder: the MIDI
// window's mapping-set buttons write, list, load, reset and delete named sets (a damaged one is
// kept aside and reported), the learn action reaches every mappable widget, the clock switch
// reaches the frame loop, and a hot key of HotKeys.xml pressed by another X client reaches the
// application's handler. The auto-fade it starts is tested in the running program
// (MIDILearnInTheProgramTest.cpp).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/AppSettingsFiles.h"
#include "app/ControlInputServices.h"
#include "app/FrameLoop.h"
#include "control/ControlDefinition.h"
#include "core/DebugLogger.h"
#include "core/PerformerProblems.h"
#include "control/ControlManager.h"
#include "control/MIDIControl.h"
#include "control/MapControlMapping.h"
#include "control/MappingSetFolder.h"
#include "panels/control/MIDIMessagesWindowController.h"
#include "panels/control/MapControlMapper.h"
#include "platform/HotKeyManager.h"
#include "platform/StandardPaths.h"
#include "platform/UserDefaults.h"
#include "support/ChildProcess.h"
#include "support/WidgetClick.h"
#include "support/WidgetTestApp.h"
#include "support/PrivateXServer.h"
#include "ui/NSCustomButton.h"

namespace prasket {
namespace {

namespace fs = std::filesystem;

// Set up in two steps. SetUp builds the manager, the settings files and the frame loop; the
// services under test come with launch(), so a test can first prepare the files, mappings or
// preferences that launch has to find.
class ControlInputServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keys are pressed through XTest: on a server of this test program's own.
        test::useOwnXServerForKeys(QCoreApplication::instance() != nullptr);
        // Placed after the choice of X server, which has to be made before widgets connect to one.
        // If the test ends here, manager is still null, and TearDown checks for that.
        PRASKET_REQUIRE_WIDGETS();
        // The control definitions must exist before the manager that works on them, and TearDown
        // frees them after it is gone.
        createControlDefinitions();
        manager = std::make_unique<ControlManager>();
        // The MIDI control is swapped under the manager's lock, here and in TearDown. It is built
        // without a backend, so no real MIDI device takes part.
        manager->lockObject();
        manager->setMIDIControl(std::make_shared<MIDIControl>(MIDIControl::Backend::None));
        manager->unlockObject();
        // Widgets find the manager through this shared helper. It is given a plain pointer, so
        // TearDown has to clear it before the manager is destroyed.
        ControlMapHelperManager::sharedControlMapHelperManager().setControlManager(manager.get());
        files = std::make_unique<AppSettingsFiles>(manager.get());
        frameLoop = std::make_unique<FrameLoop>();
        DebugLogger::cleanUpDebugLogger();  // the log of this test's home
        // Empties the list of reported problems, so that a test expecting exactly one counts its
        // own and not a leftover.
        takeReportedProblems();
    }
    void TearDown() override
    {
        if (!manager) return;
        // The services go first because they were built on the manager, the settings files and the
        // frame loop, which are released below.
        services.reset();
        ControlMapHelperManager::sharedControlMapHelperManager().setControlManager(nullptr);
        ControlMapHelperManager::cleanUpSharedControlMapHelperManager();
        frameLoop.reset();
        files.reset();
        manager->lockObject();
        manager->setMIDIControl(nullptr);
        manager->unlockObject();
        manager.reset();
        freeControlDefinitions();
    }

    // Starts the services, with a handler that records each hot key's identifier. To launch twice
    // in one test, reset services first: the assignment builds the new object before it destroys
    // the old one.
    void launch()
    {
        services = std::make_unique<ControlInputServices>(
            *manager, files.get(), frameLoop.get(),
            [this](const std::string& identifier) { hotKeys.push_back(identifier); });
    }
    // Usable only after launch(), since services is null until then.
    MIDIMessagesWindowController& window() { return *services->midiWindow(); }

    // Adds a mapping to the current set in memory, under the manager's lock, and saves nothing.
    // The number comes back from upFaderNumbers(), so mapping 7 on an empty set reads back as {7}.
    void mapUpFader(uint32_t number)
    {
        auto mapping = std::make_shared<MapControlDataMIDI>();
        mapping->setControlMIDIEventType(MIDIMappingControlChange);
        mapping->setControlMIDIID(number);
        manager->lockObject();
        manager->currentControlMapping()->addMapping(mapping, "UpFaderA");
        manager->unlockObject();
    }
    // Copies the numbers out while the lock is held, so the caller can compare them without it.
    std::vector<uint32_t> upFaderNumbers()
    {
        std::vector<uint32_t> numbers;
        manager->lockObject();
        for (const auto& mapping : manager->currentControlMapping()->mappingsForKey("UpFaderA"))
            numbers.push_back(mapping->controlMIDIID());
        manager->unlockObject();
        return numbers;
    }
    // Turns the name into its place in the window's list and selects that row. If the name is
    // missing, the ASSERT leaves only this helper: the test goes on with the selection it had.
    void select(const std::string& name)
    {
        const auto& names = window().mappingArray();
        const auto found = std::find(names.begin(), names.end(), name);
        ASSERT_NE(found, names.end()) << name;
        window().mappingTableView()->setCurrentRow(int(found - names.begin()));
    }
    // The buttons are told apart by index: 0 loads, 1 saves, 2 deletes and 3 resets.
    void click(int mappingButton) { test::clickWidget(*window().mappingButton(mappingButton)); }
    // Answers the next alert once it is up with the button named; stops with the test, so it
    // never answers another test's window. Whether it answered tells that the alert was shown.
    void answerAlert(const char* answer)
    {
        // Call this before the click that opens the alert. The test looks at alertAnswered
        // straight after the click, so the answer has to come from this timer while the click is
        // still being handled.
        alertAnswered = false;
        alertAnswerer = std::make_unique<QTimer>();
        QObject::connect(alertAnswerer.get(), &QTimer::timeout, [this, answer] {
            // Looks every 10 milliseconds. With no visible message box yet, the timer simply tries
            // again.
            auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!alert || !alert->isVisible()) return;
            for (QAbstractButton* button : alert->buttons())
                if (button->text() == answer) {
                    // Stopped before the button is pressed, so that a further timeout cannot
                    // answer a second alert.
                    alertAnswerer->stop();
                    alertAnswered = true;
                    button->click();
                }
        });
        alertAnswerer->start(10);
    }

    std::unique_ptr<ControlManager> manager;
    std::unique_ptr<AppSettingsFiles> files;
    std::unique_ptr<FrameLoop> frameLoop;
    std::vector<std::string> hotKeys;
    std::unique_ptr<ControlInputServices> services;
    std::unique_ptr<QTimer> alertAnswerer;
    bool alertAnswered = false;
};

TEST_F(ControlInputServicesTest, NamedSetsAreSavedListedLoadedResetAndDeleted)
{
    launch();
    // The number 7 is followed through the whole test: saved as Club, removed by the reset, and
    // back after the load.
    mapUpFader(7);
    window().mappingName()->setText("Club");
    click(1);  // Save
    const fs::path club = *mappingSetFilePath("Club");
    ASSERT_TRUE(fs::exists(club));
    EXPECT_EQ(window().mappingArray(), std::vector<std::string>{"Club"});

    answerAlert("Reset");
    click(3);
    ASSERT_TRUE(alertAnswered) << "the reset alert was never shown";
    EXPECT_TRUE(upFaderNumbers().empty());
    // A second manager reads the autosave file, which shows that the reset reached the disk and
    // not just the running manager.
    ControlManager autosaved;
    autosaved.loadXML(mappingsAutoSaveFile());
    autosaved.lockObject();
    EXPECT_TRUE(autosaved.currentControlMapping()->mappingsForKey("UpFaderA").empty()) << "reset saves at once";
    autosaved.unlockObject();

    select("Club");
    // The reset left the current set empty, so the 7 can come only from the saved file.
    click(0);  // Load
    EXPECT_EQ(upFaderNumbers(), std::vector<uint32_t>{7});

    // A name that would leave the folder is refused, and the window says why.
    window().mappingName()->setText("../Escape");
    click(1);
    // "../Escape" would end up as Escape.xml beside the mappings folder, so that is where the test
    // looks for a stray file.
    EXPECT_FALSE(fs::exists(fs::path(mappingsFolder()) / ".." / "Escape.xml"));
    EXPECT_TRUE(window().statusMessageView()->toPlainText().contains("can't contain \"/\""));
    EXPECT_EQ(window().mappingArray(), std::vector<std::string>{"Club"});

    select("Club");
    click(2);  // Delete
    EXPECT_FALSE(fs::exists(club));
    EXPECT_TRUE(window().mappingArray().empty());
}

TEST_F(ControlInputServicesTest, ADamagedSetIsKeptAsideAndTheCurrentSetStays)
{
    // Mapped before the load so that "kept" can be told from "emptied" or "replaced": the current
    // set has to hold 9 afterwards.
    mapUpFader(9);
    const fs::path broken = fs::path(mappingsFolder()) / "Broken.xml";
    // The text breaks off inside an attribute, so it is not well-formed XML. The temporary stream
    // closes at the end of the statement, which puts the file on disk before launch lists the
    // folder.
    std::ofstream(broken) << "<mapping version=\"1.1\"><midi><control id=";
    launch();
    select("Broken");
    click(0);
    EXPECT_EQ(upFaderNumbers(), std::vector<uint32_t>{9});
    EXPECT_FALSE(fs::exists(broken));
    EXPECT_TRUE(fs::exists(broken.string() + ".unreadable"));
    EXPECT_TRUE(window().mappingArray().empty()) << "the list no longer offers it";
    EXPECT_TRUE(window().statusMessageView()->toPlainText().contains("Mapping set \"Broken\" could not be read"));
    // The messages window hears the same, and nothing speaks of default mappings.
    const std::vector<std::string> told = takeReportedProblems();
    ASSERT_EQ(told.size(), 1u);
    // Searching backwards from position 0 matches at the start or not at all, so this tests how
    // the message begins. The reader's own reason, in the brackets, is left open.
    EXPECT_EQ(told[0].rfind("Can't load the mapping set \"Broken\" (", 0), 0u) << told[0];
    EXPECT_NE(told[0].find("kept as " + broken.string() + ".unreadable. The current mappings are kept."),
              std::string::npos)
        << told[0];
    // Reads the whole log, which SetUp started afresh, to show that the failed load did not fall
    // back on default mappings there either.
    std::ifstream log(DebugLogger::sharedDebugLogger()->logPath());
    const std::string logText((std::istreambuf_iterator<char>(log)), {});
    EXPECT_EQ(logText.find("default mappings"), std::string::npos) << logText;
}

// A damaged hot keys file is said once: kept aside and replaced by an empty one.
TEST_F(ControlInputServicesTest, ADamagedHotKeysFileIsKeptAsideAndReplaced)
{
    const std::string path = platform::settingsFolder() + "/HotKeys.xml";
    // An output stream creates no folders, and nothing has launched yet that might have made this
    // one.
    fs::create_directories(platform::settingsFolder());
    std::ofstream(path) << "<HotKeys><HotKey code=";
    launch();
    EXPECT_TRUE(fs::exists(path + ".unreadable"));
    std::ifstream replaced(path);
    const std::string text((std::istreambuf_iterator<char>(replaced)), {});
    EXPECT_NE(text.find("<HotKeys"), std::string::npos) << text;
    const std::vector<std::string> told = takeReportedProblems();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("Can't read " + path + " (", 0), 0u) << told[0];

    // Both the services and the shared hot-key manager are dropped, so the second launch starts
    // from the file and not from what was read before. The problems were already taken above, so
    // anything found now belongs to this launch.
    services.reset();
    platform::HotKeyManager::cleanUpSharedHotKeyManager();
    launch();
    EXPECT_TRUE(takeReportedProblems().empty()) << "the next launch reads the new file";
}

TEST_F(ControlInputServicesTest, EveryMappableWidgetReachesTheLearnPopUp)
{
    launch();
    // A plain window with a button made after launch: its control key is all that ties it to the
    // learn action.
    QWidget host;
    host.resize(200, 100);
    NSCustomButton button(QRect(10, 10, 60, 18), &host);
    button.setControlKey("UpFaderA");
    host.show();
    // This switch is static, so it would stay on for later tests. It goes off again below, and the
    // checks between are EXPECTs, so a failure does not skip that.
    ControlMapHelperManager::setControlMappingEnabled(true);
    test::clickWidget(button);
    EXPECT_TRUE(MapControlMapper::sharedMapControlMapper().isShown());
    EXPECT_EQ(MapControlMapper::sharedMapControlMapper().controlKey(), "UpFaderA");
    ControlMapHelperManager::setControlMappingEnabled(false);
    // With mapping switched off, one poll has to take the pop-up down.
    services->pollBeforeInterpreter();
    EXPECT_FALSE(MapControlMapper::sharedMapControlMapper().isShown());
}

TEST_F(ControlInputServicesTest, TheClockSwitchReachesTheFrameLoop)
{
    // Set before launch so that the starting state is known: the first click then means on and the
    // second off.
    platform::UserDefaults::standardUserDefaults().setBool(false, "useMIDIClock");
    launch();
    test::clickWidget(*window().useMIDIClockButton());
    EXPECT_TRUE(frameLoop->settings().useMIDIClock.load());
    test::clickWidget(*window().useMIDIClockButton());
    EXPECT_FALSE(frameLoop->settings().useMIDIClock.load());
}

TEST_F(ControlInputServicesTest, TheHotKeysOfTheFileReachTheApplicationWhenAnotherClientPressesThem)
{
    if (!platform::HotKeyCenter::unavailableReason().empty()) GTEST_SKIP() << "no X11 hot keys";
    // The key code for "l" depends on the keyboard map of the server in use, so the helper program
    // is asked for it instead of writing a fixed number.
    const std::string l = test::processOutput({PRASKET_HOTKEYPRESS, "code", "l"});
    platform::ensureFolder(platform::settingsFolder());
    std::ofstream(platform::settingsFolder() + "/HotKeys.xml")
        << "<HotKeys><HotKey code=\"" << std::stoi(l) << "\" flags=\"1572864\" id=\"hotKeyAutofade\"/></HotKeys>";
    // Launched after the file is written, because the hot keys are read at launch.
    launch();
    // The press comes from a separate process, so the X server has to deliver it to this program
    // as a hot key. It arrives as an event, hence the wait that follows.
    test::processOutput({PRASKET_HOTKEYPRESS, "press", "l", "Super_L", "Alt_L"});
    ASSERT_TRUE(test::waitForEvents([&] { return !hotKeys.empty(); }));
    EXPECT_EQ(hotKeys, std::vector<std::string>{"hotKeyAutofade"});
}

}  // namespace
}  // namespace prasket
