// The start-up windows, their frames, the panel toggles and the menus, on the test run's X
// server with a preferences store of the test's own.
#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "control/ControlDefinition.h"
#include "control/ControlManager.h"
#include "platform/UserDefaults.h"
#include "platform/WindowFrames.h"
#include "platform/WindowLevel.h"
#include "shell/ShellFrames.h"
#include "shell/ShellGeometry.h"
#include "shell/ShellMenus.h"
#include "shell/ShellWindows.h"
#include "shell/WindowManager.h"
#include "support/PrivateXServer.h"
#include "support/TempHome.h"
#include "support/WidgetClick.h"
#include "support/WidgetTestApp.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomIndicator.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/PanelWindow.h"
#include "ui/PreviewView.h"
#include "ui/UIPrasket12Theme.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIRetroLightTheme.h"
#include "ui/UIThemeManager.h"

// Last: Xlib's macros would break the headers above.
#include "support/XWindowQueries.h"

namespace prasket {
namespace {

using Panel = ShellWindows::Panel;

// Gives each test a preferences store and, when it asks for them, the shell windows and a control
// manager. The shell works on the store by reference and on the controls by pointer, so both have
// to outlive it. The members are declared in that order, and TearDown keeps to it as well.
class ShellWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        // The theme manager is shared by the whole process, so the theme is set here and not taken
        // over from whichever test ran before.
        UIThemeManager::defaultThemeManager().setTheme(std::make_shared<UIRetroDarkTheme>());
        store = std::make_unique<platform::UserDefaults>((test::TempHome::path() / "shell.conf").string());
        auto text = [](const char* value) { return platform::UserDefaults::Value(std::string(value)); };
        // The tests count on this starting point: layout 0 with the control window and all three
        // previews on, and the other panels off. Values are stored as text, numbers included.
        store->registerDefaults({{"displayEffects", text("YES")},
                                 {"displayMediaBank", text("NO")},
                                 {"displayPresets", text("NO")},
                                 {"displayFXSequencer", text("NO")},
                                 {"displayMixerFX", text("NO")},
                                 {"dispalySampler", text("NO")},
                                 {"overlaysWindowVisible", text("NO")},
                                 {"displayPreviewA", text("YES")},
                                 {"displayPreviewB", text("YES")},
                                 {"displayPreviewO", text("YES")},
                                 {"displayMultiWindowControls", text("YES")},
                                 {"windowLayoutMode", text("0")},
                                 {"previewConstraints", text("0")},
                                 {"windowOpacity", text("1.0")},
                                 {"opacityControl", text("1.0")},
                                 {"opacityMedia", text("1.0")},
                                 {"opacityPresets", text("1.0")},
                                 {"disableShortcuts", text("NO")},
                                 {"floatingWindows", text("NO")}});
    }
    void TearDown() override
    {
        // The shell goes first because it holds a pointer to the controls. The manager follows,
        // and the definitions it works on are freed last.
        shell.reset();
        // Only a test that called withControls() has created definitions, so only then are there
        // any to free.
        if (controls) {
            controls.reset();
            freeControlDefinitions();
        }
    }
    // Kept out of SetUp so that a test can first store preferences or window frames, which the
    // windows take up as they are made and shown.
    void open()
    {
        shell = std::make_unique<ShellWindows>(*store, ShellHooks{});
        shell->showStartWindows();
    }
    // Call it after open(), since it hands the manager to an existing shell. The definitions have
    // to be there before the manager is built.
    void withControls()
    {
        createControlDefinitions();
        controls = std::make_unique<ControlManager>();
        controls->setUserDefaults(store.get());
        shell->setControlManager(controls.get());
    }
    // The flag is copied while the definitions are locked, and the pointer is not used after the
    // unlock.
    bool controlOn(ControlEnum control)
    {
        controls->lockControlDefinitions();
        const bool on = controls->controlDefinition(control)->_boolValue;
        controls->unlockControlDefinitions();
        return on;
    }

    std::unique_ptr<platform::UserDefaults> store;
    std::unique_ptr<ControlManager> controls;
    std::unique_ptr<ShellWindows> shell;
};

