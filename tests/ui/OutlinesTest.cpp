// The outline box and the content view's own drawing: outlines one point outside the
// registered views, and the grip drawn only where the window can be resized from it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "support/WidgetTestApp.h"
#include "ui/ColorManager.h"
#include "ui/CustomNSContentView.h"
#include "ui/NSCustomBox.h"

using namespace prasket;

namespace {

QImage rendered(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

int paintedPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) ++count;
    return count;
}

TEST(Outlines, BoxOutlinesViewsOfItsWindowOnlyAndNothingElse)
{
    PRASKET_REQUIRE_WIDGETS();
    QWidget window;
    window.resize(80, 60);
    NSCustomBox box(&window);
    box.setGeometry(5, 5, 70, 50);
    QWidget field(&window);
    field.setGeometry(20, 20, 30, 20);
    QWidget elsewhere;  // another window: not outlined
    elsewhere.resize(80, 60);
    box.frameWindow(&field);
    box.frameWindow(nullptr);
    box.frameWindow(&elsewhere);

    const QImage image = rendered(box);
    const QColor frame = ColorManager::getColor(ColorManager::getColorIDForName("ControlFrame"));
    // The field is at 15,15 .. 44,34 in the box; its outline one point outside.
    for (const QPoint p : {QPoint(14, 14), QPoint(45, 35), QPoint(30, 14), QPoint(14, 25)})
        EXPECT_EQ(image.pixel(p), frame.rgb()) << p.x() << "," << p.y();
    EXPECT_EQ(paintedPixels(image, image.rect()), 2 * (32 + 22) - 4) << "the outline and nothing else";
}

TEST(Outlines, ContentViewDrawsTheGripOnlyWhenItResizes)
{
    PRASKET_REQUIRE_WIDGETS();
    const struct {
        bool resizable, drawsGrowBox, drawn;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        CustomNSContentView view;
        view.resize(60, 40);
        view.setResizable(c.resizable);
        view.setDrawsGrowBox(c.drawsGrowBox);
        const QImage image = rendered(view);
        EXPECT_EQ(paintedPixels(image, QRect(52, 32, 8, 8)) > 0, c.drawn) << c.resizable << c.drawsGrowBox;
        EXPECT_EQ(paintedPixels(image, QRect(0, 0, 60, 31)), 0) << "nothing outside the grip";
    }
}

}  // namespace
