// The overlays window in each interface theme, one PNG per theme:
//   ui-gallery-overlays out.png   (writes out-dark.png, out-light.png, out-flat.png)
// The window is made as the program makes it, from the registered preferences, with a text typed,
// the image and composition wells filled and a knob's read-out showing its value.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStyleFactory>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/RegisterUserDefaults.h"
#include "overlays/OverlayStateModel.h"
#include "panels/overlays/ImageSourceView.h"
#include "panels/overlays/NSOverlaysWindowController.h"
#include "platform/UserDefaults.h"
#include "ui/ControlMapHelper.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomKnob.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/PanelWindow.h"
#include "ui/TitledValueReporter.h"
#include "ui/UIPrasket12Theme.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIRetroLightTheme.h"
#include "ui/UIThemeManager.h"

namespace prasket {
namespace {

// Poses the overlays window once per theme and saves it on a coloured background. Each call sets
// the theme, starts from an empty settings file, registers the defaults and overrides two of them,
// and only then builds the window, which takes the model and the settings by reference. Controls
// are adjusted afterwards, and the panel is painted with a border of 16 pixels. The main function
// runs the themes in turn and cleans up the shared theme and mapping managers at the end.
bool writeOverlaysWindow(const std::string& output, const std::shared_ptr<UITheme>& theme, const QColor& desk)
{
    UIThemeManager::defaultThemeManager().setTheme(theme);
    const QString settings = QDir::temp().filePath("ui-gallery-overlays.conf");
    // Values left in this file by an earlier run would take precedence over the registered
    // defaults, so it is deleted before the settings are opened.
    QFile::remove(settings);
    platform::UserDefaults defaults(settings.toStdString());
    registerApplicationDefaults(defaults);
    defaults.setString("PRASKET", "textOverlayText");
    defaults.setBool(true, "textOverlayEnabled");
    OverlayStateModel model;
    NSOverlaysWindowController window(model, defaults,
                                      {{"None", 0}, {"Blur", 1}, {"Desaturate", 2}, {"Invert", 3}, {"Reflect", 4}});
    // The device and quality menus are filled by hand with one entry each, so their content
    // doesn't depend on the hardware at hand.
    window.videoInputDeviceSelect()->addItem("Default", -1);
    window.videoInputQualitySelect()->addItem("High", 0);
    window.imageOpacitySlider()->setDoubleValue(0.75);
    // The slider may have no reporter, hence the test. Latching keeps the value on display until
    // the panel is painted.
    if (const auto& reporter = window.imageOpacitySlider()->valueReporter()) reporter->setLatchValue(true);
    // Selects by tag and not by position; tag 1 is Blur in the list given to the constructor. The
    // doAction call then triggers the menu's action for that choice.
    window.imageFXSelect()->selectItemWithTag(1);
    window.imageFXSelect()->doAction();

    HUDWindowHorizontal& panel = *window.window();
    // The extra 32 pixels are the 16 on each side that the render offset below assumes; change
    // both together.
    QImage image(panel.width() + 32, panel.height() + 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(desk);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    panel.render(&painter, QPoint(16, 16), QRegion(), QWidget::DrawChildren);
    painter.end();
    QFile::remove(settings);
    if (!image.save(QString::fromStdString(output))) {
        std::fprintf(stderr, "ui-gallery-overlays: could not write %s\n", output.c_str());
        return false;
    }
    std::printf("ui-gallery-overlays: wrote %s (%d x %d)\n", output.c_str(), image.width(), image.height());
    return true;
}

}  // namespace
}  // namespace prasket

int main(int argc, char** argv)
{
    using namespace prasket;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    const QString output = QString::fromStdString(argc > 1 ? argv[1] : "ui-gallery-overlays.png");
    const auto named = [&](const char* suffix) { return QString(output).replace(".png", suffix).toStdString(); };
    // Each theme adds its own suffix, so out.png itself isn't written. A sheet that can't be saved
    // ends the chain and makes the exit code 1.
    const bool written =
        writeOverlaysWindow(named("-dark.png"), std::make_shared<UIRetroDarkTheme>(), QColor(70, 80, 90)) &&
        writeOverlaysWindow(named("-light.png"), std::make_shared<UIRetroLightTheme>(), QColor(70, 80, 90)) &&
        writeOverlaysWindow(named("-flat.png"), std::make_shared<UIPrasket12Theme>(), QColor(70, 80, 90));
    UIThemeManager::cleanUpDefaultThemeManager();
    ControlMapHelperManager::cleanUpSharedControlMapHelperManager();
    return written ? 0 : 1;
}