TEST_F(ShellWindowsTest, FirstLaunchPlacesTheStackAndShowsTheControlWindow)
{
    open();
    const QRect main = shell->mainWindow()->geometry();
    EXPECT_EQ(shell->mainWindow()->windowTitle(), "Prasket");
    // The width is made up of a margin of 18, three previews of 288 with gaps of 1 between them,
    // which comes to 884, and the 114 of the control box. A preview 288 wide at 4:3 is 216 high.
    EXPECT_EQ(main.size(), QSize(998, 216 + shell::kMenuBarHeight));
    EXPECT_TRUE(shell->mainWindow()->isVisible());
    // The control window placed 2 points under the main window, the media window under it at
    // its width; as the main window's children they then snap to its edge.
    const QRect control = shell->controlWindow()->geometry();
    EXPECT_EQ(control.x(), main.x());
    // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the first row below
    // it and adding 2 gives the gap. The tolerance of 2 lets a window pass whether it kept the gap
    // or snapped to the edge.
    EXPECT_NEAR(control.y(), main.bottom() + 1 + 2, 2);
    const QRect media = shell->mediaWindow()->geometry();
    EXPECT_EQ(media.x(), control.x());
    EXPECT_NEAR(media.y(), control.bottom() + 1 + 2, 2);
    EXPECT_EQ(media.width(), control.width());
    EXPECT_TRUE(shell->controlWindow()->isVisible()) << "displayEffects is YES";
    // Hidden windows are placed too: the media window's frame was checked above although
    // displayMediaBank is NO.
    EXPECT_FALSE(shell->mediaWindow()->isVisible());

    struct Window {
        QWidget* window;
        const char* title;
        QSize size;
    };
    // These windows have fixed sizes, so the exact numbers hold whatever the screen is like.
    for (const Window& w :
         {Window{shell->fxSequencerWindow(), "FX Sequencer", {492, 242}},
          Window{shell->mixerFXWindow(), "Mixer FX", {264, 480}}, Window{shell->samplerWindow(), "Samples", {694, 84}},
          Window{shell->parametersPanel(2), "Overlay Parameters", {204, 332}}}) {
        EXPECT_EQ(w.window->windowTitle(), w.title);
        EXPECT_EQ(w.window->size(), w.size) << w.title;
    }
    EXPECT_EQ(shell->presetWindow()->windowTitle(), "Presets");
    // The previews: A, output, B left to right.
    const auto previews = shell->mainPreviews();
    EXPECT_LT(previews[0]->x(), previews[2]->x());
    EXPECT_LT(previews[0]->x(), previews[1]->x());
    EXPECT_LT(previews[1]->x(), previews[1]->x() + previews[1]->width());
}

TEST_F(ShellWindowsTest, SavedFramesComeBackFixedSizesHoldAndOffScreenFramesAreCentred)
{
    // Three kinds of saved frame: one whose size is not the window's own, one that lies on no
    // screen, and one that can be used as it is.
    platform::saveWindowFrame(*store, "FXSequencerWindow", QRect(40, 60, 900, 10));
    platform::saveWindowFrame(*store, "MixerFXWindow", QRect(-9000, -9000, 264, 480));
    platform::saveWindowFrame(*store, "MainPreviewWindow", QRect(30, 40, 998, 236));
    open();
    EXPECT_EQ(shell->fxSequencerWindow()->geometry(), QRect(40, 60, 492, 242)) << "saved origin, fixed size";
    EXPECT_EQ(shell->mainWindow()->geometry().topLeft(), QPoint(30, 40));
    const QRect mixer = shell->mixerFXWindow()->geometry();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Only an overlap with the screen is asked for, because the exact centre depends on the screen
    // the test runs on.
    EXPECT_TRUE(area.intersects(mixer)) << "a frame on no screen is centred";

    // Moved, saved at quit, back at the next launch.
    shell->controlWindow()->move(120, 500);
    // The frames reach the store only through this call, and it must come while the windows still
    // exist.
    shell->saveWindowFrames();
    // The first set of windows is gone before the second is made, so the position can only have
    // come through the store.
    shell.reset();
    open();
    EXPECT_EQ(shell->controlWindow()->geometry().topLeft(), QPoint(120, 500));
}

