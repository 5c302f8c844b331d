// The overlays window in the running program (the application controller in-process on the test
// run's X server): each overlay switched on from the window's own widgets is drawn on the output
// picture as the X server shows it, switched off it goes, the window and the picture come back
// after a relaunch, the border fill fills the bars beside a narrow picture, and a camera that
// stops delivering ends with the window's disconnection notice.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <thread>

#include "PumpEvents.h"
#include "app/AppController.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/OverlayServices.h"
#include "app/RegisterUserDefaults.h"
#include "effects/EdgeEffects.h"
#include "media/VideoCapture.h"
#include "overlays/OverlayTestSupport.h"
#include "panels/overlays/ImageSourceView.h"
#include "panels/overlays/NSOverlaysWindowController.h"
#include "platform/UserDefaults.h"
#include "render/TransitionUtils.h"
#include "shell/ShellWindows.h"
#include "support/ControlWriting.h"
#include "support/TempHome.h"
#include "support/WidgetClick.h"
#include "support/WidgetTestApp.h"
#include "support/PlatraSimulator.h"
#include "ui/ControlMapHelper.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomKnob.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/OutputWindow.h"
#include "ui/PanelWindow.h"

namespace prasket {
namespace {

using namespace std::chrono_literals;

// Part of the picture, as fractions of its width and height from the top left.
struct Area {
    double left = 0, top = 0, right = 1, bottom = 1;
};

class OverlaysWindowAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        AppController::initialize();
        // The store of a test program stays at the first test's file: every overlay starts
        // from its registered default.
        platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
        for (const auto& [key, value] : applicationDefaults())
            if (key.find("Overlay") != std::string::npos) defaults.removeObjectForKey(key);
        TransitionUtils::cleanTransitionUtils();
        EdgeEffectUtils::cleanEdgeEffectUtils();
    }
    void TearDown() override
    {
        quit();
        VideoCapture::setDefaultInput({"video4linux2", "/dev/video0", {}});
    }
    void launch()
    {
        test::PlatraSimulator::useLinkEnvironment();
        controller = std::make_unique<AppController>();
        controller->awakeFromNib();
        ASSERT_TRUE(controller->applicationDidFinishLaunching());
        ASSERT_TRUE(framesAdvance()) << "no frames after launch";
        ASSERT_NE(window(), nullptr);
    }
    void quit()
    {
        if (controller) controller->applicationWillTerminate();
        controller.reset();
        TransitionUtils::cleanTransitionUtils();
        EdgeEffectUtils::cleanEdgeEffectUtils();
    }
    NSOverlaysWindowController* window() const { return controller->overlays()->window(); }

    static bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s)
    {
        return test::pumpUntil(done, limit);
    }
    bool framesAdvance()
    {
        const uint64_t before = controller->framesRendered();
        return pumpUntil([&] { return controller->framesRendered() > before + 2; }, 60s);
    }
    // The output picture as the X server shows it.
    QImage output()
    {
        // Above the windows of tests running beside this one on the same X server.
        controller->outputWindow()->raise();
        const QWindow* surface = controller->outputWindow()->outputMixSurface();
        return QGuiApplication::primaryScreen()
            ->grabWindow(surface->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // The share of the area's pixels that pass the test.
    double share(const std::function<bool(QRgb)>& test, Area area = {})
    {
        const QImage picture = output();
        const int x0 = int(area.left * picture.width()), x1 = int(area.right * picture.width());
        const int y0 = int(area.top * picture.height()), y1 = int(area.bottom * picture.height());
        int count = 0, all = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++all)
                if (test(picture.pixel(x, y))) ++count;
        return all ? double(count) / all : 0.0;
    }
    // Until the picture passes `look`, read back at most every 50 ms: the X server is shared with
    // the tests running beside this one.
    bool pictureUntil(const std::function<bool()>& look)
    {
        QElapsedTimer sinceLook;
        bool looked = false;
        return pumpUntil([&] {
            if (looked && sinceLook.elapsed() < 50) return false;
            looked = true;
            sinceLook.start();
            return look();
        });
    }
    bool shows(const std::function<bool(QRgb)>& test, Area area, double atLeast)
    {
        return pictureUntil([&] { return share(test, area) >= atLeast; });
    }
    bool showsNo(const std::function<bool(QRgb)>& test, Area area = {})
    {
        return pictureUntil([&] { return share(test, area) == 0.0; });
    }
    static ControlManager& controls()
    {
        return *ControlMapHelperManager::sharedControlMapHelperManager().controlManager();
    }
    // A knob's control moved as a controller moves it; true once the poll moved the knob.
    bool turn(ControlEnum number, double value, const NSCustomKnob* knob)
    {
        test::writeControl(controls(), number, value);
        return pumpUntil([&] { return std::abs(knob->normalisedDoubleValue() - value) < 1e-6; });
    }

    std::unique_ptr<AppController> controller;
};

