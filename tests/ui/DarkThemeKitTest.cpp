#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QScreen>
#include <QWindow>
#include <QWidget>
#include <QElapsedTimer>
#include <QImage>

#include <memory>

#include "UIImageTestUtils.h"
#include "support/WidgetTestApp.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIThemeManager.h"

using namespace prasket;
using test::greyByte;
using test::pixelIs;

namespace {

// The leftmost and rightmost columns holding any pixel brighter than the background.
std::pair<int, int> inkedColumns(const QImage& image)
{
    int first = image.width(), last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) > 40) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return {first, last};
}

}  // namespace

TEST(DarkTheme, MetricsFontsAndResources)
{
    PRASKET_REQUIRE_WIDGETS();
    const UIRetroDarkTheme theme;
    EXPECT_EQ(theme.listInset(), 2.0f);
    EXPECT_EQ(theme.bankListInset(), 2.0f);
    EXPECT_EQ(theme.bankListSpacing(), 1.0f);
    EXPECT_EQ(theme.buttonGroupInset(), 2.0f);
    EXPECT_EQ(theme.buttonGroupSpacing(), 2.0f);
    EXPECT_EQ(theme.masterRadius(), 2.0);
    EXPECT_EQ(theme.masterTitleHeight(), 18.0);
    EXPECT_EQ(theme.defaultButtonFont().pixelSize(), 9);
    // Helvetica is drawn with its metric twin, installed with the program's packages.
    EXPECT_EQ(QFontInfo(theme.defaultFontOfSize(10)).family(), "Liberation Sans");
    EXPECT_TRUE(QFontInfo(theme.defaultBoldFontOfSize(10)).bold());
    EXPECT_FALSE(theme.noiseImage().isNull());
    EXPECT_EQ(theme.noiseImage().size(), QSize(64, 64));
}

TEST(DarkTheme, MetalImageFollowsItsConicalFormula)
{
    const QImage metal = UIRetroDarkTheme::computeMetalImage();
    ASSERT_EQ(metal.size(), QSize(128, 128));
    ASSERT_EQ(metal.format(), QImage::Format_Grayscale8);
    const struct {
        int row, column, value;
    } cases[] = {
        {64, 64, 123},   // the centre: x taken as 0.001, t = 0
        {0, 64, 210},    // the centre column, straight up: t = -90 degrees
        {0, 0, 90},      // a diagonal: t = 45 degrees
        {127, 127, 90},  // the opposite diagonal repeats it
        {64, 127, 123},  // the horizontal through the centre
        {10, 100, 254},  // near the brightest direction
        {100, 10, 220},
    };
    for (const auto& c : cases)
        EXPECT_EQ(metal.constScanLine(c.row)[c.column], c.value) << c.row << "," << c.column;
    int low = 255, high = 0;
    for (int row = 0; row < 128; ++row) {
        for (int column = 0; column < 128; ++column) {
            low = std::min<int>(low, metal.constScanLine(row)[column]);
            high = std::max<int>(high, metal.constScanLine(row)[column]);
        }
    }
    EXPECT_EQ(low, 79);
    EXPECT_EQ(high, 254);
}

TEST(DarkTheme, ScreenFaceRimGradientFollowsTheViewKind)
{
    PRASKET_REQUIRE_WIDGETS();
    const UIRetroDarkTheme theme;
    // The rim runs from black at the visual bottom to grey 0.1 at the visual top; the face is
    // grey 0.125. Device row 0 is the visual top in both kinds of view.
    for (const bool flipped : {false, true}) {
        const QImage image = test::drawView(
            {40, 20}, flipped,
            [&](ViewPainter& view) { theme.drawScreenBackground(view, QRectF(0, 0, 40, 20), flipped); }, Qt::white);
        EXPECT_TRUE(pixelIs(image, 20, 10, greyByte(0.125))) << flipped;
        EXPECT_TRUE(pixelIs(image, 20, 0, greyByte(0.1 * 19.5 / 20))) << flipped;
        EXPECT_TRUE(pixelIs(image, 20, 19, greyByte(0.1 * 0.5 / 20))) << flipped;
        EXPECT_GT(qGray(image.pixel(0, 0)), 160) << flipped;  // the rounded corner is mostly background
    }
    // A fixed (not flip-aware) angle in a flipped view turns the rim over.
    const QImage turned = test::drawView({40, 20}, true, [&](ViewPainter& view) {
        theme.drawGradientInRoundedRect(view, QRectF(0, 0, 40, 20), 2, Qt::black, Qt::white, false);
    });
    EXPECT_TRUE(pixelIs(turned, 20, 0, greyByte(0.5 / 20)));
    EXPECT_TRUE(pixelIs(turned, 20, 19, greyByte(19.5 / 20)));
}

