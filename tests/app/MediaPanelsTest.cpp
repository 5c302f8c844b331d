// The media bank and the composition parameter panels in the running program: clips, a camera
// and a composition go from the bank onto the decks, the output shows them (read back from the
// screen), a composition's inputs move from its panel and from its parameter controls, the bank
// file survives a quit and a damaged one is kept aside, and thumbnails are made for every kind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/AppController.h"
#include "app/AppSettingsFiles.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/MediaPanels.h"
#include "control/ControlDefinition.h"
#include "control/ControlManager.h"
#include "media/MediaBank.h"
#include "media/VideoCapture.h"
#include "panels/media/ColorWell.h"
#include "panels/media/CompositionParametersView.h"
#include "panels/media/MediaBankPanel.h"
#include "panels/media/MediaBankView.h"
#include "panels/media/RenderParametersView.h"
#include "platform/UserDefaults.h"
#include "support/MediaFixtures.h"
#include "PumpEvents.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"
#include "support/PlatraSimulator.h"
#include "ui/ControlMapHelper.h"
#include "ui/ControllableControls.h"
#include "ui/DropViews.h"
#include "shell/ShellWindows.h"
#include "ui/PanelWindow.h"
#include "ui/OutputWindow.h"

namespace prasket {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The result is false when the limit passes first, so callers have to check it.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s)
{
    return test::pumpUntil(done, limit);
}

// A picture of one colour in 0..1 from the four kinds of input a panel moves.
const char* kParameterComposition = R"(/*{"ISFVSN": "2", "INPUTS": [
    {"NAME": "level", "TYPE": "float", "MIN": 0, "MAX": 1, "DEFAULT": 0},
    {"NAME": "flip", "TYPE": "bool", "DEFAULT": false},
    {"NAME": "tint", "TYPE": "color", "DEFAULT": [1, 1, 1, 1]},
    {"NAME": "centre", "TYPE": "point2D", "DEFAULT": [0, 0]}
]}*/
void main() { gl_FragColor = vec4(level * tint.r, flip ? 1.0 : 0.0, centre.x, 1.0); }
)";

// SetUp does not start the program. Each test calls launch() itself, which lets it put files in
// place beforehand.
class MediaPanelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        AppController::initialize();
        // A generated blue picture stands in for the camera, so no device is needed. The setting
        // is static and is put back in TearDown.
        VideoCapture::setDefaultInput({"lavfi", "color=c=0x0000ff:s=64x48:r=30,realtime", {}});
    }
    void launch()
    {
        test::PlatraSimulator::useLinkEnvironment();
        controller = std::make_unique<AppController>();
        controller->awakeFromNib();
        ASSERT_TRUE(controller->applicationDidFinishLaunching());
        panels = controller->mediaPanels();
        ASSERT_TRUE(panels);
    }
    void TearDown() override
    {
        // A test that quits the program itself leaves controller null, so it is not terminated a
        // second time here.
        if (controller) controller->applicationWillTerminate();
        controller.reset();
        VideoCapture::setDefaultInput({"video4linux2", "/dev/video0", {}});
    }

    void dropOnBank(const fs::path& file, int slot)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
        MediaBankView& view = *panels->mediaBankView();
        // performDrop is given no position: the slot comes from the drag update before it, which
        // points at the middle of the slot's rectangle.
        view.dragUpdated(&data, view.mediaRect(slot).center());
        ASSERT_TRUE(view.performDrop(&data));
    }
    // Loads a bank slot onto deck A (deck B on air while it loads), then puts deck A on air.
    void loadOnDeck(int slot, unsigned deck)
    {
        DeckManager& decks = *controller->deckManager();
        // A bank load goes to the deck that is off air. For deck 1 the mix is 0.0 while it loads
        // and 1.0 afterwards; for deck 0 it is the other way round.
        decks.setMix(deck == 0 ? 1.0 : 0.0);
        panels->loadMediaBankSlot(slot);
        // The slot's tool tip is its media path, which the deck must report once it has loaded.
        const std::string path = panels->mediaBankView()->toolTipFor(slot).toStdString();
        ASSERT_TRUE(pumpUntil([&] { return decks.deck(deck)->mediaPath() == path && decks.deck(deck)->mediaSource(); }))
            << "deck " << deck << " did not load " << path;
        decks.setMix(deck == 0 ? 0.0 : 1.0);
    }
    // The middle of the output picture as the screen shows it.
    QRgb outputCentre()
    {
        QWindow& surface = *controller->outputWindow()->outputMixSurface();
        // The picture is cut out of the whole screen, so a window lying over the output would be
        // read instead.
        controller->outputWindow()->raise();
        const QPoint origin = surface.mapToGlobal(QPoint(0, 0));
        const QImage shown = QGuiApplication::primaryScreen()
                                 ->grabWindow(0, origin.x(), origin.y(), surface.width(), surface.height())
                                 .toImage();
        if (shown.isNull()) return 0;
        // The middle comes from the image's own size, which on a scaled screen can be larger than
        // the surface's.
        return shown.pixel(shown.width() / 2, shown.height() / 2);
    }
    // Waits until the output's centre is near the colour (each channel within 40).
    ::testing::AssertionResult outputShows(QColor expected)
    {
        // Kept outside the wait so that a failure can name the last colour seen.
        QRgb seen = 0;
        const bool shown = pumpUntil(
            [&] {
                seen = outputCentre();
                // The tolerance is narrow enough to tell the steps of a test apart: 64 accepts 25
                // to 103, so a red of 128 left from the step before does not pass.
                return std::abs(qRed(seen) - expected.red()) < 40 && std::abs(qGreen(seen) - expected.green()) < 40 &&
                       std::abs(qBlue(seen) - expected.blue()) < 40;
            },
            20s);
        if (shown) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the output shows " << QColor(seen).name().toStdString() << ", not " << expected.name().toStdString();
    }
    // Changes a control as a source other than the panel would. The value is written and the
    // definition touched under one lock. It needs a launched program, whose control manager it
    // uses.
    static void moveFromOutside(ControlEnum control, double value)
    {
        ControlManager* manager = ControlMapHelperManager::sharedControlMapHelperManager().controlManager();
        manager->lockControlDefinitions();
        ControlDefinition* definition = manager->controlDefinition(control);
        setControlDefinitionValue(definition, value);
        touchControlDefinition(definition);
        manager->unlockControlDefinitions();
    }

    std::unique_ptr<AppController> controller;
    // Borrowed from the controller in launch(), so not to be used after controller.reset().
    MediaPanels* panels = nullptr;
};