bool drop(MediaSourceView& well, const std::string& path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    return well.acceptsDrag(&data) && well.performDrop(&data);
}

bool white(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200;
}
bool red(QRgb c)
{
    return qRed(c) > 180 && qGreen(c) < 70 && qBlue(c) < 70;
}
bool green(QRgb c)
{
    return qGreen(c) > 180 && qRed(c) < 70 && qBlue(c) < 70;
}
bool blue(QRgb c)
{
    return qBlue(c) > 180 && qRed(c) < 70 && qGreen(c) < 70;
}

std::string greenComposition()
{
    const std::string path = (test::TempHome::path() / "Green.fs").string();
    std::ofstream(path) << "/*{}*/\nvoid main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }";
    return path;
}

// The window is the shell's overlays panel: its toggle shows and hides it and the preference
// follows.
TEST_F(OverlaysWindowAppTest, TheShellsOverlaysToggleShowsAndHidesTheWindow)
{
    launch();
    ShellWindows& shell = *controller->shellWindows();
    QWidget* panel = window()->window();
    ASSERT_EQ(shell.panelWindow(ShellWindows::Overlays), panel);
    EXPECT_FALSE(panel->isVisible());
    for (const bool shown : {true, false}) {
        test::clickWidget(*shell.panelButton(ShellWindows::Overlays));
        EXPECT_TRUE(pumpUntil([&] { return panel->isVisible() == shown; }));
        EXPECT_EQ(platform::UserDefaults::standardUserDefaults().boolForKey("overlaysWindowVisible"), shown);
    }
}

// Each overlay kind, set up from the window and switched on with a click on its Enable button:
// its colour appears where it belongs; a second click takes it away again.
TEST_F(OverlaysWindowAppTest, EachOverlaySwitchedOnFromTheWindowIsDrawnAndSwitchedOffGoes)
{
    VideoCapture::setDefaultInput({"lavfi", "color=c=0x0000ff:s=64x48:r=30,realtime", {}});
    launch();
    NSOverlaysWindowController& overlays = *window();
    const Area centre{0.4, 0.4, 0.6, 0.6}, corner{0.0, 0.0, 0.15, 0.15};
    const struct {
        const char* kind;
        std::function<void()> setUp;
        NSCustomButton* enable;
        std::function<bool(QRgb)> colour;
        Area area;
    } cases[] = {
        {"text",
         [&] {
             overlays.setText("HH");
             ASSERT_TRUE(turn(147, 1.0, overlays.textHeightSlider()));  // the largest height
         },
         overlays.textEnableButton(), white, centre},
        {"image",
         [&] {
             ASSERT_TRUE(
                 drop(*overlays.imageSourceView(), test::picture("red-64x48.png", {"-size", "64x48", "xc:#ff0000"})));
             ASSERT_TRUE(turn(140, 0.0, overlays.imageScaleSlider()));  // the smallest scale, in the middle
         },
         overlays.imageEnableButton(), red, centre},
        {"composition", [&] { ASSERT_TRUE(drop(*overlays.quartzCompositionSourceView(), greenComposition())); },
         overlays.quartzCompositionEnableButton(), green, corner},
        {"camera", [&] { ASSERT_TRUE(turn(158, 0.5, overlays.videoInputScaleSlider())); },
         overlays.videoInputEnableButton(), blue, centre},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        c.setUp();
        EXPECT_TRUE(showsNo(c.colour)) << "nothing before the switch";
        test::clickWidget(*c.enable);
        EXPECT_EQ(c.enable->state(), 1);
        EXPECT_TRUE(shows(c.colour, c.area, 0.05)) << "drawn once switched on";
        if (std::string(c.kind) != "composition") {
            EXPECT_TRUE(showsNo(c.colour, corner)) << "only in its place";
        }
        test::clickWidget(*c.enable);
        EXPECT_TRUE(showsNo(c.colour)) << "gone once switched off";
    }
}