TEST(DarkTheme, ScreenShineCoversTheLeftPartOnly)
{
    PRASKET_REQUIRE_WIDGETS();
    const UIRetroDarkTheme theme;
    const auto shine = [&](int width, bool flipped) {
        return test::drawView({width, 20}, flipped, [&](ViewPainter& view) {
            theme.drawScreenShine(view, QRectF(0, 0, width, 20), flipped);
        });
    };
    // White at alpha 0.1 at the visual top over black: about grey 0.1 near the top.
    const QColor nearTop = greyByte(0.1 * 18.5 / 20);
    for (const bool flipped : {false, true}) {
        // Up to 64 wide: the triangle under the diagonal from the top right to the bottom left.
        const QImage narrow = shine(64, flipped);
        EXPECT_TRUE(pixelIs(narrow, 30, 1, nearTop)) << flipped;
        EXPECT_TRUE(pixelIs(narrow, 40, 15, Qt::black)) << flipped;  // right of the diagonal
        // Wider: the slanted edge spans 64 points, from x 18 at the bottom to x 82 at the top.
        const QImage wide = shine(100, flipped);
        EXPECT_TRUE(pixelIs(wide, 75, 1, nearTop)) << flipped;
        EXPECT_TRUE(pixelIs(wide, 90, 1, Qt::black)) << flipped;
        EXPECT_TRUE(pixelIs(wide, 10, 18, greyByte(0.1 * 1.5 / 20))) << flipped;
    }
}

TEST(DarkTheme, DisabledFacesAndListShine)
{
    PRASKET_REQUIRE_WIDGETS();
    const UIRetroDarkTheme theme;
    // A disabled square face, unflipped: the inner gradient runs from grey 0.2 at the bottom
    // to 0.225 at the top; the rim at -90 degrees is grey 0.4 at the top.
    const QImage square = test::drawView(
        {30, 20}, false, [&](ViewPainter& view) { theme.drawDisabledSquareBackground(view, QRectF(0, 0, 30, 20)); });
    EXPECT_TRUE(pixelIs(square, 15, 10, greyByte(0.2 + 0.025 * 0.5)));
    EXPECT_TRUE(pixelIs(square, 15, 0, greyByte(0.4 - 0.2 * (0.5 / 20) / 0.2)));
    EXPECT_TRUE(pixelIs(square, 15, 19, greyByte(0.1 + 0.075 * (0.5 / 20) / 0.1)));

    const QImage round = test::drawView(
        {20, 20}, false, [&](ViewPainter& view) { theme.drawDisabledRoundBackground(view, QRectF(0, 0, 20, 20)); },
        Qt::white);
    EXPECT_TRUE(pixelIs(round, 10, 10, greyByte(0.225)));
    EXPECT_TRUE(pixelIs(round, 0, 0, Qt::white));

    // The list shine is brightest at the y + h edge and absent below y + 0.65 h.
    const QImage list =
        test::drawView({40, 40}, false, [&](ViewPainter& view) { theme.drawListShine(view, QRectF(0, 0, 40, 40)); });
    EXPECT_TRUE(pixelIs(list, 20, 1, greyByte(0.1 * (40 - 1.5 - 26) / 14)));
    EXPECT_TRUE(pixelIs(list, 20, 20, Qt::black));
}

TEST(DarkTheme, TrianglesIconsAndMetal)
{
    PRASKET_REQUIRE_WIDGETS();
    const UIRetroDarkTheme theme;
    // Unflipped: the triangle's base lies on the lower y edge, which is the visual bottom.
    const QImage up = test::drawView({20, 20}, false, [&](ViewPainter& view) {
        view.painter().setBrush(Qt::white);
        theme.drawTriangle(view, QRectF(0, 0, 20, 20), false);
    });
    EXPECT_TRUE(pixelIs(up, 2, 18, Qt::white));
    EXPECT_TRUE(pixelIs(up, 2, 2, Qt::black));
    const QImage down = test::drawView({20, 20}, false, [&](ViewPainter& view) {
        view.painter().setBrush(Qt::white);
        theme.drawTriangle(view, QRectF(0, 0, 20, 20), true);
    });
    EXPECT_TRUE(pixelIs(down, 2, 1, Qt::white));
    EXPECT_TRUE(pixelIs(down, 2, 18, Qt::black));

    // Icon 1 (restart) in a 40 x 40 box: the bar just left of the left-pointing triangle.
    // Square side 40: icon box x 12..28, y 8..32; bar x 9..15; triangle x 15..31, tip at 15.
    const QImage restart = test::drawView(
        {40, 40}, false, [&](ViewPainter& view) { theme.drawIcon(view, 1, QRectF(0, 0, 40, 40), Qt::white); });
    EXPECT_TRUE(pixelIs(restart, 10, 10, Qt::white));  // bar
    EXPECT_TRUE(pixelIs(restart, 29, 20, Qt::white));  // the triangle's base side
    EXPECT_TRUE(pixelIs(restart, 20, 9, Qt::black));   // above the triangle's slope
    EXPECT_TRUE(pixelIs(restart, 7, 20, Qt::black));
    const QImage nothing = test::drawView(
        {40, 40}, false, [&](ViewPainter& view) { theme.drawIcon(view, 3, QRectF(0, 0, 40, 40), Qt::white); });
    EXPECT_EQ(inkedColumns(nothing).second, -1);

    // The metal disc: at its centre the image's centre value, outside the circle nothing.
    const QImage metal = test::drawView(
        {128, 128}, false, [&](ViewPainter& view) { theme.drawRoundMetal(view, QRectF(0, 0, 128, 128), 64); });
    EXPECT_TRUE(pixelIs(metal, 64, 64, QColor(123, 123, 123), 3));
    EXPECT_TRUE(pixelIs(metal, 64, 1, QColor(210, 210, 210), 3));  // upright: the first row on top
    EXPECT_TRUE(pixelIs(metal, 2, 2, Qt::black));
}

