// The preferences window on its own: every kind of control writes its user default when the
// user changes it and shows the default when something else changes it, MIDI-mappable controls
// also write their control, the random-transition table and the two order tables edit their
// models (drag payload and drop rules included), and the hot-key recorder registers and saves
// the combination pressed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QSlider>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "control/ControlDefinition.h"
#include "control/ControlKeyUtils.h"
#include "control/ControlManager.h"
#include "effects/PluginOrderList.h"
#include "effects/RandomTransitionTable.h"
#include "panels/prefs/AppPrefsWindowController.h"
#include "panels/prefs/AutofadeHotKeyRecorder.h"
#include "panels/prefs/PluginOrderTableView.h"
#include "panels/prefs/RandomTransitionTableView.h"
#include "platform/HotKeyManager.h"
#include "platform/UserDefaults.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"
#include "ui/ControlMapHelper.h"
#include "ui/ControllableControls.h"

namespace prasket {
namespace {

// Sends press and release straight to the widget, so it needs no keyboard focus, and both have
// been delivered on return. nativeCode goes in as the event's native scan code, which is where the
// hot-key recorder's key code comes from.
void pressKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, quint32 nativeCode = 0)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, nativeCode, 0, 0);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, nativeCode, 0, 0);
    QApplication::sendEvent(&widget, &release);
}

// Several rounds, since handling one event may post another.
void pumpEvents()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Builds the preferences window over a real defaults file in the temporary home, a
// random-transition table of three rows and two order lists. The window gets these as plain
// pointers and a reference, so it is built last, declared last and reset first in TearDown.
class PrefsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        createControlDefinitions();
        // The helper manager is shared by the process and now points at a member of this fixture,
        // so TearDown has to set it back to null.
        ControlMapHelperManager::sharedControlMapHelperManager().setControlManager(&controls);
        defaults = std::make_unique<platform::UserDefaults>((test::TempHome::path() / "Prasket.conf").string());
        // Registered values are the fallbacks for keys the file does not hold. They fix where the
        // tests start from: outputScalingMethod 0, for example, is why one Down key gives 1.
        defaults->registerDefaults({{"outputQuality", std::string("100")},
                                    {"outputScalingMethod", std::string("0")},
                                    {"enableAntialiasing", std::string("NO")},
                                    {"XFaderCut", std::string("0.0")},
                                    {"reverseMIDIFader", std::string("NO")},
                                    {"contourX", std::string("0.0")},
                                    {"interfaceTheme", std::string("0")},
                                    {"delayCompensation", std::string("0.0")},
                                    {"randomCut", std::string("YES")},
                                    {"randomHold", std::string("YES")},
                                    {"randomDissolve", std::string("YES")}});
        // Rows keep the order in which they are added: Dissolve, Cut, Hold, with tags 1, 8 and 7.
        random = std::make_unique<RandomTransitionTable>(defaults.get());
        random->addTransition("Dissolve", "randomDissolve", 1);
        random->addTransition("Cut", "randomCut", 8);
        random->addTransition("Hold", "randomHold", 7);
        effectsPath = (test::TempHome::path() / "EffectList.xml").string();
        effects = std::make_unique<PluginOrderList>([](const std::string&) {});
        effects->readPlugins(effectsPath, "", {"Blur", "Edge", "Mirror", "Tunnel"}, {10, 11, 12, 13});
        // Set after readPlugins, so that effectChanges counts only what the tests do.
        effects->setChangeAction([this] { ++effectChanges; });
        transitions = std::make_unique<PluginOrderList>([](const std::string&) {});
        transitions->readPlugins("", "", {"Dissolve", "Cut"}, {1, 8});
        window = std::make_unique<AppPrefsWindowController>(
            *defaults, PrefsWindowParts{random.get(), effects.get(), transitions.get(), true, {}});
        window->showWindow();
    }
    void TearDown() override
    {
        // The window goes first, while all it refers to still exists. The shared hot-key manager
        // is dropped at the end, so that a key registered by one test is not found by the next.
        window.reset();
        ControlMapHelperManager::sharedControlMapHelperManager().setControlManager(nullptr);
        freeControlDefinitions();
        platform::HotKeyManager::cleanUpSharedHotKeyManager();
    }
    template <class Widget>
    Widget* control(const std::string& key)
    {
        // A wrong key or widget class gives null, which the callers use at once, so the message
        // naming the key is printed first. It is an EXPECT because googletest's fatal ASSERT
        // macros work only in functions returning void.
        auto* widget = dynamic_cast<Widget*>(window->controlForKey(key));
        EXPECT_NE(widget, nullptr) << key;
        return widget;
    }
    std::string fileText(const std::string& path)
    {
        // A file that cannot be opened reads as an empty string, in which find reports npos.
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    ControlManager controls;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<RandomTransitionTable> random;
    std::unique_ptr<PluginOrderList> effects;
    std::unique_ptr<PluginOrderList> transitions;
    std::string effectsPath;
    int effectChanges = 0;
    std::unique_ptr<AppPrefsWindowController> window;
};

