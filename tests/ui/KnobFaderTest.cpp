#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "ThemedControlFixture.h"
#include "UIImageTestUtils.h"
#include "control/ControlDefinition.h"
#include "control/ControlManager.h"
#include "platform/UserDefaults.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"
#include "ui/ControlMapHelper.h"
#include "ui/CustomLabel.h"
#include "ui/NSCustomKnob.h"
#include "ui/RoundedSlider.h"
#include "ui/TitledValueReporter.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIThemeManager.h"

using namespace prasket;
using test::greyByte;
using test::pixelIs;

namespace {

const QColor kArcBlue = QColor::fromRgbF(0.0, 0.6, 1.0);
const QColor kArcGreen = QColor::fromRgbF(0.25, 1.0, 0.25);
const QColor kArcPink = QColor::fromRgbF(1.0, 0.0, 0.6);
const QColor kArcYellow = QColor::fromRgbF(1.0, 1.0, 0.0);
const QColor kFaderBlue = QColor::fromRgbF(0.0, 0.5, 1.0);

class KnobsAndFaders : public test::ThemedControls {};

// The pixel holding the point at `distance` from (cx, cy) in knob direction `degrees`
// (y down, clockwise on screen).
QPoint knobPixel(double cx, double cy, double distance, double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    return QPoint(static_cast<int>(std::floor(cx + distance * std::cos(a))),
                  static_cast<int>(std::floor(cy + distance * std::sin(a))));
}

QPointF knobPoint(const QPointF& c, double distance, double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    return c + distance * QPointF(std::cos(a), std::sin(a));
}

// The grey track over the disc of a 40-point knob at pixel row y: the disc's gradient runs
// grey 0.4, grey 0.2 at a fifth, black at the bottom; the track is white at alpha 0.125.
QColor knobTrack40(int y)
{
    const double t = (y + 0.5) / 40.0;
    const double disc = t < 0.2 ? 0.4 - 0.2 * t / 0.2 : 0.2 * (1.0 - (t - 0.2) / 0.8);
    return greyByte(disc * 0.875 + 0.125);
}

}  // namespace

TEST_F(KnobsAndFaders, KnobArcsFollowStyleAndValue)
{
    PRASKET_REQUIRE_WIDGETS();
    struct Case {
        int style;
        double value;
        double angle;               // where to look on the arc's circle
        std::optional<QColor> arc;  // the arc's colour there, or only the grey track
    };
    const Case cases[] = {
        {0, 0.0, 145, kArcBlue},    {0, 0.0, 175, std::nullopt},  // the segment travels with the value
        {0, 1.0, 395, kArcBlue},    {0, 1.0, 300, std::nullopt},
        {1, 0.25, 170, kArcBlue},   {1, 0.25, 250, std::nullopt},  // from the minimum to the value
        {2, 0.5, 200, kArcGreen},   {2, 0.5, 330, std::nullopt},
        {3, 0.5, 270, kArcBlue},    {3, 0.5, 240, std::nullopt},   // bipolar dead zone: the centre mark
        {3, 0.49, 270, kArcBlue},   {3, 0.49, 300, std::nullopt},  // 62.2/127 is still in the dead zone
        {3, 0.48, 267, kArcPink},   {3, 0.48, 250, std::nullopt},  // below: pink up to the centre
        {3, 1.0, 340, kArcYellow},  {3, 1.0, 200, std::nullopt},   // above: yellow from the centre
        {4, 0.0, 145, kArcBlue},    {4, 0.0, 200, std::nullopt},   // unipolar dead zone: the minimum mark
        {4, 0.01, 135, kArcYellow}, {4, 0.01, 160, std::nullopt},  // just active: a short yellow arc
    };
    for (const Case& c : cases) {
        NSCustomKnob knob(QRect(0, 0, 40, 40));
        knob.setKnobStyle(c.style);
        knob.setNormalisedDoubleValue(c.value);
        const QImage image = render(knob);
        const QPoint p = knobPixel(20, 20, 16, c.angle);
        EXPECT_TRUE(pixelIs(image, p.x(), p.y(), c.arc.value_or(knobTrack40(p.y()))))
            << "style " << c.style << " value " << c.value << " at " << c.angle;
    }
}

