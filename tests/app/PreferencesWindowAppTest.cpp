// The preferences window in the running program (the application controller in-process on the
// test run's X server, frames running): each setting changed in the window's own controls takes
// effect at once in what the frame loop, the output and the panels use; the order tables rebuild
// the effect and transition menus; the random table restricts what Random picks; the theme
// recolours the windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>

#include <functional>
#include <cstdlib>
#include <set>

#include "LaunchedController.h"
#include "advout/AdvancedOutputController.h"
#include "app/AdvancedOutputServices.h"
#include "app/EffectsServices.h"
#include "control/ControlKeyUtils.h"
#include "control/ControlManager.h"
#include "app/FrameLoop.h"
#include "app/MixerPanels.h"
#include "app/OutputMathController.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/PreferencesWindowServices.h"
#include "app/RegisterUserDefaults.h"
#include "app/SamplerServices.h"
#include "sampler/SamplerManager.h"
#include "effects/EffectUtils.h"
#include "effects/TransitionManager.h"
#include "effects/RandomTransitionTable.h"
#include "panels/advout/AdvancedOutputWindow.h"
#include "panels/mixer/FXViewObject.h"
#include "panels/mixer/TransitionViewObject.h"
#include "panels/prefs/AppPrefsWindowController.h"
#include "panels/prefs/PluginOrderTableView.h"
#include "panels/prefs/RandomTransitionTableView.h"
#include "platform/UserDefaults.h"
#include "render/OpenGLInfo.h"
#include "render/OpenGLRenderer.h"
#include "render/TransitionUtils.h"
#include "shell/ShellMenus.h"
#include "shell/ShellWindows.h"
#include "support/ControlWriting.h"
#include "support/WidgetClick.h"
#include "ui/BeatView.h"
#include "ui/ControlMapHelper.h"
#include "ui/PanelWindow.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/UIPrasket12Theme.h"
#include "ui/UIRetroLightTheme.h"
#include "ui/UIThemeManager.h"