TEST_F(ShellWindowsTest, ThePreferenceIsThePanelsVisibilityWhicheverWayItChanges)
{
    open();
    withControls();
    NSCustomButton* button = shell->panelButton(ShellWindows::FXSequencer);
    EXPECT_EQ(button->state(), 0);

    // The Window menu flips the preference; window, button and control follow.
    shell->menus().item("Window", "FX Sequencer")->trigger();
    EXPECT_TRUE(store->boolForKey("displayFXSequencer"));
    EXPECT_TRUE(shell->fxSequencerWindow()->isVisible());
    EXPECT_EQ(button->state(), 1);
    EXPECT_TRUE(controlOn(control::FXSequencerWindowDisplay));

    // The close widget: hidden, preference and control off.
    shell->hideThisWindow(shell->fxSequencerWindow());
    EXPECT_FALSE(store->boolForKey("displayFXSequencer"));
    EXPECT_EQ(button->state(), 0);
    EXPECT_FALSE(controlOn(control::FXSequencerWindowDisplay));

    // A MIDI controller switches control 103 on: the poll shows the mixer FX window.
    controls->lockControlDefinitions();
    // The definitions are changed under their lock, as they would be by a controller, and the lock
    // is released before the shell is asked to look at them.
    setControlDefinitionOn(controls->controlDefinition(control::MixerFXWindowDisplay), true);
    touchControlDefinition(controls->controlDefinition(control::MixerFXWindowDisplay));
    controls->unlockControlDefinitions();
    // Called directly, so the result does not depend on how long the event loop runs. The change
    // travels from the control to the window, the preference and the button.
    shell->pollTick();
    EXPECT_TRUE(shell->mixerFXWindow()->isVisible());
    EXPECT_TRUE(store->boolForKey("displayMixerFX"));
    EXPECT_EQ(shell->panelButton(ShellWindows::MixerFX)->state(), 1);
}

TEST_F(ShellWindowsTest, TheWindowMenuReadsInOrderAndItsKeysCanBeSwitchedOff)
{
    open();
    QStringList titles;
    // Separators are left out, so the list holds only titles and the group below can be compared
    // as one run.
    for (QAction* action : shell->menus().windowMenu()->actions())
        if (!action->isSeparator()) titles << action->text();
    const int overlays = titles.indexOf("Overlays");
    // indexOf gives -1 for a missing title, and mid() needs four entries before this one. With
    // Overlays at index 4, mid(0, 5) takes the first five titles.
    ASSERT_GE(overlays, 4);
    EXPECT_EQ(titles.mid(overlays - 4, 5),
              (QStringList{"Sample Player", "Mixer FX", "FX Sequencer", "Presets", "Overlays"}));
    // For these titles only their presence is checked, not their place in the menu.
    for (const char* title : {"Full Screen", "Prasket", "Output", "Control", "MediaBank", "Parameters 1",
                              "Parameters 2", "MIDI", "Messages", "Info"})
        EXPECT_TRUE(titles.contains(title)) << title;

    // The same action is looked at before and after each change, so the key has to be removed from
    // and given back to the existing item. Building a new menu would not satisfy the checks.
    QAction* output = shell->menus().item("Window", "Output");
    EXPECT_EQ(output->shortcut(), QKeySequence("Ctrl+2"));
    store->setBool(true, "disableShortcuts");
    EXPECT_TRUE(output->shortcut().isEmpty());
    EXPECT_TRUE(shell->menus().item("Prasket", "Preferences...")->shortcut().isEmpty());
    store->setBool(false, "disableShortcuts");
    EXPECT_EQ(output->shortcut(), QKeySequence("Ctrl+2"));
    // Checked after the keys are back on, so the empty shortcut is the item's own and not an
    // effect of the preference.
    EXPECT_TRUE(shell->menus().item("Window", "Presets")->shortcut().isEmpty()) << "the added items have no key";
}