TEST_F(KnobsAndFaders, KnobFacesDisabledTinyAndOutOfSquareBounds)
{
    PRASKET_REQUIRE_WIDGETS();
    {
        NSCustomKnob knob(QRect(0, 0, 40, 40));
        knob.setKnobStyle(2);
        knob.setNormalisedDoubleValue(1.0);
        knob.setEnabled(false);
        const QImage image = render(knob);
        // Only the disabled face: its inner gradient grey 0.2 (top) to 0.25, no arc, no cap.
        EXPECT_TRUE(pixelIs(image, 20, 4, greyByte(0.2 + 0.05 * (4.5 - 1) / 38)));
        EXPECT_TRUE(pixelIs(image, 20, 20, greyByte(0.2 + 0.05 * (20.5 - 1) / 38)));
    }
    {
        // 30 x 40 bounds: the 30-point square at the origin, nothing below it.
        NSCustomKnob knob(QRect(0, 0, 30, 40));
        knob.setKnobStyle(2);
        knob.setNormalisedDoubleValue(1.0);
        const QImage image = render(knob);
        const QPoint top = knobPixel(15, 15, 12, 270);
        EXPECT_TRUE(pixelIs(image, top.x(), top.y(), kArcGreen));
        EXPECT_TRUE(pixelIs(image, 15, 35, Qt::black));
    }
    // The tiny knob's white pointer runs from the centre toward the value.
    for (const auto& [value, lit] : {std::pair{0.5, true}, std::pair{0.0, false}}) {
        NSCustomKnob knob(QRect(0, 0, 40, 40));
        knob.setKnobStyle(7);
        knob.setNormalisedDoubleValue(value);
        const QImage image = render(knob);
        EXPECT_EQ(pixelIs(image, 19, 12, Qt::white), lit) << value;
        EXPECT_EQ(pixelIs(image, 20, 12, Qt::white), lit) << value;
        // No track or arc on a tiny knob: the corner stays background.
        EXPECT_TRUE(pixelIs(image, 2, 2, Qt::black));
    }
}

TEST_F(KnobsAndFaders, KnurledCapPutsALobeOnTheValueAndNotchesBetween)
{
    const QPointF c(50, 50);
    const double r = 30;
    for (const double value : {0.0, 0.37, 1.0}) {
        const double angle = value * 270 + 135;
        const QPainterPath cap = UIRetroDarkTheme::knurledCapPath(c, r, angle);
        for (int lobe = 0; lobe < 6; ++lobe) {
            // A lobe's outer arc every 60 degrees from the value; the notch's deepest point
            // (0.896 r from the centre) half-way between.
            EXPECT_TRUE(cap.contains(knobPoint(c, 0.97 * r, angle + 60 * lobe))) << value << lobe;
            EXPECT_FALSE(cap.contains(knobPoint(c, 0.93 * r, angle + 30 + 60 * lobe))) << value << lobe;
            EXPECT_TRUE(cap.contains(knobPoint(c, 0.86 * r, angle + 30 + 60 * lobe))) << value << lobe;
        }
        EXPECT_NEAR(cap.boundingRect().width(), 2 * r, 2.0);
    }
}

TEST_F(KnobsAndFaders, FaderWellBarAndThumb)
{
    PRASKET_REQUIRE_WIDGETS();
    // A horizontal fader 100 x 20: the bar grows from the middle (x 50) toward the value.
    struct Case {
        double value;
        int x;
        bool blue;
    };
    for (const Case c : {Case{1.0, 70, true}, Case{1.0, 30, false}, Case{0.0, 30, true}, Case{0.0, 70, false},
                         Case{0.25, 40, true}, Case{0.25, 20, false}}) {
        RoundedSlider fader(QRect(0, 0, 100, 20));
        fader.setNormalisedValue(c.value);
        const QImage image = render(fader);
        EXPECT_EQ(pixelIs(image, c.x, 10, kFaderBlue), c.blue) << c.value << " at " << c.x;
    }
    {
        RoundedSlider fader(QRect(0, 0, 100, 20));
        fader.setNormalisedValue(1.0);
        const QImage image = render(fader);
        EXPECT_TRUE(pixelIs(image, 0, 10, greyByte(0.1)));  // the frame
        // The glow (blue at alpha 0.25) over the well's gradient grey 0.125 (bottom) to 0.175.
        const double well = 0.125 + 0.05 * (7.5 - 1) / 18;
        EXPECT_TRUE(pixelIs(image, 70, 12, QColor::fromRgbF(0.75 * well, 0.75 * well + 0.125, 0.75 * well + 0.25)));
    }
    {
        // The thumb at 0.5 (x 44..56): bands of black at 0.4, 0.2, 0.5 over grey 0.4 (bottom)
        // to 0.55, a white centre line, and its shadow 2 points below.
        RoundedSlider fader(QRect(0, 0, 100, 20));
        fader.setNormalisedValue(0.5);
        const QImage image = render(fader);
        const double face = 0.4 + 0.15 * (10 - 1.9) / 16.2;
        EXPECT_TRUE(pixelIs(image, 45, 10, greyByte(face * 0.6)));
        EXPECT_TRUE(pixelIs(image, 47, 10, greyByte(face * 0.8)));
        EXPECT_TRUE(pixelIs(image, 54, 10, greyByte(face * 0.5)));
        EXPECT_GT(qGray(image.pixel(50, 10)), 200);
        EXPECT_TRUE(pixelIs(image, 47, 19, greyByte(0.05)));  // frame grey 0.1 under the shadow
        EXPECT_TRUE(pixelIs(image, 30, 19, greyByte(0.1)));
    }
    {
        // A vertical fader 20 x 100 at 0.5: the bar rises from 4 points above the track's
        // bottom to the value; the groove shows above the thumb.
        RoundedSlider fader(QRect(0, 0, 20, 100));
        fader.setNormalisedValue(0.5);
        const QImage image = render(fader);
        EXPECT_TRUE(pixelIs(image, 10, 79, kFaderBlue));
        EXPECT_FALSE(pixelIs(image, 10, 40, kFaderBlue));
        EXPECT_FALSE(pixelIs(image, 10, 97, kFaderBlue));
    }
}

