#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>

#include "ThemedControlFixture.h"
#include "UIImageTestUtils.h"
#include "support/WidgetTestApp.h"
#include "ui/BeatView.h"
#include "ui/ColorManager.h"
#include "ui/CustomLabel.h"
#include "ui/NSCustomIndicator.h"
#include "ui/UIRetroDarkTheme.h"

using namespace prasket;
using test::greyByte;
using test::pixelIs;

namespace {

class LabelsAndIndicators : public test::ThemedControls {};

double fakeNow = 0.0;

}  // namespace

TEST_F(LabelsAndIndicators, LabelFormatterAndEditor)
{
    PRASKET_REQUIRE_WIDGETS();
    CustomLabel label(QRect(0, 0, 80, 16));
    label.setEditFormatter(NumberFormatter(2));
    label.setString("3");
    EXPECT_EQ(label.string(), "3.00");
    label.setString("tempo");
    EXPECT_TRUE(label.string().isNull());  // unreadable: no text

    label.setEditFormatter(std::nullopt);
    label.setString("Mix");
    int edits = 0;
    label.setEditAction(ActionObject<CustomLabel>::actionObject([&](CustomLabel*) { ++edits; }));
    // Not editable: a click does nothing. Editable: the editor opens on release, over the
    // whole label, holding the text.
    mouse(label, QEvent::MouseButtonPress, {10, 8});
    mouse(label, QEvent::MouseButtonRelease, {10, 8});
    EXPECT_FALSE(label.isEditing());
    label.setEditable(true);
    mouse(label, QEvent::MouseButtonPress, {10, 8});
    EXPECT_FALSE(label.isEditing());
    mouse(label, QEvent::MouseButtonRelease, {10, 8});
    ASSERT_TRUE(label.isEditing());
    EXPECT_EQ(label.editField()->geometry(), QRect(0, 0, 80, 16));
    EXPECT_EQ(label.editField()->text(), "Mix");
    label.editField()->setText("   ");
    label.onEdit();
    EXPECT_EQ(label.string(), "Mix");
    EXPECT_EQ(edits, 0);
    EXPECT_FALSE(label.isEditing());

    label.openEditView();
    label.editField()->setText(" Gain \n");
    label.onEdit();
    EXPECT_EQ(label.string(), "Gain");
    EXPECT_EQ(edits, 1);
    label.openEditView();
    label.editField()->setText("Lost");
    label.onFocusDidChange();
    EXPECT_EQ(label.string(), "Gain");
}

TEST_F(LabelsAndIndicators, LabelAndTextViewDrawing)
{
    PRASKET_REQUIRE_WIDGETS();
    // Upper-case Helvetica 9 in white at alpha 0.666 (0.2 when disabled): compare the
    // brightest pixels.
    const auto brightest = [](const QImage& image) {
        int best = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                best = std::max(best, qGray(image.pixel(x, y)));
        return best;
    };
    CustomLabel label(QRect(0, 0, 80, 16));
    label.setString("mix");
    const int enabled = brightest(render(label));
    label.setEnabled(false);
    const int disabled = brightest(render(label));
    EXPECT_NEAR(enabled, 0.666 * 255, 20);
    EXPECT_NEAR(disabled, 0.2 * 255, 12);
    label.setEnabled(true);
    label.setString("MIX");
    EXPECT_EQ(brightest(render(label)), enabled);

    CustomLine line(QRect(0, 0, 40, 1));
    EXPECT_TRUE(pixelIs(render(line), 20, 0, greyByte(0.1)));

    // A 60 x 12 caption view draws its text centred by whole points.
    CustomTextView view(QRect(0, 0, 60, 12));
    view.setText("in");
    const QImage image = render(view);
    const QFontMetricsF metrics(ColorManager::defaultFontOfSize(9));
    const int left = static_cast<int>(std::trunc(30 - metrics.horizontalAdvance("IN") / 2));
    int firstInk = 60;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 60; ++x)
            if (qGray(image.pixel(x, y)) > 60) firstInk = std::min(firstInk, x);
    EXPECT_GE(firstInk, left);
    EXPECT_LE(firstInk, left + 2);
}