TEST_F(PrefsWindowTest, PanesAreTheFiveAndFrameSharingWhenItCanShare)
{
    EXPECT_EQ(window->paneLabels(),
              (QStringList{"General", "Display", "Transition", "Plug-ins", "Advanced", "Frame Sharing"}));
    // A second window over the same defaults, without order lists and unable to share frames. Five
    // panes remain, so the null lists cost no pane; only the sharing flag does.
    AppPrefsWindowController noSharing(*defaults, PrefsWindowParts{random.get(), nullptr, nullptr, false, {}});
    EXPECT_EQ(noSharing.paneLabels().size(), 5);
    noSharing.selectPane("Display");
    EXPECT_EQ(noSharing.selectedPane(), "Display");
}

// Each kind of control, changed as the user changes it, stores its default in the file.
TEST_F(PrefsWindowTest, EachKindOfControlStoresItsDefault)
{
    struct Case {
        const char* key;
        std::function<void()> change;
        const char* stored;
    };
    // Each change starts from the registered value. Home and End go to the ends of the range: 10
    // for the quality, 1 for the cut and 2 for the theme's last item. PageUp moves the delay by
    // one page, from 0 to 100.
    const Case cases[] = {
        {"enableAntialiasing", [&] { control<QCheckBox>("enableAntialiasing")->click(); }, "YES"},
        {"outputScalingMethod", [&] { pressKey(*control<QComboBox>("outputScalingMethod"), Qt::Key_Down); }, "1"},
        {"interfaceTheme", [&] { pressKey(*control<QComboBox>("interfaceTheme"), Qt::Key_End); }, "2"},
        // A whole-number slider stores a whole number, a real one a real.
        {"outputQuality", [&] { pressKey(*control<QSlider>("outputQuality"), Qt::Key_Home); }, "10"},
        {"XFaderCut", [&] { pressKey(*control<QSlider>("XFaderCut"), Qt::Key_End); }, "1"},
        {"delayCompensation", [&] { pressKey(*control<QSlider>("delayCompensation"), Qt::Key_PageUp); }, "100"},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(defaults->stringForKey(c.key), c.stored) << c.key;
        // A second reader on the same file has no registered defaults, so it finds the value only
        // if the change was written out at once.
        platform::UserDefaults reread((test::TempHome::path() / "Prasket.conf").string());
        EXPECT_EQ(reread.stringForKey(c.key), c.stored) << c.key << " is not in the file";
    }
    pumpEvents();
    // The label shows the stored value divided by 1000 with two decimals: 100 gives 0.10, and 120
    // in the next test gives 0.12.
    EXPECT_EQ(window->window()->findChild<QLabel*>("delayCompensationText")->text(), "0.10");
}

