// Draws the media bank panel and a composition parameter panel into one PNG, in each theme and in
// the states a performer sees (thumbnails made from the given media files, a file without a
// thumbnail, a live camera, a selected slot, mapping mode):
//   ui-gallery-media out.png clip picture composition.fs
// It works in a temporary home folder (thumbnails are written there) on the offscreen platform.
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "composition/CompositionSource.h"
#include "composition/IsfDocument.h"
#include "control/ControlKeyUtils.h"
#include "media/DVInputSource.h"
#include "media/DVScratchSource.h"
#include "media/ImageSource.h"
#include "media/ImageUtils.h"
#include "media/MediaBank.h"
#include "media/MediaSource.h"
#include "media/PixelBufferAllocator.h"
#include "media/VideoSource.h"
#include "panels/media/CompositionParametersView.h"
#include "panels/media/MediaBankPanel.h"
#include "platform/RootGLContext.h"
#include "ui/ColorManager.h"
#include "ui/ControlMapHelper.h"
#include "ui/DropViews.h"
#include "ui/UIPrasket12Theme.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIRetroLightTheme.h"
#include "ui/UIThemeManager.h"

using namespace prasket;

namespace {

// Renders live widgets onto one tall sheet and saves the part that was filled. The main function
// prepares the environment, the application, the source types and the preview hooks in that order,
// fills a bank, then draws one panel repeatedly, changing the theme, drag state or mapping mode
// between pictures. The caption and drawWidget helpers share a running y that each moves down past
// what it drew, so the order of calls is the layout. The shader text here declares inputs of
// several types, which the parameter panel is then built from.
const char* kEveryKind = R"(/*{"ISFVSN": "2", "INPUTS": [
    {"NAME": "level", "TYPE": "float", "MIN": 0, "MAX": 2, "DEFAULT": 0.5, "LABEL": "Level"},
    {"NAME": "speed", "TYPE": "float", "DEFAULT": 3},
    {"NAME": "flip", "TYPE": "bool", "DEFAULT": true},
    {"NAME": "tint", "TYPE": "color", "DEFAULT": [1, 0.5, 0, 1]},
    {"NAME": "centre", "TYPE": "point2D", "DEFAULT": [0.25, 0.75]},
    {"NAME": "count", "TYPE": "long", "MIN": 0, "MAX": 9, "DEFAULT": 3},
    {"NAME": "picture", "TYPE": "image"}
]}*/
void main() { gl_FragColor = vec4(level); }
)";

constexpr int kMargin = 12;

// Puts the text's baseline 12 pixels below y, then moves y down by 16: starting at y = 12, the
// text sits on 24 and the next widget begins at 28.
void caption(QPainter& painter, int& y, const QString& text, const QColor& ink)
{
    painter.setPen(ink);
    painter.drawText(kMargin, y + 12, text);
    y += 16;
}