TEST(DarkTheme, TextPlacement)
{
    PRASKET_REQUIRE_WIDGETS();
    const UIRetroDarkTheme theme;
    const QFont font = theme.defaultFontOfSize(10);
    const auto draw = [&](const QString& text, TextAlignment alignment, bool truncate) {
        return test::drawView({80, 20}, false, [&](ViewPainter& view) {
            theme.drawText(view, text, QRectF(20, 0, 40, 20), font, Qt::white, alignment, truncate);
        });
    };
    // Wider than the rectangle and centred: drawn from the rectangle's left edge, clipped.
    const auto [wideFirst, wideLast] = inkedColumns(draw("WWWWWWWWWWWW", TextAlignment::Centre, false));
    EXPECT_GE(wideFirst, 20);
    EXPECT_LE(wideFirst, 22);
    EXPECT_LE(wideLast, 59);
    // A short text centred: whole-point offset of half the free width.
    const double width = QFontMetricsF(font).horizontalAdvance("II");
    const auto [shortFirst, shortLast] = inkedColumns(draw("II", TextAlignment::Centre, false));
    EXPECT_NEAR(shortFirst, 20 + std::trunc(20 - width / 2), 2);
    const auto [rightFirst, rightLast] = inkedColumns(draw("II", TextAlignment::Right, false));
    EXPECT_NEAR(rightLast, 60 - 1, 2);
    // Truncated: ends in an ellipsis inside the rectangle.
    const auto [cutFirst, cutLast] = inkedColumns(draw("WWWWWWWWWWWW", TextAlignment::Left, true));
    EXPECT_GE(cutFirst, 20);
    EXPECT_LE(cutLast, 59);
}

TEST(DarkTheme, FitSize)
{
    const struct {
        QSizeF size;
        QRectF into, expected;
    } cases[] = {
        {{100, 50}, {0, 0, 40, 40}, {0, 10, 40, 21}},     // height round(20.5) = 21, up round(10.0)
        {{50, 100}, {5, 5, 40, 40}, {15, 5, 21, 40}},     // width 21, right 10
        {{30, 30}, {1, 2, 40, 40}, {1, 2, 40, 40}},       // the same ratio
        {{160, 90}, {0, 0, 100, 100}, {0, 22, 100, 57}},  // round(56.75) = 57, round(22) = 22
    };
    for (const auto& c : cases)
        EXPECT_EQ(UIRetroDarkTheme::fitSize(c.size, c.into), c.expected);
}

TEST(DarkTheme, ColourChoices)
{
    const UIRetroDarkTheme theme;
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.redF() - b.redF()) < 1e-3 && std::abs(a.greenF() - b.greenF()) < 1e-3 &&
               std::abs(a.blueF() - b.blueF()) < 1e-3;
    };
    const QColor blended = QColor::fromRgbF(66.0 / 255 / 2, (66.0 / 255 + 0.5) / 2, (66.0 / 255 + 1) / 2);
    EXPECT_TRUE(near(theme.colorForAlternatingScreenButton(0, 2), blended));
    EXPECT_TRUE(near(theme.colorForAlternatingScreenButton(3, 1), QColor::fromRgbF(0, 0.5, 1)));
    EXPECT_TRUE(near(theme.colorForAlternatingScreenButton(1, 0), greyByte(0.125)));
    EXPECT_TRUE(near(theme.colorForAlternatingScreenButton(2, 0), greyByte(0.166)));
    EXPECT_TRUE(near(theme.colorForScreenText(0, 1), greyByte(0.1)));
    EXPECT_TRUE(near(theme.colorForScreenText(0, 2), greyByte(0.1)));
    EXPECT_TRUE(near(theme.colorForScreenText(0, 0), greyByte(1.0)));

    const struct {
        const char* what;
        ButtonIconState cell;
        double grey;
    } icons[] = {
        {"enabled", {true, 0, 0, 1}, 1.0},
        {"disabled", {false, 0, 0, 1}, 0.4},
        {"switch type off", {true, 0, 1, 0}, 0.25},
        {"switch type on", {true, 0, 1, 1}, 1.0},
        {"inset button, enabled, switch type off", {true, 34, 1, 0}, 0.95},
        {"inset button disabled", {false, 34, 0, 1}, 0.4},
    };
    for (const auto& c : icons)
        EXPECT_TRUE(near(theme.colorForButtonIcon(c.cell), greyByte(c.grey))) << c.what;
}