// A window minimised from its title bar comes back, in front, by its Window menu item (what its
// Ctrl key and the warnings button do too); shown, the item hides it.
TEST_F(ShellWindowsTest, AMinimisedMessagesOrInfoWindowComesBackByItsMenuItem)
{
    open();
    const struct {
        const char* title;
        QWidget* window;
    } cases[] = {{"Messages", shell->messagesWindow()}, {"Info", shell->infoWindow()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        QAction* item = shell->menus().item("Window", c.title);
        ASSERT_TRUE(item);
        item->trigger();
        ASSERT_TRUE(test::waitForEvents([&] { return c.window->isVisible(); }));
        // Qt still calls a minimised window visible. An item that looked at isVisible() alone
        // would hide the window at the next trigger instead of bringing it back.
        c.window->showMinimized();
        ASSERT_TRUE(c.window->isMinimized());
        item->trigger();
        EXPECT_TRUE(c.window->isVisible());
        EXPECT_FALSE(c.window->isMinimized());
        // Now the window is shown and not minimised, so the same item hides it.
        item->trigger();
        EXPECT_FALSE(c.window->isVisible());
    }
}

// The window manager brings the main window to the front when the performer clicks its MIDI
// button; the panels that belong to it (the presets window with the pad to learn) go back above.
// It clicks and reads the stacking order, so it runs on a server of its own.
using ShellWindowsOwnServer = test::OwnXServer<ShellWindowsTest>;
TEST_F(ShellWindowsOwnServer, TheMIDIButtonPutsThePanelsBackAboveTheMainWindow)
{
    // Set before open(), so the presets window is on the screen from the start.
    store->setBool(true, "displayPresets");
    open();
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    // A connection of the test's own, apart from Qt's, used for the stacking queries. On the xcb
    // platform winId() is the X window id, so the two can speak of the same windows.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    QWidget* main = shell->mainWindow();
    QWidget* presets = shell->presetWindow();
    ASSERT_TRUE(test::waitForEvents([&] { return presets->isVisible() && main->isVisible(); }));
    main->raise();  // as the window manager does on the click
    // The main window must really be on top first, or the check after the click could pass without
    // the button having done anything. A higher index means closer to the front.
    ASSERT_TRUE(test::waitForEvents(
        [&] { return test::stackingIndex(display, presets->winId()) < test::stackingIndex(display, main->winId()); }));
    test::clickWidget(*shell->midiMappingButton());
    // Restacking goes through the X server and takes effect some time after the click, so the
    // order is polled for up to three seconds.
    EXPECT_TRUE(test::waitForEvents(
        [&] { return test::stackingIndex(display, presets->winId()) > test::stackingIndex(display, main->winId()); },
        std::chrono::seconds(3)));
    shell->onMIDIMappingButton(false);
    XCloseDisplay(display);
}

// While a recording runs the File menu offers neither a new recording nor an export.
TEST_F(ShellWindowsTest, TheRecordingItemsWaitWhileARecordingRuns)
{
    // The hook below captures this flag by reference, so changing it later changes the answer the
    // menu gets.
    bool recording = true;
    ShellHooks hooks;
    hooks.newRecording = [] {};
    hooks.exportRecording = [] {};
    hooks.canStartRecording = [&] { return !recording; };
    // Built here and not by open(), because the hooks have to be handed to the constructor. The
    // start windows are not shown, as the menus exist without them.
    shell = std::make_unique<ShellWindows>(*store, std::move(hooks));
    QAction* newRecording = shell->menus().item("File", "New Recording...");
    QAction* exportRecording = shell->menus().item("File", "Export a Recording...");
    ASSERT_TRUE(newRecording && exportRecording);
    // An action knows the objects it was added to, and the first of these is taken as its File
    // menu. Should it be something else, qobject_cast gives null and the assertion below stops the
    // test.
    QMenu* file = newRecording->associatedObjects().isEmpty()
                      ? nullptr
                      : qobject_cast<QMenu*>(newRecording->associatedObjects()[0]);
    ASSERT_TRUE(file);
    for (const bool running : {true, false}) {
        recording = running;
        // The items are brought up to date when the menu is about to open. Emitting the signal by
        // hand runs that step without a pop-up on the screen.
        emit file->aboutToShow();
        // The busy case comes first and the idle one second, which shows that the items are
        // enabled again and not just switched off for good.
        EXPECT_EQ(newRecording->isEnabled(), !running);
        EXPECT_EQ(exportRecording->isEnabled(), !running);
    }
}

TEST_F(ShellWindowsTest, PopUpMenusFromTheirTables)
{
    NSCustomPopUpButton popUp(QRect(0, 0, 80, 20));
    shell::ShellMenus::addFXBlendModesToMenu(&popUp);
    ASSERT_EQ(popUp.numberOfItems(), 18);
    // Tags 12 to 15 are left out of this menu, so tags and positions do not match all the way: an
    // item has to be found by its tag.
    for (const auto& item : popUp.items())
        EXPECT_TRUE(item.tag < 12 || item.tag > 15) << item.tag;

    NSCustomPopUpButton sources(QRect(0, 0, 80, 20));
    shell::ShellMenus::addFXControlToMenu(1, &sources);
    std::vector<int32_t> tags;
    for (const auto& item : sources.items())
        tags.push_back(item.tag);
    // The order counts as well as the set, since the vectors are compared element by element.
    EXPECT_EQ(tags, (std::vector<int32_t>{0, 5, 6, 10, 14}));

    NSCustomPopUpButton transitions(QRect(0, 0, 80, 20));
    // The empty tag list stands for all transitions being disabled. The menu must still offer one
    // item, with tag 1, so there is something to select.
    shell::ShellMenus::fillMenuFromTags(
        &transitions, {}, [](uint32_t) { return std::string("Dissolve"); }, 1);
    ASSERT_EQ(transitions.numberOfItems(), 1) << "every transition disabled leaves Dissolve";
    EXPECT_EQ(transitions.items()[0].tag, 1);
}

// The DJ software pop-up and the warning button show their whole titles in every theme, the
// connection light beside the warning button.
TEST_F(ShellWindowsTest, TheControlBoxTitlesFitTheirControlsInEveryTheme)
{
    open();
    NSCustomPopUpButton* popUp = shell->externalControlSelector();
    // The titles are of very different length, so the theme's font has to cope with a long one in
    // a narrow control.
    shell::ShellMenus::setupExternalControllerMenu(popUp, {"Prasket", "Platra DJ / Platra Live"}, 1);
    NSCustomButton* warnings = shell->mediaWarningButton();
    warnings->show();
    const std::pair<const char*, std::shared_ptr<UITheme>> themes[] = {{"dark", std::make_shared<UIRetroDarkTheme>()},
                                                                       {"light", std::make_shared<UIRetroLightTheme>()},
                                                                       {"flat", std::make_shared<UIPrasket12Theme>()}};
    const std::filesystem::path folder = std::filesystem::path(PRASKET_TEST_BINARY_DIR) / "gallery";
    std::filesystem::create_directories(folder);
    for (const auto& [name, theme] : themes) {
        SCOPED_TRACE(name);
        // The windows stay open while the theme changes, so the fit has to hold after a switch and
        // not only at launch.
        UIThemeManager::defaultThemeManager().setTheme(theme);
        // The font is asked for this particular pop-up, as a theme may choose its size to suit the
        // title. The lower limit checked below keeps a title from fitting merely by becoming too
        // small to read.
        const QFont font = theme->popUpTitleFont(*popUp);
        EXPECT_LE(QFontMetricsF(font).horizontalAdvance(popUp->displayTitle()), popUp->titleRoom());
        EXPECT_GE(font.pixelSize(), NSCustomPopUpButton::kSmallestTitleSize);
        // The title as drawn in capitals, the wider of its two forms.
        EXPECT_LE(QFontMetricsF(theme->defaultButtonFont()).horizontalAdvance(warnings->title().toUpper()),
                  warnings->width() - 8);
        // geometry() is relative to the parent, so comparing these rectangles relies on the light,
        // the pop-up and the button having the same one.
        const QRect light = shell->connectionIndicator()->geometry();
        EXPECT_FALSE(light.intersects(popUp->geometry()));
        EXPECT_FALSE(light.intersects(warnings->geometry()));
        EXPECT_TRUE(popUp->parentWidget()->rect().contains(light));
        // The picture is there to be looked at. Whether it could be written does not decide the
        // test.
        popUp->parentWidget()->grab().save(
            QString::fromStdString((folder / ("control-box-" + std::string(name) + ".png")).string()));
    }
    UIThemeManager::defaultThemeManager().setTheme(std::make_shared<UIRetroDarkTheme>());
}

TEST_F(ShellWindowsTest, LayoutOneShowsThePreviewWindowsByTheirPreferences)
{
    // Both preferences are stored before open(), so the shell starts in layout 1 and does not
    // switch to it later.
    store->setBool(false, "displayPreviewB");
    store->setString("1", "windowLayoutMode");
    open();
    shell::WindowManager& manager = shell->windowManager();
    EXPECT_FALSE(shell->mainWindow()->isVisible());
    EXPECT_TRUE(manager.multiWindow(shell::WindowManager::A)->isVisible());
    EXPECT_FALSE(manager.multiWindow(shell::WindowManager::B)->isVisible());
    // With the main window hidden, the controls window takes over the part of principal window.
    EXPECT_EQ(manager.principalWindow(), manager.controlsWindow());
    // previews() follows the layout: here each preview sits in its own window, while in layout 0
    // it is the one inside the main window, as checked further down.
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_EQ(shell->previews()[channel]->window(), manager.multiWindow(shell::WindowManager::Channel(channel)));

    // Closing the controls window is remembered; going back to layout 1 keeps it hidden.
    manager.hideThisWindow(manager.controlsWindow());
    EXPECT_FALSE(store->boolForKey("displayMultiWindowControls"));
    // Writing the preference is enough to change the layout; the test makes no other call for it.
    store->setString("0", "windowLayoutMode");
    EXPECT_TRUE(shell->mainWindow()->isVisible());
    EXPECT_EQ(shell->previews()[0], shell->mainPreviews()[0]);
    store->setString("1", "windowLayoutMode");
    EXPECT_FALSE(manager.controlsWindow()->isVisible());
    // A controls window the user has closed is also no longer counted among the windows the
    // manager handles.
    EXPECT_FALSE(manager.handlesWindow(manager.controlsWindow()));
}

// The window manager's close (its close box, Alt+F4) reaches a window as WM_DELETE_WINDOW.
void closeAsTheWindowManagerDoes(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 tells the server that the data is an array of longs. For this protocol the first
    // holds the atom of the request and the second a time stamp.
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. It therefore reaches Qt although it is sent over another connection.
    XSendEvent(display, window, False, NoEventMask, &event);
    // The test goes on to run Qt's event loop, which does not serve this connection. Without the
    // flush the request could stay in Xlib's buffer until the wait runs out.
    XFlush(display);
}

// A separate preview window closed by the window manager is closed as by its own close widget:
// its preference, toggle and control go off, and one press of the toggle brings it back.
TEST_F(ShellWindowsTest, AWindowTheWindowManagerClosesPutsItsToggleAndPreferenceOff)
{
    // The separate preview windows are used in layout 1 only, so the layout is chosen before the
    // shell starts.
    store->setString("1", "windowLayoutMode");
    open();
    withControls();
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    shell::WindowManager& manager = shell->windowManager();
    struct Case {
        shell::WindowManager::Channel channel;
        const char* key;
        ControlEnum control;
    };
    // Each channel is tied to its own preference key and control number, so a mix-up between A, B
    // and the output would show in one of the three rounds.
    for (const Case& c :
         {Case{shell::WindowManager::A, "displayPreviewA", 109}, Case{shell::WindowManager::B, "displayPreviewB", 110},
          Case{shell::WindowManager::O, "displayPreviewO", 111}}) {
        SCOPED_TRACE(c.key);
        QWidget* window = manager.multiWindow(c.channel);
        NSCustomButton* toggle = shell->previewWindowButton(c.channel);
        ASSERT_TRUE(test::waitForEvents([&] { return window->isVisible(); }));
        closeAsTheWindowManagerDoes(display, window->winId());
        // The request travels through the X server and is handled in Qt's event loop, so the
        // window is still visible when the call above returns.
        ASSERT_TRUE(test::waitForEvents([&] { return !window->isVisible(); }));
        EXPECT_FALSE(store->boolForKey(c.key));
        EXPECT_EQ(toggle->state(), 0);
        EXPECT_FALSE(controlOn(c.control));

        // One click has to be enough. If the toggle had stayed at 1 after the close, this click
        // would only switch it off and the window would need a second one.
        test::clickWidget(*toggle);
        EXPECT_TRUE(test::waitForEvents([&] { return window->isVisible(); }));
        EXPECT_TRUE(store->boolForKey(c.key));
        EXPECT_EQ(toggle->state(), 1);
        EXPECT_TRUE(controlOn(c.control));
    }
    // The controls window, as its close widget does, is remembered as closed.
    QWidget* controlsWindow = manager.controlsWindow();
    // This window has no toggle in the loop above, so only its preference is checked after the
    // close.
    ASSERT_TRUE(test::waitForEvents([&] { return controlsWindow->isVisible(); }));
    closeAsTheWindowManagerDoes(display, controlsWindow->winId());
    ASSERT_TRUE(test::waitForEvents([&] { return !controlsWindow->isVisible(); }));
    EXPECT_FALSE(store->boolForKey("displayMultiWindowControls"));
    XCloseDisplay(display);
}

}  // namespace
}  // namespace prasket

