/*
 * Installs the dark, light and flat themes in turn and checks what the widgets, the application
 * palette and the sampler faces look like under each. Most checks render a control into an image
 * and compare single pixels at places computed from the control's geometry; the geometry tests ask
 * the themes' paths directly, without drawing. The installed theme and the colour table are shared
 * state, so a test installs its theme before it draws and puts back a colour it has changed.
 * Widgets are often built before the theme is switched, which shows that they look the theme up
 * when drawing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include "ThemedControlFixture.h"
#include "UIImageTestUtils.h"
#include "support/WidgetTestApp.h"
#include "ui/BeatView.h"
#include "ui/ColorManager.h"
#include "ui/CustomLabel.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomKnob.h"
#include "ui/PanelWindow.h"
#include "ui/RoundedBox.h"
#include "ui/RoundedButtonGroup.h"
#include "ui/RoundedSlider.h"
#include "ui/SamplerFaces.h"
#include "ui/UIPrasket12Theme.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIRetroLightTheme.h"
#include "ui/UIThemeManager.h"

using namespace prasket;
using test::pixelIs;

namespace {

// Angles grow from the positive x axis towards positive y, which is clockwise in an image: 90 is
// below the centre and 270 above it. Angles past 360 wrap round, so 405 is the same place as 45.
QPointF onCircle(QPointF centre, double radius, double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    return centre + radius * QPointF(std::cos(a), std::sin(a));
}

// Reads the red channel alone as a level from 0 to 1, which stands for brightness only where the
// pixel is grey.
double whiteOf(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y).redF();
}

// The three themes, each made afresh for a test.
struct ThemeCase {
    const char* name;
    // A function rather than a theme, because the constants below are set up at namespace scope:
    // no theme object is built until a test installs one.
    std::function<std::shared_ptr<UITheme>()> make;
};

const ThemeCase kDark{"dark", [] { return std::make_shared<UIRetroDarkTheme>(); }};
const ThemeCase kLight{"light", [] { return std::make_shared<UIRetroLightTheme>(); }};
const ThemeCase kFlat{"flat", [] { return std::make_shared<UIPrasket12Theme>(); }};

class ThemeVariants : public test::ThemedControls {
protected:
    // The manager is shared, so this also changes the look of widgets that already exist.
    void install(const ThemeCase& theme) { UIThemeManager::defaultThemeManager().setTheme(theme.make()); }
};

}  // namespace

TEST_F(ThemeVariants, SwitchingThemesRedrawsOpenPanelWindows)
{
    PRASKET_REQUIRE_WIDGETS();
    HUDWindowHorizontal window(QRect(0, 0, 200, 110));
    window.setTitle("Effects A");
    window.show();
    // The body's middle, in the window's own picture (which it keeps between redraws).
    const auto body = [&] { return window.grab().toImage().pixelColor(100, 55); };

    // Nothing asks the window to redraw between the steps. If it held on to its kept picture after
    // a switch, the body would still show the theme before.
    install(kLight);
    EXPECT_NEAR(body().redF(), 0.75, 0.06) << "light gradient 0.8 to 0.7";
    install(kFlat);
    EXPECT_EQ(body().rgb(), ColorManager::getColor(0).rgb()) << "flat: the named background";
    install(kDark);
    EXPECT_LT(body().redF(), 0.25) << "dark again";
}

TEST_F(ThemeVariants, EachControlDrawsWithTheInstalledTheme)
{
    PRASKET_REQUIRE_WIDGETS();
    RoundedBox box(QRect(0, 0, 140, 100));
    box.setTitle("Deck A");
    BeatView lamps(QRect(0, 0, 24, 16));
    lamps.setBeat(0);
    NSCustomKnob knob(QRect(0, 0, 40, 40));
    knob.setKnobStyle(1);
    // Half the range points straight up, so the value mark crosses column 20 near the top of the
    // 40 x 40 knob, where the checks below look for it.
    knob.setNormalisedDoubleValue(0.5);
    NSCustomButton button(QRect(0, 0, 20, 20));
    button.setCBType(8);
    button.setState(1);

    struct Expectation {
        const ThemeCase* theme;
        std::function<void()> check;
    };
    // The controls above are captured by reference and shared by all rows, so a row must not
    // change their values.
    const Expectation rows[] = {
        {&kLight,
         [&] {
             // Light face without texture: the body gradient between 0.925 and 0.95.
             EXPECT_NEAR(whiteOf(render(box), 70, 60), 0.9375, 0.015);
             const QImage k = render(knob);
             EXPECT_GT(whiteOf(k, 20, 20), 0.88) << "the light cap";
             EXPECT_LT(whiteOf(k, 20, 4), 0.45) << "the dark value arc at the top";
             const QColor on = render(button).pixelColor(3, 10);
             EXPECT_GT(on.blue() - on.red(), 100) << "a button that is on is blue";
         }},
        {&kFlat,
         [&] {
             EXPECT_TRUE(pixelIs(render(box), 70, 60, ColorManager::getColor(1)));
             // A quarter of the 24 x 16 view is 12 x 8, so (3, 3) lies in the top left one and
             // (20, 12) in the bottom right one, which stays unlit at beat 0.
             const QImage l = render(lamps);
             EXPECT_TRUE(pixelIs(l, 3, 3, ColorManager::getColor(10))) << "beat 0 lights the top left quarter";
             EXPECT_TRUE(pixelIs(l, 20, 12, ColorManager::getColor(6)));
             const QImage k = render(knob);
             EXPECT_TRUE(pixelIs(k, 20, 3, ColorManager::getColor(10))) << "the value worm at the top";
             EXPECT_TRUE(pixelIs(k, 20, 20, Qt::black)) << "nothing in the middle of a worm knob";
             EXPECT_TRUE(pixelIs(render(button), 2, 10, ColorManager::getColor(8))) << "a flat highlight fill";
         }},
        {&kDark,
         [&] {
             EXPECT_NEAR(whiteOf(render(box), 70, 60), 0.28, 0.08);
             EXPECT_TRUE(pixelIs(render(lamps), 4, 4, QColor::fromRgbF(0.0, 0.5, 1.0)));
         }},
    };
    for (const Expectation& row : rows) {
        SCOPED_TRACE(row.theme->name);
        install(*row.theme);
        row.check();
    }
}

TEST_F(ThemeVariants, TheLightThemeFollowsTheUsersColoursAndTheDarkThemeDoesNot)
{
    PRASKET_REQUIRE_WIDGETS();
    RoundedButtonGroup group(QRect(0, 0, 120, 20));
    for (const char* title : {"A", "B", "C"})
        group.addButton(title);
    group.setPrimarySelection(1);
    const QRectF cell = group.buttonDisplayRect(1);
    // In image coordinates (the group is not flipped), near the cell's lower left corner, clear of its title.
    const QPoint probe(int(cell.x()) + 2, 20 - int(cell.y()) - 3);

    ColorManager& shared = ColorManager::sharedColorManager();
    // The table outlives this test, so the old colour is kept in order to be put back at the end.
    const std::optional<QColor> saved = shared.colorForID(8);
    shared.setColor(QColor(255, 0, 0), 8);
    install(kLight);
    EXPECT_TRUE(pixelIs(render(group), probe.x(), probe.y(), QColor(255, 0, 0)));
    install(kDark);
    EXPECT_FALSE(pixelIs(render(group), probe.x(), probe.y(), QColor(255, 0, 0)));
    // The checks above are EXPECT and not ASSERT, since a failed ASSERT would leave the test
    // before this line and the red would stay in the shared table.
    if (saved) shared.setColor(*saved, 8);
}

TEST(ThemeGeometry, TwelveLobedCapHasItsLobesAtThePointerAndNotchesBetween)
{
    const QPointF c(50, 50);
    const double radius = 30;
    // The lobes repeat every 30 degrees. 270 is a multiple of 30 while 135 and 405 lie 15 off one,
    // so lobes and notches change places between these pointers; a cap that did not turn with its
    // pointer would fail.
    for (const double pointer : {135.0, 270.0, 405.0}) {
        const QPainterPath cap = UIRetroLightTheme::twelveLobePath(c, radius, pointer);
        for (int k = 0; k < 12; ++k) {
            const double lobe = pointer + 30.0 * k;
            // With radius 30 the probes lie at 29.4 on a lobe and at 28.5 and 27 in a notch, whose
            // floor is at about 28, so the two notch probes enclose the floor.
            EXPECT_TRUE(cap.contains(onCircle(c, 0.98 * radius, lobe))) << pointer << " lobe " << k;
            // The notch dips to 0.933 R midway between lobes.
            EXPECT_FALSE(cap.contains(onCircle(c, 0.95 * radius, lobe + 15))) << pointer << " notch " << k;
            EXPECT_TRUE(cap.contains(onCircle(c, 0.9 * radius, lobe + 15))) << pointer << " notch floor " << k;
        }
    }
}

TEST(ThemeGeometry, WormsRunFromTheStartToTheEndAngleWithRoundEnds)
{
    const QPointF c(50, 50);
    // Outer radius 20 and inner radius 10 put the middle line at 15 and give the ends a radius of
    // 5.
    const QPainterPath worm = UIPrasket12Theme::wormPath(c, 20, 10, 135, 225);
    EXPECT_TRUE(worm.contains(onCircle(c, 15, 180)));
    EXPECT_FALSE(worm.contains(onCircle(c, 15, 270))) << "not the rest of the ring";
    EXPECT_FALSE(worm.contains(c));
    // The round ends reach 5 beyond each end angle along the middle radius.
    EXPECT_TRUE(worm.contains(onCircle(c, 15, 225 + 15)));
    EXPECT_TRUE(worm.contains(onCircle(c, 15, 135 - 15)));
    EXPECT_FALSE(worm.contains(onCircle(c, 15, 225 + 25)));
    // Ninety degrees leads towards larger y: from the centre (20, 10) a distance of 10 ends at
    // (20, 20).
    EXPECT_EQ(UIPrasket12Theme::getPointFor(90, 10, QRectF(0, 0, 40, 20)), QPointF(20, 20));
}

TEST_F(ThemeVariants, FlatKnobPointerAndFaderBarFollowTheValue)
{
    PRASKET_REQUIRE_WIDGETS();
    install(kFlat);
    const QColor highlight = ColorManager::getColor(10);

    NSCustomKnob knob(QRect(0, 0, 40, 40));
    knob.setKnobStyle(0);
    // The pointer's angle runs from 139 at value 0 through 270 at 0.5 to 401 at 1. The second
    // probe lies 40 degrees further on, where nothing may be lit; for value 1 that is 441, in the
    // gap at the bottom of the knob.
    for (const double value : {0.0, 0.5, 1.0}) {
        knob.setNormalisedDoubleValue(value);
        const QImage image = render(knob);
        // The knob view is flipped: its angles turn clockwise on screen, like the image's.
        const double middle = (39.0 / 2 + 29.0 / 2) / 2;
        const QPointF at = onCircle(QPointF(20, 20), middle, 139 + 262 * value);
        const QPointF off = onCircle(QPointF(20, 20), middle, 139 + 262 * value + 40);
        EXPECT_TRUE(pixelIs(image, int(at.x()), int(at.y()), highlight, 40)) << value;
        EXPECT_FALSE(pixelIs(image, int(off.x()), int(off.y()), highlight, 40)) << value;
    }

    RoundedSlider fader(QRect(0, 0, 100, 20));
    const QRectF track = fader.knobTrackRect();
    const double middle = track.x() + track.width() / 2;
    const int row = 20 - int(track.y() + track.height() / 2);  // the bar's row in image coordinates
    struct Case {
        double value;
        double x;
        bool lit;
    };
    // How far the knob moves from the middle for a value of 0.25 or 0.75. Half of it lands between
    // the middle and the knob, where the bar must be lit on the value's side only; at 0.5 there is
    // no bar to either side.
    const double quarter = 0.25 * fader.trackDistance();
    for (const Case c : {Case{0.25, middle - quarter / 2, true}, Case{0.25, middle + quarter / 2, false},
                         Case{0.75, middle + quarter / 2, true}, Case{0.5, middle + quarter / 2, false}}) {
        fader.setNormalisedValue(c.value);
        EXPECT_EQ(pixelIs(render(fader), int(c.x), row, highlight), c.lit) << c.value << " at " << c.x;
    }
}

namespace {

// A sampler pad as the themes read it: a red picture, playing or not.
class PadFace : public SamplerSlotFace {
public:
    QRectF bounds() const override { return QRectF(0, 0, 60, 40); }
    // Returns a reference to the member below, so the pad must outlive the drawing call it is
    // passed to.
    const QImage& mediaImage() const override { return image; }
    bool imageNeedScaling() const override { return false; }
    bool isPlaying() const override { return playing; }

    QImage image;
    bool playing = false;
};

class SettingsFace : public SamplerMiniSettingsFace {
public:
    QRectF bounds() const override { return QRectF(0, 0, 60, 14); }
};

template <typename Draw>
QImage drawnOverGreen(QSize size, Draw draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A ground that the themes are not expected to use, so a pixel that is still green was not
    // painted.
    image.fill(Qt::green);
    QPainter painter(&image);
    draw(painter);
    return image;
}

// Compares lightness only, from 0 for equal to 1 for black against white. Two hues of the same
// lightness, such as pure red and pure blue, count as no contrast, which suits a test of
// readability.
double contrast(const QColor& a, const QColor& b)
{
    return std::abs(a.lightnessF() - b.lightnessF());
}

}  // namespace

// Dialogs, menus and plain windows take the theme's palette, and the plain panels behind the
// captions take its panel colour, so that every text stays readable in every theme.
TEST_F(ThemeVariants, StandardWidgetsAndPanelsFollowTheTheme)
{
    PRASKET_REQUIRE_WIDGETS();
    // Made once before the loop, so the same label has to follow every switch of theme.
    CustomLabel caption(QRect(0, 0, 80, 14));
    caption.setString("MIX");
    struct Row {
        const ThemeCase* theme;
        bool dark;
    };
    for (const Row& row : {Row{&kLight, false}, Row{&kFlat, true}, Row{&kDark, true}}) {
        SCOPED_TRACE(row.theme->name);
        install(*row.theme);
        const UITheme* theme = UIThemeManager::theme();
        // Fusion draws the standard widgets, under the themes' own touches.
        const auto* proxy = qobject_cast<const QProxyStyle*>(QApplication::style());
        EXPECT_EQ((proxy ? proxy->baseStyle() : QApplication::style())->name().toLower(), "fusion");
        const QPalette palette = QApplication::palette();
        // Dark and light are told apart at lightness 0.5. The ground must fall on the row's side,
        // and the contrast checks then make the text fall well away from it.
        EXPECT_EQ(palette.color(QPalette::Window).lightnessF() < 0.5, row.dark);
        EXPECT_EQ(palette.color(QPalette::Base).lightnessF() < 0.5, row.dark);
        EXPECT_GT(contrast(palette.color(QPalette::Window), palette.color(QPalette::WindowText)), 0.5);
        EXPECT_GT(contrast(palette.color(QPalette::Base), palette.color(QPalette::Text)), 0.5);
        EXPECT_EQ(theme->panelBackground().lightnessF() < 0.5, row.dark);

        // A menu's face is the palette's, not the desktop's light grey.
        QMenu menu;
        menu.addAction("Show in File Manager");
        // The menu is never shown, so it needs its size set here before it can be grabbed.
        menu.adjustSize();
        const QImage face = menu.grab().toImage();
        // Near the right edge at half height, beside the short entry's text, so the pixel belongs
        // to the face.
        EXPECT_EQ(face.pixelColor(face.width() - 4, face.height() / 2).lightnessF() < 0.5, row.dark);

        // The standard dialogs too: a file dialog's face (saved to be looked at).
        QFileDialog files(nullptr, "Export", QDir::tempPath());
        files.resize(560, 360);
        const QImage dialog = files.grab().toImage();
        dialog.save(QString(PRASKET_TEST_BINARY_DIR "/file-dialog-%1.png").arg(row.theme->name));
        EXPECT_EQ(dialog.pixelColor(3, dialog.height() - 3).lightnessF() < 0.5, row.dark);

        // The caption's text on the panel colour: the brightest or darkest pixel of its text
        // stands well apart from the panel.
        QImage drawn(caption.size(), QImage::Format_ARGB32_Premultiplied);
        // The label is drawn without a background of its own, so the panel colour has to be laid
        // down first.
        drawn.fill(theme->panelBackground());
        caption.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        // Smoothed text has many pixels between the ink and the ground, so the one furthest from
        // the panel is taken as the ink. If no text were drawn this would stay at 0 and the check
        // would fail.
        double furthest = 0.0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                furthest = std::max(furthest, contrast(drawn.pixelColor(x, y), theme->panelBackground()));
        EXPECT_GT(furthest, 0.4) << "the caption is readable on its panel";
    }
}

// Every theme draws the sampler's pads (picture and playing mark) and their settings buttons.
TEST_F(ThemeVariants, EveryThemeDrawsTheSamplerPads)
{
    PRASKET_REQUIRE_WIDGETS();
    PadFace pad;
    // One point smaller than the pad's 60 x 40 bounds on each side, so the pixel at x 0 tests the
    // pad's own face and not its picture.
    pad.image = QImage(58, 38, QImage::Format_RGB32);
    pad.image.fill(Qt::red);
    SettingsFace settings;
    for (const ThemeCase* theme : {&kDark, &kLight, &kFlat}) {
        SCOPED_TRACE(theme->name);
        install(*theme);
        // Fetched after each install, since the manager's current theme is another object from
        // then on.
        UITheme& current = *UIThemeManager::theme();
        pad.playing = false;
        const QImage still = drawnOverGreen(QSize(60, 40), [&](QPainter& p) { current.drawSamplerSlotView(p, pad); });
        EXPECT_TRUE(pixelIs(still, 30, 20, Qt::red)) << "the pad's picture";
        EXPECT_FALSE(pixelIs(still, 0, 20, Qt::green)) << "the pad's face at its edge";
        pad.playing = true;
        const QColor playing =
            drawnOverGreen(QSize(60, 40), [&](QPainter& p) { current.drawSamplerSlotView(p, pad); }).pixelColor(30, 20);
        // The picture alone is pure red at this pixel, with no blue at all, so more blue than red
        // can only come from the playing mark.
        EXPECT_GT(playing.blue(), playing.red()) << "a playing pad is marked blue";
        const QImage button =
            drawnOverGreen(QSize(60, 14), [&](QPainter& p) { current.drawSamplerMiniSettingsView(p, settings); });
        EXPECT_FALSE(pixelIs(button, 10, 7, Qt::green)) << "the settings button's face";
    }
}
