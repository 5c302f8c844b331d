// Global hot keys on the test run's X server: HotKeys.xml read and written, and a combination
// grabbed on the root window fired by key presses that another X client makes through XTest.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <sstream>
#include <string>
#include <vector>

#include "platform/HotKeyManager.h"
#include "support/ChildProcess.h"
#include "support/PrivateXServer.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"

namespace prasket::platform {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kCommandOption = kFrameworkCommand | kFrameworkOption;

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class HotKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::useOwnXServerForKeys(QCoreApplication::instance() != nullptr);
        PRASKET_REQUIRE_WIDGETS();
        if (!HotKeyCenter::unavailableReason().empty()) GTEST_SKIP() << HotKeyCenter::unavailableReason();
        file = test::TempHome::path() / "HotKeys.xml";
        manager().setHotKeyHandler([this](const std::string& identifier) { pressed.push_back(identifier); });
        manager().setMessageSink([this](const std::string& message) { messages.push_back(message); });
    }
    void TearDown() override
    {
        HotKeyCenter::cleanUpSharedCenter();
        HotKeyManager::cleanUpSharedHotKeyManager();
    }

    static HotKeyManager& manager() { return HotKeyManager::sharedHotKeyManager(); }
    static int keyCode(const char* keysym)
    {
        return std::stoi(test::processOutput({PRASKET_HOTKEYPRESS, "code", keysym}));
    }
    void write(const std::string& text) { std::ofstream(file) << text; }
    // Another client presses the key; the grab brings it back through the program's connection.
    static void press(std::vector<std::string> keys)
    {
        keys.insert(keys.begin(), {PRASKET_HOTKEYPRESS, "press"});
        test::processOutput(keys);
    }
    // Whether another client could grab the combination: 0 free, 3 taken.
    static int grab(std::vector<std::string> keys)
    {
        keys.insert(keys.begin(), {PRASKET_HOTKEYPRESS, "grab"});
        const pid_t pid = test::spawnProcess(keys);
        int status = -1;
        if (pid > 0) waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Presses the sentinel hot key and waits for it: X keeps the order of events, so every
    // press before it has been handled by then.
    void settle()
    {
        press({"g"});
        const size_t sentinels = std::count(pressed.begin(), pressed.end(), "sentinel");
        ASSERT_TRUE(test::waitForEvents(
            [&] { return size_t(std::count(pressed.begin(), pressed.end(), "sentinel")) > sentinels; }));
    }

    std::filesystem::path file;
    std::vector<std::string> pressed;
    std::vector<std::string> messages;
};

// Every key this test presses is grabbed, so that no press reaches another test's window on
// the shared X server; each test uses keys of its own, as tests run side by side.
TEST_F(HotKeyTest, AComboFromTheFileFiresOnlyWithItsModifiersAndWhateverTheLocks)
{
    const int f = keyCode("f");
    write("<?xml version=\"1.0\"?>\n<HotKeys><HotKey code=\"" + std::to_string(f) + "\" flags=\"" +
          std::to_string(kCommandOption) + "\" id=\"hotKeyAutofade\"/></HotKeys>");
    manager().loadHotKeys(file.string());
    ASSERT_NE(manager().hotKeyWithIdentifier("hotKeyAutofade"), nullptr) << (messages.empty() ? "" : messages[0]);
    ASSERT_TRUE(manager().registerHotKey(std::string("plainF"), int16_t(f), 0));
    ASSERT_TRUE(manager().registerHotKey(std::string("altF"), int16_t(f), kFrameworkOption));
    ASSERT_TRUE(manager().registerHotKey(std::string("capsLock"), int16_t(keyCode("Caps_Lock")), 0));
    ASSERT_TRUE(manager().registerHotKey(std::string("sentinel"), int16_t(keyCode("g")), 0));

    press({"f"});
    press({"f", "Alt_L"});
    press({"f", "Super_L", "Alt_L"});
    press({"f", "Caps_Lock", "Super_L", "Alt_L"});  // Caps Lock goes on and stays on
    press({"Caps_Lock"});                           // and off again
    settle();
    EXPECT_EQ(pressed, (std::vector<std::string>{"plainF", "altF", "hotKeyAutofade", "capsLock", "hotKeyAutofade",
                                                 "capsLock", "sentinel"}));

    // Unregistering lets the key go for other programs; the others stay grabbed.
    manager().unregisterHotKey("hotKeyAutofade");
    EXPECT_EQ(grab({"f", "Super_L", "Alt_L"}), 0);
    EXPECT_EQ(grab({"g"}), 3);
}

