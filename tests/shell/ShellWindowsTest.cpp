// The start-up windows, their frames, the panel toggles and the menus, on the test run's X
// server with a preferences store of the test's own.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <filesystem>
#include <memory>

#include "control/ControlDefinition.h"
#include "control/ControlManager.h"
#include "platform/UserDefaults.h"
#include "platform/WindowFrames.h"
#include "platform/WindowLevel.h"
#include "shell/ShellGeometry.h"
#include "shell/ShellMenus.h"
#include "shell/ShellWindows.h"
#include "shell/WindowManager.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/PanelWindow.h"
#include "ui/PreviewView.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIThemeManager.h"

namespace prasket {
namespace {

using Panel = ShellWindows::Panel;

class ShellWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        UIThemeManager::defaultThemeManager().setTheme(std::make_shared<UIRetroDarkTheme>());
        store = std::make_unique<platform::UserDefaults>((test::TempHome::path() / "shell.conf").string());
        auto text = [](const char* value) { return platform::UserDefaults::Value(std::string(value)); };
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
        shell.reset();
        if (controls) {
            controls.reset();
            freeControlDefinitions();
        }
    }
    void open()
    {
        shell = std::make_unique<ShellWindows>(*store, ShellHooks{});
        shell->showStartWindows();
    }
    void withControls()
    {
        createControlDefinitions();
        controls = std::make_unique<ControlManager>();
        controls->setUserDefaults(store.get());
        shell->setControlManager(controls.get());
    }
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
    EXPECT_EQ(main.size(), QSize(998, 216 + shell::kMenuBarHeight));
    EXPECT_TRUE(shell->mainWindow()->isVisible());
    // The control window placed 2 points under the main window, the media window under it at
    // its width; as the main window's children they then snap to its edge.
    const QRect control = shell->controlWindow()->geometry();
    EXPECT_EQ(control.x(), main.x());
    EXPECT_NEAR(control.y(), main.bottom() + 1 + 2, 2);
    const QRect media = shell->mediaWindow()->geometry();
    EXPECT_EQ(media.x(), control.x());
    EXPECT_NEAR(media.y(), control.bottom() + 1 + 2, 2);
    EXPECT_EQ(media.width(), control.width());
    EXPECT_TRUE(shell->controlWindow()->isVisible()) << "displayEffects is YES";
    EXPECT_FALSE(shell->mediaWindow()->isVisible());

    struct Window {
        QWidget* window;
        const char* title;
        QSize size;
    };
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
    platform::saveWindowFrame(*store, "FXSequencerWindow", QRect(40, 60, 900, 10));
    platform::saveWindowFrame(*store, "MixerFXWindow", QRect(-9000, -9000, 264, 480));
    platform::saveWindowFrame(*store, "MainPreviewWindow", QRect(30, 40, 998, 236));
    open();
    EXPECT_EQ(shell->fxSequencerWindow()->geometry(), QRect(40, 60, 492, 242)) << "saved origin, fixed size";
    EXPECT_EQ(shell->mainWindow()->geometry().topLeft(), QPoint(30, 40));
    const QRect mixer = shell->mixerFXWindow()->geometry();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.intersects(mixer)) << "a frame on no screen is centred";

    // Moved, saved at quit, back at the next launch.
    shell->controlWindow()->move(120, 500);
    shell->saveWindowFrames();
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
    setControlDefinitionOn(controls->controlDefinition(control::MixerFXWindowDisplay), true);
    touchControlDefinition(controls->controlDefinition(control::MixerFXWindowDisplay));
    controls->unlockControlDefinitions();
    shell->pollTick();
    EXPECT_TRUE(shell->mixerFXWindow()->isVisible());
    EXPECT_TRUE(store->boolForKey("displayMixerFX"));
    EXPECT_EQ(shell->panelButton(ShellWindows::MixerFX)->state(), 1);
}

TEST_F(ShellWindowsTest, TheWindowMenuReadsInOrderAndItsKeysCanBeSwitchedOff)
{
    open();
    QStringList titles;
    for (QAction* action : shell->menus().windowMenu()->actions())
        if (!action->isSeparator()) titles << action->text();
    const int overlays = titles.indexOf("Overlays");
    ASSERT_GE(overlays, 4);
    EXPECT_EQ(titles.mid(overlays - 4, 5),
              (QStringList{"Sample Player", "Mixer FX", "FX Sequencer", "Presets", "Overlays"}));
    for (const char* title : {"Full Screen", "Prasket", "Output", "Control", "MediaBank", "Parameters 1",
                              "Parameters 2", "MIDI", "Messages", "Info"})
        EXPECT_TRUE(titles.contains(title)) << title;

    QAction* output = shell->menus().item("Window", "Output");
    EXPECT_EQ(output->shortcut(), QKeySequence("Ctrl+2"));
    store->setBool(true, "disableShortcuts");
    EXPECT_TRUE(output->shortcut().isEmpty());
    EXPECT_TRUE(shell->menus().item("Prasket", "Preferences...")->shortcut().isEmpty());
    store->setBool(false, "disableShortcuts");
    EXPECT_EQ(output->shortcut(), QKeySequence("Ctrl+2"));
    EXPECT_TRUE(shell->menus().item("Window", "Presets")->shortcut().isEmpty()) << "the added items have no key";
}