namespace prasket {
namespace {

// The windows as drawn, written where a reviewer looks at them; each must show more than one
// colour (a window that draws nothing is one flat colour).
TEST_F(ShellWindowsTest, EachWindowDrawsItsPicture)
{
    open();
    const std::filesystem::path folder = std::filesystem::path(PRASKET_TEST_BINARY_DIR) / "gallery";
    std::filesystem::create_directories(folder);
    const std::pair<QWidget*, const char*> windows[] = {
        {shell->mainWindow(), "main-window"},        {shell->controlWindow(), "control-window"},
        {shell->mediaWindow(), "media-window"},      {shell->fxSequencerWindow(), "fx-sequencer-window"},
        {shell->mixerFXWindow(), "mixer-fx-window"}, {shell->samplerWindow(), "sampler-window"},
        {shell->presetWindow(), "preset-window"},    {shell->infoWindow(), "info-window"}};
    for (const auto& [window, name] : windows) {
        // grab() draws the widget into a picture of its own, so panels that are hidden by their
        // preferences can be checked as well.
        const QImage picture = window->grab().toImage();
        ASSERT_FALSE(picture.isNull()) << name;
        EXPECT_TRUE(picture.save(QString::fromStdString((folder / (std::string(name) + ".png")).string())));
        // The pixel in the middle serves as reference, and a single pixel that differs from it is
        // enough to pass.
        const QRgb first = picture.pixel(picture.width() / 2, picture.height() / 2);
        bool varied = false;
        // Looking at every third pixel in both directions reads about a ninth of the picture, and
        // both loops stop at the first difference.
        for (int y = 0; y < picture.height() && !varied; y += 3)
            for (int x = 0; x < picture.width() && !varied; x += 3)
                varied = picture.pixel(x, y) != first;
        EXPECT_TRUE(varied) << name << " draws one flat colour";
    }
}

}  // namespace
}  // namespace prasket