TEST_F(HotKeyTest, AComboAnotherProgramHoldsIsRefusedAndSaid)
{
    const fs::path said = test::TempHome::path() / "holder.txt";
    pid_t holder = test::spawnProcess({PRASKET_HOTKEYPRESS, "hold", "h", "Super_L", "Alt_L"}, said.string());
    ASSERT_TRUE(test::waitForEvents([&] { return readFile(said).find("held") != std::string::npos; }));
    EXPECT_FALSE(manager().registerHotKey(std::string("hotKeyAutofade"), int16_t(keyCode("h")), kCommandOption));
    test::stopProcess(holder);
    EXPECT_EQ(manager().hotKeyWithIdentifier("hotKeyAutofade"), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("another program already uses"), std::string::npos) << messages[0];
}

TEST_F(HotKeyTest, TheFileKeepsEveryRegisteredKeyInTheFrameworkForm)
{
    const int f = keyCode("j"), g = keyCode("k");
    write("<HotKeys><HotKey code=\"" + std::to_string(f) + "\" flags=\"" + std::to_string(kCommandOption) +
          "\" id=\"hotKeyAutofade\"/><HotKey code=\"" + std::to_string(g) +
          "\" flags=\"131072\" id=\"someOtherKey\"/><HotKey code=\"-1\" id=\"noKey\"/><HotKey code=\"" +
          std::to_string(g) + "\"/><Other/></HotKeys>");
    manager().loadHotKeys(file.string());
    ASSERT_EQ(HotKeyCenter::sharedCenter().allHotKeys().size(), 2u);
    EXPECT_EQ(manager().hotKeyWithIdentifier("hotKeyAutofade")->keyCombo().modifiers,
              uint32_t(kCarbonCommand | kCarbonOption));
    press({"k", "Shift_L"});
    ASSERT_TRUE(test::waitForEvents([&] { return !pressed.empty(); }));
    EXPECT_EQ(pressed, std::vector<std::string>{"someOtherKey"}) << "a key of another name still reaches its handler";

    const std::filesystem::path saved = test::TempHome::path() / "Saved.xml";
    ASSERT_TRUE(manager().saveHotKeys(saved.string()));
    EXPECT_EQ(readFile(saved), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<HotKeys>\n\t<HotKey code=\"" +
                                   std::to_string(f) +
                                   "\" flags=\"1572864\" id=\"hotKeyAutofade\" />\n\t<HotKey code=\"" +
                                   std::to_string(g) + "\" flags=\"131072\" id=\"someOtherKey\" />\n</HotKeys>\n");

    // Clearing the recorder: unregister and save leaves an empty root.
    manager().unregisterHotKey("hotKeyAutofade");
    manager().unregisterHotKey("someOtherKey");
    ASSERT_TRUE(manager().saveHotKeys(saved.string()));
    EXPECT_NE(readFile(saved).find("<HotKeys />"), std::string::npos) << readFile(saved);
}

