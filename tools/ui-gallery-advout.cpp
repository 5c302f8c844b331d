// Draws the "Advanced Output" editor window in the dark and the light theme into one PNG, so that
// anyone can look at it without running the program:
//   ui-gallery-advout [out.png]     (default: ui-gallery-advout.png; needs an X display for GL)
// Each theme shows the window with a keystone mapping selected, the output picture (four
// coloured quarters) warped onto its corners, and the same window with a twisted mapping, which
// shows red instead of the picture. The corner editor's preview is drawn by the program's own
// drawing code into an off-screen framebuffer and laid where the editor's GL surface would be.
#include <epoxy/gl.h>  // before any Qt GL header

#include <QApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "GallerySheet.h"
#include "advout/AdvancedOutputController.h"
#include "advout/MappingDrawing.h"
#include "advout/MappingGeometry.h"
#include "panels/advout/AdvancedOutputWindow.h"
#include "panels/advout/ProjectionMappingView.h"
#include "platform/RootGLContext.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIRetroLightTheme.h"
#include "ui/UIThemeManager.h"

using namespace prasket;

namespace {

constexpr int kMargin = 16;
constexpr int kCaption = 18;

// The output picture: four quarters, red bottom-left, green bottom-right, blue top-right, white
// top-left (rows bottom first, as GL keeps them).
GLuint quartersTexture()
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool top = y >= 24, right = x >= 32;
            const uint8_t r = (!top && !right) || (top && !right) ? 255 : 0;
            const uint8_t g = (!top && right) || (top && !right) ? 255 : 0;
            const uint8_t b = (top) ? 255 : 0;
            pixels.insert(pixels.end(), {r, g, b, 255});
        }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, 64, 48, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return texture;
}

// What the editor's preview shows for `mapping` in a view of `size`, drawn off-screen.
QImage editorPreview(const ProjectionMapping& mapping, QSize size, GLuint picture)
{
    GLuint colour = 0, framebuffer = 0;
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    MappingPicture source{GL_TEXTURE_RECTANGLE, picture, Size{64, 48}};
    MappingDrawOptions options;
    const MappingDimensions dimensions = mapping.dimensions();
    options.viewport = scaledViewportRect(Rect{0, 0, double(size.width()), double(size.height())},
                                          Size{dimensions.width, dimensions.height});
    drawProjectionMapping(&source, &mapping, options);
    QImage image(size, QImage::Format_RGBA8888);
    glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &colour);
    return image.mirrored();
}

void caption(QPainter& painter, const QString& text, int x, int y)
{
    painter.setPen(Qt::white);
    painter.drawText(QRect(x, y, 900, kCaption), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void drawWindow(QPainter& painter, int x, int y, const QString& text, AdvancedOutputController& controller,
                GLuint picture)
{
    caption(painter, text, x, y);
    AdvancedOutputWindow window(controller, 8192);
    window.aoMappingView()->setProjectionMapping(controller.workingCopy());
    window.render(&painter, QPoint(x, y + kCaption), QRegion(), QWidget::DrawChildren);
    const ProjectionMappingView* view = window.aoMappingView();
    painter.drawImage(QPoint(x + view->x(), y + kCaption + view->y()),
                      editorPreview(controller.workingCopy(), view->size(), picture));
}

}  // namespace

int main(int argc, char** argv)
{
    // The GL drawing needs a window system: an X display rather than the offscreen platform.
    if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "xcb", 1);
    QTemporaryDir home;
    gallery::useOffscreenHome(home);
    platform::RootGLContext::setApplicationAttributes();
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    const QString output = QString::fromStdString(argc > 1 ? argv[1] : "ui-gallery-advout.png");

    QOpenGLContext context;
    context.setFormat(platform::RootGLContext::defaultFormat());
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface)) {
        std::fprintf(stderr, "ui-gallery-advout: no GL context (run it on an X display)\n");
        return 1;
    }
    const GLuint picture = quartersTexture();

    platform::DisplayLock displayLock;
    AdvancedOutputController controller(displayLock, home.path().toStdString() + "/AdvancedOutput.xml", 8192.0f,
                                        nullptr);
    controller.renameSelectedMapping("Flat");
    controller.onAddPresetButton();
    controller.renameSelectedMapping("Keystone");
    ProjectionMapping keystone = controller.workingCopy();
    keystone.setPoint({-0.8f, -0.6f}, 0);
    keystone.setPoint({-0.5f, 0.55f}, 1);
    keystone.setPoint({0.6f, 0.5f}, 2);
    keystone.setPoint({0.85f, -0.5f}, 3);
    controller.onMappingViewChange(keystone);
    controller.onAddPresetButton();
    controller.renameSelectedMapping("Twisted");
    ProjectionMapping twisted = controller.workingCopy();
    twisted.setPoint({0.5f, 0.75f}, 1);
    twisted.setPoint({-0.5f, 0.75f}, 2);
    controller.onMappingViewChange(twisted);

    const int columnWidth = AdvancedOutputWindow::kWidth + kMargin;
    const int rowHeight = AdvancedOutputWindow::kHeight + kCaption + kMargin;
    QImage sheet(kMargin + 2 * columnWidth, kMargin + 2 * rowHeight, QImage::Format_RGB32);
    sheet.fill(QColor(30, 30, 30));
    QPainter painter(&sheet);
    const struct {
        const char* name;
        std::shared_ptr<UITheme> theme;
    } themes[] = {{"Dark", std::make_shared<UIRetroDarkTheme>()}, {"Light", std::make_shared<UIRetroLightTheme>()}};
    for (int column = 0; column < 2; ++column) {
        UIThemeManager::defaultThemeManager().setTheme(themes[column].theme);
        const int x = kMargin + column * columnWidth;
        controller.selectTableIndex(1);
        drawWindow(painter, x, kMargin, QString(themes[column].name) + ": a keystone mapping, the picture warped",
                   controller, picture);
        controller.selectTableIndex(2);
        drawWindow(painter, x, kMargin + rowHeight,
                   QString(themes[column].name) + ": the top corners dragged past each other, shown red and not drawn",
                   controller, picture);
    }
    painter.end();
    glDeleteTextures(1, &picture);
    context.doneCurrent();
    UIThemeManager::cleanUpDefaultThemeManager();
    return gallery::saveSheet(sheet, output, "ui-gallery-advout") ? 0 : 1;
}
