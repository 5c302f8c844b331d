// The advanced output in the running program (the application controller in-process on the test
// run's X server): with it switched on, the output picture as the X server shows it is warped so
// that its corners land on the selected mapping's corners; a twisted mapping shows red instead of
// the picture; the editor window opened from the Window menu drags a corner of the output; the
// mappings survive a quit and a relaunch, and a damaged file is kept aside.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QMouseEvent>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <pugixml.hpp>

#include "LaunchedController.h"
#include "support/PrivateXServer.h"
#include "advout/MappingGeometry.h"
#include "app/AdvancedOutputServices.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "panels/advout/AdvancedOutputWindow.h"
#include "panels/advout/ProjectionMappingView.h"
#include "platform/StandardPaths.h"
#include "platform/UserDefaults.h"
#include "shell/ShellMenus.h"
#include "shell/ShellWindows.h"
#include "support/TempHome.h"
#include "ui/OutputWindow.h"

namespace prasket {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The four quarters of the deck picture, one colour per corner of the output.
const QColor kQuarter[4] = {Qt::red, Qt::white, Qt::blue, Qt::green};  // corner order: BL, TL, TR, BR

void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

bool near(QRgb pixel, const QColor& colour, int tolerance = 40)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// The tests read the windows' pixels from the screen, where another test program's window would
// cover them: on a server of their own.
class AdvancedOutputAppTest : public test::OwnXServer<test::LaunchedController> {
protected:
    void SetUp() override
    {
        test::OwnXServer<test::LaunchedController>::SetUp();
        if (IsSkipped()) return;
        platform::UserDefaults::standardUserDefaults().setBool(true, AdvancedOutputServices::kEnableKey);
    }
    void TearDown() override
    {
        test::LaunchedController::TearDown();
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(AdvancedOutputServices::kEnableKey);
        platform::UserDefaults::standardUserDefaults().removeObjectForKey("enableOutputColorCorrection");
        platform::UserDefaults::standardUserDefaults().removeObjectForKey("outputBrightness");
    }
    static std::string mappingFile() { return platform::settingsFolder() + "/AdvancedOutput.xml"; }
    static void writeMappingFile(const std::string& text)
    {
        fs::create_directories(platform::settingsFolder());
        std::ofstream(mappingFile()) << text;
    }
    AdvancedOutputController& advanced() { return controller->advancedOutput()->controller(); }

