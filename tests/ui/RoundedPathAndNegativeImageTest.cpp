#include <gtest/gtest.h>

#include <QImage>
#include <QPainterPath>

#include <array>
#include <cstdint>
#include <vector>

#include "UIImageTestUtils.h"
#include "support/WidgetTestApp.h"
#include "ui/NegativeImage.h"
#include "ui/RoundedBezierPath.h"

using namespace prasket;

namespace {

std::vector<QPointF> elementPoints(const QPainterPath& path)
{
    std::vector<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i)
        points.emplace_back(path.elementAt(i).x, path.elementAt(i).y);
    return points;
}

}  // namespace

TEST(RoundedPath, RadiusIsLimitedToHalfTheShorterSide)
{
    EXPECT_DOUBLE_EQ(roundedCornerRadius(QRectF(0, 0, 10, 4), 4), 2.0);
    const QPainterPath path = bezierPathWithRoundedRect(QRectF(0, 0, 10, 4), 4);
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 10, 4));
    // With radius 2 the short sides are whole half circles: the middle of each reaches the
    // edge, while a point 0.3 in from a corner lies outside (it would be inside with radius 0).
    EXPECT_TRUE(path.contains(QPointF(0.05, 2.0)));
    EXPECT_TRUE(path.contains(QPointF(9.95, 2.0)));
    EXPECT_FALSE(path.contains(QPointF(0.3, 0.3)));
    EXPECT_FALSE(path.contains(QPointF(9.7, 3.7)));
    // Fractional coordinates are kept by the all-corners form.
    EXPECT_EQ(bezierPathWithRoundedRect(QRectF(0.5, 0.5, 10, 10), 2).boundingRect(), QRectF(0.5, 0.5, 10, 10));
}

TEST(RoundedPath, EmptyRectsAndZeroRadius)
{
    for (const QRectF rect : {QRectF(0, 0, 0, 5), QRectF(0, 0, 5, -1)}) {
        EXPECT_TRUE(bezierPathWithRoundedRect(rect, 2).isEmpty());
        EXPECT_TRUE(bezierPathWithRoundedRect(rect, 2, {}).isEmpty());
    }
    const QPainterPath plain = bezierPathWithRoundedRect(QRectF(1.5, 2.5, 10, 4), 0);
    EXPECT_EQ(plain.boundingRect(), QRectF(1.5, 2.5, 10, 4));
    EXPECT_TRUE(plain.contains(QPointF(1.6, 2.6)));  // square corners
    // The flagged form does not snap a plain rectangle either.
    EXPECT_EQ(bezierPathWithRoundedRect(QRectF(1.5, 2.5, 10, 4), 0, {}).boundingRect(), QRectF(1.5, 2.5, 10, 4));
}

TEST(RoundedPath, FlaggedFormSnapsToWholePointsAndRoundsOnlyFlaggedCorners)
{
    // No flag: the eight points of a closed rectangle, starting at the bottom middle.
    const QPainterPath square =
        bezierPathWithRoundedRect(QRectF(0.6, 0.6, 10.7, 10.7), 3, {false, false, false, false});
    const std::vector<QPointF> expected = {{5, 0},  {11, 0}, {11, 5}, {11, 11}, {5, 11},
                                           {0, 11}, {0, 5},  {0, 0},  {5, 0},   {5, 0}};
    std::vector<QPointF> points = elementPoints(square);
    ASSERT_GE(points.size(), 9u);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(points[i], expected[i]) << "point " << i;

    // Only the bottom-right corner (maximum x, minimum y) rounded.
    const QPainterPath oneCorner = bezierPathWithRoundedRect(QRectF(0, 0, 20, 20), 5, {false, false, true, false});
    EXPECT_FALSE(oneCorner.contains(QPointF(19.5, 0.5)));
    EXPECT_TRUE(oneCorner.contains(QPointF(0.5, 0.5)));
    EXPECT_TRUE(oneCorner.contains(QPointF(19.5, 19.5)));
    EXPECT_TRUE(oneCorner.contains(QPointF(0.5, 19.5)));
}

TEST(RoundedPath, CornersDrawnAtOneX)
{
    PRASKET_REQUIRE_WIDGETS();
    // A 20 x 20 face of radius 6 in an unflipped view: the corner pixel stays background, a
    // pixel on the edge's straight part and the middle are filled.
    const QImage image = test::drawView({20, 20}, false, [](ViewPainter& view) {
        view.fill(bezierPathWithRoundedRect(QRectF(0, 0, 20, 20), 6), Qt::white);
    });
    EXPECT_TRUE(test::pixelIs(image, 0, 0, Qt::black));
    EXPECT_TRUE(test::pixelIs(image, 19, 19, Qt::black));
    EXPECT_TRUE(test::pixelIs(image, 10, 0, Qt::white));
    EXPECT_TRUE(test::pixelIs(image, 0, 10, Qt::white));
    EXPECT_TRUE(test::pixelIs(image, 2, 2, Qt::white));  // inside the arc (distance 5 from its centre)
}

TEST(NegativeImage, InvertsColourSamplesAndKeepsAlpha)
{
    std::array<uint8_t, 4> rgba = {10, 20, 30, 128};
    ASSERT_TRUE(invertSamples(rgba.data(), 1, 1, 4, 4));
    EXPECT_EQ(rgba, (std::array<uint8_t, 4>{245, 235, 225, 128}));

    std::array<uint8_t, 2> greyAlpha = {0, 255};
    ASSERT_TRUE(invertSamples(greyAlpha.data(), 1, 1, 2, 2));
    EXPECT_EQ(greyAlpha, (std::array<uint8_t, 2>{255, 255}));

    // Rows padded to 4 bytes: the padding is left alone.
    std::array<uint8_t, 8> rgbRows = {1, 2, 3, 77, 4, 5, 6, 77};
    ASSERT_TRUE(invertSamples(rgbRows.data(), 1, 2, 3, 4));
    EXPECT_EQ(rgbRows, (std::array<uint8_t, 8>{254, 253, 252, 77, 251, 250, 249, 77}));

    std::array<uint8_t, 5> five = {1, 2, 3, 4, 5};
    EXPECT_FALSE(invertSamples(five.data(), 1, 1, 5, 5));
    EXPECT_EQ(five, (std::array<uint8_t, 5>{1, 2, 3, 4, 5}));
}

TEST(NegativeImage, CopiesImagesOfByteLayoutsOnly)
{
    QImage grey(3, 2, QImage::Format_Grayscale8);
    grey.fill(40);
    const QImage negativeGrey = negativeImage(grey);
    EXPECT_EQ(negativeGrey.size(), grey.size());
    EXPECT_EQ(negativeGrey.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(negativeGrey.pixelColor(2, 1).red(), 215);
    EXPECT_EQ(grey.pixelColor(2, 1).red(), 40);  // the original is untouched

    QImage argb(2, 2, QImage::Format_ARGB32);
    argb.fill(QColor(10, 20, 30, 200));
    EXPECT_EQ(negativeImage(argb).pixelColor(1, 1), QColor(245, 235, 225, 200));

    EXPECT_TRUE(negativeImage(QImage(4, 4, QImage::Format_Mono)).isNull());
    EXPECT_TRUE(negativeImage(QImage()).isNull());
}