namespace prasket {
namespace {

TEST_F(ShellWindowsTest, PinFloatsEveryWindowAndOpacityStaysWithinHalfAndWhole)
{
    open();
    auto floats = [](QWidget* window) { return platform::isWindowAboveOthers(*window); };
    // The list mixes visible windows with the FX sequencer, which is hidden by its preference,
    // because the level has to hold for windows that are shown later too.
    const std::vector<QWidget*> windows{shell->mainWindow(), shell->controlWindow(), shell->fxSequencerWindow(),
                                        shell->infoWindow()};
    shell->toggleFloatingWindows(true);
    EXPECT_TRUE(store->boolForKey("floatingWindows"));
    for (QWidget* window : windows)
        EXPECT_TRUE(floats(window)) << window->windowTitle().toStdString();
    EXPECT_TRUE(shell->controlWindow()->isVisible()) << "a visible panel stays visible at its new level";
    // The argument is true both times and yet the windows stop floating: the call flips the stored
    // state and does not take the new one from its argument.
    shell->toggleFloatingWindows(true);
    for (QWidget* window : windows)
        EXPECT_FALSE(floats(window)) << window->windowTitle().toStdString();

    // One value lies below the range and the other above it: 0.2 is raised to 0.5 and 3 is lowered
    // to 1.0. Each key acts on its own window as soon as it is stored.
    store->setString("0.2", "windowOpacity");
    store->setString("3", "opacityControl");
    EXPECT_NEAR(shell->mainWindow()->windowOpacity(), 0.5, 1.0 / 255);  // X keeps 8 bits
    EXPECT_DOUBLE_EQ(shell->controlWindow()->windowOpacity(), 1.0);
}

}  // namespace
}  // namespace prasket

