// Global hot keys on the test run's X server: HotKeys.xml read and written, and a combination
// grabbed on the root window fired by key presses that another X client makes through XTest.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/HotKeyManager.h"
#include "support/ChildProcess.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"

namespace prasket::platform {
namespace {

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

TEST_F(HotKeyTest, AComboFromTheFileFiresOnlyWithItsModifiers)
{
    const int f = keyCode("f");
    write("<?xml version=\"1.0\"?>\n<HotKeys><HotKey code=\"" + std::to_string(f) + "\" flags=\"" +
          std::to_string(kCommandOption) + "\" id=\"hotKeyAutofade\"/></HotKeys>");
    manager().loadHotKeys(file.string());
    ASSERT_NE(manager().hotKeyWithIdentifier("hotKeyAutofade"), nullptr) << (messages.empty() ? "" : messages[0]);

    ASSERT_TRUE(manager().registerHotKey(std::string("sentinel"), int16_t(keyCode("g")), 0));

    press({"f"});
    press({"f", "Alt_L"});                          // F without both modifiers is an ordinary key
    press({"f", "Super_L", "Alt_L"});               // fires
    press({"f", "Caps_Lock", "Super_L", "Alt_L"});  // Caps Lock does not hide the hot key
    press({"Caps_Lock"});
    settle();
    EXPECT_EQ(pressed, (std::vector<std::string>{"hotKeyAutofade", "hotKeyAutofade", "sentinel"}));

    manager().unregisterHotKey("hotKeyAutofade");
    press({"f", "Super_L", "Alt_L"});
    settle();
    EXPECT_EQ(pressed.size(), 4u);
}

TEST_F(HotKeyTest, TheFileKeepsEveryRegisteredKeyInTheFrameworkForm)
{
    const int f = keyCode("f"), g = keyCode("g");
    write("<HotKeys><HotKey code=\"" + std::to_string(f) + "\" flags=\"" + std::to_string(kCommandOption) +
          "\" id=\"hotKeyAutofade\"/><HotKey code=\"" + std::to_string(g) +
          "\" flags=\"131072\" id=\"someOtherKey\"/><HotKey code=\"-1\" id=\"noKey\"/><HotKey code=\"" +
          std::to_string(g) + "\"/><Other/></HotKeys>");
    manager().loadHotKeys(file.string());
    ASSERT_EQ(HotKeyCenter::sharedCenter().allHotKeys().size(), 2u);
    EXPECT_EQ(manager().hotKeyWithIdentifier("hotKeyAutofade")->keyCombo().modifiers,
              uint32_t(kCarbonCommand | kCarbonOption));
    press({"g", "Shift_L"});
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

TEST_F(HotKeyTest, UnreadableFilesAndForeignRootsRegisterNothing)
{
    for (const char* text :
         {"<HotKeys><HotKey code=", "<mapping><HotKey code=\"41\" id=\"hotKeyAutofade\"/></mapping>"}) {
        write(text);
        manager().loadHotKeys(file.string());
        EXPECT_TRUE(HotKeyCenter::sharedCenter().allHotKeys().empty()) << text;
    }
    manager().loadHotKeys((test::TempHome::path() / "Missing.xml").string());
    EXPECT_TRUE(HotKeyCenter::sharedCenter().allHotKeys().empty());
    ASSERT_EQ(messages.size(), 1u) << "only the damaged file is worth a line, not a missing one";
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
