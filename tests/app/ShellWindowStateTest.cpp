// The assembled program in-process, on an X server of the test's own (it types real keys, raises
// windows and reads the server's stacking order): every window answers the menus' key equivalents
// while the main window and the output are hidden, the previews stop only while an output window
// around the main window lies in front of it, and the info window shows the size the frame is
// drawn at with the advanced output on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "CountingContext.h"
#include "LaunchedController.h"
#include "app/AdvancedOutputServices.h"
#include "app/ControlInputServices.h"
#include "app/PreferencesWindowServices.h"
#include "panels/advout/AdvancedOutputWindow.h"
#include "panels/control/MIDIMessagesWindowController.h"
#include "panels/prefs/AppPrefsWindowController.h"
#include "platform/StandardPaths.h"
#include "platform/UserDefaults.h"
#include "render/OpenGLRenderer.h"
#include "shell/ShellMenus.h"
#include "shell/ShellWindows.h"
#include "shell/WindowManager.h"
#include "support/PrivateXServer.h"
#include "ui/PanelWindow.h"
#include "ui/OutputWindow.h"
#include "ui/PreviewView.h"

// Xlib's macros break other headers: last.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "support/XWindowQueries.h"

namespace prasket {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::pumpUntil;

// Fixture for tests that launch the whole program. The X connection opened here is separate from
// Qt's own and serves only to set the focus and type keys; it opens at the first typed key and
// TearDown closes it.
class ShellWindowState : public test::OwnXServer<test::LaunchedController> {
protected:
    void TearDown() override
    {
        // Null when the test typed no key, as typeControlKey is what opens the connection.
        if (_display) XCloseDisplay(_display);
        test::LaunchedController::TearDown();
        platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(AdvancedOutputServices::kEnableKey);
        defaults.removeObjectForKey("outputQuality");
        // Removing a file that does not exist is no error, so tests that never wrote the mapping
        // pass through here too.
        fs::remove(mappingFile());
    }
    static fs::path mappingFile() { return fs::path(platform::settingsFolder()) / "AdvancedOutput.xml"; }
    ShellWindows& shell() { return *controller->shellWindows(); }