TEST(ThemeManager, InstallsOnceAndRedrawsEveryWindow)
{
    PRASKET_REQUIRE_WIDGETS();
    UIThemeManager::cleanUpDefaultThemeManager();
    EXPECT_EQ(UIThemeManager::theme(), nullptr);
    EXPECT_EQ(themeListInset(), 0.0f);
    EXPECT_EQ(themeBankListSpacing(), 0.0f);

    struct CountingWindow : QWidget {
        int paints = 0;
        void paintEvent(QPaintEvent*) override { ++paints; }
    } window;
    window.resize(40, 40);
    window.show();
    // The X server exposes the window in its own time; paints before that do not happen.
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::processEvents();

    const auto theme = std::make_shared<UIRetroDarkTheme>();
    UIThemeManager::defaultThemeManager().setTheme(theme);
    QApplication::processEvents();
    EXPECT_EQ(UIThemeManager::theme(), theme.get());
    EXPECT_EQ(themeListInset(), 2.0f);
    const int paintsAfterInstall = window.paints;
    EXPECT_GT(paintsAfterInstall, 0);

    const long owners = theme.use_count();
    UIThemeManager::defaultThemeManager().setTheme(theme);
    QApplication::processEvents();
    EXPECT_EQ(theme.use_count(), owners);
    EXPECT_EQ(window.paints, paintsAfterInstall);

    UIThemeManager::defaultThemeManager().setTheme(std::make_shared<UIRetroDarkTheme>());
    QApplication::processEvents();
    EXPECT_GT(window.paints, paintsAfterInstall);
    EXPECT_EQ(theme.use_count(), owners - 1);

    UIThemeManager::cleanUpDefaultThemeManager();
    EXPECT_EQ(UIThemeManager::theme(), nullptr);
}

TEST(DarkTheme, AngleOnScreenAndShadowFollowThePlaceOnTheScreen)
{
    PRASKET_REQUIRE_WIDGETS();
    const UIRetroDarkTheme theme;
    QWidget hidden;
    hidden.resize(40, 40);
    EXPECT_EQ(UIRetroDarkTheme::angleOnScreen(hidden), 90.0);  // never shown: on no screen
    const QImage none = test::drawView({40, 40}, false, [&](ViewPainter& view) { theme.shadowView(view, hidden); });
    EXPECT_TRUE(pixelIs(none, 20, 20, Qt::black));

    QWidget window;
    window.resize(40, 40);
    window.show();
    ASSERT_TRUE(window.windowHandle() && window.windowHandle()->screen());
    const QPoint centre = window.windowHandle()->screen()->geometry().center();
    // Right of the centre: 0 degrees; below it (y grows downward on screen): 90 degrees.
    window.move(centre + QPoint(200, -20));
    QApplication::processEvents();
    EXPECT_NEAR(UIRetroDarkTheme::angleOnScreen(window), 0.0, 1.0);
    window.move(centre + QPoint(-20, 200));
    QApplication::processEvents();
    EXPECT_NEAR(UIRetroDarkTheme::angleOnScreen(window), 90.0, 1.0);

    // At 90 degrees the disc (the bounds inset by 0.4 of the 20-point half side) moves 4 points
    // toward lower y: purple at a quarter over black, from view y 4 to 28 (device y 12 to 36).
    const QImage shadow = test::drawView({40, 40}, false, [&](ViewPainter& view) { theme.shadowView(view, window); });
    const QColor quarterPurple(32, 0, 32);
    EXPECT_TRUE(pixelIs(shadow, 20, 24, quarterPurple));  // device y 24 = view y 16
    EXPECT_TRUE(pixelIs(shadow, 20, 38, Qt::black));      // view y 2: below the disc
    EXPECT_TRUE(pixelIs(shadow, 20, 9, Qt::black));       // view y 31: above it
}
