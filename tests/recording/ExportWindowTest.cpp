// The Export window's choices become the export request, and its pop-ups enable what the choice
// allows; the Exporting window counts passes. Rendered on the test's X server.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include "app/ExportWindows.h"
#include "platform/UserDefaults.h"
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
        defaults->registerDefaults({{"exportDimensionsSelect", std::string("0")},
                                    {"exportPresetSelect", std::string("0")},
                                    {"exportComponentSubType", std::string("1299148630")},       // MooV
                                    {"exportComponentManufacturer", std::string("1634758764")},  // appl
                                    {"exportEnableImageOverlay", std::string("YES")},
                                    {"exportEnableTextOverlay", std::string("YES")},
                                    {"exportEnableQuartzCompositionOverlay", std::string("YES")}});
    }

    void select(QComboBox* box, int tag) { box->setCurrentIndex(box->findData(tag)); }

    std::unique_ptr<platform::UserDefaults> defaults;
};

TEST_F(ExportWindowTest, ChoicesBecomeTheExportRequest)
{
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

    select(window.dimensionsPopUp(), 1280720);
    select(window.presetPopUp(), 8);
    EXPECT_FALSE(window.widthField()->isEnabled());
    EXPECT_FALSE(window.componentPopUp()->isEnabled());
    EXPECT_EQ(defaults->integerForKey("exportPresetSelect"), 8);
    EXPECT_EQ(defaults->integerForKey("exportDimensionsSelect"), 1280720);
    const RecordingExportRequest preset = window.request();
    EXPECT_EQ(preset.width, 1280);
    EXPECT_EQ(preset.settings.passes, 2);
    EXPECT_DOUBLE_EQ(preset.settings.framesPerSecond, 29.97);
    EXPECT_EQ(window.fileExtension(), "mov");

    select(window.presetPopUp(), 0);
    EXPECT_TRUE(window.componentPopUp()->isEnabled());
    window.componentPopUp()->setCurrentIndex(window.componentPopUp()->findText("Movie to MPEG-4"));
    EXPECT_EQ(window.fileExtension(), "mp4");
    EXPECT_EQ(window.request().settings.muxer, "mp4");

    window.show();
    const QString picture = QString::fromStdString((test::TempHome::path() / "export-window.png").string());
    EXPECT_TRUE(window.grab().save(picture));
    if (const char* keep = std::getenv("PRASKET_KEEP_PICTURES"))
        window.grab().save(QString(keep) + "/export-window.png");
}

TEST_F(ExportWindowTest, TheExportingWindowCountsPassesAndCancels)
{
    ExportingWindow exporting;
    exporting.show();
    exporting.frameDone(1, 0.5);
    EXPECT_EQ(exporting.passView()->text(), "1");
    exporting.frameDone(2, 0.1);
    EXPECT_EQ(exporting.passView()->text(), "2");
    EXPECT_TRUE(exporting.pump());
    if (const char* keep = std::getenv("PRASKET_KEEP_PICTURES"))
        exporting.grab().save(QString(keep) + "/exporting.png");
}

}  // namespace
}  // namespace prasket
