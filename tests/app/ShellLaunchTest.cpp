// The real program under an X server of the test's own, seen as a window manager sees it: its
// start-up windows with their titles and frames, a Window-menu key that hides and shows a panel,
// frames that come back at the next launch, and a frame left on no screen that comes back on one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "support/ChildProcess.h"
#include "support/PlatraSimulator.h"
#include "support/PrivateXServer.h"
#include "support/TempHome.h"

// Last: Xlib's macros (None, Bool) would break other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "support/XWindowQueries.h"

namespace prasket::test {
namespace {

using namespace std::chrono_literals;

struct SeenWindow {
    Window id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool mapped = false;
};

class XServer {
public:
    XServer() : _display(XOpenDisplay(nullptr))
    {
        // Other programs' windows may go between listing and reading them: their errors are
        // answered by the failed call, not by ending the test program.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~XServer()
    {
        if (_display) XCloseDisplay(_display);
    }
    bool open() const { return _display != nullptr; }

    // Only the windows of this process count: other tests' programs share the X server.
    void setProcess(pid_t pid) { _pid = pid; }

    // The top-level window of that title, if the program made one; the widest of that title,
    // as the main window shares its title with the splash and the controls window.
    std::optional<SeenWindow> window(const std::string& title)
    {
        XSync(_display, False);
        Window root = DefaultRootWindow(_display), parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(_display, root, &root, &parent, &children, &count)) return std::nullopt;
        std::optional<SeenWindow> found;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (name(children[i]) != title || processOf(children[i]) != _pid ||
                !XGetWindowAttributes(_display, children[i], &attributes))
                continue;
            if (found && attributes.width <= found->width) continue;
            found = SeenWindow{children[i],      attributes.x,      attributes.y,
                               attributes.width, attributes.height, attributes.map_state == IsViewable};
        }
        if (children) XFree(children);
        return found;
    }
    bool waitFor(const std::string& title, bool mapped, std::chrono::seconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto seen = window(title);
            if (seen && seen->mapped == mapped) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    // A key, with Ctrl held or alone, typed into the given window.
    void typeKey(Window window, KeySym key, bool withControl = true)
    {
        std::this_thread::sleep_for(500ms);  // the program is done with the last change
        XSetInputFocus(_display, window, RevertToParent, CurrentTime);
        XSync(_display, False);
        std::this_thread::sleep_for(300ms);  // the program sees its window become active
        const KeyCode control = XKeysymToKeycode(_display, XK_Control_L);
        const KeyCode code = XKeysymToKeycode(_display, key);
        if (withControl) XTestFakeKeyEvent(_display, control, True, 0);
        XTestFakeKeyEvent(_display, code, True, 0);
        XTestFakeKeyEvent(_display, code, False, 0);
        if (withControl) XTestFakeKeyEvent(_display, control, False, 0);
        XSync(_display, False);
    }
    void move(Window window, int x, int y)
    {
        XMoveWindow(_display, window, x, y);
        XSync(_display, False);
    }
    // Answers once the program has read the X events sent to `window` before now.
    bool ping(Window window, std::chrono::milliseconds limit) { return test::pingWindow(_display, window, limit); }

private:
    std::string name(Window window) { return test::windowTitle(_display, window); }
    long processOf(Window window) { return test::windowProcess(_display, window); }

    Display* _display;
    pid_t _pid = -1;
};

std::filesystem::path preferencesFile()
{
    return TempHome::path() / ".config/Prasket/Prasket.conf";
}

// Replaces a saved frame in the preferences file of a program that is not running.
void writeFrame(const std::string& name, const std::string& frame)
{
    std::ifstream in(preferencesFile());
    std::stringstream text;
    text << in.rdbuf();
    const std::regex line("WindowFrame%20" + name + "=[^\n]*");
    const std::string changed = std::regex_replace(text.str(), line, "WindowFrame%20" + name + "=" + frame);
    std::ofstream(preferencesFile()) << changed;
}

class ShellLaunch : public ::testing::Test {
protected:
    // The keys typed through XTest and the windows moved would reach other test programs on the
    // shared server. The server is chosen before the fixture's own connection opens: a connection
    // opened first would watch the shared server while the program shows on the private one.
    static void SetUpTestSuite() { useOwnXServerForKeys(false); }

    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
        ASSERT_TRUE(x.open());
        PlatraSimulator::useLinkEnvironment();  // the program follows only this test's DJ application
    }
    void TearDown() override
    {
        if (pid > 0) stopProcess(pid, 60s);
    }
    void launch()
    {
        pid = spawnProcess({PRASKET_EXECUTABLE}, (TempHome::path() / "prasket-output.txt").string());
        ASSERT_GT(pid, 0);
        x.setProcess(pid);
        ASSERT_TRUE(x.waitFor("Prasket", true, 60s)) << "the main window never showed";
        ASSERT_TRUE(x.waitFor("Control", true, 10s)) << "the control window never showed";
        std::this_thread::sleep_for(500ms);  // launch ends after the windows show
    }
    // SIGTERM: the quit sequence saves the frames, which takes a while on a loaded machine.
    void quit() { ASSERT_TRUE(stopProcess(pid, 60s)) << "the program did not quit on SIGTERM"; }