TEST_F(MediaPanelsTest, ClipsAndTheCameraGoFromTheBankOntoTheDecksAndTheBankOutlivesAQuit)
{
    // A bank file that cannot be read is kept aside, not overwritten at quit.
    const fs::path bankFile = AppSettingsFiles::pathForMediaBank();
    // The tag is never closed, so parsing fails. This has to happen before launch(), which reads
    // the bank.
    std::ofstream(bankFile) << "<mediabank><mediaitem";
    launch();
    EXPECT_TRUE(fs::exists(bankFile.string() + ".unreadable"));

    const fs::path red = test::mediaFixture(
        "bank-red.mov", {"-f", "lavfi", "-i", "color=c=red:s=64x48:r=25:d=20", "-c:v", "mjpeg", "-q:v", "2"});
    dropOnBank(red, 0);
    // Slot 0 is taken by the clip, so the camera lands in slot 1.
    panels->mediaBankView()->onAddLiveInput(MediaBankView::cameraPath());  // the first empty slot
    EXPECT_EQ(panels->mediaBankView()->toolTipFor(1).toStdString(), MediaBankView::cameraPath());

    loadOnDeck(0, 0);
    EXPECT_TRUE(outputShows(Qt::red));
    loadOnDeck(1, 1);
    EXPECT_TRUE(outputShows(Qt::blue)) << "the camera on deck B";

    // With the crossfader in the middle, a bank load goes nowhere.
    controller->deckManager()->setMix(0.5);
    // Only deck B could show a wrong load, since deck A already holds the clip of slot 0.
    panels->loadMediaBankSlot(0);
    EXPECT_EQ(controller->deckManager()->deck(1)->mediaPath(), std::string(MediaBankView::cameraPath()));

    // Quitting writes the bank, which is then read back by a MediaBank of its own.
    controller->applicationWillTerminate();
    controller.reset();
    MediaBank saved;
    ASSERT_TRUE(saved.loadBankFromPath(bankFile.string()));
    ASSERT_TRUE(saved.itemAtIndex(0) && saved.itemAtIndex(1));
    EXPECT_EQ(saved.itemAtIndex(0)->path(), red.string());
    EXPECT_EQ(saved.itemAtIndex(1)->path(), MediaBankView::cameraPath());
}