    // Ctrl and the key typed through the X server into the window, once it is the active one.
    bool typeControlKey(QWidget& window, KeySym key)
    {
        // Opened once and kept for the later calls of the same test.
        if (!_display) _display = XOpenDisplay(nullptr);
        if (!_display) return false;
        window.raise();
        // Raising changes only the stacking; typed keys go to the window with the input focus. The
        // server accepts only a viewable window here, so callers show the window first.
        XSetInputFocus(_display, Window(window.winId()), RevertToParent, CurrentTime);
        // Xlib buffers requests, and the wait below runs Qt's events, not this connection's:
        // without the sync the focus request could sit unsent until the wait runs out.
        XSync(_display, False);
        // Keys typed before Qt sees the window as active could land in the window that had the
        // focus before.
        if (!pumpUntil([&] { return QApplication::activeWindow() == &window; }, 10s)) return false;
        // XTest takes key codes, not symbols, and the codes depend on the server's keyboard
        // mapping.
        const KeyCode control = XKeysymToKeycode(_display, XK_Control_L), code = XKeysymToKeycode(_display, key);
        // Control goes down first and up last, so the key arrives with the modifier held and no
        // modifier stays down for the next call.
        XTestFakeKeyEvent(_display, control, True, 0);
        XTestFakeKeyEvent(_display, code, True, 0);
        XTestFakeKeyEvent(_display, code, False, 0);
        XTestFakeKeyEvent(_display, control, False, 0);
        XSync(_display, False);
        // True says only that the keys were sent. The program handles them later, so callers wait
        // for the effect.
        return true;
    }

private:
    Display* _display = nullptr;
};

TEST_F(ShellWindowState, EveryWindowAnswersTheMenusKeysWhileTheMainWindowAndTheOutputAreHidden)
{
    launch();
    OutputWindow& output = *controller->outputWindow();
    QWidget& main = *shell().mainWindow();
    const auto hideMainAndOutput = [&] {
        // Both calls are toggles: made on a hidden window they would show it, hence the visibility
        // checks.
        if (main.isVisible()) shell().showHideMainWindow();
        if (output.isVisible()) shell().showHideOutputWindow();
        return pumpUntil([&] { return !main.isVisible() && !output.isVisible(); }, 10s);
    };
    // Ctrl+2 typed once in the window shows the output: the key answers, and only once (twice
    // would hide it again).
    const auto answers = [&](QWidget* window, const char* name) {
        SCOPED_TRACE(name);
        // A failed ASSERT leaves only this lambda, so the windows after this one are still tried.
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(hideMainAndOutput());
        window->show();
        ASSERT_TRUE(typeControlKey(*window, XK_2));
        if (pumpUntil([&] { return output.isVisible(); }, 10s)) {
            // The condition never holds, so this simply handles events for the full 300 ms.
            pumpUntil([] { return false; }, 300ms);  // a second firing would come now
            EXPECT_TRUE(output.isVisible()) << "Ctrl+2 fired twice";
        } else {
            ADD_FAILURE() << "Ctrl+2 showed no output";
        }
        // Hidden again so that the next window is tried without this one on the screen.
        window->hide();
    };

    shell().onMessages();
    answers(shell().panelWindow(ShellWindows::Control), "control");
    answers(shell().panelWindow(ShellWindows::Media), "media");
    answers(shell().panelWindow(ShellWindows::Presets), "presets");
    answers(shell().infoWindow(), "info");
    answers(shell().messagesWindow(), "messages");
    answers(shell().overlaysWindow(), "overlays");
    answers(shell().parametersPanel(0), "parameters 1");
    answers(controller->preferencesWindow()->window().window(), "preferences");

    // The separate preview windows of the other layout.
    shell::WindowManager& manager = shell().windowManager();
    manager.setLayoutMode(1, true);
    answers(manager.multiWindow(shell::WindowManager::A), "preview A");
    answers(manager.multiWindow(shell::WindowManager::O), "preview O");
    manager.setLayoutMode(0, true);
}

TEST_F(ShellWindowState, ThePreviewsStopOnlyWhileTheOutputAroundTheMainWindowLiesInFront)
{
    launch();
    OutputWindow& output = *controller->outputWindow();
    QWidget& main = *shell().mainWindow();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The output ends 20 pixels short of the screen's right and bottom edges, and the main window
    // starts 40 pixels in. On a 1280x1024 screen the output is 1260x1004, which leaves room for a
    // main window of up to 1220x964.
    output.setGeometry(screen.adjusted(0, 0, -20, -20));
    main.move(screen.topLeft() + QPoint(40, 40));
    ASSERT_TRUE(pumpUntil([&] { return output.geometry().contains(main.geometry()); }, 10s))
        << "the main window does not fit inside the output";

    PreviewView* preview = shell().previews()[2];
    // Wraps the preview's own context, so the test can count the buffer swaps made through it.
    auto counting = std::make_shared<test::CountingContext>(preview->openGLContext(nullptr, nullptr));
    // The renderer's context is exchanged between stopping and restarting the display link, not
    // while frames are being driven.
    controller->stopDisplayLink();
    controller->renderer()->setPreviewContextForMix(counting, 0);
    controller->startDisplayLink();
    // Whether the output preview got a picture in the next ten frames.
    const auto drawn = [&] {
        // Both counts are taken before the wait: with 40 swaps at frame 100, the answer comes at
        // frame 110 or later and is true from 41 swaps on.
        const int swaps = counting->swaps.load();
        const uint64_t frame = controller->framesRendered();
        pumpUntil([&] { return controller->framesRendered() >= frame + 10; }, 20s);
        return counting->swaps.load() > swaps;
    };
    // The third round shows that drawing resumes after it has stopped.
    for (const bool mainInFront : {true, false, true}) {
        SCOPED_TRACE(mainInFront ? "the main window in front" : "the output in front");
        (mainInFront ? static_cast<QWidget&>(main) : output).raise();
        // Asked repeatedly because a raise takes effect some time after the call. Each try covers
        // ten new frames, so the output in front passes only once ten frames went by without a
        // single swap.
        EXPECT_TRUE(pumpUntil([&] { return drawn() == mainInFront; }, 20s));
    }
}

// A window minimised from its title bar comes back, shown and in front, by the menu item that
// opens it and by that item's key typed in another window; none stays minimised and none is
// hidden instead.
TEST_F(ShellWindowState, EveryWindowAMenuItemOrKeyOpensComesBackFromMinimised)
{
    launch();
    QWidget& main = *shell().mainWindow();
    QWidget& output = *controller->outputWindow();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    const auto panel = [this](ShellWindows::Panel which) {
        // Hands back a lookup instead of a window, because a window may not exist yet when the
        // table is built; the loop asks again after triggering the item.
        return [this, which] { return shell().panelWindow(which); };
    };
    const auto parameters = [this](int which) { return [this, which] { return shell().parametersPanel(which); }; };
    const auto midi = [this]() -> QWidget* { return controller->controlInput()->midiWindow()->window(); };
    const struct {
        const char* menu;
        const char* title;
        KeySym key;  // 0: the item has none
        std::function<QWidget*()> window;
    } cases[] = {
        {"Prasket", "Preferences...", XK_comma, [this] { return controller->preferencesWindow()->window().window(); }},
        {"MIDI", "MIDI Settings...", 0, midi},
        {"Window", "MIDI", XK_8, midi},
        {"Window", "Advanced Output...", 0, [this]() -> QWidget* { return controller->advancedOutput()->window(); }},
        {"Window", "Prasket", XK_1, [&]() -> QWidget* { return &main; }},
        {"Window", "Output", XK_2, [&]() -> QWidget* { return &output; }},
        {"Window", "Control", XK_3, panel(ShellWindows::Control)},
        {"Window", "MediaBank", XK_4, panel(ShellWindows::Media)},
        {"Window", "Overlays", XK_5, panel(ShellWindows::Overlays)},
        {"Window", "Sample Player", 0, panel(ShellWindows::Sampler)},
        {"Window", "Mixer FX", 0, panel(ShellWindows::MixerFX)},
        {"Window", "FX Sequencer", 0, panel(ShellWindows::FXSequencer)},
        {"Window", "Presets", 0, panel(ShellWindows::Presets)},
        {"Window", "Parameters 1", XK_6, parameters(0)},
        {"Window", "Parameters 2", XK_7, parameters(1)},
        {"Window", "Overlay Parameters", 0, parameters(2)},
        {"Window", "Messages", XK_9, [this] { return shell().messagesWindow(); }},
        {"Window", "Info", XK_0, [this] { return shell().infoWindow(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        QAction* item = shell().menus().item(c.menu, c.title);
        ASSERT_NE(item, nullptr);
        QWidget* window = c.window();
        // Triggered only when the window is missing or hidden, so that each case starts from a
        // visible window.
        if (!window || !window->isVisible()) {
            item->trigger();
            window = c.window();
        }
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return window->isVisible(); }, 10s));
        // The window it is compared with, and the one the key is typed in.
        QWidget& other = window == &main ? output : main;
        if (!other.isVisible()) other.show();
        const auto cameBack = [&] {
            return pumpUntil(
                [&] {
                    // Being visible is not enough: the window must also have left the minimised
                    // state and stand higher in the server's stacking order than the other one.
                    return window->isVisible() && !window->isMinimized() &&
                           test::stackingIndex(display, window->winId()) > test::stackingIndex(display, other.winId());
                },
                10s);
        };

        window->showMinimized();
        ASSERT_TRUE(pumpUntil([&] { return window->isMinimized(); }, 10s));
        item->trigger();
        EXPECT_TRUE(cameBack()) << "by the menu item";
        // Minimised a second time, since the menu item has just brought the window back.
        if (c.key) {
            window->showMinimized();
            ASSERT_TRUE(pumpUntil([&] { return window->isMinimized(); }, 10s));
            // Typing raises and focuses the other window first, so the key has to bring this one
            // above a window that was just put in front.
            ASSERT_TRUE(typeControlKey(other, c.key));
            EXPECT_TRUE(cameBack()) << "by its key";
        }
        // The main window and the output stay, as they are what the other windows are compared
        // with.
        if (window != &main && window != &output) window->hide();
    }
    XCloseDisplay(display);
}

TEST_F(ShellWindowState, TheInfoWindowShowsTheSizeTheFrameIsDrawnAt)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    // With the 640x480 mapping written below, a quality of 50 halves each side: 320x240, the size
    // expected further down.
    defaults.setInteger(50, "outputQuality");
    defaults.setBool(true, AdvancedOutputServices::kEnableKey);
    fs::create_directories(mappingFile().parent_path());
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the launch.
    std::ofstream(mappingFile()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mappings selectedindex=\"0\">\n"
                                    "\t<mapping title=\"Flat\" width=\"640\" height=\"480\"/>\n</mappings>\n";
    launch();
    // A toggle again: called on a visible window it would hide it.
    if (!shell().infoWindow()->isVisible()) shell().showHideInfoWindow();
    QLabel* field = nullptr;
    const auto* form = qobject_cast<QFormLayout*>(shell().infoWindow()->layout());
    ASSERT_NE(form, nullptr);
    // The field is found by the text of its label, so the order of the rows does not matter.
    for (int row = 0; row < form->rowCount(); ++row) {
        auto* title = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
        if (title && title->text() == "Pipeline:")
            field = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::FieldRole)->widget());
    }
    ASSERT_NE(field, nullptr);
    const auto drawnAt = [&] {
        // The size is read while the display link is stopped, then the link runs again so that
        // later frames can update the window.
        controller->stopDisplayLink();
        const Size size = controller->renderer()->pipelineSize();
        controller->startDisplayLink();
        return QString("%1 x %2").arg(int(size.width)).arg(int(size.height));
    };

    for (const bool advanced : {true, false}) {
        SCOPED_TRACE(advanced ? "advanced output on" : "advanced output off");
        // The second round switches the setting while the program runs, without a new launch.
        defaults.setBool(advanced, AdvancedOutputServices::kEnableKey);
        ASSERT_TRUE(framesAdvance());
        // Only this round has a fixed size to expect. With the advanced output off, the window
        // just has to agree with the renderer.
        if (advanced) {
            EXPECT_EQ(drawnAt(), "320 x 240");
        }
        // The renderer's size is asked again at each try, so a change that is still settling on
        // either side does not fail the test.
        EXPECT_TRUE(pumpUntil([&] { return field->text() == drawnAt(); }, 10s))
            << field->text().toStdString() << " shown, the frame is drawn at " << drawnAt().toStdString();
    }
}

}  // namespace
}  // namespace prasket