    // Types Ctrl+key until the window has the wanted state. A loaded machine may take the
    // window's activation after the first key has come and gone, so the key is typed again
    // after 5 s without its effect.
    bool pressUntil(Window target, KeySym key, const std::string& title, bool mapped)
    {
        for (int attempt = 0; attempt < 4; ++attempt) {
            x.typeKey(target, key);
            if (x.waitFor(title, mapped, 5s)) return true;
        }
        return false;
    }

    XServer x;
    pid_t pid = -1;
};

TEST_F(ShellLaunch, TheStartUpWindowsShowAndAWindowMenuKeyHidesAndShowsAPanel)
{
    launch();
    const auto main = x.window("Prasket");
    const auto control = x.window("Control");
    const auto output = x.window("Master Output");
    ASSERT_TRUE(main && control && output);
    EXPECT_EQ(main->width, 998);
    EXPECT_TRUE(output->mapped);
    EXPECT_EQ(output->width, 320);
    // The control window under the main window (placed 2 points under it, snapped to it when
    // it becomes the main window's child); the media window exists, hidden.
    EXPECT_EQ(control->x, main->x);
    EXPECT_NEAR(control->y, main->y + main->height + 2, 2);
    const auto media = x.window("MediaBank");
    EXPECT_FALSE(media && media->mapped) << "a window never shown has no native window yet";

    // Ctrl+3 is the Window menu's "Control".
    EXPECT_TRUE(pressUntil(main->id, XK_3, "Control", false)) << "Ctrl+3 did not hide the control window";
    EXPECT_TRUE(pressUntil(main->id, XK_3, "Control", true)) << "Ctrl+3 did not show it again";
    // Ctrl+4 shows the media window.
    EXPECT_TRUE(pressUntil(main->id, XK_4, "MediaBank", true));
}

// The DJ application's own shortcuts keep working while the performer types in Prasket: a key
// typed in the main window or in the media window reaches the DJ application's window.
TEST_F(ShellLaunch, KeysTypedInTheMainAndMediaWindowsReachTheDJApplication)
{
    PlatraSimulator dj(false, PlatraSimulator::linkSettings().platraLiveIdentifier, "2.4",
                       PlatraSimulator::keyFolder() / "pllv_shar1");
    ASSERT_NO_THROW(dj.start(true));
    launch();
    const auto main = x.window("Prasket");
    ASSERT_TRUE(main);
    // Typed again after 5 s without its arrival, as a loaded machine may activate the window late.
    const auto typeUntilReceived = [&](Window window, KeySym key, const std::string& name) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            x.typeKey(window, key, false);
            for (int i = 0; i < 100; ++i, std::this_thread::sleep_for(50ms)) {
                const std::vector<std::string> keys = dj.keysReceived();
                if (std::find(keys.begin(), keys.end(), name) != keys.end()) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(typeUntilReceived(main->id, XK_j, "j")) << "a key typed in the main window";
    ASSERT_TRUE(pressUntil(main->id, XK_4, "MediaBank", true));
    const auto media = x.window("MediaBank");
    ASSERT_TRUE(media);
    EXPECT_TRUE(typeUntilReceived(media->id, XK_k, "k")) << "a key typed in the media window";
    const auto control = x.window("Control");
    ASSERT_TRUE(control);
    EXPECT_TRUE(typeUntilReceived(control->id, XK_l, "l")) << "a key typed in the control window";
}

TEST_F(ShellLaunch, FramesComeBackAtTheNextLaunchAndAFrameOnNoScreenIsCentred)
{
    launch();
    const auto control = x.window("Control");
    ASSERT_TRUE(control);
    // Far enough above the main window, centred at the next launch even on a 1280x800 screen,
    // that the control window does not snap to it then.
    x.move(control->id, 40, 20);
    ASSERT_TRUE([&] {
        for (int i = 0; i < 100; ++i, std::this_thread::sleep_for(50ms))
            if (const auto seen = x.window("Control"); seen && seen->x == 40 && seen->y == 20) return true;
        return false;
    }());
    // The program has seen the move once it answers two pings: the second comes back only from a
    // later pass of its event loop, after the move has reached its window.
    for (int round = 0; round < 2; ++round)
        ASSERT_TRUE(x.ping(control->id, 60s)) << "the program did not answer";
    ASSERT_NO_FATAL_FAILURE(quit());

    // The main window's frame is put on a screen that is not there.
    writeFrame("MainPreviewWindow", "-9000 -9000 998 236");
    launch();
    const auto moved = x.window("Control");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->x, 40);
    EXPECT_EQ(moved->y, 20);
    const auto main = x.window("Prasket");
    ASSERT_TRUE(main);
    EXPECT_GE(main->x, 0) << "centred on the screen";
    EXPECT_GE(main->y, 0);
}

}  // namespace
}  // namespace prasket::test