TEST_F(KnobsAndFaders, KnobDragsAndDefaultJumps)
{
    PRASKET_REQUIRE_WIDGETS();
    NSCustomKnob knob(QRect(0, 0, 30, 30));
    knob.setControlKey("XFader");
    int actions = 0;
    std::vector<double> tableAtAction;
    knob.setAction(ActionObject<NSCustomKnob>::actionObject([&](NSCustomKnob*) {
        ++actions;
        tableAtAction.push_back(record("XFader")->_doubleValue);
    }));

    // Drags: y offsets from the press point (negative is upward); the value follows the
    // distance from the press, not the sum of the moves.
    struct Drag {
        double start;
        std::vector<double> moves;
        double release;
        Qt::KeyboardModifiers modifiers;
        double expected;
    };
    const Drag drags[] = {
        {0.5, {-20, -50}, -50, Qt::NoModifier, 1.0},
        {1.0, {100}, 100, Qt::NoModifier, 0.0},
        {0.5, {-200, -30}, -30, Qt::NoModifier, 0.8},
        {0.5, {-100}, -100, Qt::ShiftModifier, 0.525},  // fine: 4000 points for the range
    };
    for (const Drag& d : drags) {
        knob.setNormalisedDoubleValue(d.start);
        actions = 0;
        tableAtAction.clear();
        mouse(knob, QEvent::MouseButtonPress, {15, 15}, d.modifiers);
        for (const double dy : d.moves)
            mouse(knob, QEvent::MouseMove, {40, 15 + dy});
        mouse(knob, QEvent::MouseButtonRelease, {15, 15 + d.release});
        EXPECT_NEAR(knob.doubleValue(), d.expected, 1e-9);
        EXPECT_EQ(actions, static_cast<int>(d.moves.size()) + 1);  // each move and the release
        ASSERT_FALSE(tableAtAction.empty());
        EXPECT_NEAR(tableAtAction.back(), d.expected, 1e-6);  // written before the action
    }

    // Ctrl-click (Command) toggles between the defaults, or takes the nearer one (the second
    // on a tie); one action each and no drag afterwards.
    knob.setDefaultValues(0.0);
    knob.setDefaultValue2(1.0);
    struct Jump {
        double from, to;
    };
    for (const Jump j : {Jump{0.0, 1.0}, Jump{1.0, 0.0}, Jump{0.3, 0.0}, Jump{0.5, 1.0}}) {
        knob.setDoubleValue(j.from);
        actions = 0;
        mouse(knob, QEvent::MouseButtonPress, {15, 15}, Qt::ControlModifier);
        mouse(knob, QEvent::MouseMove, {15, -50});
        mouse(knob, QEvent::MouseButtonRelease, {15, -50});
        EXPECT_EQ(knob.doubleValue(), j.to) << j.from;
        EXPECT_EQ(actions, 1);
    }
    knob.setDefaultValues(0.5);
    knob.setDoubleValue(0.5);
    actions = 0;
    mouse(knob, QEvent::MouseButtonPress, {15, 15}, Qt::ControlModifier);
    mouse(knob, QEvent::MouseButtonRelease, {15, 15});
    EXPECT_EQ(knob.doubleValue(), 0.5);
    EXPECT_EQ(actions, 1);  // sent even though nothing changed

    // A disabled knob still turns; in mapping mode the helper takes the press.
    knob.setEnabled(false);
    mouse(knob, QEvent::MouseButtonPress, {15, 15});
    mouse(knob, QEvent::MouseButtonRelease, {15, 5});
    EXPECT_NEAR(knob.doubleValue(), 0.6, 1e-9);
    ControlMapHelper::setLearnAction([](ControlMapHelper&) {});
    ControlMapHelperManager::setControlMappingEnabled(true);
    mouse(knob, QEvent::MouseButtonPress, {15, 15});
    mouse(knob, QEvent::MouseMove, {15, -50});
    mouse(knob, QEvent::MouseButtonRelease, {15, -50});
    ControlMapHelperManager::setControlMappingEnabled(false);
    ControlMapHelper::setLearnAction({});
    EXPECT_NEAR(knob.doubleValue(), 0.6, 1e-9);
}