    // A composition of four coloured quarters on deck A, with the crossfader on deck A.
    void playQuartersOnDeckA()
    {
        const fs::path file = test::TempHome::path() / "quarters.fs";
        std::ofstream(file) << "/*{}*/\nvoid main() {\n  vec2 p = isf_FragNormCoord;\n"
                               "  gl_FragColor = p.y < 0.5 ? (p.x < 0.5 ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0, 1.0, "
                               "0.0, 1.0))\n"
                               "                         : (p.x < 0.5 ? vec4(1.0, 1.0, 1.0, 1.0) : vec4(0.0, 0.0, "
                               "1.0, 1.0));\n}\n";
        controller->deckManager()->setMix(0.0);
        controller->deckManager()->deck(0)->loadMedia(file.string());
    }
    // The output picture as the X server shows it.
    QImage output()
    {
        controller->outputWindow()->raise();
        const QWindow* surface = controller->outputWindow()->outputMixSurface();
        return QGuiApplication::primaryScreen()
            ->grabWindow(surface->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // Whether every corner of the selected mapping shows its quarter's colour a few pixels inside
    // the quad, and black a few pixels outside it.
    static bool cornersLand(const QImage& picture, const ProjectionMapping& mapping, std::string* why,
                            double brightness = 1.0)
    {
        const Quad corners = mappingPixelCorners(mapping);
        const double sx = picture.width() / double(mapping.dimensions().width);
        const double sy = picture.height() / double(mapping.dimensions().height);
        PlanePoint centre{};
        for (const PlanePoint& p : corners)
            centre = {centre.x + p.x * sx / 4, centre.y + p.y * sy / 4};
        for (unsigned i = 0; i < 4; ++i) {
            const PlanePoint corner{corners[i].x * sx, corners[i].y * sy};
            const double dx = centre.x - corner.x, dy = centre.y - corner.y, length = std::hypot(dx, dy);
            for (const double step : {6.0, -6.0}) {
                const int x = int(corner.x + step * dx / length);
                const int y = picture.height() - 1 - int(corner.y + step * dy / length);  // rows run down
                if (!picture.rect().contains(x, y)) continue;
                const QColor quarter = kQuarter[i];
                const QColor expected = step > 0 ? QColor::fromRgbF(float(quarter.redF() * brightness),
                                                                    float(quarter.greenF() * brightness),
                                                                    float(quarter.blueF() * brightness))
                                                 : QColor(Qt::black);
                if (!near(picture.pixel(x, y), expected)) {
                    *why = "corner " + std::to_string(i) + (step > 0 ? " inside" : " outside") + " at " +
                           std::to_string(x) + "," + std::to_string(y) + " is " +
                           QColor(picture.pixel(x, y)).name().toStdString();
                    return false;
                }
            }
        }
        return true;
    }
    bool outputCornersLand(const ProjectionMapping& mapping, double brightness = 1.0)
    {
        std::string why;
        const bool landed = test::pumpUntil([&] { return cornersLand(output(), mapping, &why, brightness); }, 30s);
        if (!landed) ADD_FAILURE() << why;
        return landed;
    }
};

const char* const kKeystoneFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<mappings selectedindex="1">
	<mapping title="Flat" width="640" height="480"/>
	<mapping title="Keystone" width="640" height="480">
		<quadmapping>
			<point index="0" x="-0.8" y="-0.6"/>
			<point index="1" x="-0.5" y="0.55"/>
			<point index="2" x="0.6" y="0.5"/>
			<point index="3" x="0.85" y="-0.5"/>
		</quadmapping>
	</mapping>
</mappings>
)";

TEST_F(AdvancedOutputAppTest, TheOutputCornersLandWhereTheMappingPutsThemAndATwistedMappingDrawsRed)
{
    writeMappingFile(kKeystoneFile);
    launch();
    ASSERT_EQ(advanced().numberOfMappings(), 2u);
    ASSERT_EQ(advanced().selectedMapping().title(), "Keystone");
    playQuartersOnDeckA();
    outputCornersLand(advanced().selectedMapping());

    // Corner 1 dragged past corner 2, so that the left edge crosses the right one: dark red,
    // and nothing of the picture.
    ProjectionMapping twisted = advanced().workingCopy();
    twisted.setPoint({1.5f, 0.55f}, 1);
    advanced().onMappingViewChange(twisted);
    std::string seen;
    EXPECT_TRUE(test::pumpUntil(
        [&] {
            const QImage picture = output();
            int red = 0, quarters = 0;
            for (int y = 0; y < picture.height(); y += 2)
                for (int x = 0; x < picture.width(); x += 2) {
                    const QRgb p = picture.pixel(x, y);
                    if (near(p, QColor(64, 0, 0), 8)) ++red;
                    if (near(p, kQuarter[1]) || near(p, kQuarter[2]) || near(p, kQuarter[3])) ++quarters;
                }
            seen = std::to_string(red) + " red, " + std::to_string(quarters) + " of the picture";
            return red > picture.width() * picture.height() / 40 && quarters == 0;
        },
        30s))
        << seen;

    // Switched off, the picture fills the output again.
    platform::UserDefaults::standardUserDefaults().setBool(false, AdvancedOutputServices::kEnableKey);
    EXPECT_TRUE(outputCornersLand(ProjectionMapping()));
}

TEST_F(AdvancedOutputAppTest, TheEditorFromTheWindowMenuDragsACornerOfTheOutput)
{
    // With the output's colour correction on at half brightness, the picture goes through the
    // correction's program inside the warped quad.
    platform::UserDefaults::standardUserDefaults().setBool(true, "enableOutputColorCorrection");
    platform::UserDefaults::standardUserDefaults().setDouble(50.0, "outputBrightness");
    launch();
    playQuartersOnDeckA();
    ASSERT_TRUE(outputCornersLand(advanced().selectedMapping(), 0.5));
    QAction* item = controller->shellWindows()->menus().item("Window", "Advanced Output...");
    ASSERT_NE(item, nullptr);
    item->trigger();
    AdvancedOutputWindow* window = controller->advancedOutput()->window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(test::pumpUntil([&] { return window->isVisible(); }, 10s));
    EXPECT_TRUE(advanced().isOpen());

    // The top-right corner dragged to three quarters of the view's output area.
    ProjectionMappingView* view = window->aoMappingView();
    const Rect area = view->mappingViewport();
    const QPoint topRight(int(area.x + area.width) - 2, view->height() - int(area.y + area.height) + 2);
    const QPoint middle(int(area.x + area.width * 0.75), view->height() - int(area.y + area.height * 0.75));
    sendMouse(view, QEvent::MouseButtonPress, topRight, Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, (topRight + middle) / 2, Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, middle, Qt::LeftButton);
    sendMouse(view, QEvent::MouseButtonRelease, middle, Qt::NoButton);
    const CornerPoint moved = advanced().selectedMapping().pointAtIndex(2);
    EXPECT_NEAR(moved.x, 0.5, 0.02);
    EXPECT_NEAR(moved.y, 0.375, 0.02);
    EXPECT_TRUE(outputCornersLand(advanced().selectedMapping(), 0.5));

    // The editor's own preview shows the warped picture in its output area.
    std::string why;
    EXPECT_TRUE(test::pumpUntil(
        [&] {
            const QImage preview = QGuiApplication::primaryScreen()
                                       ->grabWindow(window->winId(), view->x() + int(area.x),
                                                    view->y() + view->height() - int(area.y + area.height),
                                                    int(area.width), int(area.height))
                                       .toImage()
                                       .convertToFormat(QImage::Format_RGB32);
            return cornersLand(preview, advanced().selectedMapping(), &why);
        },
        30s))
        << why;
    const fs::path gallery = fs::path(PRASKET_TEST_BINARY_DIR) / "gallery";
    fs::create_directories(gallery);
    QGuiApplication::primaryScreen()
        ->grabWindow(window->winId())
        .save(QString::fromStdString((gallery / "advanced-output-editor.png").string()));
    output().save(QString::fromStdString((gallery / "advanced-output-warped.png").string()));
    window->close();
    EXPECT_FALSE(advanced().isOpen());

    // Reopened, the window shows the same mapping.
    advanced().onAddPresetButton();
    item->trigger();
    window = controller->advancedOutput()->window();
    ASSERT_TRUE(test::pumpUntil([&] { return window->isVisible(); }, 10s));
    EXPECT_TRUE(advanced().isOpen());
    EXPECT_EQ(window->aoPresetListTable()->currentRow(), 1);
    EXPECT_EQ(window->aoMappingView()->projectionMapping().pointAtIndex(2), (CornerPoint{1.0f, 0.75f}));

    // The file is written a few seconds after the drag and at quit, whichever comes first: once
    // the program has quit it holds both mappings, the moved corner and the selection.
    controller->applicationWillTerminate();
    pugi::xml_document saved;
    ASSERT_TRUE(saved.load_file(mappingFile().c_str())) << mappingFile();
    const pugi::xml_node root = saved.child("mappings");
    std::vector<ProjectionMapping> mappings;
    for (const pugi::xml_node element : root.children("mapping"))
        ASSERT_TRUE(mappings.emplace_back().eatXML(element));
    ASSERT_EQ(mappings.size(), 2u);
    EXPECT_EQ(root.attribute("selectedindex").as_int(-1), 1);
    EXPECT_EQ(mappings[1].pointAtIndex(2), (CornerPoint{1.0f, 0.75f}));
}

TEST_F(AdvancedOutputAppTest, MappingsSurviveARelaunchAndADamagedFileIsKeptAside)
{
    writeMappingFile("<mappings selectedindex=\"0\"><mapping title=\"Half\"");
    launch();
    EXPECT_TRUE(fs::exists(mappingFile() + ".unreadable"));
    ASSERT_EQ(advanced().numberOfMappings(), 1u);
    advanced().renameSelectedMapping("Stage left");
    ProjectionMapping moved = advanced().workingCopy();
    moved.setPoint({-0.25f, 0.5f}, 1);
    advanced().onMappingViewChange(moved);
    advanced().onAddPresetButton();
    advanced().selectTableIndex(0);
    controller->applicationWillTerminate();
    controller.reset();
    TransitionUtils::cleanTransitionUtils();
    EdgeEffectUtils::cleanEdgeEffectUtils();

    launch();
    ASSERT_EQ(advanced().numberOfMappings(), 2u);
    EXPECT_EQ(advanced().selectedMapping().title(), "Stage left");
    EXPECT_EQ(advanced().selectedMapping().pointAtIndex(1), (CornerPoint{-0.25f, 0.5f}));
    std::ifstream aside(mappingFile() + ".unreadable");
    std::stringstream text;
    text << aside.rdbuf();
    EXPECT_EQ(text.str(), "<mappings selectedindex=\"0\"><mapping title=\"Half\"");
}

}  // namespace
}  // namespace prasket