TEST_F(MediaPanelsTest, ACompositionsInputsMoveFromItsPanelAndFromItsControls)
{
    launch();
    const fs::path composition = test::TempHome::path() / "Parameters.fs";
    std::ofstream(composition) << kParameterComposition;
    dropOnBank(composition, 3);
    loadOnDeck(3, 0);
    RenderParametersView& stack = *panels->parametersView(0);
    // The panel appears only after a later frame and poll, so it is waited for.
    ASSERT_TRUE(pumpUntil([&] { return stack.boxCount() == 1; })) << "no panel for the composition";
    // With the defaults, red is level 0 times tint 1, flip is off and centre.x is 0, which gives
    // black.
    ASSERT_TRUE(outputShows(Qt::black));
    EXPECT_EQ(stack.box(0)->title(), "Parameters");
    auto* panel = stack.box(0)->findChild<CompositionParametersView*>();
    ASSERT_TRUE(panel);
    auto* slider = static_cast<ControllableSlider*>(panel->controlForInput("level"));

    // Level 1 times tint 1 gives full red, while green and blue stay 0.
    slider->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_TRUE(outputShows(QColor(255, 0, 0))) << "float from the panel";
    moveFromOutside(1182, 1.0);  // PAB1: the first button
    EXPECT_TRUE(outputShows(QColor(255, 255, 0))) << "bool from its control";
    const auto point = panel->controlForInput("centre")->findChildren<QLineEdit*>();
    // The first field is x, the only part of the point the shader uses. Setting the text does not
    // emit editingFinished, so the signal is sent by hand.
    point[0]->setText("1");
    emit point[0]->editingFinished();
    EXPECT_TRUE(outputShows(QColor(255, 255, 255))) << "point from the panel";
    // Only the tint's red counts: 1 times 128/255 gives 128. Green and blue still come from flip
    // and centre.
    static_cast<ColorWell*>(panel->controlForInput("tint"))->takeColor(QColor(128, 255, 255));
    EXPECT_TRUE(outputShows(QColor(128, 255, 255))) << "colour from the panel";
    // Half the level halves the red again, from 128 to 64.
    moveFromOutside(1278, 0.5);  // PAS1: the first slider
    EXPECT_TRUE(outputShows(QColor(64, 255, 255))) << "float from its control";
    // The slider counts in whole steps, and 0.5 is step 500. It moves later than the control,
    // hence the wait.
    EXPECT_TRUE(pumpUntil([&] { return slider->value() == 500; })) << "the panel follows the control";
    // Pictures are kept only when the variable names a folder, which must already exist because
    // save() does not create it.
    if (const char* keep = std::getenv("PRASKET_KEEP_PICTURES")) {
        controller->shellWindows()->parametersPanel(0)->grab().save(QString(keep) + "/parameters-deck-a.png");
        controller->shellWindows()->mediaWindow()->grab().save(QString(keep) + "/media-window.png");
    }

    // Ejecting the composition takes its panel away.
    controller->deckManager()->deck(0)->ejectMedia();
    // The box goes at a later poll, not within ejectMedia().
    EXPECT_TRUE(pumpUntil([&] { return stack.boxCount() == 0; }));
}

TEST_F(MediaPanelsTest, ThumbnailsAreMadeForClipsPicturesAndCompositions)
{
    launch();
    const fs::path clip = test::mediaFixture(
        "bank-bars.mov", {"-f", "lavfi", "-i", "smptebars=s=160x120:r=25:d=3", "-c:v", "mjpeg", "-q:v", "2"});
    const fs::path picture =
        test::mediaFixture("bank-picture.png", {"-f", "lavfi", "-i", "testsrc=s=200x100:d=1", "-frames:v", "1"});
    const fs::path composition = test::TempHome::path() / "Rings.fs";
    std::ofstream(composition) << R"(/*{"ISFVSN": "2"}*/
void main() {
    vec2 p = isf_FragNormCoord - 0.5;
    float ring = 0.5 + 0.5 * sin(length(p) * 60.0);
    gl_FragColor = vec4(ring, 0.3, 1.0 - ring, 1.0);
}
)";
    const std::vector<fs::path> files{clip, picture, composition};
    for (size_t i = 0; i < files.size(); ++i)
        dropOnBank(files[i], int(i));
    // The files are read right after this call with no wait, so it must return only when the
    // thumbnails are written.
    panels->mediaBankView()->onGenerateAllThumbnails();
    for (const fs::path& file : files) {
        const QImage thumbnail(MediaSourceView::thumbnailPathForPath(file.string()));
        // Sources of 160x120 and 200x100 and the composition all give 128x96. A missing file would
        // load as an empty image and fail here too.
        EXPECT_EQ(thumbnail.size(), QSize(128, 96)) << file;
        if (const char* keep = std::getenv("PRASKET_KEEP_PICTURES"))
            thumbnail.save(QString(keep) + "/thumbnail-" + QString::fromStdString(file.stem().string()) + ".png");
    }
    if (const char* keep = std::getenv("PRASKET_KEEP_PICTURES")) {
        panels->mediaBankPanel()->grab().save(QString(keep) + "/media-bank-panel.png");
    }
}

}  // namespace
}  // namespace prasket