TEST_F(LabelsAndIndicators, IndicatorStatesAndActivity)
{
    PRASKET_REQUIRE_WIDGETS();
    NSCustomIndicator indicator(QRect(0, 0, 12, 12));
    struct Level {
        double level;
        int state;
    };
    for (const Level l : {Level{-1, 3}, Level{0.2, 2}, Level{0.5, 1}, Level{0.99, 1}, Level{1.0, 0}, Level{7, 0},
                          Level{std::nan(""), 3}}) {
        indicator.setIndicatorLevel(l.level);
        EXPECT_EQ(indicator.indicatorState(), l.state) << l.level;
    }
    indicator.setIndicatorLevel(5);
    EXPECT_TRUE(pixelIs(render(indicator), 6, 6, QColor(52, 199, 89)));
    indicator.setIndicatorLevel(-1);
    EXPECT_TRUE(pixelIs(render(indicator), 6, 6, Qt::black));

    // The activity light: green at the event, a quarter of the way to black after 0.25 s,
    // black from a second on; a future event counts as now.
    NSCustomIndicator::setClock([] { return fakeNow; });
    fakeNow = 50.0;
    struct Age {
        double eventTime;
        QColor expected;
    };
    for (const Age a : {Age{50.0, QColor(0, 255, 0)}, Age{49.75, QColor::fromRgbF(0, 0.75, 0)},
                        Age{48.0, QColor(0, 0, 0)}, Age{51.0, QColor(0, 255, 0)}}) {
        indicator.updateAtTime(a.eventTime);
        EXPECT_EQ(indicator.indicatorType(), 1);
        EXPECT_TRUE(pixelIs(render(indicator), 6, 6, a.expected)) << a.eventTime;
    }
    NSCustomIndicator::setClock(nullptr);

    // Beat lamps 24 x 16: lamps 9 x 5 at (2, 9) top left, (13, 9) top right, (13, 2) bottom
    // right, (2, 2) bottom left in view coordinates (device rows 16 - y).
    const QPoint lampCentres[4] = {{6, 4}, {17, 4}, {17, 11}, {6, 11}};
    const QColor blue = QColor::fromRgbF(0.0, 0.5, 1.0);
    BeatView lamps(QRect(0, 0, 24, 16));
    struct Beat {
        float beat;
        bool enabled;
        int lit;
    };
    for (const Beat b : {Beat{0, true, 0}, Beat{2.99f, true, 2}, Beat{3, true, 3}, Beat{4, true, -1},
                         Beat{-1, true, -1}, Beat{1, false, -1}}) {
        lamps.setBeat(b.beat);
        lamps.setEnabled(b.enabled);
        const QImage image = render(lamps);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(pixelIs(image, lampCentres[i].x(), lampCentres[i].y(), i == b.lit ? blue : greyByte(0.2)))
                << b.beat << " lamp " << i;
        EXPECT_TRUE(pixelIs(image, 12, 8, greyByte(0.15)));  // the gap between lamps
    }

    NSCustomColorWell well(QRect(0, 0, 40, 20));
    well.setColor(QColor(255, 140, 0));
    int chosen = 0;
    well.setAction(ActionObject<NSCustomColorWell>::actionObject([&](NSCustomColorWell*) { ++chosen; }));
    const QImage swatch = render(well);
    EXPECT_TRUE(pixelIs(swatch, 20, 10, QColor(255, 140, 0)));
    EXPECT_TRUE(pixelIs(swatch, 20, 1, ColorManager::getColor(6)));
    well.chooseColor(Qt::blue);
    EXPECT_EQ(chosen, 1);
}

TEST(DropAreaFace, ImageToolTipOrWellOnly)
{
    PRASKET_REQUIRE_WIDGETS();  // the tool tip is drawn with the system's fonts
    const UIRetroDarkTheme theme;
    const QRectF r(0, 0, 110, 60);
    const auto draw = [&](const QImage& image, const QString& toolTip) {
        return test::drawView(QSize(110, 60), false,
                              [&](ViewPainter& view) { theme.drawDropAreaFace(view, r, false, image, toolTip); });
    };
    // The face: grey 0.175 (bottom) to 0.15 inside the rim, at device row 10 (view y 49.5).
    const QImage well = draw(QImage(), QString());
    EXPECT_TRUE(pixelIs(well, 55, 10, greyByte(0.175 - 0.025 * (49.5 - 1) / 58)));
    // An image is fitted into the inset area and drawn whole.
    QImage white(20, 20, QImage::Format_ARGB32);
    white.fill(Qt::white);
    const QImage withImage = draw(white, "Drop media here");
    EXPECT_TRUE(pixelIs(withImage, 55, 30, Qt::white));
    EXPECT_FALSE(pixelIs(withImage, 10, 30, Qt::white, 60));  // fitted square: the sides stay face
    // Without an image, the tool tip is written in black (dark ink where the face was).
    const QImage withText = draw(QImage(), "Drop media here");
    int darkest = 255;
    for (int x = 10; x < 100; ++x)
        darkest = std::min(darkest, qGray(withText.pixel(x, 30)));
    EXPECT_LT(darkest, 20);
    EXPECT_EQ(well.pixel(55, 5), withText.pixel(55, 5));
}

TEST(WindowBackground, BarsBodyAndTurnedTitle)
{
    PRASKET_REQUIRE_WIDGETS();  // the title is drawn with the system's fonts
    const UIRetroDarkTheme theme;
    const auto draw = [&](bool squareRight, bool titleBar) {
        return test::drawView(
            QSize(200, 110), false,
            [&](ViewPainter& view) {
                theme.drawWindowBackground(view, QSizeF(200, 110), squareRight, titleBar, "Effects A");
            },
            Qt::transparent);
    };
    const QImage full = draw(false, true), square = draw(true, true), hidden = draw(false, false);
    // The left bar only with a visible title bar; the body starts at 18 either way.
    EXPECT_EQ(qAlpha(hidden.pixel(9, 55)), 0);
    EXPECT_EQ(qAlpha(full.pixel(9, 55)), 255);
    EXPECT_EQ(qAlpha(hidden.pixel(18, 55)), 255);
    // The right bar's outer corners are rounded; a square right side fills its corner.
    EXPECT_LT(qAlpha(full.pixel(199, 0)), 200);
    EXPECT_EQ(qAlpha(square.pixel(199, 0)), 255);
    // The title runs up the left bar from its bottom: ink near the bottom, none near the top.
    const auto inkIn = [](const QImage& image, int fromY, int toY) {
        int best = 0;
        for (int y = fromY; y < toY; ++y)
            for (int x = 2; x < 17; ++x)
                best = std::max(best, qGray(image.pixel(x, y)));
        return best;
    };
    EXPECT_GT(inkIn(full, 70, 106), 100);
    EXPECT_LT(inkIn(full, 2, 20), 80);
    EXPECT_LT(inkIn(hidden, 70, 106), 10);
}