// DrawChildren alone leaves out the widget's window background, so the sheet's grey shows wherever
// the widget itself paints nothing. A panel 52 high drawn at y = 28 moves y to 90, which includes
// the gap of 10.
void drawWidget(QPainter& painter, int& y, QWidget& widget)
{
    widget.render(&painter, QPoint(kMargin, y), QRegion(), QWidget::DrawChildren);
    y += widget.height() + 10;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: ui-gallery-media out.png [media files...]\n");
        return 2;
    }
    // Declared before the application, so the folder outlives it and is deleted as main returns.
    // The variables below must be set before other code looks up the home folder.
    QTemporaryDir home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit().constData(), 1);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt needs attributes such as context sharing to be set before the application object exists,
    // so this has to stay above the next line.
    platform::RootGLContext::setApplicationAttributes();
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    VideoSource::load();
    CompositionSource::load();
    DVInputSource::load();
    ImageSource::load();
    DVScratchSource::load();
    platform::RootGLContext previewContext;
    CompositionSource::setPreviewContext(previewContext.isValid() ? &previewContext : nullptr);
    // A file without a preview gives a null buffer, which is turned into an empty QImage instead
    // of being dereferenced.
    MediaSourceView::setPreviewImageProvider([](const std::string& path) {
        const std::shared_ptr<PixelBuffer> picture = MediaSource::previewImageForFile(path);
        return picture ? ImageUtils::imageOfPixelBuffer(*picture) : QImage();
    });

    MediaBank bank;
    for (int i = 2; i < argc; ++i)
        bank.addMediaPath(argv[i]);
    bank.insertMediaPath(MediaBankView::cameraPath(), 6);
    bank.insertMediaPath(MediaBankView::scratchCameraPath(), 7);
    MediaBankPanel panel;
    panel.resize(962, 52);
    panel.setBank(&bank);
    // Has to run before the path for slot 9 is inserted below, or that slot would take part in
    // this pass too.
    panel.mediaBankView()->onGenerateAllThumbnails();
    // Slots count from 0 but the control keys from 1, so slot 0 gets Load1.
    for (int slot = 0; slot < MediaBankView::kSlotCount; ++slot)
        panel.mediaBankView()->setControlKey("Load" + std::to_string(slot + 1), slot);
    // One slot without a thumbnail: the file's icon stands in.
    if (argc > 2) bank.insertMediaPath(argv[2] + std::string(".copy.mov"), 9);

    IsfReadResult read = parseIsf(kEveryKind);
    QGroupBox box("Every Kind");
    auto* parameters =
        new CompositionParametersView(read.document->inputs, {}, *ControlKeyUtils::parameterButtonKeys(0),
                                      *ControlKeyUtils::parameterSliderKeys(0), &box);
    parameters->move(10, 20);
    // The parameters sit at (10, 20), so adding 20 by 30 leaves 10 pixels free at the right and at
    // the bottom.
    box.resize(parameters->minimumSize() + QSize(20, 30));

    const std::vector<std::pair<const char*, std::shared_ptr<UITheme>>> themes = {
        {"dark", std::make_shared<UIRetroDarkTheme>()},
        {"light", std::make_shared<UIRetroLightTheme>()},
        {"flat", std::make_shared<UIPrasket12Theme>()}};
    // The height is only an upper bound, as the unused part is cut off before saving. Across, the
    // margin of 12 and the panel's 962 pixels end at 974, inside the 1000.
    QImage sheet(1000, 1200, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(40, 40, 40));  // about the media window's own background
    QPainter painter(&sheet);
    int y = kMargin;
    for (const auto& [name, theme] : themes) {
        UIThemeManager::defaultThemeManager().setTheme(theme);
        const QColor ink = Qt::white;
        caption(painter, y, QString("%1 theme: the media bank (clip, picture, composition, cameras)").arg(name), ink);
        drawWidget(painter, y, panel);
    }
    caption(painter, y, "slot 1 selected (pressed, dragged over or under its menu)", Qt::white);
    // Imitates a drag without an event, using just a point in the middle of rectangle 1. The
    // dragExited call after the drawing ends that state before the next picture. The theme is
    // still the last one set by the loop.
    panel.mediaBankView()->dragUpdated(nullptr, panel.mediaBankView()->mediaRect(1).center());
    drawWidget(painter, y, panel);
    panel.mediaBankView()->dragExited();
    caption(painter, y, "mapping mode: every slot is a Load control", Qt::white);
    ControlMapHelperManager::setControlMappingEnabled(true);
    drawWidget(painter, y, panel);
    caption(painter, y, "a composition's parameter panel, in mapping mode and out of it", Qt::white);
    // Keeps the top of the first box so that y can return to it and the second picture lands
    // beside the first, not below it.
    const int top = y;
    drawWidget(painter, y, box);
    ControlMapHelperManager::setControlMappingEnabled(false);
    y = top;
    // Uses the default render flags, so unlike drawWidget this also paints the widget's window
    // background.
    box.render(&painter, QPoint(kMargin + box.width() + 20, y));
    y += box.height() + kMargin;
    painter.end();

    const QImage cropped = sheet.copy(0, 0, sheet.width(), y);
    const bool written = cropped.save(QString::fromLocal8Bit(argv[1]));
    std::printf("ui-gallery-media: %s %s\n", written ? "wrote" : "could not write", argv[1]);
    // The hooks are cleared while previewContext still exists. It is a local of main, and the
    // registered pointer would otherwise outlive it.
    MediaSourceView::setPreviewImageProvider({});
    CompositionSource::setPreviewContext(nullptr);
    UIThemeManager::cleanUpDefaultThemeManager();
    ControlMapHelperManager::cleanUpSharedControlMapHelperManager();
    return written ? 0 : 1;
}