TEST_F(KnobsAndFaders, KnobValueRangeAndUserDefault)
{
    PRASKET_REQUIRE_WIDGETS();
    NSCustomKnob knob(QRect(0, 0, 30, 30));
    knob.setDoubleValue(2.0);
    EXPECT_EQ(knob.doubleValue(), 1.0);
    knob.setMaxValue(0.5);
    EXPECT_EQ(knob.doubleValue(), 1.0);  // kept until the next change
    knob.setDoubleValue(0.9);
    EXPECT_EQ(knob.doubleValue(), 0.5);

    knob.setMinValue(5.0);
    knob.setMaxValue(5.0);
    EXPECT_EQ(knob.normalisedDoubleValue(), 0.0);
    knob.setNormalisedDoubleValue(0.7);
    EXPECT_EQ(knob.doubleValue(), 5.0);

    platform::UserDefaults defaults((test::TempHome::path() / "knob.conf").string());
    int writes = 0;
    defaults.addObserver([&](const std::string&) { ++writes; });
    NSCustomKnob bound(QRect(0, 0, 30, 30));
    bound.setUserDefaults(&defaults);
    bound.setUserDefaultsKey("missing");  // reads 0: the value already held, nothing stored
    EXPECT_EQ(writes, 0);
    bound.setMinValue(0.2);
    bound.setDoubleValue(0.5);
    writes = 0;
    bound.setUserDefaultsKey("other");  // 0 clamped to 0.2 and stored at once
    EXPECT_EQ(bound.doubleValue(), 0.2);
    EXPECT_EQ(defaults.floatForKey("other"), 0.2f);
    EXPECT_EQ(writes, 1);
    bound.setDoubleValue(0.2);
    EXPECT_EQ(writes, 1);
}

// The reporter's return to the title, driven by a test clock.
class ReporterClock {
public:
    double now = 0.0;
    std::vector<std::pair<double, std::function<void()>>> pending;

    TitledValueReporter::DelayScheduler scheduler()
    {
        return [this](double seconds, std::function<void()> work) { pending.emplace_back(now + seconds, work); };
    }

    void advanceTo(double time)
    {
        now = time;
        for (std::size_t i = 0; i < pending.size();) {
            if (pending[i].first <= now + 1e-9) {
                auto work = std::move(pending[i].second);
                pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
                work();
            } else {
                ++i;
            }
        }
    }
};

TEST_F(KnobsAndFaders, ValueReporterReturnsToItsTitle)
{
    PRASKET_REQUIRE_WIDGETS();
    CustomLabel label(QRect(0, 0, 80, 16));
    label.setString("Mix");
    ReporterClock clock;
    auto reporter = std::make_shared<TitledValueReporter>();
    reporter->setDelayScheduler(clock.scheduler());
    reporter->setLabel(&label);
    EXPECT_EQ(reporter->title(), "Mix");  // the label's caption became the title

    reporter->showValue("0.10");
    clock.advanceTo(0.5);
    reporter->showValue("0.20");
    clock.advanceTo(1.0);
    EXPECT_EQ(label.string(), "0.20");  // the first return was overtaken
    clock.advanceTo(1.5);
    EXPECT_EQ(label.string(), "Mix");

    // A knob latches it while pressed: the value stays past a second, the release brings
    // the title back at once.
    NSCustomKnob knob(QRect(0, 0, 30, 30));
    knob.setValueReporter(reporter);
    reporter->setActionObject(ActionObject<TitledValueReporter>::actionObject(
        [&](TitledValueReporter* sender) { sender->showValue(QString::number(knob.doubleValue(), 'f', 2)); }));
    mouse(knob, QEvent::MouseButtonPress, {15, 15});
    mouse(knob, QEvent::MouseMove, {15, 5});
    EXPECT_EQ(label.string(), "0.10");
    clock.advanceTo(5.0);
    EXPECT_EQ(label.string(), "0.10");
    mouse(knob, QEvent::MouseButtonRelease, {15, 5});
    EXPECT_EQ(label.string(), "Mix");

    // A return still pending when the reporter goes does nothing.
    reporter->showValue("0.30");
    reporter.reset();
    knob.setValueReporter(nullptr);
    clock.advanceTo(10.0);
    EXPECT_EQ(label.string(), "0.30");
}