namespace prasket {
namespace {

// The Help menu offers only pages that have an address.
TEST(ShellHelpMenu, HasAnItemOnlyForAPageWithAnAddress)
{
    using shell::helpItems;
    // The first argument is the address for updates and the second the one for plug-ins. An empty
    // one gives no item, so two empty ones give an empty list.
    EXPECT_TRUE(helpItems("", "").empty());
    const auto updates = helpItems("https://example.org/version/", "");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].title, "Check for Updates...");
    // rfind with position 0 can match only at the very start, so a result of 0 means that the
    // address begins with this text.
    EXPECT_EQ(updates[0].address.rfind("https://example.org/version/", 0), 0u) << "the version digits follow";
    const auto plugins = helpItems("", "https://example.org/plugins/");
    ASSERT_EQ(plugins.size(), 1u);
    EXPECT_EQ(plugins[0].title, "Get More Plug-Ins...");
    // Compared in full, because nothing is appended to this address.
    EXPECT_EQ(plugins[0].address, "https://example.org/plugins/");
}

// At the first launch the windows whose place is free cover neither the previews nor the
// control and media windows, nor one another, and stay on the screen.
TEST_F(ShellWindowsTest, FirstFramesCoverNoOtherWindowOfTheProgram)
{
    open();
    const QRect area = shell::placementArea();
    // On a smaller screen there may be no free place left for all these windows, so an overlap
    // would not be wrong there.
    if (area.width() < 1600 || area.height() < 1000) GTEST_SKIP() << "needs a screen of at least 1600 x 1000";
    // The media window counts as taken even while it is hidden, so that it covers nothing when it
    // is shown later.
    std::vector<QRect> placed{shell->mainWindow()->geometry(), shell->controlWindow()->geometry(),
                              shell->mediaWindow()->geometry()};
    // The casts give the list one element type, since its other entries are not of the sampler's
    // and the mixer's own classes.
    for (QWidget* window :
         {static_cast<QWidget*>(shell->samplerWindow()), static_cast<QWidget*>(shell->mixerFXWindow()),
          shell->parametersPanel(0), shell->parametersPanel(1), shell->infoWindow(), shell->messagesWindow()}) {
        const QRect frame = window->geometry();
        EXPECT_TRUE(area.contains(frame)) << window->windowTitle().toStdString();
        for (const QRect& other : placed)
            EXPECT_FALSE(frame.intersects(other)) << window->windowTitle().toStdString();
        // Each frame joins the list once it has been checked, so the later windows are compared
        // with the earlier ones as well as with the main stack.
        placed.push_back(frame);
    }
}

