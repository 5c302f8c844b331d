// The Export window's choices become the export request, and its pop-ups enable what the choice
// allows; the Exporting window counts passes. Rendered on the test's X server.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QPixmap>
#include <QScreen>
#include <QSpinBox>
#include <QWindow>

#include <cmath>

#include "StubMediaChannels.h"
#include "app/ExportWindows.h"
#include "platform/RootGLContext.h"
#include "platform/UserDefaults.h"
#include "recording/FramePacking.h"
#include "recording/OutputDataReader.h"
#include "render/OpenGLInfo.h"
#include "render/OpenGLRenderer.h"
#include "support/DeckRecording.h"
#include "ui/PreviewView.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"

namespace prasket {
namespace {

class ExportWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        defaults = std::make_unique<platform::UserDefaults>((test::TempHome::path() / "prefs.conf").string());
        // The values are registered as strings and read back as numbers. A format code holds its
        // four characters from the highest byte down: 'M', 'o', 'o', 'V' are 0x4D, 0x6F, 0x6F,
        // 0x56, which make 0x4D6F6F56, or 1299148630.
        defaults->registerDefaults({{"exportDimensionsSelect", std::string("0")},
                                    {"exportPresetSelect", std::string("0")},
                                    {"exportComponentSubType", std::string("1299148630")},       // MooV
                                    {"exportComponentManufacturer", std::string("1634758764")},  // appl
                                    {"exportEnableImageOverlay", std::string("YES")},
                                    {"exportEnableTextOverlay", std::string("YES")},
                                    {"exportEnableQuartzCompositionOverlay", std::string("YES")}});
    }

    // Picks the entry by the tag stored with it, so the window reacts as to a user's choice. An
    // unknown tag gives index -1, which clears the selection instead of failing here, so a wrong
    // tag shows up only in later checks.
    void select(QComboBox* box, int tag) { box->setCurrentIndex(box->findData(tag)); }

    std::unique_ptr<platform::UserDefaults> defaults;
};

TEST_F(ExportWindowTest, ChoicesBecomeTheExportRequest)
{
    // The end time of 125.0 seconds, the size and scaling method 2 must all come out again in
    // request(). The width of 641 is 4 × 160 + 1 and becomes 640, while 360 stays as it is.
    ExportWindow window(*defaults, 125.0, 641, 360, 2);
    EXPECT_EQ(window.startTimeDisplay()->text(), "Start: 00:00:00");
    EXPECT_EQ(window.componentPopUp()->currentText(), "Movie to QuickTime Movie");
    EXPECT_EQ(window.widthField()->value(), 640);  // widths are multiples of 4

    RecordingExportRequest custom = window.request();
    EXPECT_EQ(custom.width, 640);
    EXPECT_EQ(custom.height, 360);
    EXPECT_EQ(custom.scalingMethod, 2);
    EXPECT_DOUBLE_EQ(*custom.endTime, 125.0);
    EXPECT_EQ(custom.settings.passes, 1);
    EXPECT_TRUE(custom.enableImageOverlay && custom.enableTextOverlay && custom.enableCompositionOverlay);
    // The overlay switches are the user's settings, read when the export starts.
    defaults->setBool(false, "exportEnableTextOverlay");
    defaults->setBool(false, "exportEnableQuartzCompositionOverlay");
    custom = window.request();
    EXPECT_TRUE(custom.enableImageOverlay);
    EXPECT_FALSE(custom.enableTextOverlay);
    EXPECT_FALSE(custom.enableCompositionOverlay);

    // The request further down turns the tag 1280720 into a width of 1280. Both pop-ups are set
    // before the checks, so these do not show which of the two choices disables the width field.
    select(window.dimensionsPopUp(), 1280720);
    select(window.presetPopUp(), 8);
    EXPECT_FALSE(window.widthField()->isEnabled());
    EXPECT_FALSE(window.componentPopUp()->isEnabled());
    EXPECT_FALSE(window.optionsButton()->isEnabled());  // a preset brings its own settings
    // Preset and dimensions are in the defaults as soon as they are chosen, before a request is
    // made.
    EXPECT_EQ(defaults->integerForKey("exportPresetSelect"), 8);
    EXPECT_EQ(defaults->integerForKey("exportDimensionsSelect"), 1280720);
    const RecordingExportRequest preset = window.request();
    EXPECT_EQ(preset.width, 1280);
    // Two passes and 29.97 come from preset 8; the custom request above had one pass.
    EXPECT_EQ(preset.settings.passes, 2);
    EXPECT_DOUBLE_EQ(preset.settings.framesPerSecond, 29.97);
    EXPECT_EQ(window.fileExtension(), "mov");

    window.rememberComponent();  // a preset's export leaves the saved format alone
    EXPECT_EQ(defaults->integerForKey("exportComponentSubType"), 1299148630);

    // Tag 0 is Custom again, which gives the format and its options back to the user.
    select(window.presetPopUp(), 0);
    EXPECT_TRUE(window.componentPopUp()->isEnabled());
    EXPECT_TRUE(window.optionsButton()->isEnabled());
    // The format is looked up by its title. File extension and muxer must both follow it, or the
    // file's name would not fit its content.
    window.componentPopUp()->setCurrentIndex(window.componentPopUp()->findText("Movie to MPEG-4"));
    EXPECT_EQ(window.fileExtension(), "mp4");
    EXPECT_EQ(window.request().settings.muxer, "mp4");
    // The format of a custom export is the next export window's choice.
    window.rememberComponent();
    // Turns the stored number back into its four characters, the reverse of the codes registered
    // in SetUp().
    EXPECT_EQ(fourCharText(uint32_t(defaults->integerForKey("exportComponentSubType"))), "mpg4");
    // The temporary window lives until the end of this statement, long enough for its pop-up to be
    // read.
    EXPECT_EQ(ExportWindow(*defaults, 1.0, 64, 48, 0).componentPopUp()->currentText(), "Movie to MPEG-4");

    window.show();
    const QString picture = QString::fromStdString((test::TempHome::path() / "export-window.png").string());
    // Saving an empty pixmap fails, so this also proves that the window could be drawn.
    EXPECT_TRUE(window.grab().save(picture));
    // The variable names an existing directory in which to keep the pictures for viewing. The
    // result is not checked, so a failed save does not fail the test.
    if (const char* keep = std::getenv("PRASKET_KEEP_PICTURES"))
        window.grab().save(QString(keep) + "/export-window.png");
}