TEST_F(ShellWindowsTest, PopUpMenusFromTheirTables)
{
    NSCustomPopUpButton popUp(QRect(0, 0, 80, 20));
    shell::ShellMenus::addFXBlendModesToMenu(&popUp);
    ASSERT_EQ(popUp.numberOfItems(), 18);
    for (const auto& item : popUp.items())
        EXPECT_TRUE(item.tag < 12 || item.tag > 15) << item.tag;

    NSCustomPopUpButton sources(QRect(0, 0, 80, 20));
    shell::ShellMenus::addFXControlToMenu(1, &sources);
    std::vector<int32_t> tags;
    for (const auto& item : sources.items())
        tags.push_back(item.tag);
    EXPECT_EQ(tags, (std::vector<int32_t>{0, 5, 6, 10, 14}));

    NSCustomPopUpButton transitions(QRect(0, 0, 80, 20));
    shell::ShellMenus::fillMenuFromTags(
        &transitions, {}, [](uint32_t) { return std::string("Dissolve"); }, 1);
    ASSERT_EQ(transitions.numberOfItems(), 1) << "every transition disabled leaves Dissolve";
    EXPECT_EQ(transitions.items()[0].tag, 1);
}

TEST_F(ShellWindowsTest, LayoutOneShowsThePreviewWindowsByTheirPreferences)
{
    store->setBool(false, "displayPreviewB");
    store->setString("1", "windowLayoutMode");
    open();
    shell::WindowManager& manager = shell->windowManager();
    EXPECT_FALSE(shell->mainWindow()->isVisible());
    EXPECT_TRUE(manager.multiWindow(shell::WindowManager::A)->isVisible());
    EXPECT_FALSE(manager.multiWindow(shell::WindowManager::B)->isVisible());
    EXPECT_EQ(manager.principalWindow(), manager.controlsWindow());
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_EQ(shell->previews()[channel]->window(), manager.multiWindow(shell::WindowManager::Channel(channel)));

    // Closing the controls window is remembered; going back to layout 1 keeps it hidden.
    manager.hideThisWindow(manager.controlsWindow());
    EXPECT_FALSE(store->boolForKey("displayMultiWindowControls"));
    store->setString("0", "windowLayoutMode");
    EXPECT_TRUE(shell->mainWindow()->isVisible());
    EXPECT_EQ(shell->previews()[0], shell->mainPreviews()[0]);
    store->setString("1", "windowLayoutMode");
    EXPECT_FALSE(manager.controlsWindow()->isVisible());
    EXPECT_FALSE(manager.handlesWindow(manager.controlsWindow()));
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
        const QImage picture = window->grab().toImage();
        ASSERT_FALSE(picture.isNull()) << name;
        EXPECT_TRUE(picture.save(QString::fromStdString((folder / (std::string(name) + ".png")).string())));
        const QRgb first = picture.pixel(picture.width() / 2, picture.height() / 2);
        bool varied = false;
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
    const std::vector<QWidget*> windows{shell->mainWindow(), shell->controlWindow(), shell->fxSequencerWindow(),
                                        shell->infoWindow()};
    shell->toggleFloatingWindows(true);
    EXPECT_TRUE(store->boolForKey("floatingWindows"));
    for (QWidget* window : windows)
        EXPECT_TRUE(floats(window)) << window->windowTitle().toStdString();
    EXPECT_TRUE(shell->controlWindow()->isVisible()) << "a visible panel stays visible at its new level";
    shell->toggleFloatingWindows(true);
    for (QWidget* window : windows)
        EXPECT_FALSE(floats(window)) << window->windowTitle().toStdString();

    store->setString("0.2", "windowOpacity");
    store->setString("3", "opacityControl");
    EXPECT_NEAR(shell->mainWindow()->windowOpacity(), 0.5, 1.0 / 255);  // X keeps 8 bits
    EXPECT_DOUBLE_EQ(shell->controlWindow()->windowOpacity(), 1.0);
}

}  // namespace
}  // namespace prasket
