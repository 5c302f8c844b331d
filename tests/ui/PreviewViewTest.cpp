#include <gtest/gtest.h>

#include <QMouseEvent>

#include "media/MediaSource.h"
#include "support/WidgetTestApp.h"
#include "ui/ColorManager.h"
#include "ui/PreviewView.h"

using namespace prasket;

namespace {

// A source class that takes ".pvmov" files, so that drops have something to accept.
class PreviewTestClass : public MediaSourceClass {
public:
    const char* name() const override { return "PreviewTestClass"; }
    std::vector<std::string> supportedFileExtensions() const override { return {"pvmov"}; }
    bool isAudioOnly() const override { return false; }
    bool loadsInDisplayThread() const override { return false; }
    std::vector<std::string> supportedInputKeys() const override { return {}; }
    std::shared_ptr<PixelBuffer> createPreviewImageForFile(const std::string&) const override { return nullptr; }
    // Returning null is enough here, as the drop tests only record the paths handed to their
    // callbacks and load nothing through this class.
    std::shared_ptr<MediaSource> create(const std::string&, RenderContext*, Size, uint32_t) const override
    {
        return nullptr;
    }
};

// Registration is given this object's address, so it has static storage and outlives the test that
// registers it.
const PreviewTestClass previewTestClass;

QImage grab(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; the magenta fill makes any spot the widget leaves
    // unpainted fail the colour checks.
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

}  // namespace

TEST(PreviewView, FillsWithThePreviewColourAndCentresTheTitle)
{
    PRASKET_REQUIRE_WIDGETS();
    PreviewView view;
    view.resize(160, 90);
    QImage plain = grab(view);
    EXPECT_EQ(plain.pixelColor(80, 45), ColorManager::getColor(31));
    EXPECT_EQ(plain.pixelColor(5, 5), ColorManager::getColor(31));

    view.setBackgroundColor(QColor(10, 20, 30));
    view.setTitle("A");
    const QImage titled = grab(view);
    EXPECT_EQ(titled.pixelColor(5, 5), QColor(10, 20, 30));
    // The grey letter lies in the middle band: between 0.3 h and 0.9 h, around the centre.
    int grey = 0;
    // The fill's red is 10, so a red above 60 marks a letter pixel and skips its faintest edges.
    // With a 160 x 90 view, 27 is 0.3 of the height, and x must stay within 40 of the centre at
    // 80.
    for (int y = 0; y < titled.height(); ++y)
        for (int x = 0; x < titled.width(); ++x)
            if (titled.pixelColor(x, y).red() > 60) {
                ++grey;
                EXPECT_GE(y, 27);
                EXPECT_GT(x, 40);
                EXPECT_LT(x, 120);
            }
    // Without this count a title that was never drawn would pass, since the checks in the loop
    // would not run.
    EXPECT_GT(grey, 50);
}

TEST(PreviewView, DropsLoadOneFileOrStoreSettingsForSeveral)
{
    PRASKET_REQUIRE_WIDGETS();
    MediaSource::registerMediaSourceClass(&previewTestClass);
    PreviewView view;
    std::vector<std::string> loaded, stored;
    EXPECT_FALSE(view.performDrop({"/m/a.pvmov"}));  // no deck: no drop is taken
    EXPECT_FALSE(view.acceptDrops());
    view.setDeck([&](const std::string& path) { loaded.push_back(path); });
    EXPECT_TRUE(view.acceptDrops());

    // The extension matches whatever its case: "PVMOV" against the registered "pvmov".
    EXPECT_TRUE(view.acceptsDrag({"/m/a.PVMOV"}));
    EXPECT_FALSE(view.acceptsDrag({"/m/notes.txt"}));
    EXPECT_FALSE(view.acceptsDrag({"/m/a.pvmov", "/m/b.pvmov"}));  // several need an effect slot
    EXPECT_TRUE(view.performDrop({"/m/a.pvmov"}));
    EXPECT_EQ(loaded, std::vector<std::string>({"/m/a.pvmov"}));
    EXPECT_FALSE(view.performDrop({"/m/a.pvmov", "/m/b.pvmov"}));

    view.setFXManager([&](const std::string& path) {
        stored.push_back(path);
        return true;
    });
    // In a group one supported file is enough; the drop below then stores the supported ones in
    // their order and passes over the text file.
    EXPECT_TRUE(view.acceptsDrag({"/m/notes.txt", "/m/b.pvmov"}));
    EXPECT_FALSE(view.acceptsDrag({"/m/notes.txt", "/m/readme.md"}));
    EXPECT_TRUE(view.performDrop({"/m/a.pvmov", "/m/notes.txt", "/m/b.pvmov"}));
    EXPECT_EQ(stored, std::vector<std::string>({"/m/a.pvmov", "/m/b.pvmov"}));
    EXPECT_EQ(loaded.size(), 1u);  // several files load nothing
    EXPECT_FALSE(view.performDrop({"/m/notes.txt", "/m/readme.md"}));
}

TEST(PreviewView, DoubleClickFullScreenAndTheResizeCorner)
{
    PRASKET_REQUIRE_WIDGETS();
    QWidget window;
    window.resize(300, 200);
    auto* view = new PreviewView(&window);
    view->setGeometry(100, 50, 200, 150);  // its right edge at the window's right edge
    int toggles = 0;
    view->setFullScreenAction([&] { ++toggles; });
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &doubleClick);
    EXPECT_EQ(toggles, 0);  // not enabled
    view->enablesFullScreen(true);
    QApplication::sendEvent(view, &doubleClick);
    EXPECT_EQ(toggles, 1);

    // Points are in the window's coordinates. The corner is the last 16 points each way of the 300
    // x 200 window, so it starts at (284, 184), and both coordinates must lie in it.
    EXPECT_FALSE(view->passesThrough(QPoint(290, 190)));
    view->setIgnoresCorner(true);
    EXPECT_TRUE(view->passesThrough(QPoint(290, 190)));
    EXPECT_TRUE(view->passesThrough(QPoint(284, 184)));
    EXPECT_FALSE(view->passesThrough(QPoint(283, 190)));
    EXPECT_FALSE(view->passesThrough(QPoint(290, 183)));
}

TEST(BackgroundWindow, BorderlessUnlessResizableAndAtLeast150)
{
    PRASKET_REQUIRE_WIDGETS();
    BackgroundWindow borderless(QRect(10, 10, 400, 300));
    EXPECT_TRUE(borderless.isBorderless());
    EXPECT_TRUE(borderless.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(borderless.flat());
    BackgroundWindow resizable(QRect(10, 10, 400, 300), true);
    EXPECT_FALSE(resizable.isBorderless());
    // Only the width is below 150, so it alone is raised and the height of 300 stays.
    borderless.setMinSize(QSize(100, 300));
    EXPECT_EQ(borderless.minimumSize(), QSize(150, 300));
    EXPECT_EQ(borderless.background().pixelColor(200, 150), ColorManager::getColor(0));
}