TEST_F(ExportWindowTest, TheExportingWindowCountsPassesAndCancels)
{
    ExportingWindow exporting;
    exporting.show();
    // The second argument falls from 0.5 to 0.1 while the pass goes from 1 to 2; the label must
    // follow the pass number alone.
    exporting.frameDone(1, 0.5);
    EXPECT_EQ(exporting.passView()->text(), "1");
    exporting.frameDone(2, 0.1);
    EXPECT_EQ(exporting.passView()->text(), "2");
    EXPECT_TRUE(exporting.pump());
    if (const char* keep = std::getenv("PRASKET_KEEP_PICTURES"))
        exporting.grab().save(QString(keep) + "/exporting.png");
}

// The Exporting window's preview shows the picture the export renders, through the preview's own
// context sharing the export's: deck A's picture (red below, green above), upright and unpacked.
TEST_F(ExportWindowTest, TheExportingWindowPreviewsTheExportedPicture)
{
    // The order of the setup matters: the context needs a created surface before it can be made
    // current, and OpenGL calls need a current context, so InitOpenGLInfo() and the renderer come
    // last.
    auto root = std::make_shared<platform::RootGLContext>();
    ASSERT_TRUE(root->isValid());
    QWindow output;
    // Surface type and format have to be set before create(), which makes the native window from
    // them. The format is the root context's own, so that the context can draw to this window.
    output.setSurfaceType(QSurface::OpenGLSurface);
    output.setFormat(platform::RootGLContext::defaultFormat());
    output.resize(64, 48);
    output.create();
    root->setOutputSurface(&output);
    ASSERT_TRUE(root->makeCurrent());
    InitOpenGLInfo();
    auto renderer = std::make_unique<OpenGLRenderer>();

    const std::string recording = (test::TempHome::path() / "deck.PrasketPerformance").string();
    test::writeDeckRecording(recording, "clip.stub", 1.0, 64, 48);
    OutputDataReader reader;
    // readFile() returns an optional error, so nullopt means the recording was read.
    ASSERT_EQ(reader.readFile(recording), std::nullopt);
    const Rect exportRect{0, 0, 64, 48};
    // The second rectangle is the packed output's size, which the filter derives from the
    // picture's. The preview must nevertheless show the picture before packing.
    auto manager = OfflineRenderManager::create(root, exportRect, RGBATo2yuvFilter::outputRectForInputRect(exportRect));
    ASSERT_NE(manager, nullptr);
    test::StubChannels decks(2), sampler(8);
    decks.source->framesPrepared = 1;
    decks.source->showsPicture = true;
    // The manager gets plain pointers here, so the reader, the channels and the renderer have to
    // outlive its use of them.
    manager->setDataReader(&reader);
    manager->setDecks(&decks);
    manager->setSampler(&sampler);
    manager->setOpenGLRenderer(renderer.get());

    ExportingWindow exporting;
    exporting.setPictureSize(64, 48);
    // In the screen's bottom-right corner, away from the windows other test programs open on the
    // shared server, as the picture is read from the screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    exporting.move(screen.right() - 420, screen.bottom() - 480);
    exporting.show();
    // The window handle is null until the native window exists, and before the window is exposed
    // there is nothing of it on the screen to read.
    ASSERT_TRUE(test::waitForEvents([&] { return exporting.windowHandle() && exporting.windowHandle()->isExposed(); }));
    PreviewView* view = exporting.preview();
    // The 64 by 48 picture is enlarged five times, to 320 by 240, keeping its shape.
    EXPECT_EQ(view->size(), QSize(320, 240));
    // The preview draws in a context of its own that shares objects with the root context, which
    // lets it use the export's textures. The size comes through a callback, so it can be asked for
    // anew.
    manager->setPreview(view->openGLContext(root->context(), nullptr), [view] {
        return Size{double(view->previewPixelSize().width()), double(view->previewPixelSize().height())};
    });
    manager->startWorking();

    // The packed format takes two bytes per pixel: 64 × 2 × 48 = 6144 bytes.
    std::vector<uint8_t> frame(64 * 2 * 48);
    QImage shown;
    double time = 0.0;
    const bool drawn = test::waitForEvents([&] {
        // The time runs 0.3, 0.6, 0.9, then 1.2 wraps to 0.2, so it moves on every round but stays
        // inside the recording of 1.0 second.
        time = std::fmod(time + 0.3, 1.0);  // a quarter second apart in the recording's clock too
        manager->renderForTime(time, frame.data());
        // Raised in every round, since another window on top would be read from the screen instead
        // of the preview.
        exporting.raise();
        const QPoint origin = view->mapToGlobal(QPoint(0, 0));
        // Window 0 stands for the whole screen, so the area is given in global coordinates, taken
        // from the view's origin.
        shown = QGuiApplication::primaryScreen()
                    ->grabWindow(0, origin.x(), origin.y(), view->width(), view->height())
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
        // The point (160, 60) is the middle of the upper half of the 320 by 240 view, and (160,
        // 180) below is the middle of the lower half. The limits of 200 and 40 allow for small
        // colour deviations.
        return qGreen(shown.pixel(160, 60)) > 200 && qRed(shown.pixel(160, 60)) < 40;
    });
    // Stopping and saving the picture come before the assertion, which leaves the test at once
    // when it fails; the picture is then still there to look at.
    manager->stopWorking();
    if (const char* keep = std::getenv("PRASKET_KEEP_PICTURES")) {
        // Unlike geometry(), frameGeometry() includes the window manager's border and title bar.
        const QRect frameOnScreen = exporting.frameGeometry();
        QGuiApplication::primaryScreen()
            ->grabWindow(0, frameOnScreen.x(), frameOnScreen.y(), frameOnScreen.width(), frameOnScreen.height())
            .save(QString(keep) + "/exporting-preview.png");
    }
    ASSERT_TRUE(drawn) << "top of the picture: " << std::hex << shown.pixel(160, 60);
    EXPECT_GT(qRed(shown.pixel(160, 180)), 200) << "bottom of the picture";
    EXPECT_LT(qGreen(shown.pixel(160, 180)), 40);

    // The manager goes first, while the objects it points to still exist. The renderer then needs
    // the root context current to release its OpenGL objects. Last, the context lets go of the
    // output window, which is destroyed before the context when the function ends.
    manager.reset();
    root->makeCurrent();
    renderer.reset();
    root->doneCurrent();
    root->setOutputSurface(nullptr);
}

}  // namespace
}  // namespace prasket