// A change made elsewhere (MIDI, a preset, the file's other editor) shows in the window.
TEST_F(PrefsWindowTest, ControlsFollowTheirDefaultsChangedElsewhere)
{
    // These writes bypass the window, so events are run before its controls are checked.
    defaults->setBool(true, "enableAntialiasing");
    defaults->setInteger(3, "outputScalingMethod");
    defaults->setInteger(50, "outputQuality");
    defaults->setDouble(120, "delayCompensation");
    pumpEvents();
    EXPECT_TRUE(control<QCheckBox>("enableAntialiasing")->isChecked());
    EXPECT_EQ(control<QComboBox>("outputScalingMethod")->currentText(), "Stretch");
    // The slider counts steps from its minimum, so a stored 50 stands at 50 - 10 = 40.
    EXPECT_EQ(control<QSlider>("outputQuality")->value(), 40);  // 10..100 in steps of 1
    EXPECT_EQ(window->window()->findChild<QLabel*>("delayCompensationText")->text(), "0.12");
    // Following a change writes nothing back.
    EXPECT_EQ(defaults->stringForKey("outputQuality"), "50");

    // A stored value no item has shows no selection.
    defaults->setInteger(9, "outputScalingMethod");
    pumpEvents();
    EXPECT_EQ(control<QComboBox>("outputScalingMethod")->currentIndex(), -1);
}

TEST_F(PrefsWindowTest, MappableControlsWriteTheirControlAndTheirDefault)
{
    const ControlKeyUtils& keys = ControlKeyUtils::sharedControlKeyUtils();
    // One click has to arrive in two places, the saved default and the control table. They use
    // different names for it: reverseMIDIFader and MapCrossfaderReverse.
    auto* reverse = control<ControllableButton>("reverseMIDIFader");
    reverse->click();
    EXPECT_TRUE(defaults->boolForKey("reverseMIDIFader"));
    EXPECT_TRUE(controlDefinitionAt(keys.getEnumForKey("MapCrossfaderReverse"))->_boolValue);

    auto* contour = control<ControllableSlider>("contourX");
    pressKey(*contour, Qt::Key_End);
    EXPECT_DOUBLE_EQ(defaults->doubleForKey("contourX"), 1.0);
    EXPECT_DOUBLE_EQ(controlDefinitionAt(keys.getEnumForKey("CrossfaderContour"))->_doubleValue, 1.0);
}