// What the user set stays in the file when a key of it cannot be registered at launch (a
// combination another program holds, a key code that is no key) and another hot key is recorded
// in Preferences; recording the refused key's own identifier replaces it.
TEST_F(HotKeyTest, KeysThatCannotBeRegisteredStayInTheFileWhenAnotherIsRecorded)
{
    const int m = keyCode("m"), n = keyCode("n");
    const fs::path said = test::TempHome::path() / "holder.txt";
    pid_t holder = test::spawnProcess({PRASKET_HOTKEYPRESS, "hold", "n", "Super_L", "Alt_L"}, said.string());
    ASSERT_TRUE(test::waitForEvents([&] { return readFile(said).find("held") != std::string::npos; }));
    write("<HotKeys><HotKey code=\"" + std::to_string(n) + "\" flags=\"" + std::to_string(kCommandOption) +
          "\" id=\"heldKey\"/><HotKey code=\"300\" flags=\"131072\" id=\"farKey\"/></HotKeys>");
    manager().loadHotKeys(file.string());
    test::stopProcess(holder);
    EXPECT_TRUE(HotKeyCenter::sharedCenter().allHotKeys().empty());
    EXPECT_EQ(messages.size(), 2u);

    // Preferences records the auto-fade key: unregister, register, save.
    manager().unregisterHotKey("hotKeyAutofade");
    ASSERT_TRUE(manager().registerHotKey(std::string("hotKeyAutofade"), int16_t(m), 0));
    ASSERT_TRUE(manager().saveHotKeys(file.string()));
    EXPECT_EQ(readFile(file), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<HotKeys>\n\t<HotKey code=\"" +
                                  std::to_string(m) + "\" flags=\"0\" id=\"hotKeyAutofade\" />\n\t<HotKey code=\"" +
                                  std::to_string(n) +
                                  "\" flags=\"1572864\" id=\"heldKey\" />\n\t<HotKey code=\"300\" "
                                  "flags=\"131072\" id=\"farKey\" />\n</HotKeys>\n");

    // Recording a hot key for the refused identifier replaces what was kept for it.
    manager().unregisterHotKey("heldKey");
    ASSERT_TRUE(manager().registerHotKey(std::string("heldKey"), int16_t(n), kCommandOption));
    ASSERT_TRUE(manager().saveHotKeys(file.string()));
    const std::string saved = readFile(file);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 6) << saved;  // three hot keys, each once
    EXPECT_NE(saved.find("id=\"heldKey\""), std::string::npos);
}

TEST_F(HotKeyTest, UnreadableFilesAndForeignRootsRegisterNothing)
{
    for (const char* text :
         {"<HotKeys><HotKey code=", "<mapping><HotKey code=\"41\" id=\"hotKeyAutofade\"/></mapping>"}) {
        write(text);
        const std::string why = manager().loadHotKeys(file.string());
        EXPECT_TRUE(HotKeyCenter::sharedCenter().allHotKeys().empty()) << text;
        // Only the damaged file is the caller's to keep aside, not one of another kind.
        EXPECT_EQ(why.empty(), text[1] == 'm') << why;
    }
    EXPECT_EQ(manager().loadHotKeys((test::TempHome::path() / "Missing.xml").string()), "");
    EXPECT_TRUE(HotKeyCenter::sharedCenter().allHotKeys().empty());
}

TEST(HotKeyModifiers, FrameworkAndCarbonFormsMapBitForBit)
{
    const struct {
        uint32_t framework;
        uint32_t carbon;
    } cases[] = {
        {kFrameworkCommand, kCarbonCommand},   {kFrameworkShift, kCarbonShift},
        {kFrameworkOption, kCarbonOption},     {kFrameworkControl, kCarbonControl},
        {kFrameworkFunction, kCarbonFunction}, {kFrameworkCommand | kFrameworkOption, kCarbonCommand | kCarbonOption}};
    for (const auto& c : cases) {
        EXPECT_EQ(HotKeyManager::carbonModifiersFromFramework(c.framework), c.carbon);
        EXPECT_EQ(HotKeyManager::frameworkModifiersFromCarbon(c.carbon), c.framework);
    }
    EXPECT_EQ(HotKeyManager::carbonModifiersFromFramework(0x0001FFFF), 0u) << "other bits are dropped";
    EXPECT_EQ(HotKeyManager::frameworkModifiersFromCarbon(0x000000FF), 0u);
}

}  // namespace
}  // namespace prasket::platform