// A composition with many inputs gives a parameter list taller than the screen: the window
// stays within the screen and its list scrolls.
TEST_F(ShellWindowsTest, AParametersWindowTallerThanTheScreenStaysOnIt)
{
    open();
    QWidget* window = shell->parametersPanel(0);
    // Shown before the list is set, so the window has to adjust while it is already on the screen.
    window->show();
    auto* list = new QWidget;
    // 40 rows of 60 make 2400 pixels, more than the height of common screens.
    list->resize(220, 40 * 60);
    shell->setParametersView(0, list);
    // The screen is asked for after the list is set, and the available area leaves out what panels
    // and docks reserve.
    const QRect area = window->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window->geometry())) << window->geometry().y() << " + " << window->height();
    EXPECT_LE(window->height(), area.height());
}

TEST_F(ShellWindowsTest, TheHelpMenuHoldsNoItemWithoutAnAddress)
{
    open();
    QStringList offered;
    // Called without arguments, the function works from the program's own addresses. Whether there
    // are any depends on the build, so the test accepts both outcomes below.
    for (const shell::HelpItem& item : shell::helpItems()) {
        EXPECT_FALSE(item.address.empty()) << item.title;
        offered << QString::fromStdString(item.title);
    }
    QMenu* help = nullptr;
    for (QAction* action : shell->menus().menuBar()->actions())
        if (action->menu() && action->text() == "Help") help = action->menu();
    // A menu without items would open to nothing, so in that case the menu itself must be absent.
    if (offered.isEmpty()) {
        EXPECT_EQ(help, nullptr) << "no page, no Help menu";
        return;
    }
    ASSERT_NE(help, nullptr);
    QStringList shown;
    for (QAction* action : help->actions())
        if (!action->isSeparator()) shown << action->text();
    // Both lists are in order, so the menu must show the same titles in the same sequence, with
    // only separators in between.
    EXPECT_EQ(shown, offered);
}

// The program speaks of this desktop: none of its texts (the strings of its sources, its
// resources, its README) names the other platform's file browser.
TEST(ProgramTexts, NoneSpeaksOfTheFinder)
{
    namespace fs = std::filesystem;
    const fs::path source(PRASKET_SOURCE_DIR);
    // The word has to stand between two quotes on the same line. A comment that uses it without
    // quotes does not match.
    const std::regex quoted("\"[^\"\\n]*Finder[^\"\\n]*\"");
    std::vector<std::string> found;
    auto scan = [&](const fs::path& file, bool literalsOnly) {
        std::ifstream in(file);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // In C++ sources only quoted text counts, while in resources and the README the whole
        // content may be shown to a user, so there a plain search is used.
        const bool says = literalsOnly ? std::regex_search(text, quoted) : text.find("Finder") != std::string::npos;
        // Paths are kept relative to the source folder, which makes the list in the failure
        // message short and the same on different machines.
        if (says) found.push_back(fs::relative(file, source).string());
    };
    // The tests folder is not in the list, so the word in this test's own pattern is not reported.
    for (const char* folder : {"src", "plugins", "launcher", "resources"})
        for (const auto& entry : fs::recursive_directory_iterator(source / folder)) {
            if (!entry.is_regular_file()) continue;
            // The extension decides how a file is read. Files of other kinds, such as pictures,
            // are passed over.
            const std::string extension = entry.path().extension().string();
            if (extension == ".cpp" || extension == ".h")
                scan(entry.path(), true);
            else if (extension == ".xml" || extension == ".txt" || extension == ".plist" || extension == ".fs")
                scan(entry.path(), false);
        }
    // The README lies beside the four folders and not inside them, so it needs a call of its own.
    scan(source / "README.md", false);
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

}  // namespace
}  // namespace prasket