TEST_F(PrefsWindowTest, RandomTableTicksRestrictTheRandomChoice)
{
    RandomTransitionTableModel& model = *window->randomTransitionTableView()->tableModel();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(1, RandomTransitionTableModel::kTitleColumn), Qt::DisplayRole).toString(), "Cut");
    // The title is not editable; the check box is.
    EXPECT_FALSE(model.setData(model.index(1, RandomTransitionTableModel::kTitleColumn), "X", Qt::EditRole));
    // Row 0 is Dissolve. Unticking it sets its own default, randomDissolve, to false and leaves
    // tags 8 and 7, Cut and Hold, in row order.
    ASSERT_TRUE(
        model.setData(model.index(0, RandomTransitionTableModel::kEnabledColumn), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(defaults->boolForKey("randomDissolve"));
    EXPECT_EQ(random->enabledTagArray(), (std::vector<uint32_t>{8, 7}));
}

TEST_F(PrefsWindowTest, OrderTableTogglesAndMovesRowsAndSavesTheList)
{
    PluginOrderTableModel& model = *window->effectPluginTable()->tableModel();
    auto titles = [&] {
        std::vector<std::string> order;
        for (const PluginDataObject& row : effects->rows())
            order.push_back(row.title());
        return order;
    };
    // Unticking writes the file and tells the application; ticking what is ticked changes nothing.
    ASSERT_TRUE(model.setData(model.index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    // The return value tells whether anything changed: a repeated untick gives false, and the
    // change action stays at one call.
    EXPECT_FALSE(model.setData(model.index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(effectChanges, 1);
    EXPECT_EQ(effects->enabledTagArray(), (std::vector<uint32_t>{10, 12, 13}));
    EXPECT_NE(fileText(effectsPath).find(R"(id="Edge" enabled="false")"), std::string::npos);

    // Rows 0 and 2 dragged to the end keep their order.
    std::unique_ptr<QMimeData> drag(model.mimeData({model.index(2, 1), model.index(0, 1)}));
    // Qt reports a drop onto an item as row -1 with that item as the parent, and a drop between
    // rows as a row number without a parent.
    EXPECT_FALSE(model.canDropMimeData(drag.get(), Qt::MoveAction, -1, -1, model.index(1, 1))) << "a drop onto a row";
    // Row 4 is the place after the last of the four rows. The drag lists row 2 before row 0, yet
    // Blur lands before Mirror, because the rows go by their place in the list. Taking both out
    // leaves Edge and Tunnel, and the pair follows them as a single change.
    ASSERT_TRUE(model.dropMimeData(drag.get(), Qt::MoveAction, 4, 0, {}));
    EXPECT_EQ(titles(), (std::vector<std::string>{"Edge", "Tunnel", "Blur", "Mirror"}));
    EXPECT_EQ(effectChanges, 2);
    EXPECT_LT(fileText(effectsPath).find("Tunnel"), fileText(effectsPath).find("Blur"));

    // A drop of something else is taken and changes nothing.
    QMimeData text;
    text.setText("Blur");
    EXPECT_TRUE(model.dropMimeData(&text, Qt::MoveAction, 0, 0, {}));
    EXPECT_EQ(titles(), (std::vector<std::string>{"Edge", "Tunnel", "Blur", "Mirror"}));
}

TEST_F(PrefsWindowTest, HotKeyRecorderRegistersAndSavesThePressedCombination)
{
    AutofadeHotKeyRecorder& recorder = *window->autofadeHotKeyControl();
    platform::HotKeyManager& manager = platform::HotKeyManager::sharedHotKeyManager();
    const std::string identifier = platform::HotKeyManager::kAutofadeIdentifier;
    // The hot-key file is saved into this folder, which may not exist yet in the temporary home;
    // an existing folder is no error.
    std::filesystem::create_directories(std::filesystem::path(platform::HotKeyManager::hotKeyPath()).parent_path());
    // A combination no desktop uses: Ctrl+Alt+Shift+F9 (X key code 75).
    const Qt::KeyboardModifiers modifiers = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    pressKey(recorder, Qt::Key_F9, modifiers, 75);
    EXPECT_EQ(recorder.keySequence(), QKeySequence(QKeyCombination(modifiers, Qt::Key_F9)));
    const uint32_t flags = platform::kFrameworkControl | platform::kFrameworkOption | platform::kFrameworkShift;
    EXPECT_EQ(recorder.frameworkFlags(), flags);
    // The recorder's own state has been checked by now; what follows needs a key that can really
    // be grabbed from the desktop.
    if (!platform::HotKeyCenter::unavailableReason().empty())
        GTEST_SKIP() << "hot keys cannot be grabbed here: " << platform::HotKeyCenter::unavailableReason();
    const auto hotKey = manager.hotKeyWithIdentifier(identifier);
    ASSERT_TRUE(hotKey) << "not registered";
    EXPECT_EQ(hotKey->keyCombo().code, 75);
    // The registered key keeps its modifiers in Carbon form, so they are converted back before
    // being compared.
    EXPECT_EQ(platform::HotKeyManager::frameworkModifiersFromCarbon(hotKey->keyCombo().modifiers), flags);
    EXPECT_NE(fileText(platform::HotKeyManager::hotKeyPath()).find(R"(code="75")"), std::string::npos);

    // The window shows the stored key again when shown; Backspace clears it.
    recorder.clear();
    // The clear above empties only the recorder; the registration is still there, and showing the
    // window brings code 75 back from it. Backspace removes the registration as well, after which
    // the manager no longer finds the identifier.
    window->showWindow();
    EXPECT_EQ(recorder.keyCode(), 75);
    pressKey(recorder, Qt::Key_Backspace);
    EXPECT_FALSE(manager.hotKeyWithIdentifier(identifier));
    EXPECT_TRUE(recorder.keySequence().isEmpty());
}

}  // namespace
}  // namespace prasket