// The text and the picture set in the window come back after a quit and a new launch, shown by
// the window and drawn on the output before anything is touched.
TEST_F(OverlaysWindowAppTest, TheOverlaysComeBackAfterARelaunch)
{
    launch();
    const std::string picture = test::picture("red-64x48.png", {"-size", "64x48", "xc:#ff0000"});
    window()->setText("HH");
    ASSERT_TRUE(turn(147, 1.0, window()->textHeightSlider()));
    test::clickWidget(*window()->textEnableButton());
    ASSERT_TRUE(drop(*window()->imageSourceView(), picture));
    ASSERT_TRUE(turn(140, 0.0, window()->imageScaleSlider()));
    ASSERT_TRUE(turn(141, 0.1, window()->imagePositionXSlider()));  // towards the left edge, clear of the text
    test::clickWidget(*window()->imageEnableButton());
    ASSERT_TRUE(shows(white, {0.3, 0.3, 0.7, 0.7}, 0.05));
    quit();

    launch();
    EXPECT_EQ(window()->textField()->text(), "HH");
    EXPECT_EQ(window()->textEnableButton()->state(), 1);
    EXPECT_NEAR(window()->textHeightSlider()->doubleValue(), 1.4, 1e-6);
    EXPECT_EQ(window()->imageSourceView()->imagePath(), picture);
    EXPECT_EQ(window()->imageEnableButton()->state(), 1);
    EXPECT_TRUE(shows(white, {0.3, 0.3, 0.7, 0.7}, 0.05)) << "the text is drawn again";
    EXPECT_TRUE(shows(red, {0.0, 0.3, 0.3, 0.7}, 0.05)) << "the picture is drawn again";
    EXPECT_EQ(share(red, {0.5, 0.0, 1.0, 1.0}), 0.0) << "in its place";
}

// A picture narrower than the output leaves bars; the border fill chosen from the window's
// controls fills them from the picture, and "None" leaves them black.
TEST_F(OverlaysWindowAppTest, TheBorderFillDrawsInTheBarsBesideANarrowPicture)
{
    launch();
    test::writeControl(controls(), 0, 0.0);  // the crossfader on deck A
    Deck& deck = *controller->deckManager()->deck(0);
    deck.loadMedia(test::picture("red-16x48.png", {"-size", "16x48", "xc:#ff0000"}));
    ASSERT_TRUE(shows(red, {0.45, 0.4, 0.55, 0.6}, 0.9)) << "the narrow picture in the middle";
    const Area leftBar{0.0, 0.2, 0.1, 0.8};
    const auto lit = [](QRgb c) { return qRed(c) > 60; };

    EXPECT_EQ(window()->borderFillEnableButton()->state(), 1) << "on by default";
    EXPECT_EQ(share(lit, leftBar), 0.0) << "None fills nothing";
    test::writeControl(controls(), 162, 1.0);  // the last edge effect: Reflect
    ASSERT_TRUE(pumpUntil([&] { return window()->borderFillSelectPopUpButton()->titleOfSelectedItem() == "Reflect"; }));
    EXPECT_TRUE(shows(lit, leftBar, 0.9)) << "the bars show the reflected picture";
    test::writeControl(controls(), 161, 0.0);
    EXPECT_TRUE(pumpUntil([&] { return window()->borderFillEnableButton()->state() == 0; }));
    EXPECT_TRUE(showsNo(lit, leftBar)) << "off: black bars again";
}

// A camera that stops delivering while its overlay is on (unplugged; here a lavfi source that
// ends) ends with the window's disconnection notice: the input closes, the camera list is built
// again, and the program runs on.
TEST_F(OverlaysWindowAppTest, ACameraThatGoesAwayEndsWithTheDisconnectionNotice)
{
    VideoCapture::setDefaultInput({"lavfi", "color=c=0x0000ff:s=64x48:r=30:d=0.5,realtime", {}});
    launch();
    test::clickWidget(*window()->videoInputEnableButton());
    EXPECT_TRUE(shows(blue, {0.4, 0.4, 0.6, 0.6}, 0.9)) << "the camera's picture first";
    EXPECT_TRUE(pumpUntil([&] { return window()->deviceNotices() > 0; })) << "the notice when it ends";
    EXPECT_EQ(window()->videoInputDeviceSelect()->items().front().title, "Default");
    EXPECT_TRUE(framesAdvance());
}

}  // namespace
}  // namespace prasket