namespace prasket {
namespace {

using namespace std::chrono_literals;

// Sends the press and release straight to the widget. sendEvent() returns only after the widget
// has handled the event, so callers can check the result on the next line, and the widget needs no
// keyboard focus.
void pressKey(QWidget& widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

// Starts the whole program for each test and reaches its settings through the window's own
// controls. Each test calls launch() before it uses window(), control() or choose(), since all
// three go through the controller.
class PreferencesWindowAppTest : public test::LaunchedController {
protected:
    // Every test also leaves a fresh account's settings.
    void TearDown() override
    {
        // The program is torn down first, so that anything it stores while closing is forgotten as
        // well and cannot leak into the next test.
        LaunchedController::TearDown();
        forgetStoredSettings();
    }
    AppPrefsWindowController& window() { return controller->preferencesWindow()->window(); }
    template <class Widget>
    Widget& control(const std::string& key)
    {
        // The cast gives null both when there is no control for the key and when it is of another
        // widget type. The function returns a reference, so it cannot report null or use ASSERT;
        // it throws instead, which the test framework counts as a failure of the running test.
        auto* widget = dynamic_cast<Widget*>(window().controlForKey(key));
        if (!widget) throw std::runtime_error("no control for " + key);
        return *widget;
    }
    // Chooses the item storing `value`, as a user picks it from the list.
    void choose(const std::string& key, long value)
    {
        // The item is found by its stored data, not by its row, so reordering the list does not
        // break callers. setCurrentIndex() alone does not emit activated(), which Qt sends only
        // for a user's choice, so it is emitted by hand. The ASSERT leaves this helper only: after
        // an unknown value the calling test goes on and its own checks fail too.
        QComboBox& box = control<QComboBox>(key);
        const int index = box.findData(qlonglong(value));
        ASSERT_GE(index, 0) << key;
        box.setCurrentIndex(index);
        emit box.activated(index);
    }
    // Reads what the frame thread also uses, between two frames.
    template <class Read>
    auto betweenFrames(Read read)
    {
        // Frames are halted only for the length of the read. The result is kept by value, so it
        // stays usable once the frames run again.
        controller->stopDisplayLink();
        auto value = read();
        controller->startDisplayLink();
        return value;
    }
    std::vector<std::string> effectMenu()
    {
        // Copies the titles of the first effect view's menu in menu order, so front() is the top
        // item. The copy does not follow later changes: call it again after each one.
        std::vector<std::string> titles;
        for (const PopUpItem& item : controller->mixerPanels()->effectView(0)->fxSelect()->items())
            titles.push_back(item.title.toStdString());
        return titles;
    }
    // The share of two pictures' pixels whose brightness differs clearly (more than 40 of 255).
    static double changedShare(const QImage& before, const QImage& after)
    {
        // Pictures of different sizes cannot be compared pixel by pixel and count as wholly
        // changed. Otherwise brightness is compared as Qt's weighted grey, so a difference of 41
        // counts and one of 40 does not, and a change of hue at equal grey goes unnoticed.
        if (before.size() != after.size()) return 1.0;
        int changed = 0;
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x)
                changed += std::abs(qGray(before.pixel(x, y)) - qGray(after.pixel(x, y))) > 40 ? 1 : 0;
        // Both operands are made double before dividing, as integer division would give 0 for
        // every share below 1.
        return double(changed) / double(before.width() * before.height());
    }
};

TEST_F(PreferencesWindowAppTest, TheMenuItemShowsTheWindow)
{
    launch();
    QAction* item = controller->shellWindows()->menus().item("Prasket", "Preferences...");
    ASSERT_NE(item, nullptr);
    // Triggering a disabled action does nothing, so this check tells a greyed-out item apart from
    // one whose handler fails to open the window.
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_TRUE(window().window()->isVisible());
}

TEST_F(PreferencesWindowAppTest, ConfigureOpensTheProjectionMappingEditor)
{
    launch();
    window().showWindow();
    window().selectPane("Display");
    // Found by object name anywhere below the window, so moving the button within the layout keeps
    // the test working while renaming the object does not.
    auto* configure = window().window()->findChild<QPushButton*>("configureAdvancedOutput");
    ASSERT_NE(configure, nullptr);
    configure->click();
    AdvancedOutputWindow* editor = controller->advancedOutput()->window();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
}

// One row per handler: the setting changed in its control, and what the program then uses.
TEST_F(PreferencesWindowAppTest, EachSettingTakesEffectAtOnce)
{
    // All rows run in one launched program and are not undone, so each row sees the settings left
    // by the rows before it. The cacheFrames row comes last because the checks after the loop
    // start from caching switched off.
    launch();
    window().showWindow();
    FrameLoop& loop = *controller->frameLoop();
    // The lambdas capture the test's locals by reference and run only inside this test. The key
    // serves to name the row in a failure message.
    struct Row {
        const char* key;
        std::function<void()> change;
        std::function<bool()> applied;
    };
    // A click flips a check box, so what a row expects depends on the value a fresh account starts
    // with: enableAntialiasing must end up true, while enableFrameBlending must end up false.
    // Changing such a default means turning its row's condition round.
    const Row rows[] = {
        {"outputScalingMethod", [&] { choose("outputScalingMethod", 2); },
         [] { return OutputMathController::sharedOutputMathController()->scalingMethod() == 2; }},
        {"outputArrangement", [&] { choose("outputArrangement", 1); },
         [&] { return loop.renderSettings().outputArrangement.load() == 1; }},
        {"enableAntialiasing", [&] { control<QCheckBox>("enableAntialiasing").click(); },
         [&] { return loop.renderSettings().enableAntiAliasing.load(); }},
        {"outputFlipVertical", [&] { control<QCheckBox>("outputFlipVertical").click(); },
         [&] { return loop.renderSettings().outputFlipVertical.load(); }},
        {"enableFrameBlending", [&] { control<QCheckBox>("enableFrameBlending").click(); },
         [&] { return !loop.renderSettings().enableFrameBlending.load(); }},
        {"previewUpdateRate", [&] { choose("previewUpdateRate", 3); },
         [&] { return loop.renderSettings().previewUpdateRateTag.load() == 3; }},
        {"XFaderCut", [&] { pressKey(control<QSlider>("XFaderCut"), Qt::Key_End); },
         [&] { return loop.settings().externalXFaderCut.load() == 0.25; }},
        {"enableDelayCompensation", [&] { control<QCheckBox>("enableDelayCompensation").click(); },
         [&] { return loop.settings().enableDelayCompensation.load(); }},
        {"useMIDIClock", [&] { control<QCheckBox>("useMIDIClock").click(); },
         [&] { return loop.settings().useMIDIClock.load(); }},
        {"autofadeUsingVelocity", [&] { control<QCheckBox>("autofadeUsingVelocity").click(); },
         [&] { return loop.settings().autofadeUsingVelocity.load(); }},
        {"reverseMIDIFader", [&] { control<QCheckBox>("reverseMIDIFader").click(); },
         [&] { return loop.settings().reverseXFader.load(); }},
        {"crossfaderUseExt", [&] { control<QCheckBox>("crossfaderUseExt").click(); },
         [&] { return !loop.settings().useExternalControlCrossfader.load(); }},
        {"zeroAlphaChannel", [&] { control<QCheckBox>("zeroAlphaChannel").click(); },
         [] { return GetOpenGLInfo()->clearAlpha == 1.0f; }},
        {"enableBeatViews", [&] { control<QCheckBox>("enableBeatViews").click(); },
         [&] { return controller->mixerPanels()->effectView(0)->fxBeatView()->isHidden(); }},
        {"enableAdvancedOutput", [&] { control<QCheckBox>("enableAdvancedOutput").click(); },
         [&] { return controller->advancedOutput()->controller().enabled(); }},
        // Caching off: the decks keep only the frames they show.
        {"cacheFrames", [&] { control<QCheckBox>("cacheFrames").click(); },
         [&] {
             DeckManager& decks = *controller->deckManager();
             return decks.deck(0)->cacheSize() == 0 && decks.deck(1)->cacheSize() == 0;
         }},
    };
    for (const Row& row : rows) {
        // The condition is read straight after the change, with no event loop or frame in between,
        // so a setting applied only later fails here. EXPECT lets the remaining rows run after one
        // has failed.
        row.change();
        EXPECT_TRUE(row.applied()) << row.key << " not applied";
    }
    // The rows have switched many settings that the frame loop reads; this shows that it still
    // produces frames with all of them changed together.
    EXPECT_TRUE(framesAdvance()) << "frames stopped after the changes";
    // The sample pads keep only the frames they show too.
    SamplerManager& pads = controller->sampler()->manager();
    EXPECT_EQ(pads.samplerChannel(0)->cacheSize(), 0u);

    // Caching on again: each deck has half of the frame cache again.
    control<QCheckBox>("cacheFrames").click();
    // The second click turns caching on again. The first deck must have some cache, and the second
    // exactly the same amount, so neither deck is favoured.
    EXPECT_GT(controller->deckManager()->deck(0)->cacheSize(), 0u);
    EXPECT_EQ(controller->deckManager()->deck(1)->cacheSize(), controller->deckManager()->deck(0)->cacheSize());
    // The pads have their share again, decks and pads together within the preference.
    const uint64_t padMB = pads.samplerChannel(0)->cacheSize();
    EXPECT_GT(padMB, 0u);
    // Starts at 1 because channel 0 supplied the figure that the others are compared with.
    for (uint32_t channel = 1; channel < SamplerManager::kNumChannels; ++channel)
        EXPECT_EQ(pads.samplerChannel(channel)->cacheSize(), padMB);
    // Adds up two equal deck shares and one equal share for each pad channel. The sum may fall
    // below the preference, as it can when shares are rounded down, but must not exceed it.
    EXPECT_LE(2 * controller->deckManager()->deck(0)->cacheSize() + SamplerManager::kNumChannels * padMB,
              uint64_t(platform::UserDefaults::standardUserDefaults().integerForKey("cacheMBSize")));
}

// A mapped control moved by MIDI changes the setting once and the window shows it; the window's
// own click writes the control without counting as a MIDI move.
TEST_F(PreferencesWindowAppTest, MappedCheckBoxAndMIDIMoveTheSameSetting)
{
    launch();
    window().showWindow();
    // This is the control manager that the running program's mapped controls use, so a value
    // written to it reaches the window by the same polls as a real MIDI move.
    ControlManager& controls = *ControlMapHelperManager::sharedControlMapHelperManager().controlManager();
    const ControlEnum reverse = ControlKeyUtils::sharedControlKeyUtils().getEnumForKey("MapCrossfaderReverse");
    QCheckBox& box = control<QCheckBox>("reverseMIDIFader");
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();

    box.click();
    // The click has written the mapped control, and only a later poll could mistake that for a
    // move. Without these frames the next check would pass before any poll had looked. A mistaken
    // poll would toggle the setting from true back to false.
    ASSERT_TRUE(framesAdvance());  // polls run
    EXPECT_TRUE(defaults.boolForKey("reverseMIDIFader")) << "the poll took the click for a MIDI move";
    EXPECT_TRUE(controller->frameLoop()->settings().reverseXFader.load());

    test::writeControl(controls, reverse, 0.0);  // a MIDI press toggles the setting
    // The write itself changes no setting; a later poll does. Hence the wait, which ends as soon
    // as the setting turns false or fails after ten seconds.
    ASSERT_TRUE(test::pumpUntil([&] { return !defaults.boolForKey("reverseMIDIFader"); }, 10s));
    // Gives the polls time for a wrong second toggle, which would bring the setting back to true.
    // Checking at once would miss it.
    ASSERT_TRUE(framesAdvance());
    EXPECT_FALSE(defaults.boolForKey("reverseMIDIFader")) << "toggled twice";
    EXPECT_FALSE(box.isChecked());
    EXPECT_FALSE(controller->frameLoop()->settings().reverseXFader.load());
}

TEST_F(PreferencesWindowAppTest, OutputQualityScalesThePictureTheRendererDraws)
{
    launch();
    const Size full = betweenFrames([&] { return controller->renderer()->pipelineSize(); });
    // Keeps the size checks below meaningful: with a picture only a few pixels wide, the tolerance
    // of 1.5 would accept nearly any scaling.
    ASSERT_GT(full.width, 20.0);
    // Quality 10..100 %: Home then nine page steps up ends at 100, four of them at 50.
    QSlider& quality = control<QSlider>("outputQuality");
    pressKey(quality, Qt::Key_Home);
    for (int step = 0; step < 4; ++step)
        pressKey(quality, Qt::Key_PageUp);
    // Home sets the minimum of 10 and four page steps of 9 follow: 19, 28, 37, 46. The preference
    // holds the percentage as a whole number, and the checks below use the same figure as 0.46.
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().integerForKey("outputQuality"), 46);
    // The pipeline size belongs to the renderer, so it is read again only after frames have run
    // with the new quality.
    ASSERT_TRUE(framesAdvance());
    ASSERT_TRUE(framesAdvance());
    const Size scaled = betweenFrames([&] { return controller->renderer()->pipelineSize(); });
    // The tolerance leaves room for rounding to whole pixels: a width of 1920 gives 883.2, and
    // both 883 and 884 pass.
    EXPECT_NEAR(scaled.width, full.width * 0.46, 1.5);
    EXPECT_NEAR(scaled.height, full.height * 0.46, 1.5);
}

TEST_F(PreferencesWindowAppTest, OrderTablesRebuildTheMenus)
{
    launch();
    PluginOrderTableModel& effects = *window().effectPluginTable()->tableModel();
    ASSERT_EQ(effectMenu().front(), "None");
    // "Invert" dragged to the top, then switched off: the menus follow each change.
    int invert = -1;
    // In this model column 1 holds the title and column 0 the tick. The row is looked up by title,
    // so the test does not depend on where the effect stands in the default order.
    for (int row = 0; row < effects.rowCount(); ++row)
        if (effects.data(effects.index(row, 1), Qt::DisplayRole).toString() == "Invert") invert = row;
    // Rejects -1, which means not found, and also row 0: an effect already at the top would make
    // the drag below prove nothing.
    ASSERT_GT(invert, 0);
    // Does what a drag in the view does, without mouse events: the model describes the dragged
    // row, then takes it back as a drop at row 0. mimeData() hands its object to the caller, so
    // the unique_ptr frees it.
    std::unique_ptr<QMimeData> drag(effects.mimeData({effects.index(invert, 1)}));
    ASSERT_TRUE(effects.dropMimeData(drag.get(), Qt::MoveAction, 0, 0, {}));
    EXPECT_EQ(effectMenu().front(), "Invert");
    // A second effect view is checked as well, since the order must reach every effect menu and
    // not just the one effectMenu() reads.
    EXPECT_EQ(controller->mixerPanels()->effectView(2)->fxSelect()->items().front().title, "Invert");
    // After the drop, "Invert" is row 0, so this unticks it and no other effect.
    ASSERT_TRUE(effects.setData(effects.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    const std::vector<std::string> menu = effectMenu();
    EXPECT_EQ(std::count(menu.begin(), menu.end(), "Invert"), 0);
    // An unticked effect leaves the menu but keeps its row in the table, where it can be ticked
    // again. With one of N rows off, the menu has N - 1 items.
    EXPECT_EQ(menu.size(), size_t(effects.rowCount() - 1));

    // The transition menu likewise, and the selected transition stays selected.
    PluginOrderTableModel& transitions = *window().transitionPluginTable()->tableModel();
    NSCustomPopUpButton& transitionMenu = *controller->mixerPanels()->transitionView()->transitionSelect();
    // The selection is remembered by tag, because indexes shift whenever the menu is rebuilt.
    const std::optional<int32_t> selected = transitionMenu.selectedTag();
    const int before = transitionMenu.numberOfItems();
    int last = transitions.rowCount() - 1;
    // Takes away the last listed transition, which must not be the selected one, so the selection
    // has to survive the rebuild unchanged.
    ASSERT_TRUE(transitions.setData(transitions.index(last, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(transitionMenu.numberOfItems(), before - 1);
    EXPECT_EQ(transitionMenu.selectedTag(), selected);

    // The transition in use taken off the menu: the first listed takes over, in menu and mix alike.
    TransitionManager& manager = controller->effects()->transitionManager();
    ASSERT_TRUE(selected);
    EXPECT_EQ(manager.SAFESelectTag(), uint32_t(*selected));
    // The table shows titles while the menu and the manager work with tags, so the selected tag is
    // turned into its title to find the matching row.
    const QString inUse = QString::fromStdString(
        TransitionUtils::sharedTransitionUtils().getTitleForTag(uint32_t(*selected)).value_or(""));
    for (int row = 0; row < transitions.rowCount(); ++row) {
        if (transitions.data(transitions.index(row, 1), Qt::DisplayRole).toString() == inUse) {
            ASSERT_TRUE(transitions.setData(transitions.index(row, 0), Qt::Unchecked, Qt::CheckStateRole));
        }
    }
    // Must be an ASSERT: if the old transition were still selected, the two checks that follow
    // would describe the wrong case.
    ASSERT_NE(transitionMenu.selectedTag(), selected);
    EXPECT_EQ(transitionMenu.indexOfSelectedItem(), 0);
    // Menu and manager hold the selection separately. This catches a rebuild that moves the menu
    // to its first item but leaves the mix on the removed transition.
    EXPECT_EQ(manager.SAFESelectTag(), uint32_t(transitionMenu.items().front().tag));
    EXPECT_TRUE(framesAdvance());
}

TEST_F(PreferencesWindowAppTest, RandomTablePicksOnlyTheTickedTransitions)
{
    launch();
    RandomTransitionTableModel& model = *window().randomTransitionTableView()->tableModel();
    // Each row is set explicitly, on or off, so the result does not depend on which transitions a
    // fresh account has ticked.
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString title = model.data(model.index(row, 1), Qt::DisplayRole).toString();
        const bool keep = title == "Cut" || title == "Hold";
        model.setData(model.index(row, 0), keep ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
    // One unticked transition serves as a sample that the model writes its ticks to the stored
    // settings.
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().boolForKey("randomDissolve"));

    // Random chosen in the transition panel; each press of its New button draws once.
    TransitionViewObject& transition = *controller->mixerPanels()->transitionView();
    NSCustomPopUpButton& menu = *transition.transitionSelect();
    int random = -1;
    // Random is found by its tag and not by its title or place, which the order table can change.
    for (int index = 0; index < menu.numberOfItems(); ++index)
        if (menu.items()[size_t(index)].tag == int32_t(TransitionManager::kRandomTag)) random = index;
    ASSERT_GE(random, 0);
    menu.chooseItemAtIndex(random);
    FrameMixer& mixer = controller->frameLoop()->mixer();
    // A set drops repeated picks, so four draws that reach both ticked transitions leave exactly
    // two tags, and a single draw of an unticked one adds a third and fails the comparison.
    std::set<uint32_t> picked;
    for (int pick = 0; pick < 4; ++pick) {
        test::clickWidget(*transition.transitionRefresh());
        // The mixer's tag is read only after frames have run since the press, so that the new draw
        // has reached the mix.
        ASSERT_TRUE(framesAdvance());
        picked.insert(mixer.randomBlendModeTag());
    }
    EXPECT_EQ(picked, (std::set<uint32_t>{7, 8}));  // Hold and Cut, and nothing else
}

TEST_F(PreferencesWindowAppTest, ThemeRecoloursEveryWindowAtOnce)
{
    launch();
    ShellWindows& shell = *controller->shellWindows();
    std::vector<QWidget*> windows = {shell.controlWindow(), shell.mediaWindow()};
    auto pictures = [&] {
        std::vector<QImage> shown;
        // grab() paints the widget afresh into a picture, so the result does not depend on what is
        // on screen or covers the window. The images are kept, and each theme can be compared with
        // the one before it.
        for (QWidget* window : windows)
            shown.push_back(window->grab().toImage());
        return shown;
    };
    const std::vector<QImage> dark = pictures();
    choose("interfaceTheme", 1);
    // The cast tells which theme class is installed now; the pictures then show whether the
    // windows were really painted with it.
    EXPECT_NE(dynamic_cast<UIRetroLightTheme*>(UIThemeManager::theme()), nullptr);
    const std::vector<QImage> light = pictures();
    choose("interfaceTheme", 2);
    EXPECT_NE(dynamic_cast<UIPrasket12Theme*>(UIThemeManager::theme()), nullptr);
    const std::vector<QImage> flat = pictures();
    // Each window is compared with its own picture under the theme just before. More than 3 % of
    // the pixels must differ clearly: in a window of 1000 by 600, that is more than 18,000 pixels.
    for (size_t index = 0; index < windows.size(); ++index) {
        const std::string name = windows[index]->windowTitle().toStdString();
        EXPECT_GT(changedShare(dark[index], light[index]), 0.03) << name << " kept its dark colours";
        EXPECT_GT(changedShare(light[index], flat[index]), 0.03) << name << " kept its light colours";
    }
    EXPECT_TRUE(framesAdvance());
}

TEST_F(PreferencesWindowAppTest, StoredThemeIsTheOneLaunchInstalls)
{
    // Stored before launch(), so the theme must come from the start-up code; no control is touched
    // in this test. The value is the one that choose() passes for the same theme in the test
    // above.
    platform::UserDefaults::standardUserDefaults().setInteger(2, "interfaceTheme");
    launch();
    EXPECT_NE(dynamic_cast<UIPrasket12Theme*>(UIThemeManager::theme()), nullptr);
    // The window must also show the stored choice, not just the program use it.
    EXPECT_EQ(control<QComboBox>("interfaceTheme").currentText(), "Flat");
}

}  // namespace
}  // namespace prasket
